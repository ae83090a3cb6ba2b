// Batch work over a drawing set: one script run on every drawing a pattern
// names, each drawing in a host process of its own, several at a time.
#pragma once

#include <string>
#include <vector>

namespace host::app {

struct EachOptions {
  std::string pattern;                  // a glob(3) pattern, matched by the host itself
  std::vector<std::string> child_args;  // what every drawing's host is given besides drawing and output
  std::string output_folder;            // where saved drawings go; empty: nothing is saved
  bool in_place = false;                // save each drawing over itself (atomically)
  int jobs = 0;                         // hosts at a time; 0: one per core
  int time_limit = 0;                   // seconds a drawing's host may run; 0: no limit
};

// What one drawing's run came to.
struct EachResult {
  std::string drawing;
  bool ok = false;
  std::string note;  // the run's last line of output, or why it failed
};

// The regular files a pattern names, sorted; empty when none. No shell is
// involved. What else it names (folders, devices) goes to `others`, sorted.
std::vector<std::string> match_drawings(const std::string &pattern, std::vector<std::string> *others = nullptr);
// Where a drawing is saved under `folder`; false with a message when two
// drawings of the list would land on one file or one would land on an input.
bool output_paths(const std::vector<std::string> &drawings, const std::string &folder, std::vector<std::string> &out,
                  std::string &error);
// Runs `host_program` once per drawing, writes one line per drawing in the
// pattern's order as results come in and a summary line; the exit status:
// 0 when every drawing succeeded, 1 when any failed, 2 when nothing could run.
int run_each(const std::string &host_program, const EachOptions &options);

}  // namespace host::app

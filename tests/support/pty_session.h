// A program run at a pseudo-terminal, as a user at a terminal runs it: keys
// written to it (Ctrl+C and Ctrl+D reach it through the terminal's own line
// discipline) and what it shows read back.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

class PtySession {
 public:
  // Starts `argv` (argv[0] a path) at a new terminal in its own session,
  // with the environment's NAME=value entries `env` added.
  explicit PtySession(const std::vector<std::string> &argv, const std::vector<std::string> &env = {});
  ~PtySession();  // kills the program if it still runs
  PtySession(const PtySession &) = delete;
  PtySession &operator=(const PtySession &) = delete;

  bool started() const { return pid_ > 0; }
  // Types `keys` as they stand ("\r" is Enter, "\x03" Ctrl+C, "\x04" Ctrl+D).
  void type(const std::string &keys);
  // Reads until `text` appears in what was shown since the last wait (then
  // keeps only what follows it); false after `seconds` or when the program ended.
  bool wait_for(const std::string &text, double seconds = 20);
  // Waits for the program to end; its exit status, or -1 (signal, or still
  // running after `seconds`).
  int wait_exit(double seconds = 20);
  // Everything shown so far.
  const std::string &shown() const { return all_; }

 private:
  bool read_some(int timeout_ms);
  int master_ = -1;
  pid_t pid_ = -1;
  std::string all_, pending_;
  bool ended_ = false;
};

}  // namespace testsupport

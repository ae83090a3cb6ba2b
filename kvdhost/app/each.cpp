// Batch work over a drawing set: the drawings found by glob(3), a host
// process started for each without a shell, their output gathered, one line
// per drawing written in the set's order.
#include "kvdhost/app/each.h"

#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

// Runs one child process per drawing from a single thread. run_each matches the pattern, settles
// the output paths, then loops: it fills the free places with start_host, polls the children's
// pipes, kills those past their deadline, and hands a child whose output has ended to finish_host.
// A drawing's index ties its Running entry to its slot in the results, which lets children end in
// any order while the lines are still printed in the set's order.
extern char **environ;

namespace host::app {
namespace {

namespace fs = std::filesystem;

// Tells a drawing's host to fail, and save nothing, when its script fails.
constexpr const char *kFailOnErrorOption = "--fail-on-error";
constexpr size_t kReadChunk = 4096;

using Clock = std::chrono::steady_clock;

// One child in flight. It owns the pipe's read end and the process id until finish_host closes the
// one and waits for the other.
struct Running {
  pid_t pid = -1;
  Clock::time_point deadline = Clock::time_point::max();
  bool stopped = false;  // killed at its time limit
  int fd = -1;           // the read end of the host's output
  size_t index = 0;      // which drawing
  std::string output;
};

// A path that cannot be taken for an option.
std::string as_argument(const std::string &path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

// The last line of `text` that holds more than blanks.
std::string last_line(std::string_view text) {
  // Works backwards from the end: for "a\n\n" it sees two empty lines, then returns "a". Trailing
  // spaces and carriage returns are cut before a line is judged empty.
  size_t end = text.size();
  while (end > 0) {
    const size_t start = text.rfind('\n', end - 1);
    const size_t from = start == std::string_view::npos ? 0 : start + 1;
    std::string_view line = text.substr(from, end - from);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (!line.empty()) return std::string(line);
    if (start == std::string_view::npos) break;
    end = start;
  }
  return {};
}

// Why a run failed: the first error of its input, else the host's own message,
// else its last line.
std::string failure_note(const std::string &output) {
  // The order of the markers is a ranking: a "; error: " anywhere in the output wins over a
  // "kvdhost: " that stands before it.
  for (const char *marker : {"; error: ", "kvdhost: "}) {
    const size_t at = output.find(marker);
    if (at == std::string::npos) continue;
    const size_t end = output.find('\n', at);
    return output.substr(at, end == std::string::npos ? std::string::npos : end - at);
  }
  return last_line(output);
}

// A batch never waits on a person: every child draws offscreen, where its
// dialogs are answered as a batch run answers them, whatever display the
// batch itself was started on.
constexpr const char *kBatchPlatform = "QT_QPA_PLATFORM=offscreen";

std::vector<std::string> batch_environment() {
  // The inherited platform setting is left out first, so the child's environment holds that name
  // once, with the batch's value.
  std::vector<std::string> out;
  for (char **e = environ; *e; ++e)
    if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) out.emplace_back(*e);
  out.emplace_back(kBatchPlatform);
  return out;
}

// Starts the host on one drawing with its output into a pipe; false with a message.
bool start_host(const std::string &program, std::vector<std::string> args, Running &run, std::string &error) {
  int fds[2];
  // Close-on-exec keeps both ends out of other children. One that held this write end would keep
  // the pipe open after its own host has ended. The copies made on 1 and 2 below do not carry the
  // flag.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  args.insert(args.begin(), program);
  // These pointers lead into the strings of args, so args must not change until the spawn has
  // returned; the same goes for environment and envp.
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = batch_environment();
  std::vector<char *> envp;
  for (auto &e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  // posix_spawn returns the error number itself, which is why rc and not errno goes to strerror.
  const int rc = posix_spawn(&run.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or reading would never come to the end of the output.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    error = "cannot start " + program + ": " + std::strerror(rc);
    return false;
  }
  run.fd = fds[0];
  return true;
}

// Waits for the host after its output ended; its result.
EachResult finish_host(Running &run, const std::string &drawing) {
  close(run.fd);
  int status = 0;
  while (waitpid(run.pid, &status, 0) < 0 && errno == EINTR) {}
  EachResult result{drawing, WIFEXITED(status) && WEXITSTATUS(status) == 0, {}};
  if (run.stopped)
    result.note = "stopped at the time limit; nothing saved";
  else if (result.ok)
    result.note = last_line(run.output);
  else if (WIFSIGNALED(status))
    result.note = "the host ended on signal " + std::to_string(WTERMSIG(status));
  else
    result.note = failure_note(run.output);
  // A signalled run has its note by now, so the status read here is that of a normal exit.
  if (!result.ok && result.note.empty()) result.note = "exit status " + std::to_string(WEXITSTATUS(status));
  return result;
}

void print_result(const EachResult &r) {
  std::printf("%-7s %s%s%s\n", r.ok ? "done" : "FAILED", r.drawing.c_str(), r.note.empty() ? "" : ": ", r.note.c_str());
  // Flushed line by line so that progress shows even when stdout is a file or a pipe.
  std::fflush(stdout);
}

int default_jobs() {
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  return cores > 0 ? static_cast<int>(cores) : 1;
}

}  // namespace

std::vector<std::string> match_drawings(const std::string &pattern, std::vector<std::string> *others) {
  glob_t found{};
  std::vector<std::string> out;
  // With GLOB_ERR a folder that cannot be read fails the whole match, and the result is empty
  // rather than partial.
  if (glob(pattern.c_str(), GLOB_ERR, nullptr, &found) == 0) {
    for (size_t i = 0; i < found.gl_pathc; ++i) {
      std::error_code ec;
      if (fs::is_regular_file(found.gl_pathv[i], ec))
        out.emplace_back(found.gl_pathv[i]);
      else if (others)
        others->emplace_back(found.gl_pathv[i]);
    }
  }
  globfree(&found);
  std::sort(out.begin(), out.end());
  if (others) std::sort(others->begin(), others->end());
  return out;
}

bool output_paths(const std::vector<std::string> &drawings, const std::string &folder, std::vector<std::string> &out,
                  std::string &error) {
  out.clear();
  std::set<std::string> taken;
  std::error_code ec;
  for (const auto &drawing : drawings) {
    const std::string target = (fs::path(folder) / fs::path(drawing).filename()).string();
    // Compared in canonical form, so two spellings of one file through links or ".." count as the
    // same target.
    const std::string key = fs::weakly_canonical(target, ec).string();
    if (!taken.insert(key).second) {
      error = "two drawings would be saved as " + target;
      return false;
    }
    out.push_back(target);
  }
  // A second pass, because a target may fall on the input of another drawing, and the set of
  // targets is complete only now.
  for (const auto &drawing : drawings) {
    if (taken.count(fs::weakly_canonical(drawing, ec).string())) {
      error = drawing + " would be saved over itself (use --in-place to mean it)";
      return false;
    }
  }
  return true;
}

int run_each(const std::string &host_program, const EachOptions &options) {
  std::vector<std::string> others;
  const std::vector<std::string> drawings = match_drawings(options.pattern, &others);
  for (const std::string &other : others) {
    std::printf("%-7s %s: not a regular file\n", "SKIPPED", other.c_str());
    std::fflush(stdout);
  }
  if (drawings.empty()) {
    std::fprintf(stderr, "kvdhost: no drawing matches %s\n", options.pattern.c_str());
    return 2;
  }
  // Stays empty when nothing is to be saved; the children then get no -o.
  std::vector<std::string> targets;
  std::string error;
  if (options.in_place) {
    // Saving in place skips output_paths, which would refuse a target that is also an input.
    targets = drawings;
  } else if (!options.output_folder.empty()) {
    std::error_code ec;
    fs::create_directories(options.output_folder, ec);
    if (ec || !fs::is_directory(options.output_folder)) {
      std::fprintf(stderr, "kvdhost: cannot make the folder %s\n", options.output_folder.c_str());
      return 2;
    }
    if (!output_paths(drawings, options.output_folder, targets, error)) {
      std::fprintf(stderr, "kvdhost: %s\n", error.c_str());
      return 2;
    }
  }

  const size_t jobs = static_cast<size_t>(std::max(1, options.jobs > 0 ? options.jobs : default_jobs()));
  // An empty slot means the drawing has no result yet. Printing stops at the first one, so if
  // drawing 2 ends before drawing 1 its line waits.
  std::vector<std::optional<EachResult>> results(drawings.size());
  std::vector<Running> running;
  size_t next = 0, printed = 0;
  while (printed < drawings.size()) {
    while (next < drawings.size() && running.size() < jobs) {
      std::vector<std::string> args{as_argument(drawings[next])};
      args.insert(args.end(), options.child_args.begin(), options.child_args.end());
      args.push_back(kFailOnErrorOption);
      if (!targets.empty()) {
        args.push_back("-o");
        args.push_back(as_argument(targets[next]));
      }
      Running run;
      run.index = next;
      // The time limit counts from just before the start, separately for each drawing.
      if (options.time_limit > 0) run.deadline = Clock::now() + std::chrono::seconds(options.time_limit);
      if (start_host(host_program, std::move(args), run, error))
        running.push_back(std::move(run));
      else
        results[next] = EachResult{drawings[next], false, error};
      ++next;
    }
    std::vector<pollfd> fds;
    Clock::time_point first_deadline = Clock::time_point::max();
    for (const auto &r : running) {
      // fds[i] belongs to running[i]; nothing may be added to or taken from running between here
      // and the reading loop.
      fds.push_back({r.fd, POLLIN, 0});
      if (!r.stopped) first_deadline = std::min(first_deadline, r.deadline);
    }
    int wait_ms = -1;
    // The cast cuts fractions, so 1 ms is added: with 0.4 ms left the wait is 1, not 0, which
    // would spin. Without a deadline the wait stays -1, unbounded.
    if (first_deadline != Clock::time_point::max())
      wait_ms = static_cast<int>(std::clamp<int64_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(first_deadline - Clock::now()).count() + 1, 0, 60000));
    // With no child running, as when none could be started, poll is skipped; it would wait for
    // ever on an empty list.
    if (!fds.empty() && poll(fds.data(), fds.size(), wait_ms) < 0 && errno != EINTR) break;
    // A host past its time limit is stopped; its output then ends and it is reaped below.
    for (Running &r : running)
      if (!r.stopped && Clock::now() >= r.deadline) {
        r.stopped = true;
        ::kill(r.pid, SIGKILL);
      }
    // Goes backwards because a finished child is erased from running: removing entry 2 leaves
    // entries 1 and 0 still matched to their pollfd.
    for (size_t i = fds.size(); i-- > 0;) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Running &r = running[i];
      char buffer[kReadChunk];
      const ssize_t n = read(r.fd, buffer, sizeof buffer);
      if (n > 0) {
        r.output.append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // Reached at the end of the output, or when reading failed for good. The wait for the exit
      // status happens in here.
      results[r.index] = finish_host(r, drawings[r.index]);
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
    }
    while (printed < drawings.size() && results[printed]) print_result(*results[printed++]);
  }

  const auto failed =
      static_cast<size_t>(std::count_if(results.begin(), results.end(), [](const auto &r) { return r && !r->ok; }));
  std::printf("%zu drawing%s: %zu done, %zu failed%s\n", drawings.size(), drawings.size() == 1 ? "" : "s",
              drawings.size() - failed, failed,
              others.empty() ? "" : (", " + std::to_string(others.size()) + " skipped").c_str());
  // Skipped names do not affect the status; they appear in the summary line alone.
  return failed == 0 ? 0 : 1;
}

}  // namespace host::app

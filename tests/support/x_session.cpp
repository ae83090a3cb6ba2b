// The virtual X server, its window manager and programs run on it.
#include "support/x_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "support/outside_check.h"

namespace testsupport {
namespace {

// Generous: two shared cores may be busy with other builds.
constexpr int kStartTimeoutMs = 20000;
constexpr int kStartAttempts = 3;
constexpr int kStopTimeoutMs = 5000;
constexpr int kPollMs = 50;

int64_t now_ms() {
  // The monotonic clock keeps deadlines right when the system time is changed. For example, 2 s
  // and 345678901 ns give 2345.
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
}

void pause_a_poll() { usleep(kPollMs * 1000); }

void silence_output() {
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, STDOUT_FILENO);
  ::dup2(null, STDERR_FILENO);
}

// The exit status once the process has ended within the wait; -1 otherwise
// (or when a signal ended it).
int reap(pid_t &pid, int timeout_ms) {
  // The pid is taken by reference and becomes -1 once the child is collected, so a caller can tell
  // a timeout (pid still positive) from an end by signal, although both return -1.
  const int64_t deadline = now_ms() + timeout_ms;
  while (pid > 0) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    // A waitpid error also counts as ended, since there is no child left to wait for.
    if (r == pid || r < 0) {
      pid = -1;
      return r < 0 || !WIFEXITED(status) ? -1 : WEXITSTATUS(status);
    }
    if (now_ms() >= deadline) return -1;
    pause_a_poll();
  }
  return -1;
}

void stop(pid_t &pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  // A program ended by SIGTERM itself also gives -1 here, so the pid decides whether it outlasted
  // the wait and needs SIGKILL.
  if (reap(pid, kStopTimeoutMs) == -1 && pid > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
}

// The integer after `label` in a tool's report, or -1.
int number_after(const std::string &text, const std::string &label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return -1;
  // atoi skips the blanks after the label and stops at the first non-digit, so "Width: 640" gives
  // 640.
  return std::atoi(text.c_str() + at + label.size());
}

}  // namespace

bool x_tools_available() {
  return std::system(
             "(command -v Xvfb && command -v openbox && command -v xdotool && command -v xprop && "
             "command -v xwininfo) >/dev/null 2>&1") == 0;
}

XSession::XSession(int screen_width, int screen_height) {
  // Now and then, with other servers starting beside it, a session never
  // comes up: a fresh one does.
  for (int attempt = 0; attempt < kStartAttempts && !ready_; ++attempt) {
    // What the failed attempt left running is ended first, the manager before the server it is
    // connected to. A pid of -1 makes stop do nothing.
    if (attempt > 0) {
      stop(manager_);
      stop(server_);
    }
    start(screen_width, screen_height);
  }
}

void XSession::start(int screen_width, int screen_height) {
  int fds[2];
  // The server picks a free display and writes its number into this pipe, which the child sees as
  // descriptor 3.
  if (::pipe(fds) != 0) return;
  const std::string screen = std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x24";
  server_ = ::fork();
  if (server_ == 0) {
    ::dup2(fds[1], 3);
    silence_output();
    ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr);
    ::_exit(127);
  }
  ::close(fds[1]);
  // With the parent's write end closed, the read below ends at the newline or when a server that
  // failed to start exits. If that end stayed open, such a failure would block here for ever.
  char c;
  std::string number;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  // Returning with ready_ still false makes the constructor try again.
  if (number.empty()) return;
  display_ = ":" + number;

  const std::string display_variable = "DISPLAY=" + display_;
  manager_ = ::fork();
  if (manager_ == 0) {
    silence_output();
    ::execlp("env", "env", display_variable.c_str(), "openbox", "--sm-disable", nullptr);
    ::_exit(127);
  }
  // The manager has taken the screen once it announces itself on the root window.
  const int64_t deadline = now_ms() + kStartTimeoutMs;
  while (!ready_ && now_ms() < deadline) {
    // The property's value is printed with "window id" only once it is set; before that xprop
    // reports it missing, and the loop asks again until the deadline.
    ready_ = run("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") != std::string::npos;
    if (!ready_) pause_a_poll();
  }
}

XSession::~XSession() {
  stop(manager_);
  stop(server_);
}

std::string XSession::run(const std::string &command, int *status) const {
  // Exporting the variable, rather than prefixing it to the command, makes it hold for every part
  // of a pipeline such as the one in wait_for_window.
  return run_command("export DISPLAY=" + display_ + "; " + command, status);
}

bool XSession::ok(const std::string &command) const {
  int status = -1;
  run(command, &status);
  return status == 0;
}

std::string XSession::wait_for_window(const std::string &name_pattern) const {
  const int64_t deadline = now_ms() + kStartTimeoutMs;
  while (now_ms() < deadline) {
    // Quoting keeps a pattern with spaces or quotes as one argument. The newline that ends the
    // printed id is trimmed below, so that the id can be put into further commands.
    std::string id = run("xdotool search --onlyvisible --name " + shell_word(name_pattern) + " 2>/dev/null | head -1");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    if (!id.empty()) return id;
    pause_a_poll();
  }
  return "";
}

ScreenRect XSession::client_of(const std::string &window) const {
  // A field absent from the report comes back as -1, so a window that has gone yields -1 in all
  // four.
  const std::string report = run("xwininfo -id " + window);
  return {number_after(report, "Absolute upper-left X:"), number_after(report, "Absolute upper-left Y:"),
          number_after(report, "Width:"), number_after(report, "Height:")};
}

ScreenRect XSession::frame_of(const std::string &window) const {
  // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
  const std::string extents = run("xprop -id " + window + " _NET_FRAME_EXTENTS");
  // The zeros stay when the property is not set, and the frame then equals the client area.
  int left = 0, right = 0, top = 0, bottom = 0;
  const size_t equals = extents.find('=');
  if (equals != std::string::npos)
    std::sscanf(extents.c_str() + equals + 1, " %d , %d , %d , %d", &left, &right, &top, &bottom);
  const ScreenRect client = client_of(window);
  // A client at 100,80 of 640x480 with extents 1, 1, 20, 4 has its frame at 99,60, sized 642x504.
  return {client.x - left, client.y - top, client.width + left + right, client.height + top + bottom};
}

bool XSession::screenshot(const std::string &path) const { return ok("import -window root " + shell_word(path)); }

XProgram::XProgram(const XSession &session, const std::vector<std::string> &argv, const std::string &log_path) {
  // Everything is made before the fork: the child of a process with threads
  // only makes calls into the system.
  std::vector<std::string> all{"env", "-u", "QT_QPA_PLATFORM", "DISPLAY=" + session.display()};
  // env replaces itself with the program it starts, so pid_ is the program's own and signals reach
  // it directly.
  all.insert(all.end(), argv.begin(), argv.end());
  std::vector<char *> args;
  // The pointers lead into the strings of `all`, which must not grow or change after this.
  for (std::string &a : all) args.push_back(a.data());
  args.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    const int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(log, STDOUT_FILENO);
    ::dup2(log, STDERR_FILENO);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
}

// After a wait_for_exit that saw the end, pid_ is -1 and nothing is signalled.
XProgram::~XProgram() { stop(pid_); }

// A timeout leaves pid_ as it was, so the wait can be repeated.
int XProgram::wait_for_exit(int timeout_ms) { return reap(pid_, timeout_ms); }

}  // namespace testsupport

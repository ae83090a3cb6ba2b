/*
 * Runs a program on the far side of a pseudo-terminal and lets a test converse with it through the
 * master descriptor. Output is collected only while a wait is under way, and goes both to a full
 * record and to a pending buffer that successful waits consume. The child is collected once,
 * either by the exit wait or by the destructor.
 */
#include "support/pty_session.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace testsupport {

PtySession::PtySession(const std::vector<std::string> &argv, const std::vector<std::string> &env) {
  std::vector<char *> args;
  for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  // execv finds the end of the list by this null; the other pointers borrow the caller's strings.
  args.push_back(nullptr);
  struct winsize size {};
  size.ws_row = 40;
  size.ws_col = 160;
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ == 0) {
    ::unsetenv("DISPLAY");  // the terminal alone, no window
    for (const auto &entry : env) {
      const size_t equals = entry.find('=');
      ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    ::execv(args[0], args.data());
    // _exit skips the exit handlers and stream buffers copied from the test process.
    _exit(127);
  }
}

PtySession::~PtySession() {
  // Once wait_exit has collected the child, its pid may belong to another process, so it must not
  // be signalled.
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
}

void PtySession::type(const std::string &keys) {
  size_t done = 0;
  while (done < keys.size()) {
    const ssize_t n = ::write(master_, keys.data() + done, keys.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

bool PtySession::read_some(int timeout_ms) {
  struct pollfd p {
    master_, POLLIN, 0
  };
  // A timeout also returns true: false is kept for a closed terminal, which ends wait_for early.
  if (::poll(&p, 1, timeout_ms) <= 0) return true;
  char buffer[4096];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;  // the program's side closed
  all_.append(buffer, static_cast<size_t>(n));
  pending_.append(buffer, static_cast<size_t>(n));
  return true;
}

bool PtySession::wait_for(const std::string &text, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (true) {
    const size_t at = pending_.find(text);
    if (at != std::string::npos) {
      // Waiting for "> " with "ab> cd" pending leaves "cd" for the next wait.
      pending_.erase(0, at + text.size());
      return true;
    }
    if (std::chrono::steady_clock::now() > end || !read_some(100)) return false;
  }
}

int PtySession::wait_exit(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      ended_ = true;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    read_some(50);  // keeps the program from blocking on a full terminal
  }
  return -1;
}

}  // namespace testsupport

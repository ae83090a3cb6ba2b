// Windows for the registry tests: a private registry folder per test, a
// window served on a thread of its own that records what it takes, and a
// child process that runs as another user.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "winmsg/server.h"

namespace wintest {

// Each test gets a registry of its own (XDG_RUNTIME_DIR points into a fresh
// temporary folder), removed afterwards.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string runtime_dir_;
};

// The tree of a CAD main window: main (1) > MDI client (2) > document (3) > view (4).
std::vector<winmsg::WindowNode> cad_tree(const std::string &class_name, const std::string &title);

class ServedWindow {
 public:
  explicit ServedWindow(std::vector<winmsg::WindowNode> tree);
  ~ServedWindow();
  winmsg::HWND handle(uint32_t window) const { return server_->handle(window); }
  const std::string &path() const { return server_->socket_path(); }
  void mark_active() { server_->mark_active(); }
  std::vector<winmsg::WindowMessage> messages() const;
  int foreground_count() const;
  // While the lock lives, the window's handlers wait: the window is busy.
  std::unique_lock<std::mutex> hold() const { return std::unique_lock<std::mutex>(mutex_); }

 private:
  void serve_until_stopped();
  std::unique_ptr<winmsg::WindowServer> server_;
  int stop_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::vector<winmsg::WindowMessage> messages_;
  int foreground_ = 0;
  std::thread thread_;
};

// A window of the CAD tree answered by hand from the protocol on a thread of
// its own, recording every request whole: one request is one exchange.
class ProtocolWindow {
 public:
  explicit ProtocolWindow(uint32_t serial);
  ~ProtocolWindow();
  winmsg::HWND handle(uint32_t window) const;
  std::vector<winmsg::Request> requests() const;

 private:
  void serve_until_stopped();
  uint32_t serial_;
  std::vector<winmsg::WindowNode> tree_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::vector<winmsg::Request> requests_;
  std::thread thread_;
};

// Runs `body` in a child process as the user nobody, which can still enter
// this user's private folders (so that only the peer check stands between it
// and a window); the child's exit status, or -1 when the user cannot be
// changed here (not root). `body` waits on nothing of the parent's threads:
// call this before any thread starts.
class OtherUser {
 public:
  explicit OtherUser(std::function<int(int command_fd)> body);
  ~OtherUser();
  bool started() const { return pid_ > 0; }
  // Sends a line to the child's command_fd.
  void tell(const std::string &line);
  int wait();

 private:
  pid_t pid_ = -1;
  int pipe_[2] = {-1, -1};
};

// A line from a descriptor (without its end); "" at its end.
std::string read_line(int fd);

}  // namespace wintest

// A virtual X server (Xvfb) with a small window manager (openbox) for tests
// that drive real windows with xdotool as a user's mouse and keyboard.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// True when Xvfb, openbox, xdotool, xprop and xwininfo are installed.
bool x_tools_available();

// A window's place and size on the screen, in pixels.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The server on a display number it chooses itself and the window manager on
// it; both stopped at the end.
class XSession {
 public:
  XSession(int screen_width, int screen_height);
  ~XSession();
  XSession(const XSession &) = delete;
  XSession &operator=(const XSession &) = delete;
  // True when the server runs and the window manager has taken the screen.
  bool ready() const { return ready_; }
  const std::string &display() const { return display_; }
  // Runs a shell command with DISPLAY set to this server; its standard output.
  std::string run(const std::string &command, int *status = nullptr) const;
  // Runs a shell command; true when it succeeded.
  bool ok(const std::string &command) const;
  // The id of the first visible window whose name matches the pattern, or ""
  // when none appears within a generous while.
  std::string wait_for_window(const std::string &name_pattern) const;
  // A window's client area on the screen, and its frame as the window
  // manager drew it around the client.
  ScreenRect client_of(const std::string &window) const;
  ScreenRect frame_of(const std::string &window) const;
  // Saves the whole screen as a PNG file; true when written.
  bool screenshot(const std::string &path) const;

 private:
  void start(int screen_width, int screen_height);
  pid_t server_ = -1, manager_ = -1;
  std::string display_;
  bool ready_ = false;
};

// A program run on a session's display with these arguments, its output in
// a log file; ended with SIGTERM at the end unless it ended by itself.
class XProgram {
 public:
  XProgram(const XSession &session, const std::vector<std::string> &argv, const std::string &log_path);
  ~XProgram();
  XProgram(const XProgram &) = delete;
  XProgram &operator=(const XProgram &) = delete;
  pid_t pid() const { return pid_; }
  // Waits until the program has ended; its exit status, or -1 when it is
  // still running after the wait or was ended by a signal.
  int wait_for_exit(int timeout_ms);

 private:
  pid_t pid_ = -1;
};

}  // namespace testsupport

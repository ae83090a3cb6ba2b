// A stand-in desktop for the delivery tests: top-level windows with class
// and title, a CAD window's tree (main > MDI client > active document >
// view), and a record of the strings the CAD program would have received.
#pragma once

#include <string>
#include <vector>

#include "winmsg/windows.h"

namespace launchertest {

class RecordingDesktop : public winmsg::Desktop {
 public:
  struct TopLevel {
    winmsg::HWND handle;
    std::string class_name;
    std::string title;
  };
  // Top-level windows in the system's order; each has the CAD tree below it
  // (handle + 1 the MDI client, + 2 the document, + 3 the view).
  std::vector<TopLevel> windows;
  bool has_active_document = true;
  bool tree_loops = false;  // the view's first child is the document again

  // The strings received, each as the CAD program got it: the characters
  // posted between two focus changes, or one copy-data's text.
  std::vector<std::string> received;
  // The window each string went to.
  std::vector<winmsg::HWND> receivers;
  // What else happened: "null H", "foreground H", "copydata-size-mismatch", ...
  std::vector<std::string> events;
  int window_text_requests = 0;

  winmsg::HWND FindWindowA(const char *class_name, const char *window_name) override;
  winmsg::BOOL EnumWindows(winmsg::WNDENUMPROC proc, winmsg::LPARAM data) override;
  int GetWindowTextA(winmsg::HWND window, char *text, int max_count) override;
  winmsg::HWND GetWindow(winmsg::HWND window, winmsg::UINT command) override;
  winmsg::BOOL IsWindow(winmsg::HWND window) override;
  winmsg::LRESULT SendMessageA(winmsg::HWND window, winmsg::UINT message, winmsg::WPARAM wparam,
                               winmsg::LPARAM lparam) override;
  winmsg::BOOL PostMessageA(winmsg::HWND window, winmsg::UINT message, winmsg::WPARAM wparam,
                            winmsg::LPARAM lparam) override;
  winmsg::HWND SetFocus(winmsg::HWND window) override;
  winmsg::BOOL SetForegroundWindow(winmsg::HWND window) override;

 private:
  const TopLevel *top_level_of(winmsg::HWND window) const;
  std::string typing_;
};

}  // namespace launchertest

// A real kvdhost on a virtual X server (Xvfb), its dialog driven by xdotool
// and xclip as a designer's mouse and keyboard; the drawing it saved read
// back afterwards. One server serves every test of the program.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/dxf_builder.h"

namespace xtest {

// True when Xvfb and xdotool (and, if asked, xclip) are installed.
bool have_tools(bool clipboard = false);

// Where a form's string grid lies in its client area: its top-left corner
// (inside the 1-pixel frame), the column widths and the row height.
struct GridLayout {
  int left, top;
  std::vector<int> widths;
  int row_height;
  int x(int col) const;  // the middle of column col
  int y(int row) const;  // the middle of row row (0: the headings)
};

// Runs shell commands with DISPLAY set; "%W" stands for the dialog's window.
using Drive = std::function<void(const std::string &)>;

struct HostRun {
  bool ended = false;  // the host ended by itself with status 0
  std::string saved;   // the drawing it saved
  std::string out;     // what it printed
};

// Saves the drawing, runs kvdhost over it with `args` (then `-o saved`) on
// the shared display, waits for the window titled `title`, focuses it and
// lets `drive` work it; then waits for the host to end.
HostRun run_dialog(const testdxf::Builder &drawing, const std::string &name, const std::vector<std::string> &args,
                   const std::string &title, const std::function<void(const Drive &)> &drive);

// xdotool commands: a click, a double-click and a Shift+click at a point of
// the dialog's window.
std::string click_at(int x, int y);
std::string double_click_at(int x, int y);
std::string shift_click_at(int x, int y);
// An xclip command that puts the text on the clipboard.
std::string clipboard_holds(const std::string &text);

// The value of an attribute in a saved drawing, as LISP prints it.
std::string value_in(const std::string &saved, const std::string &attrib_handle);

}  // namespace xtest

// The host's command line while it waits for input: lines from the terminal
// (-i), what other programs type into its window and what the add-on's
// modeless windows type (sds_sendmessage) between commands, taken in the
// order they come and run one at a time from Qt's event loop, so that
// windows keep working while the host waits.
#pragma once

#include "kvdhost/gui/window_endpoint.h"

class QMainWindow;

namespace host::app {
class Host;
}

namespace host::gui {

struct CommandLoopOptions {
  bool terminal = false;      // read lines from the terminal until its input ends
  bool serve_window = false;  // register the host's window for other programs
  WindowIdentity window;
  int terminal_fd = 0;  // where the terminal's lines are read: standard input
};

// Runs until the terminal's input ends (with a terminal), or else until the
// main window (may be nullptr) is closed; returns at once with neither.
void run_command_loop(app::Host &host, QMainWindow *main_window, const CommandLoopOptions &options);

}  // namespace host::gui

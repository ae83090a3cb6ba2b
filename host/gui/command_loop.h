// The host's command line while it waits for input: lines from the terminal
// (-i) and what other programs type into its window, taken in the order they
// come and run one at a time from Qt's event loop, so that windows keep
// working while the host waits.
#pragma once

#include "host/gui/window_endpoint.h"

namespace host::app {
class Host;
}

namespace host::gui {

class HostGui;

struct CommandLoopOptions {
  bool terminal = false;      // read lines from the terminal until its input ends
  bool serve_window = false;  // register the host's window for other programs
  WindowIdentity window;
};

// Runs until the terminal's input ends (with a terminal), or else until the
// main window is closed; returns at once with neither.
void run_command_loop(app::Host &host, HostGui &gui, const CommandLoopOptions &options);

}  // namespace host::gui

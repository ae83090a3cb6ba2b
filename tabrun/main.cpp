// tabrun: the launcher window that types menu items into a running CAD program.
#include <cstdio>
#include <string>
#include <vector>

#include "tabrun/form1.h"
#include "ui/application.h"

int main(int argc, char **argv) {
  ui::Application application(argc, argv, "tabrun");
  if (!application.Started()) {
    std::fputs("tabrun: no display (DISPLAY or WAYLAND_DISPLAY is not set)\n", stderr);
    return 2;
  }
  // The window system has taken its own options out of argv by now.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  TForm1 form(ui::exe_name(), arguments);
  application.Run(form);
  return 0;
}

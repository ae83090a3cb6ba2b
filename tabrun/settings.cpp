// The settings file's place and the on-screen rule.
#include "tabrun/settings.h"

#include "tabrun/menu_file.h"

// Derives the settings file's path from the program's and moves a window that reaches past the
// screen.
std::string settings_file_path(const std::string &program_path) { return change_file_ext(program_path, ".INI"); }

WindowPlace keep_on_screen(WindowPlace place, int screen_width, int screen_height) {
  // On a screen 1000 wide, left 900 with width 150 becomes 850.
  if (screen_width < place.left + place.width) place.left = screen_width - place.width;
  if (screen_height < place.top + place.height) place.top = 0;
  return place;
}

// The launcher's settings file beside the program: section "Form" with the
// window's place and size and the state of the "Auto" box.
#pragma once

#include <string>

constexpr const char *kSettingsSection = "Form";
constexpr const char *kKeyLeft = "Left";
constexpr const char *kKeyTop = "Top";
constexpr const char *kKeyWidth = "Width";
constexpr const char *kKeyHeight = "Height";
constexpr const char *kKeyChecked = "Checked";

// The window's designed size and its size when the settings give none.
constexpr int kDesignedWidth = 125;
constexpr int kDesignedHeight = 135;
constexpr int kDefaultWidth = 150;
constexpr int kDefaultHeight = 120;

// The program's path with its extension replaced by ".INI".
std::string settings_file_path(const std::string &program_path);

// A window's place.
struct WindowPlace {
  int left, top, width, height;
};
// Keeps the window on the screen: flush right when its right edge is beyond
// the screen, at the top when its bottom edge is below it; nothing else.
WindowPlace keep_on_screen(WindowPlace place, int screen_width, int screen_height);

// The settings file: profile lookups and writes, integers that do not read as
// integers, and the rule that keeps the window on the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tabrun/settings.h"
#include "ui/ini_file.h"

namespace {

// Checks the settings code against real files: each file test writes exact bytes under a name of
// its own, lets an IniFile read or change them, and compares values or the whole file afterwards.
// The process id in the name keeps test programs running side by side off each other's files. The
// path and screen rules need no file and are checked by plain calls.
std::string temp_file(const std::string &name) { return "/tmp/kvd-launcher-" + std::to_string(getpid()) + "-" + name; }

// Read in binary, so that the line ends compared are the very bytes on disk.
std::string read_all(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The unnamed stream closes at the end of the statement, so the text is in the file before an
// IniFile opens it.
void write_all(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

TEST(Settings, values_are_found_by_section_and_key_without_case_and_non_integers_count_as_missing) {
  const std::string path = temp_file("read.INI");
  // Each lookup has a decoy: Left=5 stands in an earlier section, Left=99 is a repeated key, and
  // the second [Form] holds a readable Top=3 that must not replace the unreadable x7.
  write_all(path,
            "; a comment\r\n[Other]\r\nLeft=5\r\n[form]\r\n left = 12 \r\nTop=x7\r\nWidth=\"300\"\r\n"
            "Height=-40\r\nChecked=2\r\nLeft=99\r\nempty=\r\n[Form]\r\nTop=3\r\n");
  const ui::IniFile ini(path);
  EXPECT_EQ(ini.ReadInteger("Form", "Left", 0), 12);    // the first section and key of the name
  EXPECT_EQ(ini.ReadInteger("Form", "Top", -1), -1);    // "x7": missing, not the later section's
  EXPECT_EQ(ini.ReadInteger("Form", "Width", 0), 300);  // quotes taken off
  EXPECT_EQ(ini.ReadInteger("Form", "Height", 0), -40);
  EXPECT_TRUE(ini.ReadBool("Form", "Checked", false));  // any integer but 0
  EXPECT_EQ(ini.ReadInteger("Form", "empty", 8), 8);
  EXPECT_EQ(ini.ReadInteger("Form", "Missing", 8), 8);
  EXPECT_EQ(ini.ReadString("Nowhere", "Left", "d"), "d");
  std::remove(path.c_str());

  // The limits are those of a 32-bit int: -2147483648 is the lowest value and is taken, while
  // 2147483648 is one above the highest and is refused. Digits outside ASCII are refused as well.
  const struct {
    const char *text;
    bool integer;
    int value;
  } numbers[] = {{"0", true, 0},           {"+15", true, 15}, {"-2147483648", true, -2147483648},
                 {"2147483648", false, 0}, {"1.5", false, 0}, {"0x10", false, 0},
                 {"", false, 0},           {"-", false, 0},   {"+-1", false, 0},
                 {"12 3", false, 0},       {"١٢", false, 0}};
  for (const auto &n : numbers) {
    int value = 0;
    EXPECT_EQ(ui::parse_profile_integer(n.text, value), n.integer) << n.text;
    // After a refusal nothing is asked of value.
    if (n.integer) {
      EXPECT_EQ(value, n.value) << n.text;
    }
  }
}

TEST(Settings, writes_replace_keys_add_missing_ones_and_keep_the_rest) {
  const std::string path = temp_file("write.INI");
  // A file left by an earlier run would change the result; the first write has to create it.
  std::remove(path.c_str());
  {
    ui::IniFile ini(path);
    EXPECT_TRUE(ini.WriteInteger("Form", "Left", 10));
    EXPECT_TRUE(ini.WriteBool("Form", "Checked", true));
  }
  EXPECT_EQ(read_all(path), "[Form]\r\nLeft=10\r\nChecked=1\r\n");
  // Bare LF line ends go in here, and CR LF is expected on every line after the writes, including
  // those no write touched.
  write_all(path, "[Form]\nLeft=1\n; keep me\n\n[Other]\nx=y\n");
  {
    ui::IniFile ini(path);
    // The section is found whatever its case and its header keeps the old spelling, while the
    // key's line takes the new one: [Form] stays, Left=1 becomes LEFT=-5.
    EXPECT_TRUE(ini.WriteInteger("form", "LEFT", -5));
    EXPECT_TRUE(ini.WriteInteger("Form", "Top", 7));
    EXPECT_TRUE(ini.WriteString("New", "k", "v"));
  }
  // Top goes straight after the section's last key, ahead of the comment and the blank line, and
  // the new section is set off by a blank line at the end.
  EXPECT_EQ(read_all(path), "[Form]\r\nLEFT=-5\r\nTop=7\r\n; keep me\r\n\r\n[Other]\r\nx=y\r\n\r\n[New]\r\nk=v\r\n");
  const ui::IniFile again(path);
  EXPECT_EQ(again.ReadInteger("Form", "Left", 0), -5);
  std::remove(path.c_str());
  // A file that cannot be written is left alone and reported.
  ui::IniFile nowhere("/nonexistent-folder/tabrun.INI");
  EXPECT_FALSE(nowhere.WriteInteger("Form", "Left", 1));
}

TEST(Settings, the_settings_file_sits_beside_the_program_and_the_window_stays_on_the_screen) {
  // The extension is added when there is none and replaced when there is one.
  EXPECT_EQ(settings_file_path("/opt/kvd/tabrun"), "/opt/kvd/tabrun.INI");
  EXPECT_EQ(settings_file_path("/opt/kvd/tabrun.exe"), "/opt/kvd/tabrun.INI");
  // On the 800 x 600 screen used below, a window 150 wide fits up to left 650: 700 + 150 = 850 is
  // too far, so left becomes 650. For the height, 500 + 120 = 620 passes 600, and top becomes 0
  // rather than 480. Negative places are kept.
  const struct {
    WindowPlace place, kept;
  } cases[] = {
      {{650, 0, 150, 120}, {650, 0, 150, 120}},      // flush right already
      {{700, 10, 150, 120}, {650, 10, 150, 120}},    // right edge beyond: flush right
      {{10, 500, 150, 120}, {10, 0, 150, 120}},      // bottom edge below: to the top
      {{-50, -50, 150, 120}, {-50, -50, 150, 120}},  // no other correction
      {{900, 900, 150, 120}, {650, 0, 150, 120}},
  };
  for (const auto &c : cases) {
    const WindowPlace kept = keep_on_screen(c.place, 800, 600);
    EXPECT_EQ(kept.left, c.kept.left) << c.place.left << "," << c.place.top;
    EXPECT_EQ(kept.top, c.kept.top) << c.place.left << "," << c.place.top;
  }
}

}  // namespace

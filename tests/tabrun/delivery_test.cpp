// The strings a menu item types into the CAD program, byte for byte, in
// each mode, over a recording stand-in of the desktop; and how the CAD window
// is chosen.
#include <gtest/gtest.h>

#include "recording_desktop.h"
#include "tabrun/delivery.h"
#include "winmsg/protocol.h"

namespace {

using launchertest::RecordingDesktop;
using Strings = std::vector<std::string>;

constexpr winmsg::HWND kCad = 100;
constexpr winmsg::HWND kView = kCad + 3;

class Delivery : public ::testing::Test {
 protected:
  void SetUp() override {
    cad_desktop = &desktop;
    cad_window = 0;
  }
  void TearDown() override { cad_desktop = &winmsg::system_desktop(); }
  // A CAD window of the mode.
  void serve(int mode) {
    cad_mode = mode;
    desktop.windows = {mode == kModeIntelliCAD ? RecordingDesktop::TopLevel{kCad, "IntelliCADApplicationWindow", "x"}
                                               : RecordingDesktop::TopLevel{kCad, "Afx", "AutoCAD 2000 - [a.dwg]"}};
  }
  RecordingDesktop desktop;
};

// The launcher's own folder as an item sees it: forward slashes and a trailing "/".
std::string own_folder() {
  std::string folder = launcher_folder();
  folder.back() = '/';
  return folder;
}

TEST_F(Delivery, every_kind_of_item_sends_its_strings_byte_for_byte) {
  const std::string own = own_folder();
  const struct {
    const char *what;
    int mode;
    std::string folder, file, command, second;
    Strings sent;
  } cases[] = {
      {"the worked example",
       kModeIntelliCAD,
       "D:\\cad\\lisp",
       "demo.lsp",
       "DEMO",
       "",
       {"\x1B", "(if (= c:DEMO nil)(load \"D:/cad/lisp/demo.lsp\"))\r", "DEMO\r"}},
      {"the same to AutoCAD",
       kModeAutoCAD,
       "D:\\cad\\lisp",
       "demo.lsp",
       "DEMO",
       "",
       {"\x03\x03", "(if (= c:DEMO nil)(load \"D:/cad/lisp/demo.lsp\"))\r", "DEMO\r"}},
      {"an empty folder is the launcher's own",
       kModeIntelliCAD,
       "",
       "demo.lsp",
       "DEMO",
       "",
       {"\x1B", "(if (= c:DEMO nil)(load \"" + own + "demo.lsp\"))\r", "DEMO\r"}},
      {"no extension is a LISP file, named unchanged",
       kModeIntelliCAD,
       "C:\\l\\",
       "demo",
       "DEMO",
       "GO",
       {"\x1B", "(if (= c:DEMO nil)(load \"C:/l/demo\"))\r", "DEMO\r", "GO\r"}},
      {"an upper-case extension",
       kModeIntelliCAD,
       "C:\\l",
       "DEMO.LSP",
       "",
       "",
       {"\x1B", "(if (= c: nil)(load \"C:/l/DEMO.LSP\"))\r"}},
      {"an SDS application",
       kModeIntelliCAD,
       "C:\\apps",
       "Tool.dll",
       "TOOLCMD",
       "",
       {"\x1B",
        "(if (not (or (member \"TOOL.DLL\" (ads))(member \"tool.dll\" (ads))))(xload \"C:/apps/Tool.dll\" nil))\r",
        "TOOLCMD\r"}},
      {"a script sends three strings and no commands",
       kModeAutoCAD,
       "C:\\s",
       "run.Scr",
       "CMD1",
       "CMD2",
       {"\x03\x03", "FILEDIA 0\r", "SCRIPT C:/s/run.Scr\r", "'FILEDIA 1\r"}},
      {"an empty folder and file send the cancel and the commands",
       kModeIntelliCAD,
       "",
       "",
       "ZOOM",
       "E",
       {"\x1B", "ZOOM\r", "E\r"}},
      {"a folder without a file loads nothing else",
       kModeIntelliCAD,
       "C:\\x",
       "",
       "",
       "",
       {"\x1B", "(if (= c: nil)(load \"C:/x/\"))\r"}},
      {"another extension loads nothing", kModeIntelliCAD, "C:\\x", "notes.txt", "A", "", {"\x1B", "A\r"}},
      {"a dot before a backslash is no extension",
       kModeIntelliCAD,
       "C:\\x",
       "v1.2\\tool",
       "",
       "",
       {"\x1B", "(if (= c: nil)(load \"C:/x/v1.2\\tool\"))\r"}},
      {"a double-byte character whose second byte is 0x5C keeps it",
       kModeIntelliCAD,
       "C:\\\x95\x5C\\sub",
       "a.lsp",
       "",
       "",
       {"\x1B", "(if (= c: nil)(load \"C:/\x95\x5C/sub/a.lsp\"))\r"}},
      // The trailing-separator check looks at the last byte alone, so a
      // folder ending in such a character gains no separator.
      {"a folder ending in such a character",
       kModeIntelliCAD,
       "C:\\\x95\x5C",
       "a.lsp",
       "",
       "",
       {"\x1B",
        "(if (= c: nil)(load \"C:/\x95\x5C"
        "a.lsp\"))\r"}},
  };
  for (const auto &c : cases) {
    desktop = RecordingDesktop();
    serve(c.mode);
    EXPECT_TRUE(run_menu_item(c.folder, c.file, c.command, c.second)) << c.what;
    EXPECT_EQ(desktop.received, c.sent) << c.what;
    EXPECT_TRUE(std::find_if(desktop.events.begin(), desktop.events.end(),
                             [](const std::string &e) { return e.rfind("copydata-", 0) == 0 || e == "char-lparam"; }) ==
                desktop.events.end())
        << c.what;
    for (winmsg::HWND to : desktop.receivers) EXPECT_EQ(to, c.mode == kModeIntelliCAD ? kView : kCad) << c.what;
    // Each copy-data is followed by a WM_NULL; the window comes to the front last.
    const size_t nulls = std::count(desktop.events.begin(), desktop.events.end(), "null " + std::to_string(kCad));
    EXPECT_EQ(nulls, c.mode == kModeAutoCAD ? c.sent.size() : 0u) << c.what;
    EXPECT_EQ(desktop.events.back(), "foreground " + std::to_string(kCad)) << c.what;
  }
}

TEST_F(Delivery, a_command_longer_than_the_copy_data_buffer_goes_whole) {
  serve(kModeAutoCAD);
  const std::string command = "(princ \"" + std::string(400, 'x') + "\")";
  EXPECT_TRUE(run_menu_item("", "", command, ""));
  ASSERT_EQ(desktop.received.size(), 2u);
  EXPECT_EQ(desktop.received[1], command + "\r");
  EXPECT_TRUE(desktop.events.end() ==
              std::find(desktop.events.begin(), desktop.events.end(), std::string("copydata-not-terminated")));
}

// A string no window message can carry is not cut and not half sent: the
// item sends nothing and says so (it was dropped silently, or froze the
// window for a minute in the character mode).
TEST_F(Delivery, an_item_with_a_string_over_64_kib_sends_nothing) {
  for (const int mode : {kModeAutoCAD, kModeIntelliCAD}) {
    serve(mode);
    desktop.received.clear();
    const std::string longest(winmsg::kMaxPayload - 2, 'x');  // with CR and NUL: the bound
    EXPECT_TRUE(run_menu_item("", "", longest, "")) << mode;
    EXPECT_FALSE(desktop.received.empty()) << mode;
    desktop.received.clear();
    EXPECT_FALSE(run_menu_item("", "", "(princ)", longest + "y")) << mode;
    EXPECT_TRUE(desktop.received.empty()) << mode;
  }
}

TEST_F(Delivery, autocad_mode_takes_the_first_main_window_and_never_a_text_window) {
  cad_mode = kModeAutoCAD;
  desktop.windows = {
      {10, "A", ""},
      {20, "A", "AutoCAD 2000 Text Window"},
      {30, "A", "AutoCAD 2000 \xC3\xB7\xBD\xC4 \xB3\xA8\xDD\xC4\xDE\xB3"},  // " ﾃｷｽﾄ ｳｨﾝﾄﾞｳ"
      {40, "A", "AutoCADX"},
      {50, "A", "autocad 2000"},
      {60, "A", "AutoCAD 2000 - [Drawing1.dwg]"},
      {70, "A", "AutoCAD 2002 - [Later.dwg]"},
  };
  find_cad_window();
  EXPECT_EQ(cad_window, winmsg::HWND{60});
  EXPECT_EQ(desktop.window_text_requests, 6) << "the search stops at the first match";
  // A title is read up to 254 bytes: the prefix still counts.
  desktop.windows = {{80, "A", "AutoCAD " + std::string(300, 'y')}};
  find_cad_window();
  EXPECT_EQ(cad_window, winmsg::HWND{80});
}

TEST_F(Delivery, nothing_is_sent_without_a_cad_window_of_the_current_mode) {
  // IntelliCAD found once; then AutoCAD mode with only IntelliCAD running.
  serve(kModeIntelliCAD);
  EXPECT_TRUE(run_menu_item("", "", "A", ""));
  desktop.received.clear();
  desktop.events.clear();
  cad_mode = kModeAutoCAD;
  EXPECT_FALSE(run_menu_item("C:\\x", "a.lsp", "A", ""));
  EXPECT_EQ(cad_window, winmsg::HWND{0});
  // No window at all, in either mode; and a mode that is neither.
  desktop.windows.clear();
  cad_mode = kModeIntelliCAD;
  EXPECT_FALSE(run_menu_item("", "", "A", ""));
  serve(kModeIntelliCAD);
  cad_mode = 7;
  EXPECT_FALSE(run_menu_item("", "", "A", ""));
  EXPECT_TRUE(desktop.received.empty());
  EXPECT_TRUE(desktop.events.empty());
}

TEST_F(Delivery, without_an_active_document_nothing_is_typed_but_the_window_comes_forward) {
  serve(kModeIntelliCAD);
  desktop.has_active_document = false;
  EXPECT_TRUE(run_menu_item("", "", "A", ""));
  EXPECT_TRUE(desktop.received.empty());
  EXPECT_EQ(desktop.events, Strings{"foreground " + std::to_string(kCad)});
  // A window tree that loops back on itself is not followed for ever.
  desktop = RecordingDesktop();
  serve(kModeIntelliCAD);
  desktop.tree_loops = true;
  EXPECT_TRUE(run_menu_item("", "", "A", ""));
  EXPECT_EQ(desktop.received.size(), 2u);
}

TEST(ForwardSlashes, only_single_byte_backslashes_turn) {
  const struct {
    const char *path, *turned;
  } cases[] = {
      {"C:\\a\\b\\", "C:/a/b/"},
      {"\x95\x5C\\", "\x95\x5C/"},    // 表 then a backslash
      {"\x81\x5C\x5C", "\x81\x5C/"},  // ― then a backslash
      {"\xB1\\", "\xB1/"},            // a single-byte katakana is no lead byte
      {"a\x95", "a\x95"},             // a lead byte cut off at the end
      {"", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(to_forward_slashes(c.path), c.turned) << c.path;
}

// The launcher's folder as the file system names it (UTF-8) reaches the host
// in code page 932, and its separators stay separators.
TEST(LauncherFolder, a_japanese_folder_is_sent_in_code_page_932) {
  const struct {
    const char *program, *sent;
  } cases[] = {
      {"/opt/\xE6\x97\xA5\xE6\x9C\xAC\xE3\x83\x84/tabrun", "/opt/\x93\xFA\x96\x7B\x83\x63/"},  // 日本ツ
      {"/opt/\xE8\xA1\xA8/tabrun", "/opt/\x95\x5C/"},                                          // 表
      {"/opt/tools/tabrun", "/opt/tools/"},
  };
  for (const auto &c : cases) EXPECT_EQ(to_forward_slashes(folder_of_program(c.program)), c.sent) << c.program;
}

TEST(ItemExtension, from_the_last_dot_without_a_backslash_or_colon_after_it_upper_cased) {
  const struct {
    const char *file, *extension;
  } cases[] = {{"demo.lsp", ".LSP"}, {"Tool.Dll", ".DLL"}, {"a.b.scr", ".SCR"},
               {"demo", ""},         {"v1.2\\demo", ""},   {"c.d:x", ""},
               {"name.", "."},       {"a/b.lsp", ".LSP"},  {"\x95\x5C.lsp", ".LSP"}};
  for (const auto &c : cases) EXPECT_EQ(item_file_extension(c.file), c.extension) << c.file;
}

}  // namespace

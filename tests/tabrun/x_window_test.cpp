// The launcher as a user meets it: the real tabrun program on a virtual X
// server under a window manager, driven by xdotool as a mouse and keyboard,
// typing into real kvdhost processes. Skipped when the X tools are missing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTreeWidget>

#include <filesystem>
#include <memory>

#include "launcher_fixture.h"
#include "support/x_session.h"
#include "tabrun/form1.h"
#include "tabrun/settings.h"

namespace {

using launchertest::HostProcess;
using launchertest::TempFolder;
using testsupport::ScreenRect;
using testsupport::XProgram;
using testsupport::XSession;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
constexpr int kExitTimeoutMs = 30000;
constexpr const char *kPrompt = "Command: ";
constexpr const char *kWindowName = "^ menu\\.txt$";
// The window has settled when its frame reads the same this many times in a row.
constexpr int kSettledReads = 3;
constexpr int kSettleTries = 300;
constexpr useconds_t kSettlePollUs = 100000;
// Far below the double-click interval, whatever the load.
constexpr const char *kDoubleClick = "click --repeat 2 --delay 60 1";

// A folder with a copy of tabrun (its settings file is written beside it), a
// LISP file defining DEMO, a menu of one item that runs it and then a second
// command, a registry of its own, and a virtual display.
class LauncherOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::x_tools_available()) GTEST_SKIP() << "Xvfb, openbox, xdotool, xprop or xwininfo is missing";
    const std::string runtime = folder.path + "/run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    program = folder.path + "/tabrun";
    std::filesystem::copy_file(TABRUN_PATH, program);
    folder.write("demo.lsp", "(defun c:DEMO () (setq ran (cons \"demo\" ran)) (princ \"demo ran\") (princ))\n");
    menu = folder.write("menu.txt",
                        "Demo\tRun\tRuns the demo\t" + folder.path +
                            "\tdemo.lsp\tDEMO\t(progn (setq ran (cons \"second\" ran)) (princ \"second ran\"))\r\n");
    session = std::make_unique<XSession>(kScreenWidth, kScreenHeight);
    ASSERT_TRUE(session->ready()) << "the X server or its window manager did not start";
  }

  // Starts tabrun over the menu; its window's id ("" when it did not show),
  // once the window manager has framed it and it has stopped moving: the
  // clicks aim at places in it.
  std::string open_launcher() {
    launcher = std::make_unique<XProgram>(*session, std::vector<std::string>{program, menu}, folder.path + "/log");
    const std::string window = session->wait_for_window(kWindowName);
    if (window.empty()) return window;
    ScreenRect last{};
    for (int same = 0, i = 0; same < kSettledReads && i < kSettleTries; ++i) {
      const ScreenRect frame = session->frame_of(window);
      const bool framed = frame.y != session->client_of(window).y;
      same =
          framed && frame.x == last.x && frame.y == last.y && frame.width == last.width && frame.height == last.height
              ? same + 1
              : 0;
      last = frame;
      usleep(kSettlePollUs);
    }
    return window;
  }

  // Makes the window the active one, as a click on it would.
  bool activate(const std::string &window) {
    for (int i = 0; i < 300; ++i) {
      session->ok("xdotool windowactivate " + window);
      if (session->run("xdotool getactivewindow") == window + "\n") return true;
      usleep(100000);
    }
    return false;
  }

  // Opens the group with a click and the Right key, then double-clicks the item;
  // the window is made active first, so that the key goes to it.
  void double_click_item(const std::string &window) {
    const Rows rows = item_rows();
    ASSERT_TRUE(activate(window));
    const std::string to = "xdotool mousemove --window " + window + " ";
    ASSERT_TRUE(
        session->ok(to + std::to_string(rows.group.x()) + " " + std::to_string(rows.group.y()) + " click 1 key Right"));
    ASSERT_TRUE(
        session->ok(to + std::to_string(rows.item.x()) + " " + std::to_string(rows.item.y()) + " " + kDoubleClick));
  }

  std::string settings() const { return folder.read("tabrun.INI"); }

  TempFolder folder;
  std::string program, menu;
  std::unique_ptr<XSession> session;
  std::unique_ptr<XProgram> launcher;

 private:
  struct Rows {
    QPoint group, item;
  };
  // Where the group's and the item's rows lie in the window's client area:
  // laid out by the same form on the offscreen platform, with the same fonts.
  Rows item_rows() const {
    const std::string layout = folder.path + "/layout";
    mkdir(layout.c_str(), 0700);
    TForm1 form(layout + "/tabrun", {menu});
    form.widget()->show();
    auto *tree = form.widget()->findChild<QTreeWidget *>("TreeView1");
    QTreeWidgetItem *group = tree->topLevelItem(0);
    group->setExpanded(true);
    const auto centre = [&](QTreeWidgetItem *item) {
      return tree->viewport()->mapTo(form.widget(), tree->visualItemRect(item).center());
    };
    return {centre(group), centre(group->child(0))};
  }
};

// The window manager's two ways to close a window: its key and the close
// button at the right end of the title bar (openbox's default layout).
struct CloseWay {
  const char *name;
  bool by_key;
};

void PrintTo(const CloseWay &way, std::ostream *out) { *out << way.name; }

class ClosingTheLauncher : public LauncherOnX, public ::testing::WithParamInterface<CloseWay> {};

// A tool window used to be only hidden: the program ran on, out of reach,
// and never wrote its settings.
TEST_P(ClosingTheLauncher, ends_the_program_and_writes_its_settings) {
  const std::string window = open_launcher();
  ASSERT_FALSE(window.empty()) << folder.read("log");
  ASSERT_TRUE(activate(window));
  if (GetParam().by_key) {
    ASSERT_TRUE(session->ok("xdotool key --clearmodifiers alt+F4"));
  } else {
    const ScreenRect frame = session->frame_of(window);
    const int title = session->client_of(window).y - frame.y;
    const int x = frame.x + frame.width - title / 2 - 1, y = frame.y + title / 2;
    ASSERT_TRUE(session->ok("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"));
  }
  EXPECT_EQ(launcher->wait_for_exit(kExitTimeoutMs), 0) << folder.read("log");
  const std::string saved = settings();
  EXPECT_NE(saved.find("[Form]"), std::string::npos) << saved;
  for (const char *key : {kKeyLeft, kKeyTop, kKeyWidth, kKeyHeight, kKeyChecked})
    EXPECT_NE(saved.find(std::string(key) + "="), std::string::npos) << key << "\n" << saved;
}

INSTANTIATE_TEST_SUITE_P(WindowManager, ClosingTheLauncher,
                         ::testing::Values(CloseWay{"alt_f4", true}, CloseWay{"close_button", false}),
                         [](const auto &test) { return std::string(test.param.name); });

// A host evaluating something long when the item comes takes every string
// of it once, in order, once it is free: the item's two commands ran once
// each, the second after the first.
TEST_F(LauncherOnX, a_double_click_on_a_busy_host_arrives_whole_once_it_is_free) {
  HostProcess host({"--no-app", "-i"});
  ASSERT_TRUE(host.wait_for(kPrompt)) << host.output();
  host.type_line(launchertest::kBusyForEightSeconds);
  ASSERT_TRUE(host.wait_for("busy")) << host.output();
  const std::string window = open_launcher();
  ASSERT_FALSE(window.empty()) << folder.read("log");
  double_click_item(window);
  ASSERT_TRUE(host.wait_for("second ran")) << host.output();
  host.type_line("(print ran)");
  ASSERT_TRUE(host.wait_for("(\"second\" \"demo\")")) << host.output();
  const std::string out = host.finish();
  EXPECT_LT(out.find("free"), out.find("demo ran")) << out;
  // Printed lines, not the commands' echoes.
  EXPECT_EQ(launchertest::count_of(out, "\ndemo ran\n"), 1u) << out;
  EXPECT_EQ(launchertest::count_of(out, "\nsecond ran\n"), 1u) << out;
}

// The item's leading Escape ends the question the host is asking, and the
// item runs at once rather than once someone answers.
TEST_F(LauncherOnX, a_double_click_cancels_the_hosts_question_and_runs_the_item) {
  HostProcess host({"--no-app", "-i"});
  ASSERT_TRUE(host.wait_for(kPrompt)) << host.output();
  host.type_line("(progn (setq picked (entsel)) (princ \"asked\"))");
  ASSERT_TRUE(host.wait_for("Select object: ")) << host.output();
  const std::string window = open_launcher();
  ASSERT_FALSE(window.empty()) << folder.read("log");
  double_click_item(window);
  ASSERT_TRUE(host.wait_for("second ran")) << host.output();
  host.type_line("(print (list picked ran))");
  ASSERT_TRUE(host.wait_for("(nil (\"second\" \"demo\"))")) << host.output();
  const std::string out = host.finish();
  EXPECT_LT(out.find("asked"), out.find("demo ran")) << out;
}

// The settings' place and size are the window's frame as the window manager
// draws it; with no settings the frame is 150 x 120, flush with the top
// right corner (it used to be 144 x 118 and 6 pixels short of the edge).
struct Placement {
  const char *name;
  const char *settings;  // "" for no settings file
  ScreenRect frame;
};

void PrintTo(const Placement &placement, std::ostream *out) { *out << placement.name; }

class PlacingTheLauncher : public LauncherOnX, public ::testing::WithParamInterface<Placement> {};

TEST_P(PlacingTheLauncher, the_frame_is_where_the_settings_say_and_is_written_back_so) {
  if (*GetParam().settings) folder.write("tabrun.INI", GetParam().settings);
  const std::string window = open_launcher();
  ASSERT_FALSE(window.empty()) << folder.read("log");
  const ScreenRect want = GetParam().frame;
  ScreenRect frame;
  // The window manager frames the window a moment after it shows.
  for (int i = 0; i < 300; ++i) {
    frame = session->frame_of(window);
    if (frame.x == want.x && frame.y == want.y && frame.width == want.width && frame.height == want.height) break;
    usleep(100000);
  }
  EXPECT_EQ(frame.x, want.x);
  EXPECT_EQ(frame.y, want.y);
  EXPECT_EQ(frame.width, want.width);
  EXPECT_EQ(frame.height, want.height);
  ASSERT_TRUE(activate(window));
  ASSERT_TRUE(session->ok("xdotool key --clearmodifiers alt+F4"));
  ASSERT_EQ(launcher->wait_for_exit(kExitTimeoutMs), 0) << folder.read("log");
  const std::string saved = settings();
  for (const auto &[key, value] : {std::pair{kKeyLeft, want.x}, std::pair{kKeyTop, want.y},
                                   std::pair{kKeyWidth, want.width}, std::pair{kKeyHeight, want.height}})
    EXPECT_NE(saved.find(std::string(key) + "=" + std::to_string(value) + "\r\n"), std::string::npos) << key << "\n"
                                                                                                      << saved;
}

INSTANTIATE_TEST_SUITE_P(
    WindowManager, PlacingTheLauncher,
    ::testing::Values(
        Placement{"defaults", "", {kScreenWidth - kDefaultWidth, 0, kDefaultWidth, kDefaultHeight}},
        Placement{"saved", "[Form]\nLeft=100\nTop=200\nWidth=300\nHeight=250\nChecked=0\n", {100, 200, 300, 250}}),
    [](const auto &test) { return std::string(test.param.name); });

}  // namespace

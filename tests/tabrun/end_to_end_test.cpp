// The launcher against real kvdhost processes: a double click types the item
// into the host, by posted characters to the IntelliCAD class window or by
// copy-data to the AutoCAD main window found by title; a text window, a dead
// host, no host and another user's connection never get in the way.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCheckBox>
#include <QTreeWidget>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "../winmsg/window_fixture.h"
#include "launcher_fixture.h"
#include "tabrun/delivery.h"
#include "tabrun/form1.h"
#include "winmsg/registry.h"

namespace {

using launchertest::HostProcess;
using launchertest::TempFolder;

constexpr const char *kPrompt = "Command: ";

// A folder with a LISP file defining DEMO, a menu naming it, and a registry
// of its own for the hosts of the test.
class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string runtime = folder.path + "/run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    folder.write("demo.lsp", "(defun c:DEMO () (princ \"demo ran\") (princ))\n");
    menu = folder.write("menu.txt",
                        "Demo\tRun\tRuns the demo\t" + folder.path + "\tdemo.lsp\tDEMO\t" + long_command + "\r\n");
    cad_desktop = &winmsg::system_desktop();
  }
  std::unique_ptr<TForm1> open_launcher() {
    auto form = std::make_unique<TForm1>(folder.path + "/tabrun", std::vector<std::string>{menu});
    form->widget()->show();
    return form;
  }
  // The expression that loads the item's file, as the host echoes it.
  std::string load_echo() const {
    return std::string(kPrompt) + "(if (= c:DEMO nil)(load \"" + folder.path + "/demo.lsp\"))\n";
  }

  TempFolder folder;
  std::string menu;
  // Longer than the 256-byte copy-data buffer.
  const std::string long_text = std::string(300, 'L');
  const std::string long_command = "(princ \"" + long_text + "\")";
};

TEST_F(EndToEnd, intellicad_item_loads_the_lisp_file_defines_its_command_and_runs_it) {
  HostProcess host({"--no-app", "-i"});
  ASSERT_TRUE(host.wait_for(kPrompt)) << host.output();
  auto form = open_launcher();
  launchertest::double_click_item(*form, "Demo", "Run");
  ASSERT_TRUE(host.wait_for(long_text + "\n")) << host.output();
  const std::string out = host.finish();
  EXPECT_NE(out.find(std::string(kPrompt) + "*Cancel*\n" + load_echo()), std::string::npos) << out;
  EXPECT_NE(out.find(std::string(kPrompt) + "DEMO\ndemo ran"), std::string::npos) << out;
  EXPECT_EQ(launchertest::count_of(out, "demo ran"), 1u) << out;
}

// A host still evaluating when the item comes takes it once it is free:
// every string arrives once, in order, however long the host was busy (the
// requests' usual wait is 2 s; this host is busy about four times that).
TEST_F(EndToEnd, a_busy_host_takes_the_item_once_it_is_free) {
  HostProcess host({"--no-app", "-i"});
  ASSERT_TRUE(host.wait_for(kPrompt)) << host.output();
  host.type_line(launchertest::kBusyForEightSeconds);
  ASSERT_TRUE(host.wait_for("busy")) << host.output();
  auto form = open_launcher();
  launchertest::double_click_item(*form, "Demo", "Run");
  ASSERT_TRUE(host.wait_for(long_text + "\n")) << host.output();
  const std::string out = host.finish();
  EXPECT_LT(out.find("free"), out.find("demo ran")) << out;
  EXPECT_EQ(launchertest::count_of(out, "demo ran"), 1u) << out;
  EXPECT_EQ(launchertest::count_of(out, long_text + "\n"), 1u) << out;
}

// The item's leading cancel ends a question the host is asking, so that the
// item runs at once and not once the user has answered.
TEST_F(EndToEnd, the_items_cancel_ends_a_question_the_host_is_asking) {
  HostProcess host({"--no-app", "-i"});
  ASSERT_TRUE(host.wait_for(kPrompt)) << host.output();
  host.type_line("(progn (entsel) (princ \"asked\"))");
  ASSERT_TRUE(host.wait_for("Select object: ")) << host.output();
  auto form = open_launcher();
  launchertest::double_click_item(*form, "Demo", "Run");
  ASSERT_TRUE(host.wait_for(long_text + "\n")) << host.output();
  const std::string out = host.finish();
  EXPECT_NE(out.find("asked"), std::string::npos) << out;
  EXPECT_NE(out.find("demo ran"), std::string::npos) << out;
}

TEST_F(EndToEnd, autocad_item_goes_by_copy_data_to_the_main_window_and_never_to_the_text_window) {
  HostProcess main_window(
      {"--no-app", "-i", "--window-class", "CadMainFrame", "--window-title", "AutoCAD 2000 - [Drawing1.dwg]"});
  ASSERT_TRUE(main_window.wait_for(kPrompt)) << main_window.output();
  // Registered last, the text windows lie on top: the search must pass them over.
  HostProcess text_window(
      {"--no-app", "-i", "--window-class", "CadTextFrame", "--window-title", "AutoCAD 2000 Text Window"});
  ASSERT_TRUE(text_window.wait_for(kPrompt)) << text_window.output();
  HostProcess japanese_text_window(
      {"--no-app", "-i", "--window-class", "CadTextFrame", "--window-title", "AutoCAD 2000 ﾃｷｽﾄ ｳｨﾝﾄﾞｳ"});
  ASSERT_TRUE(japanese_text_window.wait_for(kPrompt)) << japanese_text_window.output();
  auto form = open_launcher();
  form->widget()->findChild<QCheckBox *>("CheckBox1")->click();
  ASSERT_EQ(cad_mode, kModeAutoCAD);
  launchertest::double_click_item(*form, "Demo", "Run");
  ASSERT_TRUE(main_window.wait_for(long_text + "\n")) << main_window.output();
  const std::string out = main_window.finish();
  // Two Ctrl+C, the load, the command, and the long command whole.
  EXPECT_NE(out.find("*Cancel*\n" + std::string(kPrompt) + "*Cancel*\n" + load_echo()), std::string::npos) << out;
  EXPECT_NE(out.find("demo ran"), std::string::npos) << out;
  EXPECT_NE(out.find(std::string(kPrompt) + long_command + "\n" + long_text + "\n"), std::string::npos) << out;
  for (HostProcess *other : {&text_window, &japanese_text_window}) {
    const std::string text = other->finish();
    EXPECT_EQ(text.find("demo"), std::string::npos) << text;
    EXPECT_EQ(text.find("Cancel"), std::string::npos) << text;
  }
}

TEST_F(EndToEnd, a_host_with_its_main_window_serves_it_until_the_window_closes) {
  HostProcess host({"--no-app", "--gui"});  // the offscreen platform stands in for a display
  winmsg::HWND window = 0;
  // Nothing is printed when it is ready: look for its window, a bounded while.
  for (int i = 0; i < 3000 && !window; ++i) {
    window = winmsg::FindWindowA("IntelliCADApplicationWindow", nullptr);
    if (!window) usleep(10000);
  }
  ASSERT_NE(window, winmsg::HWND{0}) << host.output();
  char title[64];
  winmsg::GetWindowTextA(window, title, sizeof title);
  EXPECT_STREQ(title, "kvdhost - [Drawing1.dxf]");
  cad_mode = kModeIntelliCAD;
  EXPECT_TRUE(run_menu_item("", "", "(princ \"window served\")", ""));
  ASSERT_TRUE(host.wait_for("Command: (princ \"window served\")\nwindow served")) << host.output();
  host.terminate();
}

// Ended by SIGTERM or SIGINT, a host takes its window's socket with it.
TEST_F(EndToEnd, a_host_ended_by_a_signal_removes_its_socket) {
  for (const int signal_number : {SIGTERM, SIGINT}) {
    HostProcess host({"--no-app", "-i"});
    ASSERT_TRUE(host.wait_for(kPrompt)) << host.output();
    const auto sockets = [&] {
      size_t n = 0;
      for (const auto &entry : std::filesystem::recursive_directory_iterator(folder.path + "/run"))
        n += entry.is_socket();
      return n;
    };
    ASSERT_EQ(sockets(), 1u) << signal_number;
    ::kill(host.pid(), signal_number);
    host.finish();
    EXPECT_EQ(sockets(), 0u) << signal_number;
  }
}

TEST_F(EndToEnd, with_no_host_running_nothing_is_sent_and_nothing_waits) {
  auto form = open_launcher();
  for (const int mode : {kModeIntelliCAD, kModeAutoCAD}) {
    cad_mode = mode;
    EXPECT_FALSE(run_menu_item(folder.path, "demo.lsp", "DEMO", "")) << mode;
    EXPECT_EQ(cad_window, winmsg::HWND{0});
  }
  launchertest::double_click_item(*form, "Demo", "Run");
}

TEST_F(EndToEnd, a_host_that_died_leaves_no_socket_that_blocks_or_fools_the_next_search) {
  std::string dead_socket;
  {
    HostProcess crashed({"--no-app", "-i"});
    ASSERT_TRUE(crashed.wait_for(kPrompt)) << crashed.output();
    const auto sockets = winmsg::list_window_sockets();
    ASSERT_EQ(sockets.size(), 1u);
    dead_socket = sockets[0].path;
    crashed.kill_now();
  }
  ASSERT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(dead_socket)));
  auto form = open_launcher();
  cad_mode = kModeIntelliCAD;
  EXPECT_FALSE(run_menu_item("", "", "DEMO", ""));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dead_socket)));

  HostProcess host({"--no-app", "-i"});
  ASSERT_TRUE(host.wait_for(kPrompt)) << host.output();
  launchertest::double_click_item(*form, "Demo", "Run");
  ASSERT_TRUE(host.wait_for("demo ran")) << host.output();
}

TEST_F(EndToEnd, a_connection_from_another_user_is_refused_by_the_host) {
  HostProcess host({"--no-app", "-i"});
  ASSERT_TRUE(host.wait_for(kPrompt)) << host.output();
  const auto sockets = winmsg::list_window_sockets();
  ASSERT_EQ(sockets.size(), 1u);
  // Everything the child needs is made before it starts: it only makes calls
  // into the system.
  winmsg::Request request;
  request.op = winmsg::Op::Send;
  request.window = winmsg::kTopLevelWindow;
  request.message = winmsg::WM_COPYDATA;
  request.lparam = 1;
  request.payload = std::string("(princ \"intruder\")\r") + '\0';
  const std::string bytes = winmsg::encode_request(request);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, sockets[0].path.c_str(), sizeof address.sun_path - 1);
  wintest::OtherUser nobody([address, bytes](int) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) return 2;
    (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);  // it may have hung up already
    char reply[64];
    return read(fd, reply, sizeof reply) > 0 ? 1 : 0;
  });
  if (!nobody.started()) GTEST_SKIP() << "needs root to run a child as another user";
  EXPECT_EQ(nobody.wait(), 0) << "the host answered another user";
  // The host's own user still gets through, after the refused one.
  auto form = open_launcher();
  launchertest::double_click_item(*form, "Demo", "Run");
  ASSERT_TRUE(host.wait_for("demo ran")) << host.output();
  const std::string out = host.finish();
  EXPECT_EQ(out.find("intruder"), std::string::npos) << out;
}

}  // namespace

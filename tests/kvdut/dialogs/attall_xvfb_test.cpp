// AttAll in a real kvdhost on a virtual X server (Xvfb), driven by xdotool
// as a designer's mouse and keyboard: the faults that only a real server
// shows (its key repeat, its focus) must not change a device's data. Skipped
// when Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "kvdut/dialogs/device_data.h"
#include "support/dxf_builder.h"
#include "tests/support/outside_check.h"

namespace {

constexpr auto kExitWait = std::chrono::seconds(60);
constexpr auto kPoll = std::chrono::milliseconds(50);
// Long enough for the server to repeat a held key many times.
constexpr const char *kHoldSeconds = "1.5";

// Where AttAll's controls are in its client area, from the form's layout:
// the grid at (2, 28) with a 1-pixel frame, a heading row and data rows of
// 18 pixels, columns 0 and 1 of 30 and 60 pixels, column 2 of 80.
constexpr int kComment1X = 2 + 1 + 30 + 60 + 40;
int row_y(int row) { return 28 + 1 + 18 + 9 + 18 * (row - 1); }
constexpr int kSearchX = 78 + 58, kSearchY = 2 + 10;
constexpr int kUpdateX = 197 + 32, kUpdateY = 199 + 10;

bool have_tools() { return std::system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") == 0; }

// An Xvfb server on a display number it chooses itself; stopped at the end.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 3);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr);
      ::_exit(127);
    }
    ::close(fds[1]);
    char c;
    std::string number;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  const std::string &name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// kvdhost running AttAll's editing mode on a display; the drawing is saved
// when the dialog ends the run.
class HostOnDisplay {
 public:
  HostOnDisplay(const std::string &display, const std::string &drawing, const std::string &saved) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("DISPLAY", display.c_str(), 1);
      ::unsetenv("QT_QPA_PLATFORM");
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      ::execl(KVDHOST_PATH, KVDHOST_PATH, drawing.c_str(), "-e", "(c:attall)", "-o", saved.c_str(), nullptr);
      ::_exit(127);
    }
  }
  ~HostOnDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  // True when it ended by itself with status 0.
  bool ended() {
    const auto deadline = std::chrono::steady_clock::now() + kExitWait;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
      }
      std::this_thread::sleep_for(kPoll);
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
};

// Three devices listed as CR1, PB1, PL1 (rows 1 to 3), with these comments.
struct Lamps {
  testdxf::Builder b;
  testdxf::Ent *cr1, *pb1;
  Lamps(const std::string &cr1_comment, const std::string &pb1_comment) {
    auto &block = b.block("KVDPL0001");
    block.circle({0, 0}, 5);
    block.attdef("NAME0", {-4, 8});
    double y = 0;
    for (const char *tag : dialogtest::kDataTags) block.attdef(tag, {-4, y -= 10});
    cr1 = &dialogtest::with_data(b.insert("KVDPL0001", {0, 0}).attrib("NAME0", "CR1"), {{"CMT1", cr1_comment}});
    pb1 = &dialogtest::with_data(b.insert("KVDPL0001", {10, 0}).attrib("NAME0", "PB1"), {{"CMT1", pb1_comment}});
    dialogtest::with_data(b.insert("KVDPL0001", {20, 0}).attrib("NAME0", "PL1"), {});
  }
};

// Runs AttAll on a fresh display over the drawing; `drive` gets a function
// that runs xdotool commands on the dialog's window ("%W" stands for it).
// The saved drawing's path, or "" when the run did not end well.
std::string run_attall(const testdxf::Builder &drawing, const std::string &name,
                       const std::function<void(const std::function<void(const std::string &)> &)> &drive) {
  VirtualDisplay display;
  if (display.name().empty()) {
    ADD_FAILURE() << "Xvfb did not start";
    return "";
  }
  const std::string path = testsupport::temp_path(name + ".dxf"), saved = testsupport::temp_path(name + ".saved.dxf");
  drawing.save(path);
  std::remove(saved.c_str());
  HostOnDisplay host(display.name(), path, saved);
  const std::string x = "DISPLAY=" + display.name() + " xdotool ";
  const std::string window =
      testsupport::run_command(x + "search --sync --onlyvisible --name '^AttAll$' | head -1 | tr -d '\\n'");
  EXPECT_FALSE(window.empty());
  EXPECT_EQ(std::system((x + "windowfocus --sync " + window).c_str()), 0);
  drive([&](const std::string &commands) {
    std::string line = commands;
    for (size_t at; (at = line.find("%W")) != std::string::npos;) line.replace(at, 2, window);
    EXPECT_EQ(std::system(("export DISPLAY=" + display.name() + "; " + line).c_str()), 0) << line;
  });
  EXPECT_TRUE(host.ended());
  std::remove(path.c_str());
  return saved;
}

std::string click_at(int x, int y) {
  return "xdotool mousemove --window %W " + std::to_string(x) + " " + std::to_string(y) + " click 1";
}

// The value of an attribute in a saved drawing, as LISP prints it.
std::string value_in(const std::string &saved, const std::string &attrib_handle) {
  return testsupport::run_command("env -u DISPLAY " KVDHOST_PATH " " + saved +
                                  " --no-app -e '(cdr (assoc 1 (entget (handent \"" + attrib_handle + "\"))))'");
}

// After a cell edit, the search box keeps what is typed into it: "pb" used
// to move the row and open the editor there, which took "b" into PB1's
// comment, and "更新" wrote it.
TEST(AttAllOnX, typing_into_the_search_after_an_edit_changes_no_cell) {
  if (!have_tools()) GTEST_SKIP() << "Xvfb or xdotool is missing";
  Lamps lamps("one", "start");
  const std::string saved = run_attall(lamps.b, "search_after_edit", [](const auto &x) {
    x(click_at(kComment1X, row_y(1)) + " type y");
    x(click_at(kSearchX, kSearchY) + " type pb");
    x(click_at(kUpdateX, kUpdateY));
  });
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(value_in(saved, lamps.cr1->attrib_handle("CMT1")), "\"y\"\n");
  EXPECT_EQ(value_in(saved, lamps.pb1->attrib_handle("CMT1")), "\"start\"\n");
  std::remove(saved.c_str());
}

// A held Ctrl+X used to cut again on every repeat, copying the emptied cell
// over the clipboard: the paste then moved nothing and the text was gone.
TEST(AttAllOnX, a_held_cut_and_paste_move_the_text_once) {
  if (!have_tools()) GTEST_SKIP() << "Xvfb or xdotool is missing";
  Lamps lamps("one", "two");
  const std::string saved = run_attall(lamps.b, "held_cut", [](const auto &x) {
    // Appended piece by piece: g++ 12 warns wrongly about "+" here.
    const auto click_holding = [](int row, const char *letter) {
      std::string keys = click_at(kComment1X, row_y(row));
      keys.append(" keydown ctrl keydown ").append(letter).append(" sleep ").append(kHoldSeconds);
      keys.append(" keyup ").append(letter).append(" keyup ctrl");
      return keys;
    };
    x(click_holding(1, "x"));
    x(click_holding(2, "v"));
    x(click_at(kUpdateX, kUpdateY));
  });
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(value_in(saved, lamps.cr1->attrib_handle("CMT1")), "\"\"\n");
  EXPECT_EQ(value_in(saved, lamps.pb1->attrib_handle("CMT1")), "\"one\"\n");
  std::remove(saved.c_str());
}

}  // namespace

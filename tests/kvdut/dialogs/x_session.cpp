// Xvfb started once per test program, kvdhost runs on it, and the xdotool
// and xclip commands the X tests send.
#include "kvdut/dialogs/x_session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/outside_check.h"
#include "tests/support/x_session.h"

namespace xtest {

namespace {

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
constexpr int kExitWaitMs = 90000;
// How long the dialog's window may take to appear on a loaded machine.
constexpr const char *kWindowWait = "90";
// How many tenths of a second xclip may take to own the clipboard.
constexpr const char *kClipboardPolls = "600";

// One X server with its window manager for the whole test program; nullptr
// when it did not come up.
const testsupport::XSession *session() {
  static const testsupport::XSession shared(kScreenWidth, kScreenHeight);
  return shared.ready() ? &shared : nullptr;
}

std::string contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string pointer_at(int x, int y) {
  return "xdotool mousemove --window %W " + std::to_string(x) + " " + std::to_string(y);
}

}  // namespace

bool have_tools(bool clipboard) {
  if (!testsupport::x_tools_available()) return false;
  return !clipboard || std::system("command -v xclip >/dev/null 2>&1") == 0;
}

int GridLayout::x(int col) const {
  int at = left;
  for (int c = 0; c < col; ++c) at += widths[c];
  return at + widths[col] / 2;
}

int GridLayout::y(int row) const { return top + row * row_height + row_height / 2; }

HostRun run_dialog(const testdxf::Builder &drawing, const std::string &name, const std::vector<std::string> &args,
                   const std::string &title, const std::function<void(const Drive &)> &drive) {
  HostRun run;
  const testsupport::XSession *server = session();
  if (!server) {
    ADD_FAILURE() << "the X server or its window manager did not start";
    return run;
  }
  const std::string path = testsupport::temp_path(name + ".dxf"), out = testsupport::temp_path(name + ".out");
  run.saved = testsupport::temp_path(name + ".saved.dxf");
  drawing.save(path);
  std::remove(run.saved.c_str());
  std::vector<std::string> host_args{KVDHOST_PATH, path};
  host_args.insert(host_args.end(), args.begin(), args.end());
  host_args.insert(host_args.end(), {"-o", run.saved});
  {
    testsupport::XProgram host(*server, host_args, out);
    const std::string env = "export DISPLAY=" + server->display() + "; ";
    const std::string window =
        testsupport::run_command(env + "timeout " + kWindowWait + " xdotool search --sync --onlyvisible --name '^" +
                                 title + "$' | head -1 | tr -d '\\n'");
    EXPECT_FALSE(window.empty()) << title << " did not appear";
    if (!window.empty()) {
      EXPECT_EQ(std::system((env + "xdotool windowactivate --sync " + window).c_str()), 0);
      drive([&](const std::string &commands) {
        std::string line = commands;
        for (size_t at; (at = line.find("%W")) != std::string::npos;) line.replace(at, 2, window);
        EXPECT_EQ(std::system((env + line).c_str()), 0) << line;
      });
    }
    run.ended = host.wait_for_exit(kExitWaitMs) == 0;
  }
  run.out = contents(out);
  std::remove(path.c_str());
  std::remove(out.c_str());
  std::remove(testsupport::temp_path("clipboard.txt").c_str());
  return run;
}

std::string click_at(int x, int y) { return pointer_at(x, y) + " click 1"; }

std::string double_click_at(int x, int y) { return pointer_at(x, y) + " click --repeat 2 --delay 80 1"; }

std::string shift_click_at(int x, int y) { return pointer_at(x, y) + " keydown shift click 1 keyup shift"; }

// xclip serves the text from a process of its own; the command returns once
// the server names it the clipboard's owner, so no key can overtake it.
std::string clipboard_holds(const std::string &text) {
  const std::string file = testsupport::shell_word(testsupport::temp_path("clipboard.txt"));
  return "printf %s " + testsupport::shell_word(text) + " >" + file + " && xclip -selection clipboard -i " + file +
         " >/dev/null 2>&1 && i=0 && until xclip -o -selection clipboard | cmp -s - " + file +
         "; do i=$((i+1)); [ $i -lt " + kClipboardPolls + " ] || exit 1; sleep 0.1; done";
}

std::string value_in(const std::string &saved, const std::string &attrib_handle) {
  return testsupport::run_command("env -u DISPLAY " KVDHOST_PATH " " + saved +
                                  " --no-app -e '(cdr (assoc 1 (entget (handent \"" + attrib_handle + "\"))))'");
}

}  // namespace xtest

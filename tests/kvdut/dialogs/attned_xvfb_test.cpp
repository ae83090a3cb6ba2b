// AttNed in a real kvdhost on a virtual X server under a window manager,
// driven by xdotool: opened as the host starts, it stands in the middle of
// the main window once the manager has placed that; and a rename made with
// the keys alone reaches the saved drawing through ATTNED. Skipped when
// Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kvdut/dialogs/x_session.h"
#include "support/dxf_builder.h"

namespace {

const std::string kAttnedLisp = EXAMPLES_DIR "/../kvdut/lisp/attned.lsp";
constexpr int kCancelX = 82 + 37, kCancelY = 220 + 12;

// Three lamps named by NAME0, listed from the left.
struct Lamps {
  testdxf::Builder b;
  testdxf::Ent *rows[3];
  Lamps(const char *first, const char *second, const char *third) {
    auto &block = b.block("KVDPL0001");
    block.circle({0, 0}, 5);
    block.attdef("NAME0", {-4, 8});
    const char *names[] = {first, second, third};
    for (int i = 0; i < 3; ++i) rows[i] = &b.insert("KVDPL0001", {10.0 * i, 0}).attrib("NAME0", names[i]);
  }
};

// The centre of the dialog's window and of the main window's, within this
// many pixels (their captions differ); it stood a sixth of the screen off.
constexpr const char *kCentred =
    "sleep 1; eval $(xdotool getwindowgeometry --shell %W); dx=$((X + WIDTH / 2)); dy=$((Y + HEIGHT / 2)); "
    "eval $(xdotool getwindowgeometry --shell $(xdotool search --onlyvisible --name '^kvdhost - ' | head -1)); "
    "dx=$((dx - X - WIDTH / 2)); dy=$((dy - Y - HEIGHT / 2)); echo \"off the middle by $dx,$dy\"; "
    "[ ${dx#-} -le 30 ] && [ ${dy#-} -le 30 ]";

TEST(AttNedOnX, opened_at_start_up_it_stands_in_the_middle_of_the_main_window) {
  if (!xtest::have_tools()) GTEST_SKIP() << "Xvfb or xdotool is missing";
  Lamps lamps("PL1", "PL2", "PL3");
  const xtest::HostRun run =
      xtest::run_dialog(lamps.b, "attned_start_up", {"--gui", "--select", "all", "-e", "(sds_ATTNED)", "-e", "QUIT"},
                        "AttNed", [](const auto &x) {
                          x(kCentred);
                          x(xtest::click_at(kCancelX, kCancelY));
                        });
  EXPECT_TRUE(run.ended) << run.out;
  std::remove(run.saved.c_str());
}

// The menu key's "+1upｺﾋﾟｰ" numbers the column from the first row; after the
// menu the keys go on in the grid, Tab reaches "更 新" and Enter presses it.
TEST(AttNedOnX, a_rename_made_with_the_keys_reaches_the_saved_drawing) {
  if (!xtest::have_tools()) GTEST_SKIP() << "Xvfb or xdotool is missing";
  Lamps lamps("PL1", "X", "Y");
  const xtest::HostRun run = xtest::run_dialog(
      lamps.b, "attned_keys", {"--select", "all", "-s", kAttnedLisp, "-e", "ATTNED"}, "AttNed", [](const auto &x) {
        x("xdotool key Menu sleep 0.5 key Down Down Return sleep 0.3 key Tab sleep 0.2 key Return");
      });
  ASSERT_TRUE(run.ended) << run.out;
  EXPECT_NE(run.out.find("ATTNED: 2 台の機器名を書き換えました"), std::string::npos) << run.out;
  const char *expected[] = {"\"PL1\"\n", "\"PL2\"\n", "\"PL3\"\n"};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(xtest::value_in(run.saved, lamps.rows[i]->attrib_handle("NAME0")), expected[i]) << i;
  std::remove(run.saved.c_str());
}

}  // namespace

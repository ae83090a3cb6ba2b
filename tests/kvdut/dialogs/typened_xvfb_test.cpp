// typened in a real kvdhost on a virtual X server (Xvfb), driven by xdotool
// and xclip: the blocks drawn with the mouse and with Shift, and the pastes
// over them, change the cells meant and no others in the saved drawing.
// Skipped when Xvfb, xdotool or xclip is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kvdut/dialogs/device_data.h"
#include "kvdut/dialogs/x_session.h"
#include "support/dxf_builder.h"

namespace {

using xtest::click_at;

// typened's grid in its client area, from the form's layout: at (0, 0)
// inside a 1-pixel frame, rows of 18 pixels.
const xtest::GridLayout kGrid{1, 1, {30, 60, 80, 80, 80, 60}, 18};
constexpr int kKindColumn = 0, kPartColumn = 2, kSpecColumn = 3;
constexpr int kUpdateX = 4 + 30, kUpdateY = 158 + 11;

// Three relays listed as A, B, C (rows 1 to 3, in drawing order), with part
// numbers (TYPE) t1 to t3, VOLT values v1 to v3 and makers m1 to m3.
struct Relays {
  testdxf::Builder b;
  std::vector<testdxf::Ent *> rows;
  Relays() {
    auto &block = b.block("KVDXY0001");
    block.circle({0, 0}, 5);
    block.attdef("NAME0", {-4, 8});
    double y = 0;
    for (const char *tag : dialogtest::kDataTags) block.attdef(tag, {-4, y -= 10});
    const char *names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
      const std::string n = std::to_string(i + 1);
      rows.push_back(&dialogtest::with_data(b.insert("KVDXY0001", {10.0 * i, 0}).attrib("NAME0", names[i]),
                                            {{"TYPE", "t" + n}, {"VOLT", "v" + n}, {"MAKER", "m" + n}}));
    }
  }
  // One attribute of every row in the saved drawing, joined by "|".
  std::string column(const std::string &saved, const char *tag) const {
    std::string out;
    for (const testdxf::Ent *row : rows) {
      std::string value = xtest::value_in(saved, row->attrib_handle(tag));
      if (!value.empty() && value.back() == '\n') value.pop_back();
      out += (out.empty() ? "" : "|") + value;
    }
    return out;
  }
};

// Runs typened over every device; `drive` ends with "更新" clicked.
xtest::HostRun run_typened(const Relays &relays, const std::string &name,
                           const std::function<void(const xtest::Drive &)> &drive) {
  return xtest::run_dialog(relays.b, name, {"--select", "all", "-e", "(sds_typened)"}, "typened", drive);
}

std::string click_cell(int col, int row) { return click_at(kGrid.x(col), kGrid.y(row)); }

// A plain click inside a selected block selects the clicked cell alone: the
// cut after it empties that cell only (it emptied the whole block).
TEST(TypenedOnX, a_click_inside_a_block_cuts_the_clicked_cell_alone) {
  if (!xtest::have_tools()) GTEST_SKIP() << "Xvfb or xdotool is missing";
  Relays relays;
  const xtest::HostRun run = run_typened(relays, "click_in_block", [](const auto &x) {
    x(click_cell(kPartColumn, 1));
    x(xtest::shift_click_at(kGrid.x(kPartColumn), kGrid.y(3)));
    x(click_cell(kPartColumn, 2) + " key ctrl+x");
    x(click_at(kUpdateX, kUpdateY));
  });
  ASSERT_TRUE(run.ended) << run.out;
  EXPECT_EQ(relays.column(run.saved, "TYPE"), "\"t1\"|\"\"|\"t3\"");
  EXPECT_EQ(relays.column(run.saved, "VOLT"), "\"v1\"|\"v2\"|\"v3\"");
  std::remove(run.saved.c_str());
}

// A block drawn with Shift+click from the part number keeps the current
// cell there: the paste starts in the part number's column (it started at
// the far corner, in the VOLT column, and wrote the maker).
TEST(TypenedOnX, a_paste_over_a_shift_click_block_starts_at_the_cell_it_began_at) {
  if (!xtest::have_tools(true)) GTEST_SKIP() << "Xvfb, xdotool or xclip is missing";
  Relays relays;
  const xtest::HostRun run = run_typened(relays, "shift_click", [](const auto &x) {
    x(xtest::clipboard_holds("P\tV"));
    x(click_cell(kPartColumn, 1));
    x(xtest::shift_click_at(kGrid.x(kSpecColumn), kGrid.y(3)) + " key ctrl+v");
    x(click_at(kUpdateX, kUpdateY));
  });
  ASSERT_TRUE(run.ended) << run.out;
  EXPECT_EQ(relays.column(run.saved, "TYPE"), "\"P\"|\"P\"|\"P\"");
  EXPECT_EQ(relays.column(run.saved, "VOLT"), "\"V\"|\"V\"|\"V\"");
  EXPECT_EQ(relays.column(run.saved, "MAKER"), "\"m1\"|\"m2\"|\"m3\"");
  std::remove(run.saved.c_str());
}

// Shift+arrows from the cell editor (its text wholly marked) draw the block
// across as well as down, from the cell they began at: the cut empties both
// columns of the three rows (Shift+Right only marked the editor's text).
TEST(TypenedOnX, shift_arrows_from_the_editor_draw_the_block_across_and_down) {
  if (!xtest::have_tools()) GTEST_SKIP() << "Xvfb or xdotool is missing";
  Relays relays;
  const xtest::HostRun run = run_typened(relays, "shift_arrows", [](const auto &x) {
    x(click_cell(kPartColumn, 1) + " key shift+Right shift+Down shift+Down ctrl+x");
    x(click_at(kUpdateX, kUpdateY));
  });
  ASSERT_TRUE(run.ended) << run.out;
  EXPECT_EQ(relays.column(run.saved, "TYPE"), "\"\"|\"\"|\"\"");
  EXPECT_EQ(relays.column(run.saved, "VOLT"), "\"\"|\"\"|\"\"");
  EXPECT_EQ(relays.column(run.saved, "MAKER"), "\"m1\"|\"m2\"|\"m3\"");
  std::remove(run.saved.c_str());
}

// Ctrl+A takes the data rows only: a paste of two lines after it starts on
// the first device (it started on the headings, one row early), and the
// names in the fixed column stay.
TEST(TypenedOnX, a_paste_after_select_all_starts_on_the_first_device) {
  if (!xtest::have_tools(true)) GTEST_SKIP() << "Xvfb, xdotool or xclip is missing";
  Relays relays;
  const xtest::HostRun run = run_typened(relays, "select_all", [](const auto &x) {
    x(xtest::clipboard_holds("k\tn\tP1\tV1\nk\tn\tP2\tV2\n"));
    x(click_cell(kKindColumn, 1) + " key ctrl+a ctrl+v");
    x(click_at(kUpdateX, kUpdateY));
  });
  ASSERT_TRUE(run.ended) << run.out;
  EXPECT_EQ(relays.column(run.saved, "TYPE"), "\"P1\"|\"P2\"|\"P1\"");
  EXPECT_EQ(relays.column(run.saved, "VOLT"), "\"V1\"|\"V2\"|\"V1\"");
  EXPECT_EQ(relays.column(run.saved, "NAME0"), "\"A\"|\"B\"|\"C\"");
  EXPECT_EQ(relays.column(run.saved, "MAKER"), "\"m1\"|\"m2\"|\"m3\"");
  std::remove(run.saved.c_str());
}

}  // namespace

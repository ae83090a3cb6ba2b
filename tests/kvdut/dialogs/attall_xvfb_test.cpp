// AttAll in a real kvdhost on a virtual X server (Xvfb), driven by xdotool
// as a designer's mouse and keyboard: the faults that only a real server
// shows (its key repeat, its focus) must not change a device's data. Skipped
// when Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "kvdut/dialogs/device_data.h"
#include "kvdut/dialogs/reference_folder.h"
#include "kvdut/dialogs/x_session.h"
#include "support/dxf_builder.h"

namespace {

using xtest::click_at;

// Long enough for the server to repeat a held key many times.
constexpr const char *kHoldSeconds = "1.5";

// AttAll's grid in its client area, from the form's layout: at (2, 28)
// inside a 1-pixel frame, rows of 18 pixels.
const xtest::GridLayout kGrid{3, 29, {30, 60, 80, 80, 50, 80, 80, 60, 60}, 18};
constexpr int kNameColumn = 1, kComment1Column = 2;
constexpr int kSearchX = 78 + 58, kSearchY = 2 + 10;
constexpr int kUpdateX = 197 + 32, kUpdateY = 199 + 10;
constexpr int kCancelX = 197 + 32, kCancelY = 223 + 10;

// Three devices listed as CR1, PB1, PL1 (rows 1 to 3), with these comments,
// at these points.
struct Lamps {
  testdxf::Builder b;
  testdxf::Ent *cr1, *pb1;
  Lamps(const std::string &cr1_comment, const std::string &pb1_comment, testdxf::Pt cr1_at = {0, 0},
        testdxf::Pt pb1_at = {10, 0}) {
    auto &block = b.block("KVDPL0001");
    block.circle({0, 0}, 5);
    block.attdef("NAME0", {-4, 8});
    double y = 0;
    for (const char *tag : dialogtest::kDataTags) block.attdef(tag, {-4, y -= 10});
    cr1 = &dialogtest::with_data(b.insert("KVDPL0001", cr1_at).attrib("NAME0", "CR1"), {{"CMT1", cr1_comment}});
    pb1 = &dialogtest::with_data(b.insert("KVDPL0001", pb1_at).attrib("NAME0", "PB1"), {{"CMT1", pb1_comment}});
    dialogtest::with_data(b.insert("KVDPL0001", {20, 0}).attrib("NAME0", "PL1"), {});
  }
};

// Runs AttAll's editing mode on the display over the drawing, then the
// expressions after it.
xtest::HostRun run_attall(const testdxf::Builder &drawing, const std::string &name,
                          const std::function<void(const xtest::Drive &)> &drive, const char *after = nullptr) {
  std::vector<std::string> args{"-e", "(c:attall)"};
  if (after) args.insert(args.end(), {"-e", after});
  return xtest::run_dialog(drawing, name, args, "AttAll", drive);
}

// After a cell edit, the search box keeps what is typed into it: "pb" used
// to move the row and open the editor there, which took "b" into PB1's
// comment, and "更新" wrote it.
TEST(AttAllOnX, typing_into_the_search_after_an_edit_changes_no_cell) {
  if (!xtest::have_tools()) GTEST_SKIP() << "Xvfb or xdotool is missing";
  Lamps lamps("one", "start");
  const xtest::HostRun run = run_attall(lamps.b, "search_after_edit", [](const auto &x) {
    x(click_at(kGrid.x(kComment1Column), kGrid.y(1)) + " type y");
    x(click_at(kSearchX, kSearchY) + " type pb");
    x(click_at(kUpdateX, kUpdateY));
  });
  ASSERT_TRUE(run.ended) << run.out;
  EXPECT_EQ(xtest::value_in(run.saved, lamps.cr1->attrib_handle("CMT1")), "\"y\"\n");
  EXPECT_EQ(xtest::value_in(run.saved, lamps.pb1->attrib_handle("CMT1")), "\"start\"\n");
  std::remove(run.saved.c_str());
}

// A held Ctrl+X used to cut again on every repeat, copying the emptied cell
// over the clipboard: the paste then moved nothing and the text was gone.
TEST(AttAllOnX, a_held_cut_and_paste_move_the_text_once) {
  if (!xtest::have_tools()) GTEST_SKIP() << "Xvfb or xdotool is missing";
  Lamps lamps("one", "two");
  const xtest::HostRun run = run_attall(lamps.b, "held_cut", [](const auto &x) {
    // Appended piece by piece: g++ 12 warns wrongly about "+" here.
    const auto click_holding = [](int row, const char *letter) {
      std::string keys = click_at(kGrid.x(kComment1Column), kGrid.y(row));
      keys.append(" keydown ctrl keydown ").append(letter).append(" sleep ").append(kHoldSeconds);
      keys.append(" keyup ").append(letter).append(" keyup ctrl");
      return keys;
    };
    x(click_holding(1, "x"));
    x(click_holding(2, "v"));
    x(click_at(kUpdateX, kUpdateY));
  });
  ASSERT_TRUE(run.ended) << run.out;
  EXPECT_EQ(xtest::value_in(run.saved, lamps.cr1->attrib_handle("CMT1")), "\"\"\n");
  EXPECT_EQ(xtest::value_in(run.saved, lamps.pb1->attrib_handle("CMT1")), "\"one\"\n");
  std::remove(run.saved.c_str());
}

// A plain click inside a selected block selects the clicked cell alone: the
// cut after it empties PB1's comment only (it emptied the whole block).
TEST(AttAllOnX, a_click_inside_a_block_cuts_the_clicked_cell_alone) {
  if (!xtest::have_tools()) GTEST_SKIP() << "Xvfb or xdotool is missing";
  Lamps lamps("one", "two");
  const xtest::HostRun run = run_attall(lamps.b, "click_in_block", [](const auto &x) {
    x(click_at(kGrid.x(kComment1Column), kGrid.y(1)));
    x(xtest::shift_click_at(kGrid.x(kComment1Column), kGrid.y(3)));
    x(click_at(kGrid.x(kComment1Column), kGrid.y(2)) + " key ctrl+x");
    x(click_at(kUpdateX, kUpdateY));
  });
  ASSERT_TRUE(run.ended) << run.out;
  EXPECT_EQ(xtest::value_in(run.saved, lamps.cr1->attrib_handle("CMT1")), "\"one\"\n");
  EXPECT_EQ(xtest::value_in(run.saved, lamps.pb1->attrib_handle("CMT1")), "\"\"\n");
  std::remove(run.saved.c_str());
}

// Ctrl+A takes the data cells only: all of them copied and pasted back from
// the first comment leave every device as it was (the copy held the
// headings, the fixed columns and the hidden record numbers, and the paste
// wrote the headings into CR1's cells, every row one line late).
TEST(AttAllOnX, select_all_copied_and_pasted_back_changes_no_device) {
  if (!xtest::have_tools()) GTEST_SKIP() << "Xvfb or xdotool is missing";
  Lamps lamps("one", "two");
  const xtest::HostRun run = run_attall(lamps.b, "select_all_back", [](const auto &x) {
    x(click_at(kGrid.x(kNameColumn), kGrid.y(1)) + " key ctrl+a ctrl+c");
    x(click_at(kGrid.x(kComment1Column), kGrid.y(1)) + " key ctrl+v");
    x(click_at(kUpdateX, kUpdateY));
  });
  ASSERT_TRUE(run.ended) << run.out;
  for (const char *tag : dialogtest::kDataTags) {
    const bool comment = std::string_view(tag) == "CMT1";
    EXPECT_EQ(xtest::value_in(run.saved, lamps.cr1->attrib_handle(tag)), comment ? "\"one\"\n" : "\"\"\n") << tag;
    EXPECT_EQ(xtest::value_in(run.saved, lamps.pb1->attrib_handle(tag)), comment ? "\"two\"\n" : "\"\"\n") << tag;
  }
  std::remove(run.saved.c_str());
}

// A double-click on a name in the fixed column zooms to the row clicked: the
// press makes that row current first (it zoomed to the row current before).
TEST(AttAllOnX, a_double_click_on_a_name_zooms_to_the_row_clicked) {
  if (!xtest::have_tools()) GTEST_SKIP() << "Xvfb or xdotool is missing";
  Lamps lamps("", "", {70, 30}, {200, 90});
  const xtest::HostRun run = run_attall(
      lamps.b, "zoom_to_row",
      [](const auto &x) {
        x(xtest::double_click_at(kGrid.x(kNameColumn), kGrid.y(2)));
        x(click_at(kCancelX, kCancelY));
      },
      "(getvar \"VIEWCTR\")");
  ASSERT_TRUE(run.ended) << run.out;
  EXPECT_NE(run.out.find("\n(200.0 90.0 0.0)\n"), std::string::npos) << run.out;
  std::remove(run.saved.c_str());
}

// The keyboard alone: the editing mode opens with the focus in the list
// (it was on "元の位置"), F4 opens the part number's list, Enter picks its
// first line, and Shift+Tab twice reaches "更新".
TEST(AttAllOnX, the_keys_alone_pick_a_part_number_and_save_it) {
  if (!xtest::have_tools()) GTEST_SKIP() << "Xvfb or xdotool is missing";
  dialogtest::ReferenceFolder files;
  files.write("kvdtypes.txt", "PL\tAPN-1\tACME\r\nPL\tAPN-2\tOTHER\r\n");
  Lamps lamps("one", "two");
  const xtest::HostRun run =
      xtest::run_dialog(lamps.b, "keys_alone", {"-a", files.app, "-e", "(c:attall)"}, "AttAll", [](const auto &x) {
        x("xdotool key Right Right Right Right sleep 0.2 key F4 sleep 1 key Return sleep 1 key shift+Tab shift+Tab "
          "sleep 0.2 key space");
      });
  ASSERT_TRUE(run.ended) << run.out;
  EXPECT_EQ(xtest::value_in(run.saved, lamps.cr1->attrib_handle("TYPE")), "\"APN-1\"\n");
  EXPECT_EQ(xtest::value_in(run.saved, lamps.cr1->attrib_handle("MAKER")), "\"ACME\"\n");
  EXPECT_EQ(xtest::value_in(run.saved, lamps.pb1->attrib_handle("TYPE")), "\"\"\n");
  std::remove(run.saved.c_str());
}

}  // namespace

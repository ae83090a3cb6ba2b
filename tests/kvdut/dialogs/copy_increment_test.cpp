// "+1upｺﾋﾟｰ" through the dialog: the current cell's last number counted on
// down its column, and the digit runs that do not fit.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>

#include <algorithm>
#include <vector>

#include "kvdut/dialogs/dialog_driver.h"

namespace {

using dialogtest::cell;

// One lamp (NAME0) per text, left to right, so row r shows texts[r - 1].
void add_lamps(testdxf::Builder &b, const std::vector<std::string> &texts) {
  b.block("KVDPL0001").attdef("NAME0", {0, 5});
  for (size_t i = 0; i < texts.size(); ++i) b.insert("KVDPL0001", {10.0 * i, 0}).attrib("NAME0", texts[i]);
}

// Opens AttNed over the lamps, runs "+1upｺﾋﾟｰ" on (0, row) and returns
// column 0 afterwards; `message` receives a message box's text, if any.
std::vector<std::string> copy_with_increment(const std::vector<std::string> &texts, int row,
                                             std::string *message = nullptr) {
  std::vector<std::string> column;
  testdxf::Builder b;
  add_lamps(b, texts);
  dialogtest::DialogSession s(b);
  s.host.select_answers.push_back("all");
  s.run("(sds_ATTNED)", [&](QDialog &dialog) {
    auto &grid = *dialogtest::child<QAbstractItemView>(dialog, "StringGrid1");
    bool done = false;
    dialogtest::when_menu_opens([&](QMenu &menu) {
      if (message)
        dialogtest::when_message_box_opens([&](QMessageBox &box) {
          *message = box.text().toStdString();
          box.accept();
        });
      dialogtest::choose(menu, "N1up1");
      done = true;
    });
    dialogtest::double_click_cell(grid, 0, row);
    EXPECT_TRUE(dialogtest::wait_until([&] { return done && QApplication::activeModalWidget() == &dialog; }));
    for (int r = 1; r < grid.model()->rowCount(); ++r) column.push_back(cell(grid, 0, r));
  });
  return column;
}

TEST(CopyIncrement, the_last_number_counts_on_with_its_width_kept) {
  struct Case {
    std::vector<std::string> before;
    int row;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {{"x", "CR9", "x", "x"}, 2, {"x", "CR9", "CR10", "CR11"}},
      {{"A001", "x", "x"}, 1, {"A001", "A002", "A003"}},
      {{"0099", "x", "x"}, 1, {"0099", "0100", "0101"}},
      {{"999", "x", "x"}, 1, {"999", "1000", "1001"}},
      {{"X-12B", "x", "x"}, 1, {"X-12B", "X-13B", "X-14B"}},
      {{"12-3", "x", "x"}, 1, {"12-3", "12-4", "12-5"}},
      {{"盤1", "x", "x"}, 1, {"盤1", "盤2", "盤3"}},
      {{"ABC", "x", "x"}, 1, {"ABC", "x", "x"}},  // no digits
      {{"x", "x", "CR5"}, 3, {"x", "x", "CR5"}},  // last row
      {{"0000000000007", "x"}, 1, {"0000000000007", "0000000000008"}},
      // Counting goes on past 2147483647 rather than wrapping.
      {{"N2147483646", "x", "x"}, 1, {"N2147483646", "N2147483647", "N2147483648"}},
  };
  for (const Case &c : cases) {
    std::vector<std::string> before, after;
    for (const auto &t : c.before) before.push_back(testdxf::sjis(t));
    EXPECT_EQ(copy_with_increment(before, c.row), c.after) << c.before[c.row - 1];
  }
}

TEST(CopyIncrement, a_digit_run_past_2147483647_is_refused_with_a_message) {
  for (const char *text : {"A2147483648", "99999999999X"}) {
    std::string message;
    const auto column = copy_with_increment({text, "x", "x"}, 1, &message);
    EXPECT_EQ(column, (std::vector<std::string>{text, "x", "x"}));
    std::string digits(text);
    digits.erase(std::remove_if(digits.begin(), digits.end(), [](char c) { return c < '0' || c > '9'; }), digits.end());
    // Shown as an error raised in a handler is shown: with a full stop.
    EXPECT_EQ(message, "'" + digits + "' is not a valid integer value.");
  }
}

TEST(CopyIncrement, the_other_column_is_left_alone) {
  testdxf::Builder b;
  auto &relay = b.block("KVDCR0001");
  relay.attdef("NAME1", {0, 5});
  relay.attdef("NAME2", {5, 5});
  for (int i = 0; i < 3; ++i) b.insert("KVDCR0001", {10.0 * i, 0}).attrib("NAME1", "CR").attrib("NAME2", "7");
  dialogtest::DialogSession s(b);
  s.host.select_answers.push_back("all");
  s.run("(sds_ATTNED)", [&](QDialog &dialog) {
    auto &grid = *dialogtest::child<QAbstractItemView>(dialog, "StringGrid1");
    dialogtest::when_menu_opens([](QMenu &menu) { dialogtest::choose(menu, "N1up1"); });
    dialogtest::double_click_cell(grid, 1, 1);
    EXPECT_TRUE(dialogtest::wait_until([&] { return cell(grid, 1, 3) == "9"; }));
    EXPECT_EQ(cell(grid, 1, 2), "8");
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(cell(grid, 0, r), "CR");
  });
}

}  // namespace

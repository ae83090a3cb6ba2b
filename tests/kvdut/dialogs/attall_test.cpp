// AttAll through the host: the list built from the drawing (order, frames,
// hidden columns), the search, both modes and their controls, the target
// device and its mark, zooms, pouring names into the host, cancelling, and
// the write-back with its hand-over to LISP, driven with clicks and keys.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <QTimer>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

#include "kvdhost/gui/command_loop.h"
#include "kvdhost/gui/gui.h"
#include "kvdut/dialogs/device_data.h"
#include "kvdut/dialogs/dialog_driver.h"

namespace {

using dialogtest::cell;
using dialogtest::child;
using dialogtest::DialogSession;
using dialogtest::kDataTags;
using dialogtest::with_data;
using testdxf::sjis;

// Device blocks named by NAME1 and NAME2 (relays), by NAME0 (lamps) or by
// RYNAME, with the data attributes; one block whose name the list skips; and
// the frame block. Every device carries all six data attributes, empty
// unless given.
struct Devices {
  using Data = dialogtest::DeviceData;
  testdxf::Builder b;
  Devices() {
    auto define = [&](const char *name, std::vector<const char *> name_tags) {
      auto &block = b.block(name);
      block.circle({0, 0}, 5);
      double y = 7;
      for (const char *tag : name_tags) block.attdef(tag, {-4, y += 3});
      for (const char *tag : kDataTags) block.attdef(tag, {-4, y -= 20});
    };
    define("KVDCR0001", {"NAME1", "NAME2"});
    define("KVDPL0001", {"NAME0"});
    define("KVDRY0001", {"RYNAME"});
    define("KVDCR0002", {"NAME1", "NAME2"});  // ninth byte is not "1": never listed
    auto &frame = b.block("ZUWAKU_A3");
    frame.attdef("SIZE", {5, 5});
    frame.attdef("DWGNO", {260, 10});
  }
  testdxf::Ent &relay(testdxf::Pt at, const std::string &name1, const std::string &name2, const Data &data = {},
                      const char *block = "KVDCR0001") {
    return with_data(b.insert(block, at).attrib("NAME1", name1).attrib("NAME2", name2), data);
  }
  testdxf::Ent &lamp(testdxf::Pt at, const std::string &name0, const Data &data = {}) {
    return with_data(b.insert("KVDPL0001", at).attrib("NAME0", name0), data);
  }
  testdxf::Ent &frame(testdxf::Pt at, const char *size, const char *number) {
    return b.insert("ZUWAKU_A3", at).attrib("SIZE", size).attrib("DWGNO", number);
  }
};

QTableView &grid_of(QWidget &dialog) { return *child<QTableView>(dialog, "StringGrid1"); }
QLineEdit &edit(QWidget &dialog, const char *name) { return *child<QLineEdit>(dialog, name); }
QPushButton &button(QWidget &dialog, const char *name) { return *child<QPushButton>(dialog, name); }

// The cells of column `col` from row 1 down, joined by "|".
std::string column(QAbstractItemView &grid, int col) {
  std::string out;
  for (int row = 1; row < grid.model()->rowCount(); ++row) out += (row > 1 ? "|" : "") + cell(grid, col, row);
  return out;
}

// The shown AttAll window (the pour-in mode's, after its command returned).
QDialog *attall_window() {
  for (QWidget *w : QApplication::topLevelWidgets()) {
    auto *dialog = qobject_cast<QDialog *>(w);
    if (dialog && dialog->isVisible() && dialog->windowTitle() == QLatin1String("AttAll")) return dialog;
  }
  return nullptr;
}

// Opens the pour-in mode with these LISP arguments; the window, active.
QDialog *pour_in(DialogSession &s, const std::string &arguments = "") {
  s.run("(sds_attall" + (arguments.empty() ? "" : " " + arguments) + ")");
  QDialog *dialog = attall_window();
  EXPECT_NE(dialog, nullptr);
  if (dialog) {
    dialog->activateWindow();
    EXPECT_TRUE(dialogtest::wait_until([&] { return dialog->isActiveWindow(); }));
  }
  return dialog;
}

std::string entity(const std::string &handle) { return "(handent \"" + handle + "\")"; }

// What the host printed while it took the windows' events and ran what they typed.
std::string between_commands(DialogSession &s) {
  s.host.clear_transcript();
  host::gui::between_commands(s.host);
  return testhost::utf8(s.host.transcript());
}

// An attribute's value in the drawing, printed as LISP prints it.
std::string value_of(DialogSession &s, const testdxf::Ent &device, const char *tag) {
  return s.run("(cdr (assoc 1 (entget " + entity(device.attrib_handle(tag)) + ")))");
}

std::string view_centre(DialogSession &s) { return s.run("(getvar \"VIEWCTR\")"); }

// --- The list --------------------------------------------------------------------------

// Digits before capitals before small letters before double-byte names, a
// prefix before the longer names, and two devices of one name both listed.
TEST(AttAll, rows_are_in_byte_order_of_the_device_name) {
  Devices d;
  const char *names[] = {"B", "A10", "a", "A", "K1", "1", "A1", "盤1", "Z", "K1"};
  int i = 0;
  for (const char *name : names) {
    d.lamp({i * 10.0, 0}, sjis(name), {{"CMT1", sjis(name) + std::to_string(i)}});
    ++i;
  }
  DialogSession s(d.b);
  s.run("(c:attall)", [](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    EXPECT_EQ(column(grid, 1), "1|A|A1|A10|B|K1|K1|Z|a|盤1");
    // Whole rows move: each comment and record number stays with its
    // device (the comment is the name and the drawing-order index).
    for (int r = 1; r <= 10; ++r)
      EXPECT_EQ(cell(grid, 2, r), cell(grid, 1, r) + std::to_string(std::stoi(cell(grid, 12, r)) - 1)) << r;
  });
}

// Kind code, name parts, the data attributes; an attribute the block lacks
// is an empty cell; a block name shorter than five bytes has no kind.
TEST(AttAll, each_row_shows_kind_name_data_and_hidden_name_parts) {
  Devices d;
  d.relay({0, 0}, "CR", "12",
          {{"CMT1", sjis("運転指令")},
           {"CMT2", sjis("補助")},
           {"CNT", "2a2b"},
           {"TYPE", "MY4N"},
           {"VOLT", "DC24V"},
           {"MAKER", sjis("オムロン")}});
  d.b.insert("KVDRY0001", {10, 0}).attrib("RYNAME", "TM1").attrib("TYPE", "H3Y");  // no other attribute
  d.lamp({20, 0}, "PL1", {{"CNT", sjis("赤")}});
  d.b.block("KVDX?0001");  // the pattern's "?" matches any byte
  d.b.insert("KVDX?0001", {30, 0});
  DialogSession s(d.b);
  s.run("(c:attall)", [](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    const std::vector<std::vector<std::string>> rows = {
        {"X?", "", "", "", "", "", "", "", "", "", "", "", "4"},
        {"CR", "CR12", "運転指令", "補助", "2a2b", "MY4N", "DC24V", "オムロン", "", "", "CR", "12", "1"},
        {"PL", "PL1", "", "", "赤", "", "", "", "", "PL1", "", "", "3"},
        {"RY", "TM1", "", "", "", "H3Y", "", "", "", "TM1", "", "", "2"},
    };
    ASSERT_EQ(grid.model()->rowCount(), 5);
    for (int r = 1; r <= 4; ++r)
      for (int c = 0; c < 13; ++c) EXPECT_EQ(cell(grid, c, r), rows[r - 1][c]) << c << "," << r;
  });
}

TEST(AttAll, headings_widths_and_hidden_columns) {
  Devices d;
  d.lamp({0, 0}, "PL1");
  DialogSession s(d.b);
  s.run("(c:attall)", [](QDialog &dialog) {
    QTableView &grid = grid_of(dialog);
    const char *headings[] = {"種別", "機器名", "ｺﾒﾝﾄ1", "ｺﾒﾝﾄ2", "接点/色", "型番", "仕様",
                              "ﾒｰｶｰ", "図番",   "",      "",      "",        ""};
    const int widths[] = {30, 60, 80, 80, 50, 80, 80, 60, 60, 0, 0, 0, 0};
    ASSERT_EQ(grid.model()->columnCount(), 13);
    for (int c = 0; c < 13; ++c) {
      EXPECT_EQ(dialogtest::cp932_bytes(grid.model()->headerData(c, Qt::Horizontal).toString()), sjis(headings[c]));
      EXPECT_EQ(grid.horizontalHeader()->sectionSize(c), widths[c]) << c;
    }
    EXPECT_EQ(dialogtest::cp932_bytes(dialog.windowTitle()), "AttAll");
    EXPECT_EQ(dialog.size(), QSize(566 - 8, 276 - 19 - 8));  // the client area of a sizeable tool window
    const std::pair<const char *, const char *> captions[] = {{"Button1", "流し込み"},
                                                              {"Button4", "元の位置"},
                                                              {"Button3", "更新"},
                                                              {"Button2", "取り消し"},
                                                              {"Button5", "参照"}};
    for (const auto &[name, caption] : captions)
      EXPECT_EQ(dialogtest::cp932_bytes(button(dialog, name).text()), sjis(caption)) << name;
    EXPECT_EQ(grid.geometry(), QRect(2, 28, 553, 163));
  });
}

// Drawing numbers: the first frame in drawing order whose rectangle holds
// the insertion point strictly inside; on a border there is none.
TEST(AttAll, column_8_comes_from_the_first_frame_that_strictly_contains_the_device) {
  Devices d;
  d.frame({0, 0}, "420,297", "E-1");
  d.frame({300, 0}, "420,297", "E-2");  // overlaps E-1 from x 300 to 420
  d.b.insert("ZUWAKU_A3", {2000, 0}).scale(2, 2).attrib("SIZE", "420,297").attrib("DWGNO", "E-3");
  d.b.insert("ZUWAKU_A3", {3000, 0}).attrib("DWGNO", "E-4");  // no SIZE: holds nothing
  struct Case {
    const char *name;
    testdxf::Pt at;
    const char *number;
  };
  const Case cases[] = {
      {"A", {100, 100}, "E-1"}, {"B", {350, 100}, "E-1"}, {"C", {500, 100}, "E-2"}, {"D", {0, 100}, ""},
      {"E", {100, 297}, ""},    {"F", {420, 100}, "E-2"}, {"G", {300, 100}, "E-1"}, {"H", {2800, 500}, "E-3"},
      {"I", {3100, 100}, ""},   {"J", {-50, -50}, ""},    {"K", {720, 296.9}, ""},  {"L", {719.9, 296.9}, "E-2"},
  };
  for (const Case &c : cases) d.lamp(c.at, c.name);
  DialogSession s(d.b);
  s.run("(c:attall)", [&](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    for (int r = 1; r <= static_cast<int>(std::size(cases)); ++r) EXPECT_EQ(cell(grid, 8, r), cases[r - 1].number) << r;
  });
}

TEST(AttAll, a_drawing_without_devices_keeps_four_empty_rows) {
  Devices d;
  d.relay({0, 0}, "CR", "1", {}, "KVDCR0002");
  DialogSession s(d.b);
  s.run("(c:attall)", [](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    EXPECT_EQ(grid.model()->rowCount(), 5);
    EXPECT_EQ(column(grid, 1) + column(grid, 12), "||||||");
    dialogtest::double_click_cell(grid, 2, 1);  // no device: no zoom
    QTest::mouseClick(&button(dialog, "Button3"), Qt::LeftButton);
  });
  EXPECT_EQ(view_centre(s), "(0.0 0.0 0.0)\n");
}

// --- The search box --------------------------------------------------------------------

TEST(AttAll, the_search_moves_to_the_first_name_that_begins_with_the_upper_cased_text) {
  Devices d;
  const char *names[] = {"XR1", "R1", "R2", "CR5", "ア1", "ヂ1", "PR"};
  for (int i = 0; i < 7; ++i) d.lamp({i * 10.0, 0}, sjis(names[i]));
  DialogSession s(d.b);
  s.run("(c:attall)", [](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    ASSERT_EQ(column(grid, 1), "CR5|PR|R1|R2|XR1|ア1|ヂ1");
    QLineEdit &search = edit(dialog, "Edit3");
    search.setFocus();
    struct Step {
      std::function<void()> type;
      int row;  // the current row afterwards
    };
    const Step steps[] = {
        {[] { dialogtest::type_keys("r"); }, 3},  // R1, never PR, XR1 or CR5
        {[] { dialogtest::type_keys("2"); }, 4},  // R2
        {[] { dialogtest::type_keys("x"); }, 4},  // "R2X": no name, no move
        {[] { dialogtest::press(Qt::Key_Backspace); }, 4},
        {[&] { search.clear(); }, 4},  // cleared: stays
        {[] { dialogtest::type_keys("c"); }, 1},
        {[&] { search.clear(); }, 1},
        // ヂ's second byte is a small "a", which upper-casing must leave alone
        // (it would turn it into ア).
        {[] { dialogtest::type_committed(QStringLiteral("ヂ")); }, 7},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
      steps[i].type();
      EXPECT_EQ(dialogtest::current_row(grid), steps[i].row) << i;
      EXPECT_EQ(dialogtest::current_col(grid), 1) << i;  // the column stays
    }
  });
}

// After a cell edit, the search moves the current row only: what is typed
// stays in the search box, which keeps the focus, and no cell changes (a
// letter that reached the always-shown editor was written by "更新").
TEST(AttAll, the_search_after_a_cell_edit_keeps_the_typed_text_and_the_focus) {
  Devices d;
  const testdxf::Ent &pb1 = d.lamp({0, 0}, "PB1", {{"CMT1", "start"}});
  d.lamp({10, 0}, "CR1", {{"CMT1", "x"}});
  d.lamp({20, 0}, "PL1");
  DialogSession s(d.b);
  s.run("(c:attall)", [](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    ASSERT_EQ(column(grid, 1), "CR1|PB1|PL1");
    dialogtest::click_cell(grid, 2, 1);
    dialogtest::type_keys("y");
    ASSERT_EQ(cell(grid, 2, 1), "y");
    QLineEdit &search = edit(dialog, "Edit3");
    QTest::mouseClick(&search, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), &search);
    dialogtest::type_keys("pb");
    EXPECT_EQ(search.text(), "pb");
    EXPECT_EQ(QApplication::focusWidget(), &search);
    EXPECT_EQ(dialogtest::current_row(grid), 2);
    EXPECT_EQ(dialogtest::current_col(grid), 2);
    EXPECT_EQ(column(grid, 2), "y|start|");
    dialogtest::type_keys("1");
    EXPECT_EQ(search.text(), "pb1");
    EXPECT_EQ(column(grid, 2), "y|start|");
    // Back in the grid, typing edits the current row's cell again.
    dialogtest::click_cell(grid, 3, 2);
    dialogtest::type_keys("z");
    EXPECT_EQ(cell(grid, 3, 2), "z");
    QTest::mouseClick(&button(dialog, "Button3"), Qt::LeftButton);
  });
  EXPECT_EQ(value_of(s, pb1, "CMT1"), "\"start\"\n");
  EXPECT_EQ(value_of(s, pb1, "CMT2"), "\"z\"\n");
}

// --- The modes -------------------------------------------------------------------------

TEST(AttAll, the_editing_mode_starts_on_the_first_name_without_a_mark) {
  Devices d;
  d.relay({0, 0}, "CR", "2");
  d.relay({10, 0}, "CR", "1", {{"CMT1", "x"}});
  QWidget main_window;
  main_window.show();
  DialogSession s(d.b, static_cast<uintptr_t>(main_window.winId()));
  s.run("(c:attall)", [&](QDialog &dialog) {
    QTableView &grid = grid_of(dialog);
    EXPECT_EQ(dialog.parentWidget(), &main_window);
    EXPECT_EQ(dialogtest::current_col(grid), 1);
    EXPECT_EQ(dialogtest::current_row(grid), 1);
    for (const char *name : {"Button1", "Button5"}) EXPECT_FALSE(button(dialog, name).isEnabled()) << name;
    for (const char *name : {"Edit1", "Edit2"}) EXPECT_FALSE(edit(dialog, name).isEnabled()) << name;
    EXPECT_TRUE(button(dialog, "Button3").isEnabled());
    // The boxes follow the current row all the same.
    EXPECT_EQ(edit(dialog, "Edit1").text(), "CR");
    EXPECT_EQ(edit(dialog, "Edit2").text(), "1");
    EXPECT_TRUE(s.host.temp_vectors.empty());
    // The focus is in the list, so Enter does not zoom back ("元の位置",
    // the first button that takes it, had it).
    EXPECT_TRUE(grid.hasFocus() || grid.isAncestorOf(QApplication::focusWidget()));
    dialogtest::press(Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    // Cells are edited in place.
    dialogtest::click_cell(grid, 2, 1);
    dialogtest::type_keys("y");
    EXPECT_EQ(cell(grid, 2, 1), "y");
    // The designer's tab order.
    const std::vector<std::string> controls = {"Edit1",   "Edit2",       "Button1", "Button4", "Button3",
                                               "Button2", "StringGrid1", "Memo1",   "Button5", "Edit3"};
    std::vector<std::string> order;
    for (QWidget *w = &edit(dialog, "Edit1"); order.size() < controls.size(); w = w->nextInFocusChain()) {
      const std::string name = w->objectName().toStdString();
      if (std::find(controls.begin(), controls.end(), name) != controls.end()) order.push_back(name);
    }
    EXPECT_EQ(order, controls);
  });
}

TEST(AttAll, the_pour_in_window_stays_after_its_command_with_no_editing_and_no_update) {
  Devices d;
  d.relay({0, 0}, "CR", "1");
  QWidget main_window;
  main_window.show();
  DialogSession s(d.b, static_cast<uintptr_t>(main_window.winId()));
  QPointer<QDialog> dialog = pour_in(s);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->parentWidget(), nullptr);  // owned by nobody
  EXPECT_EQ(s.run("(+ 1 2)"), "3\n");          // the host goes on
  EXPECT_FALSE(button(*dialog, "Button3").isEnabled());
  EXPECT_FALSE(button(*dialog, "Button5").isEnabled());
  for (const char *name : {"Edit1", "Edit2"}) EXPECT_TRUE(edit(*dialog, name).isEnabled()) << name;
  EXPECT_TRUE(button(*dialog, "Button1").isEnabled());
  QAbstractItemView &grid = grid_of(*dialog);
  dialogtest::click_cell(grid, 2, 1);
  dialogtest::type_keys("y");
  dialogtest::press(Qt::Key_Return);
  EXPECT_EQ(cell(grid, 2, 1), "");
  // A second window comes beside the first.
  s.run("(sds_attall)");
  int shown = 0;
  for (QWidget *w : QApplication::topLevelWidgets()) shown += w->isVisible() && w->windowTitle() == "AttAll";
  EXPECT_EQ(shown, 2);
}

// --- The target device and its mark --------------------------------------------------------

// Three vectors from the apex P: to P1 at 3.6652 and P2 at 4.1888 radians,
// VIEWSIZE / 15 away, and from P1 to P2; yellow, not highlighted.
void expect_device_mark(const DialogSession &s, double x, double y, double view_size) {
  const double length = view_size / 15;
  const double p1[] = {x + length * std::cos(3.6652), y + length * std::sin(3.6652)};
  const double p2[] = {x + length * std::cos(4.1888), y + length * std::sin(4.1888)};
  const double expected[3][4] = {{x, y, p1[0], p1[1]}, {x, y, p2[0], p2[1]}, {p1[0], p1[1], p2[0], p2[1]}};
  ASSERT_EQ(s.host.temp_vectors.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const auto &v = s.host.temp_vectors[i];
    const double got[] = {v.from[0], v.from[1], v.to[0], v.to[1]};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], expected[i][k], 1e-9) << i << "," << k;
    EXPECT_EQ(v.colour, 2);
    EXPECT_EQ(v.highlight, 0);
  }
}

TEST(AttAll, the_target_device_is_found_by_record_and_marked) {
  Devices d;
  for (int i = 10; i < 30; ++i) {
    d.lamp({i * 10.0, 0}, "A" + std::to_string(i));
    d.lamp({i * 10.0, 100}, "Z" + std::to_string(i));
  }
  d.lamp({500, 0}, "K1", {{"CMT1", "first"}});
  const testdxf::Ent &target = d.lamp({600, 40}, "K1", {{"CMT1", "second"}});
  DialogSession s(d.b);
  s.run("(setvar \"VIEWSIZE\" 150.0)");
  QDialog *dialog = pour_in(s, entity(target.handle()));
  ASSERT_NE(dialog, nullptr);
  QTableView &grid = grid_of(*dialog);
  const int row = dialogtest::current_row(grid);
  EXPECT_EQ(cell(grid, 2, row), "second");
  EXPECT_EQ(cell(grid, 12, row), "42");
  EXPECT_TRUE(row == 21 || row == 22) << row;
  EXPECT_EQ(dialogtest::current_col(grid), 1);
  EXPECT_EQ(grid.rowAt(0), row);  // scrolled to the top
  EXPECT_EQ(edit(*dialog, "Edit1").text(), "K1");
  EXPECT_EQ(edit(*dialog, "Edit2").text(), "");
  expect_device_mark(s, 600, 40, 150);
}

TEST(AttAll, a_target_that_is_not_listed_is_found_by_its_composed_name) {
  Devices d;
  d.relay({0, 0}, "K", "1", {{"CMT1", "first"}});
  d.relay({10, 0}, "K", "1", {{"CMT1", "second"}});
  d.relay({20, 0}, "A", "1");
  const testdxf::Ent &other = d.relay({50, 60}, "K", "1", {}, "KVDCR0002");
  DialogSession s(d.b);
  QDialog *dialog = pour_in(s, entity(other.handle()));
  ASSERT_NE(dialog, nullptr);
  QTableView &grid = grid_of(*dialog);
  EXPECT_EQ(dialogtest::current_row(grid), 2);  // the first "K1" after sorting
  EXPECT_EQ(cell(grid, 1, 2), "K1");
  EXPECT_EQ(dialogtest::current_col(grid), 1);
  EXPECT_EQ(edit(*dialog, "Edit1").text(), "K");
  EXPECT_EQ(edit(*dialog, "Edit2").text(), "1");
  expect_device_mark(s, 50, 60, 9);  // the host's default VIEWSIZE
}

// The last entity name of the arguments wins; other arguments are ignored.
// With none there is no target: no row is sought and nothing is marked.
TEST(AttAll, the_last_entity_name_among_the_arguments_is_the_target) {
  Devices d;
  const testdxf::Ent &a = d.lamp({0, 0}, "A");
  const testdxf::Ent &b = d.lamp({10, 0}, "B");
  d.lamp({20, 0}, "C");
  DialogSession s(d.b);
  QDialog *dialog = pour_in(s, entity(b.handle()) + " 5 \"x\" " + entity(a.handle()) + " " + entity(b.handle()) + " 7");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialogtest::current_row(grid_of(*dialog)), 2);
  expect_device_mark(s, 10, 0, 9);
  QTest::mouseClick(&button(*dialog, "Button2"), Qt::LeftButton);
  between_commands(s);
  dialog = pour_in(s, "5");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(s.host.temp_vectors.empty());
  EXPECT_EQ(dialogtest::current_col(grid_of(*dialog)), 2);  // where the grid put it
  EXPECT_EQ(dialogtest::current_row(grid_of(*dialog)), 1);
}

// --- Zooming ---------------------------------------------------------------------------------

// On columns 0 to 3 a double-click zooms to the current row's device and
// marks it; a fixed column's cell never becomes current by the mouse, so
// there it acts on the row that is current (row 1 at the start).
TEST(AttAll, a_double_click_on_the_name_or_comment_columns_zooms_to_the_device) {
  struct Case {
    int col;
    const char *centre;  // afterwards
  };
  // Row 2 is double-clicked while row 1 is current: the fixed columns zoom
  // to the row clicked too.
  const Case cases[] = {{0, "(200.0 90.0 0.0)"}, {1, "(200.0 90.0 0.0)"}, {2, "(200.0 90.0 0.0)"},
                        {3, "(200.0 90.0 0.0)"}, {4, "(0.0 0.0 0.0)"},    {5, "(0.0 0.0 0.0)"},
                        {7, "(0.0 0.0 0.0)"},    {8, "(0.0 0.0 0.0)"}};
  for (const Case &c : cases) {
    Devices d;
    d.relay({70, 30}, "CR", "1");
    d.relay({200, 90}, "CR", "2");
    DialogSession s(d.b);
    s.run("(setvar \"VIEWSIZE\" 30.0)");
    s.run("(c:attall)", [&](QDialog &dialog) {
      // The double-click's handler is posted; on the part number it opens
      // the pick list, which is cancelled.
      dialogtest::with_modal_dialog("参照ﾃﾞｰﾀ", [&] { dialogtest::double_click_cell(grid_of(dialog), c.col, 2); }, {});
      const bool zoomed = std::string(c.centre) != "(0.0 0.0 0.0)";
      if (zoomed)
        expect_device_mark(s, 200, 90, 30);
      else
        EXPECT_TRUE(s.host.temp_vectors.empty()) << c.col;
    });
    EXPECT_EQ(view_centre(s), std::string(c.centre) + "\n") << c.col;
    EXPECT_TRUE(s.host.temp_vectors.empty()) << c.col;  // closing redraws the drawing
  }
}

// The zoom puts the device in the middle of the drawing, where the dialog
// stood: the dialog moves off it and its mark, in both modes.
TEST(AttAll, a_zoom_to_a_device_moves_the_dialog_off_it) {
  for (const bool pour_in_mode : {false, true}) {
    Devices d;
    d.relay({70, 30}, "CR", "1");
    QMainWindow main_window;
    main_window.setCentralWidget(new QWidget);
    main_window.setGeometry(200, 150, 400, 300);
    main_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_window));
    QWidget &drawing = *main_window.centralWidget();
    const QPoint middle = drawing.mapToGlobal(drawing.rect().center());
    const QRect device_and_mark(middle - QPoint(25, 25), QSize(50, 50));
    DialogSession s(d.b, static_cast<uintptr_t>(main_window.winId()));
    s.run("(setvar \"VIEWSIZE\" 30.0)");
    const auto zoom = [&](QDialog &dialog) {
      EXPECT_TRUE(dialog.frameGeometry().intersects(device_and_mark)) << pour_in_mode;
      dialogtest::double_click_cell(grid_of(dialog), 1, 1);
      EXPECT_TRUE(dialogtest::wait_until([&] { return s.host.temp_vectors.size() == 3; }));
      expect_device_mark(s, 70, 30, 30);
      EXPECT_FALSE(dialog.frameGeometry().intersects(device_and_mark)) << pour_in_mode;
      EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(dialog.frameGeometry()));
    };
    if (pour_in_mode) {
      QDialog *dialog = pour_in(s);
      ASSERT_NE(dialog, nullptr);
      zoom(*dialog);
      dialog->close();
    } else {
      s.run("(c:attall)", zoom);
    }
  }
}

// A device erased while the modeless list is open: a double-click on its row
// goes nowhere and marks nothing (it zoomed to the origin), and says so.
TEST(AttAll, a_double_click_on_an_erased_devices_row_says_it_is_gone) {
  Devices d;
  const testdxf::Ent &target = d.relay({70, 30}, "CR", "1");
  const testdxf::Ent &erased = d.relay({200, 90}, "CR", "2");
  DialogSession s(d.b);
  s.run("(setvar \"VIEWCTR\" '(5.0 6.0 0.0))");
  QDialog *dialog = pour_in(s, entity(target.handle()));
  ASSERT_NE(dialog, nullptr);
  s.host.temp_vectors.clear();
  const std::string said = s.run("(entdel (handent \"" + erased.handle() + "\"))");
  dialogtest::double_click_cell(grid_of(*dialog), 2, 2);
  std::string printed;
  ASSERT_TRUE(dialogtest::wait_until([&] { return !(printed += between_commands(s)).empty(); })) << said;
  EXPECT_EQ(printed, "\nCR2 は図面から消されています.\n");
  EXPECT_EQ(view_centre(s), "(5.0 6.0 0.0)\n");
  EXPECT_TRUE(s.host.temp_vectors.empty());
}

TEST(AttAll, back_to_the_saved_centre_marks_the_target_again_only_in_the_pour_in_mode) {
  Devices d;
  const testdxf::Ent &target = d.relay({70, 30}, "CR", "1");
  d.relay({200, 90}, "CR", "2");
  DialogSession s(d.b);
  s.run("(setvar \"VIEWCTR\" '(5.0 6.0 0.0))");
  s.run("(setvar \"VIEWSIZE\" 60.0)");
  const std::string saved = "(5.0 6.0 0.0)\n";
  // Editing mode: zooms back, no mark.
  s.run("(c:attall)", [&](QDialog &dialog) {
    dialogtest::double_click_cell(grid_of(dialog), 2, 2);
    ASSERT_TRUE(dialogtest::wait_until([&] { return !s.host.temp_vectors.empty(); }));
    QTest::mouseClick(&button(dialog, "Button4"), Qt::LeftButton);
    EXPECT_EQ(view_centre(s), saved);
    EXPECT_TRUE(s.host.temp_vectors.empty());
  });
  // Pour-in mode: zooms back and marks the target device.
  QDialog *dialog = pour_in(s, entity(target.handle()));
  ASSERT_NE(dialog, nullptr);
  dialogtest::double_click_cell(grid_of(*dialog), 2, 2);
  ASSERT_TRUE(dialogtest::wait_until([&] { return view_centre(s) == "(200.0 90.0 0.0)\n"; }));
  QTest::mouseClick(&button(*dialog, "Button4"), Qt::LeftButton);
  EXPECT_EQ(view_centre(s), saved);
  expect_device_mark(s, 70, 30, 60);
}

// --- Pouring in ---------------------------------------------------------------------------------

// The second and third name parts, or the whole name and an empty text, or
// "." when both boxes are empty; the view goes back to the saved centre and
// the window closes.
TEST(AttAll, pour_in_sends_the_name_parts_or_the_whole_name_or_a_dot) {
  struct Case {
    const char *what;
    int row;
    bool empty_the_boxes;
    const char *typed;
  };
  const Case cases[] = {
      {"name parts", 1, false, "Command: CR\nUnknown command \"CR\".\nCommand: 12\n12\n"},
      {"whole name", 2, false, "Command: PL1\nUnknown command \"PL1\".\nCommand: \n"},
      {"both empty", 1, true, "Command: .\nUnknown command \".\".\n"},
  };
  for (const Case &c : cases) {
    Devices d;
    d.relay({70, 30}, "CR", "12");
    d.lamp({80, 30}, "PL1");
    DialogSession s(d.b);
    QPointer<QDialog> dialog = pour_in(s);
    ASSERT_NE(dialog, nullptr);
    dialogtest::click_cell(grid_of(*dialog), 3, c.row);
    dialogtest::double_click_cell(grid_of(*dialog), 3, c.row);
    ASSERT_TRUE(dialogtest::wait_until([&] { return view_centre(s) != "(0.0 0.0 0.0)\n"; })) << c.what;
    if (c.empty_the_boxes) {
      edit(*dialog, "Edit1").clear();
      edit(*dialog, "Edit2").clear();
    }
    QTest::mouseClick(&button(*dialog, "Button1"), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible()) << c.what;
    if (c.empty_the_boxes) {
      EXPECT_EQ(edit(*dialog, "Edit1").text(), ".");
    }
    EXPECT_EQ(between_commands(s), c.typed) << c.what;
    EXPECT_TRUE(dialog.isNull()) << c.what;  // freed once closed
    EXPECT_EQ(view_centre(s), "(0.0 0.0 0.0)\n") << c.what;
    EXPECT_EQ(s.host.redraw_log.back(), (std::pair<int32_t, int>{-1, 0}));
  }
}

// Space and Enter move from box to box and on to "流し込み"; letters are
// upper-cased and no space is ever typed; Enter on "流し込み" presses it.
TEST(AttAll, space_and_enter_walk_the_boxes_and_enter_pours_in) {
  Devices d;
  d.lamp({0, 0}, "PL1");
  DialogSession s(d.b);
  QPointer<QDialog> dialog = pour_in(s);
  ASSERT_NE(dialog, nullptr);
  edit(*dialog, "Edit1").setFocus();
  edit(*dialog, "Edit1").clear();
  dialogtest::type_keys("cr ");
  EXPECT_EQ(QApplication::focusWidget(), &edit(*dialog, "Edit2"));
  dialogtest::type_keys("ab");
  dialogtest::press(Qt::Key_Space);
  EXPECT_EQ(QApplication::focusWidget(), &button(*dialog, "Button1"));
  EXPECT_EQ(edit(*dialog, "Edit1").text(), "CR");
  EXPECT_EQ(edit(*dialog, "Edit2").text(), "AB");
  edit(*dialog, "Edit1").setFocus();
  dialogtest::press(Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), &edit(*dialog, "Edit2"));
  dialogtest::press(Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), &button(*dialog, "Button1"));
  EXPECT_TRUE(dialog->isVisible());
  dialogtest::press(Qt::Key_Return);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(between_commands(s), "Command: CR\nUnknown command \"CR\".\nCommand: AB\nUnknown command \"AB\".\n");
}

// --- Cancelling and closing ------------------------------------------------------------------------

TEST(AttAll, cancel_types_a_semicolon_only_in_the_pour_in_mode_and_edits_are_lost) {
  Devices d;
  const testdxf::Ent &relay = d.relay({0, 0}, "CR", "1", {{"CMT1", "old"}});
  QWidget main_window;
  main_window.show();
  DialogSession s(d.b, static_cast<uintptr_t>(main_window.winId()));
  // Editing mode: cancelled or closed by the close box, nothing is written or typed.
  for (bool close_box : {false, true}) {
    const std::string out = s.run("(c:attall)", [&](QDialog &dialog) {
      dialogtest::click_cell(grid_of(dialog), 2, 1);
      dialogtest::type_keys("new");
      if (close_box)
        dialog.close();
      else
        QTest::mouseClick(&button(dialog, "Button2"), Qt::LeftButton);
      EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(out, "") << close_box;
    EXPECT_EQ(value_of(s, relay, "CMT1"), "\"old\"\n");
  }
  // Pour-in mode: "取り消し" brings the host's window to the front and types ";", an Enter.
  QDialog *dialog = pour_in(s);
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(&button(*dialog, "Button2"), Qt::LeftButton);
  EXPECT_TRUE(dialogtest::wait_until([&] { return main_window.isActiveWindow(); }));
  EXPECT_EQ(between_commands(s), "Command: ;\n");
  // Its close box types nothing.
  dialog = pour_in(s);
  ASSERT_NE(dialog, nullptr);
  dialog->close();
  EXPECT_EQ(between_commands(s), "");
  EXPECT_EQ(attall_window(), nullptr);
}

// --- The update ----------------------------------------------------------------------------------

constexpr const char *kRecordUpdate =
    "(defun kvd_ryupdate_ss (ss) (setq received ss) (princ \"kvd_ryupdate_ss\") (princ))";

TEST(AttAll, update_writes_every_listed_device_and_hands_over_the_changed_types) {
  Devices d;
  const testdxf::Ent &relay = d.relay({0, 0}, "CR", "1", {{"CMT1", "a"}, {"CNT", "1a"}, {"TYPE", "MY2"}});
  const testdxf::Ent &lamp = d.lamp({10, 0}, "PL1", {{"CNT", sjis("赤")}, {"TYPE", "APW"}});
  const testdxf::Ent &same = d.lamp({20, 0}, "PL2", {{"TYPE", "X1"}, {"MAKER", "M"}});
  const testdxf::Ent &frame = d.frame({-100, -100}, "420,297", "E-1");
  DialogSession s(d.b);
  s.run(kRecordUpdate);
  const std::string out = s.run("(c:attall)", [](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    ASSERT_EQ(column(grid, 1), "CR1|PL1|PL2");
    ASSERT_EQ(column(grid, 8), "E-1|E-1|E-1");
    const struct {
      int col, row;
      const char *text;
    } edits[] = {
        {2, 1, "b"},  {4, 1, "2b"},  {5, 1, "MY4"},  {6, 1, "DC24V"}, {8, 1, "X-9"},  // relay: CNT and 図番 are lost
        {3, 2, "c2"}, {4, 2, "GRN"}, {7, 2, "IDEC"},                                  // lamp: CNT is written
        {5, 3, "X2"}, {5, 3, "X1"},                                                   // the old part number again
    };
    for (const auto &e : edits) {
      dialogtest::click_cell(grid, e.col, e.row);
      dialogtest::type_keys(e.text);
      EXPECT_EQ(cell(grid, e.col, e.row), e.text);
    }
    QTest::mouseClick(&button(dialog, "Button3"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
  });
  EXPECT_EQ(out,
            "Command: (kvd_ryupdate_ss kvd_selection)(setq kvd_selection nil)(princ)\n"
            "kvd_ryupdate_ss");  // only the last form's value prints: (princ), nothing
  s.host.new_line_if_needed();
  const std::pair<const char *, std::string> relay_values[] = {
      {"CMT1", "\"b\"\n"}, {"CNT", "\"1a\"\n"}, {"TYPE", "\"MY4\"\n"}, {"VOLT", "\"DC24V\"\n"}};
  for (const auto &[tag, value] : relay_values) EXPECT_EQ(value_of(s, relay, tag), value) << tag;
  EXPECT_EQ(value_of(s, lamp, "CMT2"), "\"c2\"\n");
  EXPECT_EQ(value_of(s, lamp, "CNT"), "\"GRN\"\n");
  EXPECT_EQ(value_of(s, lamp, "MAKER"), "\"IDEC\"\n");
  EXPECT_EQ(value_of(s, same, "TYPE"), "\"X1\"\n");
  EXPECT_EQ(value_of(s, frame, "DWGNO"), "\"E-1\"\n");
  // Only the relay's part number changed.
  EXPECT_EQ(s.run("(sslength received)"), "1\n");
  EXPECT_EQ(s.run("(ssname received 0)"), "<Entity name: " + relay.handle() + ">\n");
  EXPECT_EQ(s.run("!kvd_selection"), "nil\n");
}

// With no part number changed the symbol keeps what it held and the update
// expression is typed all the same.
TEST(AttAll, update_without_changed_types_leaves_the_symbol_and_still_types_the_expression) {
  Devices d;
  const testdxf::Ent &relay = d.relay({0, 0}, "CR", "1", {{"TYPE", "MY2"}});
  DialogSession s(d.b);
  s.run(kRecordUpdate);
  s.run("(setq kvd_selection \"before\")");
  const std::string out = s.run("(c:attall)", [](QDialog &dialog) {
    dialogtest::click_cell(grid_of(dialog), 2, 1);
    dialogtest::type_keys("note");
    QTest::mouseClick(&button(dialog, "Button3"), Qt::LeftButton);
  });
  EXPECT_EQ(out,
            "Command: (kvd_ryupdate_ss kvd_selection)(setq kvd_selection nil)(princ)\n"
            "kvd_ryupdate_ss");  // only the last form's value prints: (princ), nothing
  s.host.new_line_if_needed();
  EXPECT_EQ(s.run("!received"), "\"before\"\n");
  EXPECT_EQ(value_of(s, relay, "CMT1"), "\"note\"\n");
}

// The saved drawing differs from the one read only in the values that were
// edited: other attributes, and a value longer than the dialog's 127 bytes,
// stay as they were.
TEST(AttAll, the_saved_drawing_differs_only_in_the_changed_attribute_values) {
  Devices d;
  const std::string long_comment(200, 'L');
  d.relay({0, 0}, "CR", "1", {{"CMT1", "a"}, {"CMT2", long_comment}, {"TYPE", "MY2"}});
  d.lamp({10, 0}, "PL1", {{"CNT", sjis("赤")}, {"VOLT", "AC100V"}});
  d.frame({-100, -100}, "420,297", "E-1");
  DialogSession s(d.b);
  s.run(kRecordUpdate);
  s.run("(c:attall)", [](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    EXPECT_EQ(cell(grid, 3, 1), std::string(127, 'L'));
    dialogtest::click_cell(grid, 2, 1);
    dialogtest::type_keys("b");
    dialogtest::click_cell(grid, 4, 2);
    dialogtest::type_committed(QStringLiteral("緑"));
    QTest::mouseClick(&button(dialog, "Button3"), Qt::LeftButton);
  });
  EXPECT_EQ(dialogtest::saved_drawing_changes(s, d.b.str()),
            (std::vector<std::string>{"1:a>b", "1:" + sjis("赤") + ">" + sjis("緑")}));
}

// --- The window between commands -----------------------------------------------------------------

// Posts a click on the control, as the window system queues one: it reaches
// the control only through the event loop.
void queue_click(QWidget *control) {
  const QPointF at = QRectF(control->rect()).center();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    QCoreApplication::postEvent(
        control, new QMouseEvent(type, at, control->mapToGlobal(at), Qt::LeftButton,
                                 type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
}

// While the host waits at its command line, at the terminal (-i) or in its
// window (--gui), what "流し込み" types runs as soon as its click is done,
// echoed as typed.
TEST(AttAll, the_command_loop_runs_what_the_pour_in_window_types_at_once) {
  for (const bool terminal : {true, false}) {
    Devices d;
    const testdxf::Ent &relay = d.relay({0, 0}, "CR", "12");
    DialogSession s(d.b);
    const std::string open = "(sds_attall " + entity(relay.handle()) + ")";
    int pipe_ends[2] = {-1, -1};
    QMainWindow main_window;
    if (terminal) {
      ASSERT_EQ(::pipe(pipe_ends), 0);
      const std::string line = open + "\n";
      ASSERT_EQ(::write(pipe_ends[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    } else {
      main_window.show();
      s.run(open);
    }
    // Ends the loop: the terminal's input ends, or the main window closes.
    bool ended = false;
    const auto end = [&] {
      if (std::exchange(ended, true)) return;
      if (terminal)
        ::close(pipe_ends[1]);
      else
        main_window.close();
    };
    bool clicked = false;
    QTimer script;
    script.setInterval(10);
    QObject::connect(&script, &QTimer::timeout, [&] {
      if (QDialog *dialog = attall_window(); dialog && !clicked) {
        clicked = true;
        queue_click(&button(*dialog, "Button1"));
      } else if (clicked && testhost::utf8(s.host.transcript()).find("12\n12\n") != std::string::npos) {
        end();
      }
    });
    script.start();
    QTimer::singleShot(20000, [&] {
      if (!ended) ADD_FAILURE() << "the typed input did not run";
      end();
    });
    s.host.clear_transcript();
    host::gui::run_command_loop(s.host, terminal ? nullptr : &main_window,
                                {.terminal = terminal, .terminal_fd = pipe_ends[0]});
    if (terminal) ::close(pipe_ends[0]);
    // After the terminal's own prompt the first echo needs no "Command: " of its own.
    const std::string first = terminal ? "CR\n" : "Command: CR\n";
    EXPECT_EQ(testhost::utf8(s.host.transcript()), first + "Unknown command \"CR\".\nCommand: 12\n12\n") << terminal;
  }
}

}  // namespace

// typened through the host: the selected devices listed in drawing order,
// picks from the reference files over the selected rows of a kind (a
// heading's double-click selects its whole column), the clipboard blocks
// with typened's columns and Label1, and the write-back of changed values
// with its hand-over to LISP, driven with clicks and keys.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <string>
#include <utility>
#include <vector>

#include "kvdut/dialogs/device_data.h"
#include "kvdut/dialogs/dialog_driver.h"
#include "kvdut/dialogs/reference_folder.h"
#include "ui/message.h"

namespace {

using dialogtest::cell;
using dialogtest::child;
using dialogtest::DialogSession;
using dialogtest::ReferenceFolder;
using testdxf::sjis;
using Strings = std::vector<std::string>;

constexpr const char *kPickList = "参照ﾃﾞｰﾀ";
constexpr const char *kRecordUpdate =
    "(defun kvd_ryupdate_ss (ss) (setq received ss) (princ \"kvd_ryupdate_ss\") (princ))";
constexpr const char *kUpdateEcho =
    "Command: (kvd_ryupdate_ss kvd_selection)(setq kvd_selection nil)(princ)\nkvd_ryupdate_ss";

// Devices named by NAME0 of three kinds; the lamp's block name shows that
// the kind is the two bytes after "KVD", whatever follows. Every device
// carries the six data attributes.
struct Devices {
  testdxf::Builder b;
  Devices() {
    for (const char *name : {"KVDXY0001", "KVDPLabc1X", "KVDCR0001"}) {
      auto &block = b.block(name);
      block.circle({0, 0}, 5);
      block.attdef("NAME0", {-4, 8});
      double y = 0;
      for (const char *tag : dialogtest::kDataTags) block.attdef(tag, {-4, y -= 10});
    }
  }
  testdxf::Ent &add(const char *block, const char *name, testdxf::Pt at, const dialogtest::DeviceData &data = {}) {
    return dialogtest::with_data(b.insert(block, at).attrib("NAME0", name), data);
  }
  testdxf::Ent &xy(const char *name, double x, const dialogtest::DeviceData &data = {}) {
    return add("KVDXY0001", name, {x, 0}, data);
  }
  testdxf::Ent &lamp(const char *name, double x, const dialogtest::DeviceData &data = {}) {
    return add("KVDPLabc1X", name, {x, 0}, data);
  }
  testdxf::Ent &relay(const char *name, double x, const dialogtest::DeviceData &data = {}) {
    return add("KVDCR0001", name, {x, 0}, data);
  }
};

// A session over the devices whose next selection takes every device.
struct Session : DialogSession {
  Session(const Devices &d, const char *app = KVDUT_PATH) : DialogSession(d.b, 0, app) {
    host.select_answers.push_back("all");
  }
  // Runs typened, driven by `drive`; what the host printed.
  std::string typened(const std::function<void(QDialog &)> &drive, bool *shown = nullptr) {
    std::string out = run("(sds_typened)", drive, shown);
    // The update expression prints without a line end ((princ) last).
    host.new_line_if_needed();
    return out;
  }
  std::string value_of(const testdxf::Ent &device, const char *tag) {
    return run("(cdr (assoc 1 (entget (handent \"" + device.attrib_handle(tag) + "\"))))");
  }
};

QTableView &grid_of(QWidget &dialog) { return *child<QTableView>(dialog, "StringGrid1"); }
QPushButton &button(QWidget &dialog, const char *name) { return *child<QPushButton>(dialog, name); }
std::string label_text(QWidget &dialog) { return child<QLabel>(dialog, "Label1")->text().toStdString(); }

// Column `col` of rows 1 to n, joined by "|".
std::string column(QAbstractItemView &grid, int col) {
  std::string out;
  for (int r = 1; r < grid.model()->rowCount(); ++r) out += (r > 1 ? "|" : "") + cell(grid, col, r);
  return out;
}

void ctrl(Qt::Key letter) { QTest::keyClick(QApplication::focusWidget(), letter, Qt::ControlModifier); }

// Types the text into a cell (the cell is clicked first).
void edit_cell(QAbstractItemView &grid, int col, int row, const char *text) {
  dialogtest::click_cell(grid, col, row);
  dialogtest::type_keys(text);
}

// What one act did to the pick list: whether it opened, the lines offered.
struct Pick {
  bool opened = false;
  Strings lines;
};

// Runs the act; a pick list it opens is offered and then worked by
// choosing line `line` (-1: "取り消し").
Pick pick_after(const std::function<void()> &act, int line) {
  Pick pick;
  pick.opened = dialogtest::with_modal_dialog(kPickList, act, [&](QDialog &picker) {
    QListWidget &list = *child<QListWidget>(picker, "ListBox1");
    for (int i = 0; i < list.count(); ++i) pick.lines.push_back(list.item(i)->text().toStdString());
    if (line >= 0)
      dialogtest::choose_line(picker, line);
    else
      QTest::mouseClick(&button(picker, "Button2"), Qt::LeftButton);
  });
  return pick;
}

Pick pick_at(QAbstractItemView &grid, int col, int row, int line) {
  return pick_after([&] { dialogtest::double_click_cell(grid, col, row); }, line);
}

// A double-click on the heading of a column.
Pick pick_at_heading(QTableView &grid, int col, int line) {
  return pick_after(
      [&] {
        QHeaderView *heading = grid.horizontalHeader();
        const QPoint at(heading->sectionViewportPosition(col) + heading->sectionSize(col) / 2, heading->height() / 2);
        QTest::mouseMove(heading->viewport(), at);
        QTest::mouseDClick(heading->viewport(), Qt::LeftButton, {}, at);
      },
      line);
}

// --- The list ----------------------------------------------------------------------------

TEST(Typened, the_form_its_columns_and_the_rows_in_drawing_order) {
  Devices d;
  // x ascending, then y descending; the name, the block's kind and the four values.
  d.add("KVDXY0001", "B", {10, 5}, {{"TYPE", "T-B"}, {"VOLT", "V-B"}, {"MAKER", "M-B"}, {"CNT", "1a"}});
  d.add("KVDCR0001", "C", {10, 9});
  d.add("KVDPLabc1X", "A", {0, 0}, {{"CNT", sjis("赤")}});
  d.b.insert("KVDXY0002", {-5, 0});  // ninth byte is not "1": never listed
  Session s(d);
  bool shown = false;
  s.typened(
      [](QDialog &dialog) {
        QTableView &grid = grid_of(dialog);
        const Strings rows[] = {
            {"PL", "A", "", "", "", "赤"}, {"CR", "C", "", "", "", ""}, {"XY", "B", "T-B", "V-B", "M-B", "1a"}};
        ASSERT_EQ(grid.model()->rowCount(), 4);
        for (int r = 1; r <= 3; ++r)
          for (int c = 0; c < 6; ++c) EXPECT_EQ(cell(grid, c, r), rows[r - 1][c]) << c << "," << r;
        const char *headings[] = {"種別", "機器名", "型番", "仕様", "ﾒｰｶｰ", "接点/色"};
        const int widths[] = {30, 60, 80, 80, 80, 60};
        for (int c = 0; c < 6; ++c) {
          EXPECT_EQ(dialogtest::cp932_bytes(grid.model()->headerData(c, Qt::Horizontal).toString()), sjis(headings[c]));
          EXPECT_EQ(grid.horizontalHeader()->sectionSize(c), widths[c]) << c;
        }
        EXPECT_EQ(dialogtest::cp932_bytes(dialog.windowTitle()), "typened");
        EXPECT_EQ(dialog.size(), QSize(429 - 8, 215 - 19 - 8));  // the client area of a sizeable tool window
        EXPECT_EQ(dialogtest::cp932_bytes(button(dialog, "Button1").text()), sjis("更新"));
        EXPECT_EQ(dialogtest::cp932_bytes(button(dialog, "Button2").text()), sjis("取消"));
        EXPECT_EQ(label_text(dialog), "");
        // Row 1, column 0 is the current cell.
        EXPECT_EQ(dialogtest::current_col(grid), 0);
        EXPECT_EQ(dialogtest::current_row(grid), 1);
      },
      &shown);
  EXPECT_TRUE(shown);
}

// The dialog starts on column 0 of row 1; the first arrow key leads into
// row 1's part number, where typing edits it (Right and Left did nothing,
// Down passed row 1 over).
TEST(Typened, an_arrow_key_from_the_starting_cell_leads_into_the_first_rows_part_number) {
  for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Down}) {
    Devices d;
    d.xy("A", 0);
    d.xy("B", 10);
    Session s(d);
    s.typened([&](QDialog &dialog) {
      QTableView &grid = grid_of(dialog);
      ASSERT_EQ(dialogtest::current_col(grid), 0);
      dialogtest::press(key);
      EXPECT_EQ(dialogtest::current_col(grid), 2) << key;
      EXPECT_EQ(dialogtest::current_row(grid), 1) << key;
      dialogtest::type_keys("q");
      EXPECT_EQ(cell(grid, 2, 1), "q") << key;
    });
  }
}

TEST(Typened, no_dialog_when_no_device_is_selected) {
  Devices d;
  d.xy("A", 0);
  Session s(d);
  s.host.select_answers.clear();
  s.host.select_answers.push_back("none");
  bool shown = true;
  EXPECT_EQ(s.typened({}, &shown), "Select objects: none\nnil\n");
  EXPECT_FALSE(shown);
}

// --- Picks -------------------------------------------------------------------------------

// The lamp's kind PL comes from its block name; its colour is picked from
// kvdcolor.txt and written to CNT. Another kind's column 5 offers no list,
// and what is typed there is never written.
TEST(Typened, a_lamp_picks_its_colour_and_only_a_lamp_writes_cnt) {
  ReferenceFolder files;
  files.write("kvdcolor.txt", "XY\tBLUE\r\nPL\tRED\r\nPL\tGRN\r\n");
  Devices d;
  const testdxf::Ent &xy = d.xy("A", 0, {{"CNT", "1a"}});
  const testdxf::Ent &lamp = d.lamp("B", 10, {{"CNT", "WHT"}});
  Session s(d, files.app.c_str());
  s.run(kRecordUpdate);
  s.typened([](QDialog &dialog) {
    QTableView &grid = grid_of(dialog);
    ASSERT_EQ(column(grid, 0), "XY|PL");
    edit_cell(grid, 5, 1, "2b");
    const Pick colour = pick_at(grid, 5, 2, 1);
    EXPECT_EQ(colour.lines, (Strings{"RED", "GRN"}));
    EXPECT_EQ(column(grid, 5), "2b|GRN");
    EXPECT_FALSE(pick_at(grid, 5, 1, 0).opened);
    // SpeedButton1 does what the double-click does.
    EXPECT_FALSE(
        pick_after([&] { QTest::mouseClick(child<QWidget>(dialog, "SpeedButton1"), Qt::LeftButton); }, 0).opened);
    QTest::mouseClick(&button(dialog, "Button1"), Qt::LeftButton);
  });
  EXPECT_EQ(s.value_of(lamp, "CNT"), "\"GRN\"\n");
  EXPECT_EQ(s.value_of(xy, "CNT"), "\"1a\"\n");
}

// With the current row on an XY device, a double-click on the heading "型番"
// selects the whole column and fills part number and maker of every XY
// row; the other kinds keep theirs.
TEST(Typened, a_heading_double_click_fills_the_column_for_every_row_of_the_kind) {
  ReferenceFolder files;
  files.write("kvdtypes.txt", "XY\tA-100\tACME\tnote\r\nCR\tC-1\tCRM\r\n");
  Devices d;
  d.xy("A", 0, {{"TYPE", "OLD"}, {"MAKER", "OM"}});
  d.lamp("B", 10, {{"TYPE", "APW"}, {"MAKER", "IDEC"}});
  d.xy("C", 20);
  d.relay("D", 30, {{"TYPE", "MY2"}, {"MAKER", "OMRON"}});
  d.xy("E", 40, {{"VOLT", "DC24V"}});
  Session s(d, files.app.c_str());
  s.typened([](QDialog &dialog) {
    QTableView &grid = grid_of(dialog);
    dialogtest::click_cell(grid, 3, 3);  // row 3: C, an XY
    const Pick pick = pick_at_heading(grid, 2, 0);
    ASSERT_TRUE(pick.opened);
    EXPECT_EQ(pick.lines, (Strings{"A-100\t  ACME\t  note"}));
    EXPECT_EQ(column(grid, 2), "A-100|APW|A-100|MY2|A-100");
    EXPECT_EQ(column(grid, 4), "ACME|IDEC|ACME|OMRON|ACME");
    EXPECT_EQ(column(grid, 3), "||||DC24V");
    // The whole column is selected, its last row current.
    EXPECT_EQ(dialogtest::current_col(grid), 2);
    EXPECT_EQ(dialogtest::current_row(grid), 5);
    EXPECT_EQ(grid.selectionModel()->selectedIndexes().size(), 5);
  });
}

// F4 picks for the current cell, as "参照" does, even after a press on a
// heading, where "参照" takes the heading's whole column; Alt+Down too.
TEST(Typened, f4_or_alt_down_picks_for_the_current_cell_whatever_was_pressed) {
  ReferenceFolder files;
  files.write("kvdtypes.txt", "XY\tA-100\tACME\r\n");
  files.write("kvdcolor.txt", "PL\tRED\r\n");
  for (const Qt::KeyboardModifiers mods :
       {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::AltModifier)}) {
    Devices d;
    d.xy("A", 0);
    d.xy("B", 10);
    d.lamp("C", 20);
    Session s(d, files.app.c_str());
    s.typened([&](QDialog &dialog) {
      QTableView &grid = grid_of(dialog);
      QHeaderView *heading = grid.horizontalHeader();
      const QPoint at(heading->sectionViewportPosition(2) + 10, heading->height() / 2);
      QTest::mouseClick(heading->viewport(), Qt::LeftButton, {}, at);  // pressed, not double-clicked
      dialogtest::press(Qt::Key_Right);                                // into row 1's part number
      // After a pick the window manager makes the dialog active again; the
      // offscreen platform has none.
      const auto key = [&] {
        dialog.activateWindow();
        ASSERT_TRUE(dialogtest::wait_until([&] { return dialog.isActiveWindow() && QApplication::focusWidget(); }));
        dialogtest::press_with(mods == Qt::AltModifier ? Qt::Key_Down : Qt::Key_F4, mods);
      };
      ASSERT_TRUE(pick_after(key, 0).opened) << mods;
      EXPECT_EQ(column(grid, 2), "A-100||") << mods;
      EXPECT_EQ(column(grid, 4), "ACME||") << mods;
      dialogtest::click_cell(grid, 5, 3);  // the lamp's colour
      ASSERT_TRUE(pick_after(key, 0).opened) << mods;
      EXPECT_EQ(column(grid, 5), "||RED") << mods;
      dialogtest::click_cell(grid, 5, 1);  // not a lamp: no list
      EXPECT_FALSE(pick_after(key, 0).opened) << mods;
    });
  }
}

// Values are used only when their trimmed text is not empty: an empty or
// blank maker leaves the maker cells alone, an empty part number the part
// number cells; a specification goes into column 3 alone.
TEST(Typened, a_picked_value_that_is_empty_leaves_its_cells_alone) {
  struct Case {
    const char *what;
    const char *file;
    std::string line;
    int col;
    const char *part, *spec, *maker;  // columns 2, 3 and 4 of row 1 afterwards
  };
  const Case cases[] = {
      {"empty maker", "kvdtypes.txt", "XY\tA-200\t", 2, "A-200", "V", "OM"},
      {"blank maker", "kvdtypes.txt", "XY\tA-300\t   \tx", 2, "A-300", "V", "OM"},
      {"no part number", "kvdtypes.txt", "XY\t\tACME", 2, "OLD", "V", "ACME"},
      {"specification", "kvdvolts.txt", "XY\tAC200V\tIGNORED", 3, "OLD", "AC200V", "OM"},
  };
  for (const Case &c : cases) {
    ReferenceFolder files;
    files.write(c.file, c.line + "\r\n");
    Devices d;
    d.xy("A", 0, {{"TYPE", "OLD"}, {"VOLT", "V"}, {"MAKER", "OM"}});
    Session s(d, files.app.c_str());
    s.typened([&](QDialog &dialog) {
      QTableView &grid = grid_of(dialog);
      ASSERT_TRUE(pick_at(grid, c.col, 1, 0).opened) << c.what;
      EXPECT_EQ(cell(grid, 2, 1), c.part) << c.what;
      EXPECT_EQ(cell(grid, 3, 1), c.spec) << c.what;
      EXPECT_EQ(cell(grid, 4, 1), c.maker) << c.what;
    });
  }
}

// --- Clipboard blocks --------------------------------------------------------------------

// Devices A1 to An of kind XY; column c of row r holds "c.r" in the four
// editable columns.
struct Numbered : Devices {
  explicit Numbered(int count) {
    for (int r = 1; r <= count; ++r) {
      auto at = [&](int c) { return std::to_string(c) + "." + std::to_string(r); };
      xy(("A" + std::to_string(r)).c_str(), r * 10.0,
         {{"TYPE", at(2)}, {"VOLT", at(3)}, {"MAKER", at(4)}, {"CNT", at(5)}});
    }
  }
};

TEST(Typened, cut_empties_all_but_the_maker_and_shows_the_block_in_label1) {
  Numbered d(3);
  Session s(d);
  s.typened([](QDialog &dialog) {
    QTableView &grid = grid_of(dialog);
    dialogtest::drag_block(grid, 2, 1, 5, 2);
    ctrl(Qt::Key_X);
    EXPECT_EQ(ui::clipboard_text(), "2.1\t3.1\t4.1\t5.1\r\n2.2\t3.2\t4.2\t5.2\r\n");
    EXPECT_EQ(label_text(dialog), "2.1\t3.1\t4.1\t5.1\n2.2\t3.2\t4.2\t5.2\n");
    EXPECT_EQ(column(grid, 2), "||2.3");
    EXPECT_EQ(column(grid, 3), "||3.3");
    EXPECT_EQ(column(grid, 4), "4.1|4.2|4.3");
    EXPECT_EQ(column(grid, 5), "||5.3");
    // A paste writes the maker, and leaves Label1 as it was.
    ui::set_clipboard_text("m\r\n");
    dialogtest::click_cell(grid, 4, 3);
    ctrl(Qt::Key_V);
    EXPECT_EQ(column(grid, 4), "4.1|4.2|m");
    EXPECT_EQ(label_text(dialog), "2.1\t3.1\t4.1\t5.1\n2.2\t3.2\t4.2\t5.2\n");
  });
}

// Two lines of two fields: from column 4 they fill columns 4 and 5 of two
// rows; from column 5 the second fields fall past the last column.
TEST(Typened, paste_of_two_fields_from_column_4_or_5) {
  const struct {
    int col;
    const char *maker, *colour;  // columns 4 and 5 of rows 1 to 3
  } cases[] = {{4, "a|c|4.3", "b|d|5.3"}, {5, "4.1|4.2|4.3", "a|c|5.3"}};
  for (const auto &c : cases) {
    Numbered d(3);
    Session s(d);
    s.typened([&](QDialog &dialog) {
      QTableView &grid = grid_of(dialog);
      ui::set_clipboard_text("a\tb\r\nc\td\r\n");
      dialogtest::click_cell(grid, c.col, 1);
      ctrl(Qt::Key_V);
      EXPECT_EQ(column(grid, 4), c.maker) << c.col;
      EXPECT_EQ(column(grid, 5), c.colour) << c.col;
    });
  }
}

// CR LF ends a line, and so does a bare LF (as Linux programs copy); the
// text after the last line end is a line unless it is blank, and then it
// is pasted as it stands. A lone CR never stays in a cell.
TEST(Typened, the_clipboard_tail_is_a_line_only_when_it_is_not_blank) {
  const struct {
    const char *what;
    std::string clipboard;
    const char *after;  // column 2 of rows 1 to 3
  } cases[] = {
      {"last line without CR LF", "x\r\ny", "x|y|2.3"},
      {"ending in CR LF", "x\r\n", "x|2.2|2.3"},
      {"blank tail", "x\r\n \t ", "x|2.2|2.3"},
      {"tail kept untrimmed", "x\r\n y ", "x| y |2.3"},
      {"lines ending in a bare LF", "x\ny\r\nz", "x|y|z"},
      {"a lone CR inside a line", "x\ry\r\n", "xy|2.2|2.3"},
      {"blank tail after LF", "x\n \t ", "x|2.2|2.3"},
      {"empty clipboard", "", "2.1|2.2|2.3"},
      {"only spaces", "   ", "2.1|2.2|2.3"},
  };
  for (const auto &c : cases) {
    Numbered d(3);
    Session s(d);
    s.typened([&](QDialog &dialog) {
      QTableView &grid = grid_of(dialog);
      ui::set_clipboard_text(c.clipboard);
      dialogtest::click_cell(grid, 2, 1);
      ctrl(Qt::Key_V);
      EXPECT_EQ(column(grid, 2), c.after) << c.what;
    });
  }
}

// --- The write-back ----------------------------------------------------------------------

// Only VOLT is written; no device goes into kvd_selection, which keeps
// what it held, and the update expression is typed all the same.
TEST(Typened, a_specification_change_writes_volt_alone) {
  Devices d;
  d.xy("A", 0, {{"TYPE", "T"}, {"VOLT", "DC24V"}, {"MAKER", "M"}, {"CNT", "1a"}});
  Session s(d);
  s.run(kRecordUpdate);
  s.run("(setq kvd_selection \"before\")");
  const std::string out = s.typened([](QDialog &dialog) {
    edit_cell(grid_of(dialog), 3, 1, "AC100V");
    QTest::mouseClick(&button(dialog, "Button1"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
  });
  // Only the update expression's last form prints, and (princ) prints nothing.
  EXPECT_EQ(out, "Select objects: all\nnil\n" + std::string(kUpdateEcho));
  EXPECT_EQ(s.run("!received"), "\"before\"\n");
  EXPECT_EQ(dialogtest::saved_drawing_changes(s, d.b.str()), (Strings{"1:DC24V>AC100V"}));
}

// A part number change puts the device into kvd_selection, which the
// product's function receives; a part number typed back to its old text
// changes nothing.
TEST(Typened, a_part_number_change_hands_the_device_over) {
  Devices d;
  const testdxf::Ent &a = d.xy("A", 0, {{"TYPE", "MY2"}});
  d.xy("B", 10, {{"TYPE", "MY4"}});
  Session s(d);
  s.run(kRecordUpdate);
  s.typened([](QDialog &dialog) {
    QTableView &grid = grid_of(dialog);
    edit_cell(grid, 2, 1, "MY3");
    edit_cell(grid, 2, 2, "X");
    edit_cell(grid, 2, 2, "MY4");
    QTest::mouseClick(&button(dialog, "Button1"), Qt::LeftButton);
  });
  EXPECT_EQ(s.run("(sslength received)"), "1\n");
  EXPECT_EQ(s.run("(ssname received 0)"), "<Entity name: " + a.handle() + ">\n");
  EXPECT_EQ(dialogtest::saved_drawing_changes(s, d.b.str()), (Strings{"1:MY2>MY3"}));
}

// The saved drawing differs only in the values changed: VOLT, TYPE, MAKER
// and a lamp's CNT, each emptied or replaced; a relay's CNT edit, and a
// part number longer than the dialog's 127 bytes left alone, stay.
TEST(Typened, the_saved_drawing_differs_only_in_the_changed_values) {
  Devices d;
  const std::string long_type(200, 'L');
  d.relay("R", 0, {{"TYPE", long_type}, {"VOLT", "DC24V"}, {"CNT", "2a"}, {"CMT1", "c"}});
  d.lamp("P", 10, {{"TYPE", "APW"}, {"MAKER", "IDEC"}, {"CNT", sjis("赤")}});
  Session s(d);
  s.run(kRecordUpdate);
  s.typened([](QDialog &dialog) {
    QTableView &grid = grid_of(dialog);
    EXPECT_EQ(cell(grid, 2, 1), std::string(127, 'L'));
    edit_cell(grid, 3, 1, "DC12V");
    edit_cell(grid, 5, 1, "1b");
    dialogtest::drag_block(grid, 2, 2, 4, 2);
    ctrl(Qt::Key_X);  // part number emptied; the maker stays
    dialogtest::click_cell(grid, 5, 2);
    dialogtest::type_committed(QStringLiteral("緑"));
    QTest::mouseClick(&button(dialog, "Button1"), Qt::LeftButton);
  });
  EXPECT_EQ(dialogtest::saved_drawing_changes(s, d.b.str()),
            (Strings{"1:DC24V>DC12V", "1:" + sjis("赤") + ">" + sjis("緑"), "1:APW>"}));
  EXPECT_EQ(s.run("(sslength received)"), "1\n");
}

// A cell longer than the attribute texts' 127 bytes is written cut to them.
// The paste cuts what an attribute cannot hold, and says so, before the
// update writes it.
TEST(Typened, a_pasted_value_longer_than_the_texts_is_cut_with_a_word) {
  Devices d;
  const testdxf::Ent &a = d.xy("A", 0, {{"VOLT", "DC24V"}});
  Session s(d);
  s.run(kRecordUpdate);
  s.typened([](QDialog &dialog) {
    QTableView &grid = grid_of(dialog);
    ui::set_clipboard_text(std::string(300, 'V'));
    QString shown;
    dialogtest::when_message_box_opens([&](QMessageBox &box) {
      shown = box.text();
      box.accept();
    });
    dialogtest::click_cell(grid, 3, 1);
    ctrl(Qt::Key_V);
    EXPECT_TRUE(dialogtest::wait_until([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown.toStdString(), "127 バイトを超える値を切り詰めました:\nA 仕様");
    EXPECT_EQ(cell(grid, 3, 1), std::string(127, 'V'));
    QTest::mouseClick(&button(dialog, "Button1"), Qt::LeftButton);
  });
  EXPECT_EQ(s.value_of(a, "VOLT"), "\"" + std::string(127, 'V') + "\"\n");
}

// "取消" after edits writes nothing and types nothing.
TEST(Typened, cancel_writes_nothing) {
  Devices d;
  d.xy("A", 0, {{"TYPE", "T"}, {"VOLT", "V"}});
  Session s(d);
  s.run(kRecordUpdate);
  const std::string out = s.typened([](QDialog &dialog) {
    QTableView &grid = grid_of(dialog);
    edit_cell(grid, 2, 1, "NEW");
    edit_cell(grid, 3, 1, "NEWV");
    QTest::mouseClick(&button(dialog, "Button2"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
  });
  EXPECT_EQ(out, "Select objects: all\nnil\n");
  EXPECT_EQ(dialogtest::saved_drawing_changes(s, d.b.str()), Strings{});
}

}  // namespace

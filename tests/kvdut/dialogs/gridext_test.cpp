// AttAll's grid extras through the host: blocks of cells copied, cut and
// pasted with Ctrl+C, Ctrl+X and Ctrl+V (on the letter's press, once while
// it is held), shown in Memo1; and the current row painted yellow with a red
// marker at the right end of the device name, following the current cell.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "kvdut/dialogs/device_data.h"
#include "kvdut/dialogs/dialog_driver.h"
#include "ui/message.h"

namespace {

using dialogtest::cell;
using dialogtest::child;
using dialogtest::DialogSession;
using testdxf::sjis;

using dialogtest::kDataTags;

// Lamps L1 to Ln, listed in that order; column c of row r holds "c.r" in
// the data columns 2 to 7.
struct Lamps {
  testdxf::Builder b;
  explicit Lamps(int count);
};

Lamps::Lamps(int count) {
  auto &block = b.block("KVDPL0001");
  block.circle({0, 0}, 5);
  block.attdef("NAME0", {-4, 8});
  double y = 0;
  for (const char *tag : kDataTags) block.attdef(tag, {-4, y -= 10});
  for (int r = 1; r <= count; ++r) {
    auto &lamp = b.insert("KVDPL0001", {r * 10.0, 0}).attrib("NAME0", "L" + std::to_string(r));
    for (int c = 2; c <= 7; ++c) lamp.attrib(kDataTags[c - 2], std::to_string(c) + "." + std::to_string(r));
  }
}

QTableView &grid_of(QWidget &dialog) { return *child<QTableView>(dialog, "StringGrid1"); }
QPlainTextEdit &memo_of(QWidget &dialog) { return *child<QPlainTextEdit>(dialog, "Memo1"); }

void ctrl(Qt::Key letter) { QTest::keyClick(QApplication::focusWidget(), letter, Qt::ControlModifier); }

// Column `col` of rows 1 to n, joined by "|".
std::string column(QAbstractItemView &grid, int col) {
  std::string out;
  for (int r = 1; r < grid.model()->rowCount(); ++r) out += (r > 1 ? "|" : "") + cell(grid, col, r);
  return out;
}

std::string memo_text(QWidget &dialog) { return memo_of(dialog).toPlainText().toStdString(); }

// --- Copy and cut ----------------------------------------------------------------------------

TEST(GridBlocks, copy_puts_the_block_on_the_clipboard_and_in_the_memo) {
  Lamps lamps(3);
  DialogSession s(lamps.b);
  s.run("(c:attall)", [](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    dialogtest::drag_block(grid, 2, 1, 3, 2);
    ctrl(Qt::Key_C);
    EXPECT_EQ(ui::clipboard_text(), "2.1\t3.1\r\n2.2\t3.2\r\n");
    EXPECT_EQ(memo_text(dialog), "2.1\t3.1\n2.2\t3.2\n");  // a line each
    EXPECT_EQ(column(grid, 2), "2.1|2.2|2.3");             // a copy changes nothing
    // A single cell, and code page 932 text with its very bytes.
    dialogtest::click_cell(grid, 4, 3);
    dialogtest::type_committed(QStringLiteral("表示灯ソ"));
    ctrl(Qt::Key_C);
    EXPECT_EQ(ui::clipboard_text(), sjis("表示灯ソ\r\n"));
    EXPECT_EQ(memo_text(dialog), "表示灯ソ\n");
  });
}

// A cut empties the cut columns (comments, part number, specification,
// maker) and keeps the contacts; the clipboard holds every cell it took.
TEST(GridBlocks, cut_empties_all_but_the_contacts_column) {
  Lamps lamps(3);
  DialogSession s(lamps.b);
  s.run("(c:attall)", [](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    dialogtest::drag_block(grid, 3, 1, 5, 2);
    ctrl(Qt::Key_X);
    EXPECT_EQ(ui::clipboard_text(), "3.1\t4.1\t5.1\r\n3.2\t4.2\t5.2\r\n");
    EXPECT_EQ(memo_text(dialog), "3.1\t4.1\t5.1\n3.2\t4.2\t5.2\n");
    EXPECT_EQ(column(grid, 3), "||3.3");
    EXPECT_EQ(column(grid, 4), "4.1|4.2|4.3");
    EXPECT_EQ(column(grid, 5), "||5.3");
    EXPECT_EQ(column(grid, 6), "6.1|6.2|6.3");  // outside the block
  });
}

// The combination counts when the letter goes down: the letter pressed
// before Ctrl, or without it, copies nothing.
TEST(GridBlocks, a_letter_pressed_without_ctrl_copies_nothing) {
  Lamps lamps(2);
  DialogSession s(lamps.b);
  s.run("(c:attall)", [](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    dialogtest::click_cell(grid, 2, 1);
    ui::set_clipboard_text("before");
    QWidget *editor = QApplication::focusWidget();
    QTest::keyPress(editor, Qt::Key_C);
    QTest::keyPress(editor, Qt::Key_Control);
    QTest::keyRelease(editor, Qt::Key_C, Qt::ControlModifier);
    QTest::keyRelease(editor, Qt::Key_Control);
    EXPECT_EQ(ui::clipboard_text(), "before");
    EXPECT_EQ(memo_text(dialog), "");
  });
}

// --- Paste -------------------------------------------------------------------------------------

// The passes: the clipboard's lines go down from the selection's top row,
// again while selected rows are left, never past the grid; fields fall on
// the columns from the current one, and only the paste columns take them.
TEST(GridBlocks, paste_writes_its_lines_pass_after_pass_down_the_selection) {
  struct Case {
    const char *what;
    std::string clipboard;
    int col1, row1, col2, row2;  // the block drawn with the mouse (the first cell current)
    int col;                     // the column looked at afterwards
    const char *after;           // its rows 1 to 7
  };
  const Case cases[] = {
      {"one line onto rows 1 to 5", "x\r\n", 2, 1, 2, 5, 2, "x|x|x|x|x|2.6|2.7"},
      {"two lines onto rows 1 to 5", "x\r\ny\r\n", 2, 1, 2, 5, 2, "x|y|x|y|x|y|2.7"},
      {"three lines onto the second-last row", "x\r\ny\r\nz\r\n", 3, 6, 3, 6, 3, "3.1|3.2|3.3|3.4|3.5|x|y"},
      {"a last line without its end", "x\r\ny", 2, 2, 2, 3, 2, "2.1|x|y|2.4|2.5|2.6|2.7"},
      {"only a line end empties the cells", "\r\n", 6, 2, 6, 4, 6, "6.1||||6.5|6.6|6.7"},
      // As Linux programs and spreadsheets copy: lines ending in a bare LF.
      {"lines ending in LF onto rows 1 to 5", "x\ny\n", 2, 1, 2, 5, 2, "x|y|x|y|x|y|2.7"},
      {"CR LF and LF lines mixed", "x\r\ny\nz", 2, 2, 2, 2, 2, "2.1|x|y|z|2.5|2.6|2.7"},
      {"a lone CR never stays in a cell", "a\rb\nc\r\n", 7, 1, 7, 1, 7, "ab|c|7.3|7.4|7.5|7.6|7.7"},
      {"an empty clipboard writes nothing", "", 2, 1, 2, 3, 2, "2.1|2.2|2.3|2.4|2.5|2.6|2.7"},
  };
  for (const Case &c : cases) {
    Lamps lamps(7);
    DialogSession s(lamps.b);
    s.run("(c:attall)", [&](QDialog &dialog) {
      QAbstractItemView &grid = grid_of(dialog);
      ui::set_clipboard_text(c.clipboard);
      dialogtest::drag_block(grid, c.col1, c.row1, c.col2, c.row2);
      ctrl(Qt::Key_V);
      EXPECT_EQ(column(grid, c.col), c.after) << c.what;
      EXPECT_EQ(grid.model()->rowCount(), 8) << c.what;  // no row added
    });
  }
}

// From column 3, x goes to 3 and z to 5; y falls on the contacts, which a
// paste never writes. The memo shows what was pasted.
TEST(GridBlocks, paste_skips_the_contacts_but_keeps_the_fields_in_place) {
  Lamps lamps(2);
  DialogSession s(lamps.b);
  s.run("(c:attall)", [](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    ui::set_clipboard_text(sjis("x\t黄\tソ表\t\r\n"));
    dialogtest::click_cell(grid, 3, 1);
    ctrl(Qt::Key_V);
    const std::vector<std::string> row = {cell(grid, 3, 1), cell(grid, 4, 1), cell(grid, 5, 1), cell(grid, 6, 1),
                                          cell(grid, 7, 1)};
    EXPECT_EQ(row, (std::vector<std::string>{"x", "4.1", "ソ表", "", "7.1"}));
    EXPECT_EQ(memo_text(dialog), "x\t黄\tソ表\t\n");
    // Copied back, the block gives the bytes that were pasted.
    dialogtest::drag_block(grid, 5, 1, 5, 1);
    ctrl(Qt::Key_C);
    EXPECT_EQ(ui::clipboard_text(), sjis("ソ表\r\n"));
  });
}

// Pour-in mode: the cells cannot be edited, yet the blocks work.
TEST(GridBlocks, the_keys_work_in_the_pour_in_mode_too) {
  Lamps lamps(3);
  DialogSession s(lamps.b);
  s.run("(sds_attall)");
  QDialog *dialog = nullptr;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *candidate = qobject_cast<QDialog *>(w); candidate && candidate->isVisible()) dialog = candidate;
  ASSERT_NE(dialog, nullptr);
  dialog->activateWindow();
  QAbstractItemView &grid = grid_of(*dialog);
  dialogtest::drag_block(grid, 2, 1, 2, 2);
  ctrl(Qt::Key_X);
  EXPECT_EQ(ui::clipboard_text(), "2.1\r\n2.2\r\n");
  EXPECT_EQ(column(grid, 2), "||2.3");
  dialogtest::click_cell(grid, 2, 3);
  ctrl(Qt::Key_V);
  EXPECT_EQ(column(grid, 2), "||2.1");
  dialog->close();
}

// A held key repeats its events (on X a release and a press with one time
// stamp, until the key is let go), marked as repeated or not: one press is
// one cut or paste, or the second cut would copy the emptied cells over the
// clipboard and the text would be gone.
TEST(GridBlocks, a_held_ctrl_x_or_ctrl_v_acts_once) {
  for (const bool marked : {true, false}) {
    Lamps lamps(4);
    DialogSession s(lamps.b);
    s.run("(c:attall)", [&](QDialog &dialog) {
      QAbstractItemView &grid = grid_of(dialog);
      quint64 time = 1000;
      const auto hold = [&](Qt::Key letter) {
        const QString text(QChar(letter - Qt::Key_A + 1));
        const auto send = [&](QEvent::Type type, bool repeated) {
          QKeyEvent event(type, letter, Qt::ControlModifier, text, repeated && marked);
          event.setTimestamp(time);
          QApplication::sendEvent(QApplication::focusWidget(), &event);
        };
        send(QEvent::KeyPress, false);
        for (int i = 0; i < 3; ++i) {
          time += 40;
          send(QEvent::KeyRelease, true);
          send(QEvent::KeyPress, true);
        }
        time += 40;
        send(QEvent::KeyRelease, false);
        time += 500;
      };
      dialogtest::drag_block(grid, 2, 1, 3, 2);
      hold(Qt::Key_X);
      EXPECT_EQ(ui::clipboard_text(), "2.1\t3.1\r\n2.2\t3.2\r\n") << marked;
      EXPECT_EQ(column(grid, 2), "||2.3|2.4") << marked;
      dialogtest::click_cell(grid, 2, 3);
      hold(Qt::Key_V);
      EXPECT_EQ(column(grid, 2), "||2.1|2.2") << marked;
      EXPECT_EQ(column(grid, 3), "||3.1|3.2") << marked;
      // Pressed again, it acts again.
      dialogtest::click_cell(grid, 2, 1);
      hold(Qt::Key_V);
      EXPECT_EQ(column(grid, 2), "2.1|2.2|2.1|2.2") << marked;
    });
  }
}

// The press opens the editor, so the release used to leave the old block
// selected; the cut then took cells the user had not chosen.
TEST(GridBlocks, a_click_inside_a_block_makes_the_cut_take_the_clicked_cell_alone) {
  Lamps lamps(3);
  DialogSession s(lamps.b);
  s.run("(c:attall)", [](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    dialogtest::drag_block(grid, 2, 1, 3, 3);
    dialogtest::click_cell(grid, 3, 2);
    ctrl(Qt::Key_X);
    EXPECT_EQ(ui::clipboard_text(), "3.2\r\n");
    EXPECT_EQ(column(grid, 2), "2.1|2.2|2.3");
    EXPECT_EQ(column(grid, 3), "3.1||3.3");
  });
}

// Shift+click and Shift+arrows keep the current cell where the block began:
// the paste starts in that column.
TEST(GridBlocks, a_block_drawn_with_shift_pastes_from_where_it_began) {
  struct Case {
    const char *what;
    std::function<void(QAbstractItemView &)> draw;  // from the current cell (3, 1)
  };
  const Case cases[] = {
      {"shift+click",
       [](QAbstractItemView &grid) {
         const QPoint at = grid.visualRect(grid.model()->index(3, 2)).center();
         QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, at);
       }},
      {"shift+right, shift+down",
       [](QAbstractItemView &) {
         dialogtest::press_with(Qt::Key_Right, Qt::ShiftModifier);
         dialogtest::press_with(Qt::Key_Down, Qt::ShiftModifier);
         dialogtest::press_with(Qt::Key_Down, Qt::ShiftModifier);
       }},
  };
  for (const Case &c : cases) {
    Lamps lamps(4);
    DialogSession s(lamps.b);
    s.run("(c:attall)", [&](QDialog &dialog) {
      QAbstractItemView &grid = grid_of(dialog);
      ui::set_clipboard_text("x\r\n");
      dialogtest::click_cell(grid, 3, 1);
      c.draw(grid);
      ctrl(Qt::Key_V);
      EXPECT_EQ(column(grid, 3), "x|x|x|3.4") << c.what;
      EXPECT_EQ(column(grid, 2), "2.1|2.2|2.3|2.4") << c.what;
    });
  }
}

// Ctrl+A takes the data cells only: a paste after it never writes the
// headings or the hidden record numbers, which tie a row to its device.
TEST(GridBlocks, select_all_leaves_out_the_headings_fixed_and_hidden_columns) {
  Lamps lamps(2);
  DialogSession s(lamps.b);
  s.run("(c:attall)", [](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    dialogtest::click_cell(grid, 1, 1);  // the grid takes the keys itself
    ctrl(Qt::Key_A);
    ctrl(Qt::Key_C);
    EXPECT_EQ(ui::clipboard_text(), "2.1\t3.1\t4.1\t5.1\t6.1\t7.1\t\r\n2.2\t3.2\t4.2\t5.2\t6.2\t7.2\t\r\n");
    ui::set_clipboard_text("a\tb\tc\r\n");
    ctrl(Qt::Key_V);
    EXPECT_EQ(cell(grid, 2, 0), "ｺﾒﾝﾄ1");
    // From the current cell in column 1: a falls on it and is dropped.
    EXPECT_EQ(column(grid, 2), "b|b");
    EXPECT_EQ(column(grid, 3), "c|c");
    EXPECT_EQ(column(grid, 1), "L1|L2");
    EXPECT_EQ(column(grid, 12), "1|2");
  });
}

// A cell holds at most 127 bytes of whole characters, as the attribute is
// read back: the editor takes no more, and a paste cuts and says which cells.
TEST(GridBlocks, values_longer_than_127_bytes_are_cut_whole_and_the_paste_names_the_cells) {
  Lamps lamps(2);
  DialogSession s(lamps.b);
  s.run("(c:attall)", [](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    dialogtest::click_cell(grid, 3, 1);
    dialogtest::type_keys(std::string(130, 'k'));
    EXPECT_EQ(cell(grid, 3, 1), std::string(127, 'k'));
    std::string wide = "w";  // and 64 double-byte characters: 129 bytes, cut to 127 whole
    for (int i = 0; i < 64; ++i) wide += sjis("表");
    ui::set_clipboard_text(wide + "\t" + std::string(127, 'e') + "\t\t" + std::string(128, 'm') + "\r\n");
    QString shown;
    dialogtest::when_message_box_opens([&](QMessageBox &box) {
      shown = box.text();
      box.accept();
    });
    dialogtest::click_cell(grid, 2, 2);
    ctrl(Qt::Key_V);
    EXPECT_TRUE(dialogtest::wait_until([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown.toStdString(), "127 バイトを超える値を切り詰めました:\nL2 ｺﾒﾝﾄ1\nL2 型番");
    EXPECT_EQ(dialogtest::cp932_bytes(grid.model()->index(2, 2).data().toString()), wide.substr(0, 127));
    EXPECT_EQ(cell(grid, 3, 2), std::string(127, 'e'));
    EXPECT_EQ(cell(grid, 5, 2), std::string(127, 'm'));
  });
}

// --- The current row ---------------------------------------------------------------------------

const QColor kYellow(255, 255, 0), kRed(255, 0, 0);

// What a cell of the grabbed grid shows. The band is yellow from 2 pixels
// inside the cell's edges (Qt's right and bottom are the cell's last
// pixels); the 2-pixel margin keeps the grid's own drawing.
struct CellPaint {
  bool band;    // yellow at the band's right corners (and left ones, for an empty cell)
  bool margin;  // yellow anywhere in the margin looked at
  bool marker;  // red inside the marker triangle
};

CellPaint paint_of(const QImage &picture, const QRect &box, bool empty) {
  std::vector<QPoint> band = {{box.right() - 2, box.top() + 2}, {box.right() - 2, box.bottom() - 2}};
  if (empty) band.insert(band.end(), {{box.left() + 2, box.top() + 2}, {box.left() + 2, box.bottom() - 2}});
  const QPoint margin[] = {{box.left() + 1, box.top() + 1},
                           {box.right() - 1, box.bottom() - 1},
                           {box.right(), box.center().y()},
                           {box.center().x(), box.top()}};
  CellPaint p{true, false, picture.pixelColor(box.right() - 4, box.top() + 8) == kRed};
  for (const QPoint &at : band) p.band = p.band && picture.pixelColor(at) == kYellow;
  for (const QPoint &at : margin) p.margin = p.margin || picture.pixelColor(at) == kYellow;
  return p;
}

// Every column of the current row, the fixed ones included, and no other
// row; the marker only in column 1, drawn over a name wider than its
// column; repainted as the current cell moves, by mouse or keys.
TEST(GridPainting, the_current_row_is_yellow_inside_its_margin_with_a_red_marker) {
  testdxf::Builder b;
  b.block("KVDPL0001").attdef("NAME0", {0, 0});
  for (const char *name : {"L1", "L2", "L3", "LONGNAMEOFALAMP99999"})
    b.insert("KVDPL0001", {0, 0}).attrib("NAME0", name);
  DialogSession s(b);
  s.run("(c:attall)", [](QDialog &dialog) {
    QTableView &grid = grid_of(dialog);
    ASSERT_EQ(column(grid, 1), "L1|L2|L3|LONGNAMEOFALAMP99999");
    const auto check = [&](int current_row) {
      const QImage picture = grid.viewport()->grab().toImage();
      for (int r = 1; r <= 4; ++r) {
        // The current cell (column 3) holds the open editor; the data
        // columns 5 and 6 are empty, column 0 shows the kind at its left.
        for (int c : {0, 1, 5, 6}) {
          const CellPaint p = paint_of(picture, grid.visualRect(grid.model()->index(r, c)), c > 1);
          const bool current = r == current_row;
          if (c != 1) {
            EXPECT_EQ(p.band, current) << c << "," << r << " current " << current_row;
          }
          EXPECT_FALSE(p.margin) << c << "," << r << " current " << current_row;
          EXPECT_EQ(p.marker, current && c == 1) << c << "," << r << " current " << current_row;
        }
      }
    };
    dialogtest::click_cell(grid, 3, 4);
    check(4);
    dialogtest::click_cell(grid, 3, 2);
    check(2);
    dialogtest::press(Qt::Key_Up);
    check(1);
  });
}

}  // namespace

// The class library's grid on Qt: cell texts kept as bytes, the click event
// on every move of the current cell, fixed cells, a block drawn with the
// mouse, the cell-draw hook, sideways scrolling that keeps the fixed columns,
// the heading row as row 0, key-up in the editor, the top row, selections
// set in code, column sizing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kvdut/dialogs/dialog_driver.h"
#include "ui/form.h"
#include "ui/internal.h"
#include "ui/message.h"
#include "ui/string_grid.h"

namespace {

QTableView &view_of(ui::StringGrid &grid) { return *static_cast<QTableView *>(grid.widget()); }

QPoint centre(ui::StringGrid &grid, int col, int row) {
  QTableView &view = view_of(grid);
  return view.visualRect(view.model()->index(row, col)).center();
}

// A shown form with a 3 x 4 grid: one fixed column, row 0 the heading.
struct GridForm {
  ui::Form form;
  ui::StringGrid *grid = new ui::StringGrid(&form, "StringGrid1");
  int clicks = 0;
  GridForm() {
    grid->SetColCount(3);
    grid->SetRowCount(4);
    grid->SetOptions({.editing = true, .always_show_editor = true, .range_select = true});
    grid->SetBounds(0, 0, 300, 200, ui::kAnchorAll);
    grid->OnClick = [this] { ++clicks; };
    form.widget()->resize(300, 200);
    form.widget()->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.widget()));
  }
};

// A shown form with a grid narrower than its columns: two fixed columns of
// 30 and 60 pixels, eight more of 80, and 30 rows.
struct WideGridForm {
  static constexpr int kCols = 10;
  ui::Form form;
  ui::StringGrid *grid = new ui::StringGrid(&form, "StringGrid1");
  WideGridForm() {
    grid->SetColCount(kCols);
    grid->SetRowCount(30);
    grid->SetFixedCols(2);
    grid->SetColWidth(0, 30);
    grid->SetColWidth(1, 60);
    for (int c = 2; c < kCols; ++c) grid->SetColWidth(c, 80);
    grid->SetOptions({.editing = true, .always_show_editor = true, .range_select = true});
    grid->SetBounds(0, 0, 300, 150, ui::kAnchorAll);
    form.widget()->resize(300, 150);
  }
  void show() {
    form.Show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.widget()));
  }
  // Where a column's cells and heading begin in the view.
  int cell_x(int col) { return view_of(*grid).visualRect(view_of(*grid).model()->index(1, col)).left(); }
  int heading_x(int col) { return view_of(*grid).horizontalHeader()->sectionViewportPosition(col); }
};

TEST(Text, code_page_932_converts_both_ways_and_marks_what_it_cannot) {
  EXPECT_EQ(ui::to_unicode("\x94\xd5\x31"), QStringLiteral("盤1"));
  EXPECT_EQ(ui::to_cp932(QStringLiteral("ｺﾋﾟｰ①")), "\xba\xcb\xdf\xb0\x87\x40");
  EXPECT_EQ(ui::to_unicode("A\x81"), QStringLiteral("A\uFFFD"));  // lead byte cut off
  // Not in code page 932: the escape drawings hold, which reads back as the character.
  EXPECT_EQ(ui::to_cp932(QStringLiteral("a😀b")), "a\\U+D83D\\U+DE00b");
  EXPECT_EQ(ui::to_unicode("a\\U+D83D\\U+DE00b"), QStringLiteral("a😀b"));
}

TEST(StringGrid, click_is_raised_on_every_move_of_the_current_cell) {
  GridForm f;
  EXPECT_EQ(f.grid->Col(), 1);
  EXPECT_EQ(f.grid->Row(), 1);
  f.grid->SetRow(2);  // by code
  EXPECT_EQ(f.clicks, 1);
  f.grid->SetRow(2);  // no move
  EXPECT_EQ(f.clicks, 1);
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &view_of(*f.grid), Qt::Key_Down);
  EXPECT_EQ(f.grid->Row(), 3);
  EXPECT_EQ(f.clicks, 2);
  QTest::mouseClick(view_of(*f.grid).viewport(), Qt::LeftButton, {}, centre(*f.grid, 2, 1));
  EXPECT_EQ(f.grid->Col(), 2);
  EXPECT_EQ(f.grid->Row(), 1);
  EXPECT_EQ(f.clicks, 3);
}

TEST(StringGrid, keys_never_make_a_fixed_cell_current_nor_anything_the_heading_row) {
  GridForm f;
  f.grid->SetRow(0);  // the heading row, not even by code
  EXPECT_EQ(f.grid->Row(), 1);
  view_of(*f.grid).setFocus();
  QTest::keyClick(&view_of(*f.grid), Qt::Key_Home);
  QTest::keyClick(&view_of(*f.grid), Qt::Key_Up);
  QTest::keyClick(&view_of(*f.grid), Qt::Key_Left);
  EXPECT_EQ(f.grid->Col(), 1);
  EXPECT_EQ(f.grid->Row(), 1);
  EXPECT_EQ(f.clicks, 0);
}

// As in the classic grid, code may make a fixed column's cell current: it
// then moves with the row, a press on another fixed cell makes that one
// current, and an arrow key takes it into the row's first other column.
TEST(StringGrid, code_can_make_a_fixed_columns_cell_current) {
  GridForm f;
  f.grid->SetCol(0);
  EXPECT_EQ(f.grid->Col(), 0);
  EXPECT_EQ(f.clicks, 1);
  f.grid->SetRow(2);
  EXPECT_EQ(f.grid->Col(), 0);
  EXPECT_EQ(f.grid->Row(), 2);
  EXPECT_EQ(f.clicks, 2);
  const ui::GridRect s = f.grid->Selection();
  EXPECT_EQ((std::vector<int>{s.Left, s.Top, s.Right, s.Bottom}), (std::vector<int>{0, 2, 0, 2}));
  QTest::mouseClick(view_of(*f.grid).viewport(), Qt::LeftButton, {}, centre(*f.grid, 0, 1));
  EXPECT_EQ(f.grid->Col(), 0);
  EXPECT_EQ(f.grid->Row(), 1);
  EXPECT_EQ(f.clicks, 3);
  view_of(*f.grid).setFocus();
  QTest::keyClick(&view_of(*f.grid), Qt::Key_Down);
  EXPECT_EQ(f.grid->Col(), 1);
  EXPECT_EQ(f.grid->Row(), 1);
  EXPECT_EQ(f.clicks, 4);
}

TEST(StringGrid, a_block_drawn_with_the_mouse_keeps_the_current_cell_where_it_began) {
  GridForm f;
  QWidget *viewport = view_of(*f.grid).viewport();
  QTest::mousePress(viewport, Qt::LeftButton, {}, centre(*f.grid, 2, 1));
  QMouseEvent move(QEvent::MouseMove, centre(*f.grid, 1, 3), viewport->mapToGlobal(centre(*f.grid, 1, 3)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre(*f.grid, 1, 3));
  const ui::GridRect s = f.grid->Selection();
  EXPECT_EQ((std::vector<int>{s.Left, s.Top, s.Right, s.Bottom}), (std::vector<int>{1, 1, 2, 3}));
  EXPECT_EQ(f.grid->Col(), 2);
  EXPECT_EQ(f.grid->Row(), 1);
}

TEST(StringGrid, cells_keep_their_bytes_until_an_edit_changes_them) {
  GridForm f;
  // Two code page 932 characters read as one Unicode character: an untouched
  // cell must not come back as the other one.
  f.grid->Cells[1][1] = "\x87\x90";
  f.grid->Cells[1][0] = "H";
  EXPECT_EQ(view_of(*f.grid).model()->headerData(1, Qt::Horizontal).toString(), "H");
  view_of(*f.grid).setFocus();  // opens the editor on (1, 1)
  f.grid->SetRow(2);            // and commits it
  EXPECT_EQ(std::string(f.grid->Cells[1][1]), "\x87\x90");
  f.grid->SetRow(1);
  QTest::keyClick(QApplication::focusWidget(), 'z');
  EXPECT_EQ(std::string(f.grid->Cells[1][1]), "z");
  EXPECT_EQ(f.grid->Cell(9, 9), "");
}

TEST(StringGrid, key_press_hook_changes_or_swallows_typed_characters) {
  GridForm f;
  f.grid->OnKeyPress = [](char16_t &key) {
    if (key == u'q') key = 0;
    if (key == u'a') key = u'b';
  };
  view_of(*f.grid).setFocus();
  for (char c : std::string("aqa")) QTest::keyClick(QApplication::focusWidget(), c);
  EXPECT_EQ(std::string(f.grid->Cells[1][1]), "bb");
}

TEST(StringGrid, the_draw_hook_paints_over_the_grids_own_drawing) {
  GridForm f;
  f.grid->OnDrawCell = [&](int col, int row, ui::Rect r, ui::Canvas &canvas) {
    if (col != 2 || row != 2) return;
    canvas.Brush.Color = ui::clYellow;
    canvas.TextRect(r, r.Left, r.Top, "x");
    const ui::Point triangle[] = {{r.Right - 11, r.Top + 8}, {r.Right - 3, r.Top + 2}, {r.Right - 3, r.Bottom - 3}};
    canvas.Brush.Color = ui::clRed;
    canvas.Pen.Color = ui::clRed;
    canvas.Polygon(triangle, 3);
  };
  const QImage picture = view_of(*f.grid).viewport()->grab().toImage();
  const QRect box = view_of(*f.grid).visualRect(view_of(*f.grid).model()->index(2, 2));
  EXPECT_EQ(picture.pixelColor(box.left() + 1, box.bottom() - 1), QColor(255, 255, 0));
  EXPECT_EQ(picture.pixelColor(box.right() - 4, box.top() + 8), QColor(255, 0, 0));
}

TEST(StringGrid, fixed_columns_keep_their_place_when_the_grid_scrolls_sideways) {
  WideGridForm f;
  f.show();
  QTableView &view = view_of(*f.grid);
  EXPECT_EQ(f.grid->LeftCol(), 2);
  EXPECT_EQ(f.cell_x(0), 0);
  EXPECT_EQ(f.cell_x(1), 30);
  EXPECT_EQ(f.cell_x(2), 90);
  // By the scroll bar, one column per step.
  view.horizontalScrollBar()->setValue(3);
  EXPECT_EQ(f.grid->LeftCol(), 5);
  for (int col : {0, 1}) {
    EXPECT_EQ(f.cell_x(col), col == 0 ? 0 : 30);
    EXPECT_EQ(f.heading_x(col), col == 0 ? 0 : 30);
  }
  EXPECT_EQ(f.cell_x(5), 90);
  EXPECT_EQ(f.heading_x(5), 90);
  EXPECT_TRUE(view.visualRect(view.model()->index(1, 3)).isEmpty());
  // By the keys: End shows the last column whole, Home the first again.
  view.setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  EXPECT_EQ(f.grid->Col(), WideGridForm::kCols - 1);
  EXPECT_LE(f.cell_x(WideGridForm::kCols - 1) + 80, view.viewport()->width());
  EXPECT_EQ(f.cell_x(1), 30);
  EXPECT_EQ(view.horizontalScrollBar()->value(), view.horizontalScrollBar()->maximum());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
  EXPECT_EQ(f.grid->Col(), 2);
  EXPECT_EQ(f.grid->LeftCol(), 2);
  EXPECT_EQ(f.cell_x(2), 90);
  // By code.
  f.grid->SetLeftCol(4);
  EXPECT_EQ(f.cell_x(4), 90);
  EXPECT_EQ(f.cell_x(1), 30);
}

// In the always-shown editor the caret moves inside the text; at its end
// (or with the whole text marked, as on arriving) the key moves the cell.
TEST(StringGrid, sideways_keys_leave_the_editor_only_at_the_end_of_its_text) {
  GridForm f;
  f.grid->Cells[1][1] = "abc";
  view_of(*f.grid).setFocus();
  auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->setCursorPosition(1);
  QTest::keyClick(editor, Qt::Key_Right);
  EXPECT_EQ(f.grid->Col(), 1);
  EXPECT_EQ(editor->cursorPosition(), 2);
  QTest::keyClick(editor, Qt::Key_Right);
  QTest::keyClick(editor, Qt::Key_Right);
  EXPECT_EQ(f.grid->Col(), 2);
  // Arriving marks the whole text: Left moves back at once.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  EXPECT_EQ(f.grid->Col(), 1);
}

// An error raised while a cell is drawn is reported once the painting is done.
TEST(StringGrid, an_error_raised_in_the_draw_hook_is_reported_after_painting) {
  GridForm f;
  bool raise = true;
  f.grid->OnDrawCell = [&](int, int, ui::Rect, ui::Canvas &) {
    if (!raise) return;
    raise = false;
    throw std::runtime_error("paint failed");
  };
  QString shown;
  dialogtest::when_message_box_opens([&](QMessageBox &box) {
    shown = box.text();
    box.accept();
  });
  view_of(*f.grid).viewport()->repaint();
  EXPECT_TRUE(dialogtest::wait_until([&] { return !shown.isEmpty(); }));
  EXPECT_EQ(shown, "paint failed.");
}

TEST(StringGrid, keys_step_over_columns_of_no_width) {
  WideGridForm f;
  f.grid->SetColWidth(3, 0);
  f.show();
  view_of(*f.grid).setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  EXPECT_EQ(f.grid->Col(), 4);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  EXPECT_EQ(f.grid->Col(), 2);
}

TEST(StringGrid, heading_presses_and_double_clicks_reach_the_grid_as_row_0) {
  GridForm f;
  int downs = 0, double_clicks = 0, col = -2, row = -2;
  f.grid->OnMouseDown = [&](int x, int y) {
    ++downs;
    f.grid->MouseToCell(x, y, col, row);
  };
  f.grid->OnDblClick = [&] { ++double_clicks; };
  QHeaderView *heading = view_of(*f.grid).horizontalHeader();
  const QPoint at(heading->sectionViewportPosition(2) + heading->sectionSize(2) / 2, heading->height() / 2);
  QTest::mouseClick(heading->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(col, 2);
  EXPECT_EQ(row, 0);
  QTest::mouseDClick(heading->viewport(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(dialogtest::wait_until([&] { return double_clicks == 1; }));
  // The heading is not a cell that becomes current.
  EXPECT_EQ(f.grid->Col(), 1);
  EXPECT_EQ(f.grid->Row(), 1);
  EXPECT_EQ(f.clicks, 0);
}

// With the editor open, Ctrl+C, Ctrl+X and Ctrl+V reach the key-up handler;
// while the form takes them the editor neither copies, cuts nor pastes.
TEST(StringGrid, clipboard_keys_reach_key_up_while_the_editor_is_open) {
  GridForm f;
  f.grid->Cells[1][1] = "abc";
  std::vector<std::pair<int, bool>> released;
  f.grid->OnKeyUp = [&](int &key, ui::ShiftState shift) {
    if (key == ui::VK_CONTROL) return;
    released.emplace_back(key, shift == ui::ssCtrl);
    key = 0;
  };
  f.grid->SetClipboardKeysToForm(true);
  view_of(*f.grid).setFocus();
  auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  ui::set_clipboard_text("zzz");
  for (Qt::Key key : {Qt::Key_C, Qt::Key_X, Qt::Key_V}) QTest::keyClick(editor, key, Qt::ControlModifier);
  EXPECT_EQ(released, (std::vector<std::pair<int, bool>>{{'C', true}, {'X', true}, {'V', true}}));
  EXPECT_EQ(std::string(f.grid->Cells[1][1]), "abc");
  EXPECT_EQ(ui::clipboard_text(), "zzz");
  // Left to itself, the editor pastes.
  f.grid->SetClipboardKeysToForm(false);
  editor->selectAll();
  QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(dialogtest::wait_until([&] { return std::string(f.grid->Cells[1][1]) == "zzz"; }));
}

// As a list opened on a chosen row: that row current and at the top.
TEST(StringGrid, top_row_scrolls_a_row_to_the_top_before_and_after_showing) {
  WideGridForm f;
  f.grid->SetRow(20);
  f.grid->SetTopRow(20);
  f.show();
  QTableView &view = view_of(*f.grid);
  EXPECT_EQ(f.grid->TopRow(), 20);
  EXPECT_EQ(view.visualRect(view.model()->index(20, 2)).top(), 0);
  f.grid->SetTopRow(5);
  EXPECT_EQ(f.grid->TopRow(), 5);
  f.grid->SetTopRow(0);  // the heading row: refused
  EXPECT_EQ(f.grid->TopRow(), 5);
}

// A selection set in code makes its bottom right cell current, or the cell given.
TEST(StringGrid, a_selection_set_in_code_chooses_the_current_cell) {
  GridForm f;
  f.grid->SetSelection({2, 1, 2, 3});
  ui::GridRect s = f.grid->Selection();
  EXPECT_EQ((std::vector<int>{s.Left, s.Top, s.Right, s.Bottom}), (std::vector<int>{2, 1, 2, 3}));
  EXPECT_EQ(f.grid->Col(), 2);
  EXPECT_EQ(f.grid->Row(), 3);
  EXPECT_EQ(f.clicks, 1);
  f.grid->SetSelection({1, 1, 2, 2}, 1, 1);
  s = f.grid->Selection();
  EXPECT_EQ((std::vector<int>{s.Left, s.Top, s.Right, s.Bottom}), (std::vector<int>{1, 1, 2, 2}));
  EXPECT_EQ(f.grid->Col(), 1);
  EXPECT_EQ(f.grid->Row(), 1);
  EXPECT_EQ(f.clicks, 2);
}

TEST(StringGrid, column_sizing_lets_the_user_drag_a_heading_border) {
  for (const bool sizing : {false, true}) {
    GridForm f;
    f.grid->SetOptions({.editing = true, .col_sizing = sizing});
    const int before = f.grid->ColWidth(1);
    QHeaderView *heading = view_of(*f.grid).horizontalHeader();
    QWidget *bar = heading->viewport();
    const int border = heading->sectionViewportPosition(1) + heading->sectionSize(1) - 1;
    const int y = heading->height() / 2;
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(border, y));
    QMouseEvent move(QEvent::MouseMove, QPoint(border + 20, y), bar->mapToGlobal(QPoint(border + 20, y)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(border + 20, y));
    EXPECT_EQ(f.grid->ColWidth(1), sizing ? before + 20 : before) << sizing;
  }
}

TEST(StringGrid, typing_into_a_grid_that_cannot_be_edited_moves_nothing) {
  GridForm f;
  f.grid->SetOptions({});
  f.grid->Cells[1][3] = "b3";
  view_of(*f.grid).setFocus();
  QTest::keyClick(&view_of(*f.grid), 'b');
  EXPECT_EQ(f.grid->Row(), 1);
}

std::vector<int> corners(ui::StringGrid &grid) {
  const ui::GridRect s = grid.Selection();
  return {s.Left, s.Top, s.Right, s.Bottom};
}

// A shown form with a grid as the dialogs have it: two fixed columns, five
// shown data columns, two of no width at the end, six rows, the editor
// always shown.
struct DialogGridForm {
  ui::Form form;
  ui::StringGrid *grid = new ui::StringGrid(&form, "StringGrid1");
  int clicks = 0;
  DialogGridForm() {
    grid->SetColCount(9);
    grid->SetRowCount(6);
    grid->SetFixedCols(2);
    for (int c = 0; c < 9; ++c) grid->SetColWidth(c, c < 7 ? 40 : 0);
    grid->SetOptions({.editing = true, .always_show_editor = true, .range_select = true});
    grid->SetClipboardKeysToForm(true);
    grid->SetBounds(0, 0, 400, 200, ui::kAnchorAll);
    for (int c = 0; c < 9; ++c)
      for (int r = 0; r < 6; ++r) grid->Cells[c][r] = std::to_string(c) + "." + std::to_string(r);
    grid->OnClick = [this] { ++clicks; };
    form.widget()->resize(400, 200);
    form.Show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.widget()));
    view_of(*grid).setFocus();
  }
  QWidget *viewport() { return view_of(*grid).viewport(); }
  void click(int col, int row, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(viewport(), Qt::LeftButton, mods, centre(*grid, col, row));
  }
  void drag(int col1, int row1, int col2, int row2) {
    QTest::mousePress(viewport(), Qt::LeftButton, {}, centre(*grid, col1, row1));
    QMouseEvent move(QEvent::MouseMove, centre(*grid, col2, row2), viewport()->mapToGlobal(centre(*grid, col2, row2)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &move);
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, centre(*grid, col2, row2));
  }
  void key(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(QApplication::focusWidget(), key, mods); }
};

// The press opens the editor; the old block must not survive the click, or
// a cut or paste would act on cells the user did not choose.
TEST(StringGrid, a_click_inside_a_selected_block_selects_the_clicked_cell_alone) {
  DialogGridForm f;
  f.drag(2, 1, 4, 3);
  ASSERT_EQ(corners(*f.grid), (std::vector<int>{2, 1, 4, 3}));
  f.click(3, 2);
  EXPECT_EQ(corners(*f.grid), (std::vector<int>{3, 2, 3, 2}));
  EXPECT_EQ(f.grid->Col(), 3);
  EXPECT_EQ(f.grid->Row(), 2);
  // Also on the block's current cell itself, and with Ctrl.
  f.drag(2, 1, 4, 3);
  f.click(2, 1);
  EXPECT_EQ(corners(*f.grid), (std::vector<int>{2, 1, 2, 1}));
  f.drag(2, 1, 4, 3);
  f.click(4, 2, Qt::ControlModifier);
  EXPECT_EQ(corners(*f.grid), (std::vector<int>{4, 2, 4, 2}));
  EXPECT_EQ(f.grid->Col(), 4);
}

// The current cell stays where the block began, whichever way the block
// grows, so that a paste starts there.
TEST(StringGrid, shift_click_and_shift_arrows_draw_a_block_from_the_current_cell_which_stays) {
  struct Case {
    const char *what;
    std::function<void(DialogGridForm &)> act;
    std::vector<int> block;
  };
  const Case cases[] = {
      {"shift+click down right", [](DialogGridForm &f) { f.click(5, 4, Qt::ShiftModifier); }, {3, 2, 5, 4}},
      {"shift+click up left", [](DialogGridForm &f) { f.click(2, 1, Qt::ShiftModifier); }, {2, 1, 3, 2}},
      {"shift+right twice",
       [](DialogGridForm &f) {
         f.key(Qt::Key_Right, Qt::ShiftModifier);
         f.key(Qt::Key_Right, Qt::ShiftModifier);
       },
       {3, 2, 5, 2}},
      {"shift+left", [](DialogGridForm &f) { f.key(Qt::Key_Left, Qt::ShiftModifier); }, {2, 2, 3, 2}},
      {"shift+down, shift+right",
       [](DialogGridForm &f) {
         f.key(Qt::Key_Down, Qt::ShiftModifier);
         f.key(Qt::Key_Right, Qt::ShiftModifier);
       },
       {3, 2, 4, 3}},
      {"shift+up, shift+left",
       [](DialogGridForm &f) {
         f.key(Qt::Key_Up, Qt::ShiftModifier);
         f.key(Qt::Key_Left, Qt::ShiftModifier);
       },
       {2, 1, 3, 2}},
      {"shift+right then back with shift+left",
       [](DialogGridForm &f) {
         f.key(Qt::Key_Right, Qt::ShiftModifier);
         f.key(Qt::Key_Right, Qt::ShiftModifier);
         f.key(Qt::Key_Left, Qt::ShiftModifier);
       },
       {3, 2, 4, 2}},
      // Never into the fixed columns, the heading row or the columns of no width.
      {"shift+left past the fixed columns",
       [](DialogGridForm &f) {
         for (int i = 0; i < 4; ++i) f.key(Qt::Key_Left, Qt::ShiftModifier);
       },
       {2, 2, 3, 2}},
      {"shift+up past the heading",
       [](DialogGridForm &f) {
         for (int i = 0; i < 4; ++i) f.key(Qt::Key_Up, Qt::ShiftModifier);
       },
       {3, 1, 3, 2}},
      {"shift+right past the last shown column",
       [](DialogGridForm &f) {
         for (int i = 0; i < 6; ++i) f.key(Qt::Key_Right, Qt::ShiftModifier);
       },
       {3, 2, 6, 2}},
  };
  for (const Case &c : cases) {
    DialogGridForm f;
    f.click(3, 2);
    const int clicks = f.clicks;
    // The editor is open, as it always is, with its whole text marked.
    ASSERT_NE(qobject_cast<QLineEdit *>(QApplication::focusWidget()), nullptr) << c.what;
    c.act(f);
    EXPECT_EQ(corners(*f.grid), c.block) << c.what;
    EXPECT_EQ(f.grid->Col(), 3) << c.what;
    EXPECT_EQ(f.grid->Row(), 2) << c.what;
    EXPECT_EQ(f.clicks, clicks) << c.what;  // the current cell never moved
    EXPECT_EQ(std::string(f.grid->Cells[3][2]), "3.2") << c.what;
  }
}

// Inside the editor's text Shift+Left and Shift+Right mark text as usual.
TEST(StringGrid, shift_arrows_mark_text_inside_the_editor_until_the_caret_is_at_the_end) {
  DialogGridForm f;
  f.click(3, 2);
  auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->setCursorPosition(1);
  f.key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(editor->selectedText(), ".");
  EXPECT_EQ(corners(*f.grid), (std::vector<int>{3, 2, 3, 2}));
  f.key(Qt::Key_Right, Qt::ShiftModifier);  // "3.2" with ".2" marked: not at the end yet
  EXPECT_EQ(editor->selectedText(), ".2");
  editor->setCursorPosition(3);
  f.key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(corners(*f.grid), (std::vector<int>{3, 2, 4, 2}));
}

TEST(StringGrid, select_all_selects_the_data_cells_only) {
  DialogGridForm f;
  f.click(0, 3);  // the fixed cell: the grid itself has the focus, no editor
  f.key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(corners(*f.grid), (std::vector<int>{2, 1, 6, 5}));
  f.click(4, 2);
  f.key(Qt::Key_A, Qt::ControlModifier);  // in the editor: its text
  EXPECT_EQ(corners(*f.grid), (std::vector<int>{4, 2, 4, 2}));
}

// A press on a fixed cell of a data row makes that cell current, so a
// double-click there acts on the row pressed.
TEST(StringGrid, a_press_on_a_fixed_cell_makes_it_current) {
  DialogGridForm f;
  f.click(4, 1);
  f.click(1, 3);
  EXPECT_EQ(f.grid->Col(), 1);
  EXPECT_EQ(f.grid->Row(), 3);
  f.click(0, 4);
  EXPECT_EQ(f.grid->Col(), 0);
  EXPECT_EQ(f.grid->Row(), 4);
}

// From a fixed column (where code or a press put the current cell) every
// arrow key leads into the row's first data column: none does nothing, and
// Down never passes over the row.
TEST(StringGrid, arrow_keys_lead_from_a_fixed_column_into_the_rows_first_data_column) {
  struct Case {
    Qt::Key key;
    int col, row;
  };
  const Case cases[] = {{Qt::Key_Right, 2, 2}, {Qt::Key_Left, 2, 2}, {Qt::Key_Down, 2, 2}, {Qt::Key_Up, 2, 2}};
  for (const Case &c : cases) {
    DialogGridForm f;
    f.grid->SetRow(2);
    f.grid->SetCol(0);
    f.key(c.key);
    EXPECT_EQ(f.grid->Col(), c.col) << c.key;
    EXPECT_EQ(f.grid->Row(), c.row) << c.key;
  }
}

// Typed, committed or pasted into the editor: at most the limit's bytes of
// whole characters, and never a line break.
TEST(StringGrid, the_editor_keeps_to_the_edit_limit_in_whole_characters) {
  DialogGridForm f;
  f.grid->SetEditLimit(5);
  f.click(3, 2);
  auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  for (char c : std::string("abcd")) QTest::keyClick(editor, c);
  EXPECT_EQ(std::string(f.grid->Cells[3][2]), "abcd");
  // A double-byte character would make 6 bytes: it is not let in whole or in half.
  dialogtest::type_committed(QStringLiteral("表"));
  EXPECT_EQ(std::string(f.grid->Cells[3][2]), "abcd");
  QTest::keyClick(editor, 'e');
  QTest::keyClick(editor, 'f');
  EXPECT_EQ(std::string(f.grid->Cells[3][2]), "abcde");
  editor->clear();
  dialogtest::type_committed(QStringLiteral("a表示灯"));  // 7 bytes: cut to a表示 (5)
  EXPECT_EQ(std::string(f.grid->Cells[3][2]), "a\x95\x5c\x8e\xa6");
  editor->clear();
  editor->insert(QStringLiteral("x\ny\r\nz"));  // as a paste into the editor
  EXPECT_EQ(std::string(f.grid->Cells[3][2]), "xyz");
}

// A held key repeats as a release and a press with one time stamp, marked as
// repeated or not (the window system marks them only when it sees both at
// once): OnKeyDown is raised once per press, from the editor or the grid.
TEST(StringGrid, key_down_is_raised_once_per_press_of_a_held_key) {
  struct Step {
    QEvent::Type type;
    quint64 time;
    bool marked;
  };
  const Step held_unmarked[] = {{QEvent::KeyPress, 100, false}, {QEvent::KeyRelease, 700, false},
                                {QEvent::KeyPress, 700, false}, {QEvent::KeyRelease, 740, false},
                                {QEvent::KeyPress, 740, false}, {QEvent::KeyRelease, 760, false},
                                {QEvent::KeyPress, 900, false}, {QEvent::KeyRelease, 950, false}};
  const Step held_marked[] = {{QEvent::KeyPress, 100, false}, {QEvent::KeyRelease, 700, true},
                              {QEvent::KeyPress, 700, true},  {QEvent::KeyRelease, 760, false},
                              {QEvent::KeyPress, 900, false}, {QEvent::KeyRelease, 950, false}};
  for (const bool in_editor : {true, false}) {
    for (const auto &[steps, count] :
         {std::pair{held_unmarked, std::size(held_unmarked)}, std::pair{held_marked, std::size(held_marked)}}) {
      DialogGridForm f;
      if (!in_editor) f.click(0, 1);  // a fixed cell: no editor
      int downs = 0, ups = 0;
      f.grid->OnKeyDown = [&](int &key, ui::ShiftState shift) {
        if (key == 'X' && shift == ui::ssCtrl) ++downs;
      };
      f.grid->OnKeyUp = [&](int &key, ui::ShiftState) {
        if (key == 'X') ++ups;
      };
      for (size_t i = 0; i < count; ++i) {
        QKeyEvent event(steps[i].type, Qt::Key_X, Qt::ControlModifier, QStringLiteral("\x18"), steps[i].marked);
        event.setTimestamp(steps[i].time);
        QApplication::sendEvent(QApplication::focusWidget(), &event);
      }
      EXPECT_EQ(downs, 2) << in_editor << " " << count;
      EXPECT_EQ(std::string(f.grid->Cells[2][1]), "2.1") << in_editor << " " << count;
      if (count == std::size(held_marked)) {
        EXPECT_EQ(ups, 2) << in_editor;  // the marked repeats are no key-ups
      }
    }
  }
}

// Handlers see the class library's key codes and Shift, Alt and Ctrl, with
// the editor open or not; the menu key once a stroke, whether the window
// system sends its press, its request for a menu, or both in either order.
TEST(StringGrid, key_handlers_see_the_class_librarys_codes_and_shift_state) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int code;
    ui::ShiftState shift;
  };
  const Case cases[] = {
      {Qt::Key_F4, Qt::NoModifier, 0x73, 0},
      {Qt::Key_Down, Qt::AltModifier, ui::VK_DOWN, ui::ssAlt},
      {Qt::Key_X, Qt::ControlModifier, 'X', ui::ssCtrl},
      {Qt::Key_F10, Qt::ShiftModifier, 0x79, ui::ssShift},
      {Qt::Key_7, Qt::NoModifier, '7', 0},
      {Qt::Key_Menu, Qt::NoModifier, ui::VK_APPS, 0},
  };
  for (const bool in_editor : {true, false}) {
    for (const Case &c : cases) {
      GridForm f;
      if (!in_editor) QTest::mouseClick(view_of(*f.grid).viewport(), Qt::LeftButton, {}, centre(*f.grid, 0, 1));
      view_of(*f.grid).setFocus();
      std::vector<std::pair<int, int>> downs;
      f.grid->OnKeyDown = [&](int &key, ui::ShiftState shift) {
        if (key == ui::VK_SHIFT || key == ui::VK_CONTROL || key == ui::VK_MENU) return;
        downs.emplace_back(key, shift);
        key = 0;
      };
      QTest::keyClick(QApplication::focusWidget(), c.key, c.mods);
      EXPECT_EQ(downs, (std::vector<std::pair<int, int>>{{c.code, c.shift}})) << c.key << " " << in_editor;
    }
  }
  // The orders the window systems send them in: X sends the request before the press.
  const auto request = [] {
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1), QPoint(1, 1));
    QApplication::sendEvent(QApplication::focusWidget(), &event);
    // Answered here: the editor's own menu would open and wait.
    EXPECT_TRUE(event.isAccepted());
  };
  const auto press = [] { QTest::keyPress(QApplication::focusWidget(), Qt::Key_Menu); };
  const auto release = [] { QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Menu); };
  const std::vector<std::pair<const char *, std::vector<std::function<void()>>>> orders = {
      {"request, press, release", {request, press, release}},
      {"press, request, release", {press, request, release}},
      {"press, release", {press, release}},
      {"request alone", {request}},
  };
  for (const auto &[what, steps] : orders) {
    GridForm f;
    view_of(*f.grid).setFocus();
    int menus = 0;
    f.grid->OnKeyDown = [&](int &key, ui::ShiftState) {
      if (key != ui::VK_APPS) return;
      ++menus;
      key = 0;
    };
    // Twice, as a key pressed again: the release ends a stroke.
    const int strokes = steps.size() > 1 ? 2 : 1;
    for (int i = 0; i < strokes; ++i)
      for (const auto &step : steps) step();
    EXPECT_EQ(menus, strokes) << what;
  }
}

// After Ctrl+End the last row is shown and the top row whole under the heading.
TEST(StringGrid, ctrl_end_shows_the_last_row_and_the_top_row_whole) {
  WideGridForm f;
  f.show();
  QTableView &view = view_of(*f.grid);
  view.setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(f.grid->Row(), 29);
  EXPECT_EQ(view.visualRect(view.model()->index(f.grid->TopRow(), 2)).top(), 0);
  EXPECT_LE(view.visualRect(view.model()->index(29, 2)).bottom(), view.viewport()->height());
  // A cell's place in the grid is where the view draws it.
  const ui::Rect r = f.grid->CellRect(2, 29);
  const QRect drawn = view.visualRect(view.model()->index(29, 2)).translated(view.viewport()->pos());
  EXPECT_EQ((QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1))), drawn & view.viewport()->geometry());
  EXPECT_EQ(f.grid->CellRect(2, 1).Right, 0);  // scrolled out of view: empty
}

}  // namespace

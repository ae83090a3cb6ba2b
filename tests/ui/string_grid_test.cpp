// The class library's grid and forms on Qt: cell texts kept as bytes, the
// click event on every move of the current cell, fixed cells, a block drawn
// with the mouse, the cell-draw hook, modal results and anchors.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "ui/form.h"
#include "ui/internal.h"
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

TEST(Text, code_page_932_converts_both_ways_and_marks_what_it_cannot) {
  EXPECT_EQ(ui::to_unicode("\x94\xd5\x31"), QStringLiteral("盤1"));
  EXPECT_EQ(ui::to_cp932(QStringLiteral("ｺﾋﾟｰ①")), "\xba\xcb\xdf\xb0\x87\x40");
  EXPECT_EQ(ui::to_unicode("A\x81"), QStringLiteral("A\uFFFD"));      // lead byte cut off
  EXPECT_EQ(ui::to_cp932(QStringLiteral("a😀b")), "a?b");              // not in code page 932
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

TEST(StringGrid, fixed_cells_never_become_current) {
  GridForm f;
  QTest::mouseClick(view_of(*f.grid).viewport(), Qt::LeftButton, {}, centre(*f.grid, 0, 2));
  EXPECT_EQ(f.grid->Col(), 1);
  EXPECT_EQ(f.grid->Row(), 1);
  f.grid->SetCol(0);
  f.grid->SetRow(0);
  EXPECT_EQ(f.grid->Col(), 1);
  EXPECT_EQ(f.grid->Row(), 1);
  view_of(*f.grid).setFocus();
  QTest::keyClick(&view_of(*f.grid), Qt::Key_Home);
  QTest::keyClick(&view_of(*f.grid), Qt::Key_Up);
  EXPECT_EQ(f.grid->Col(), 1);
  EXPECT_EQ(f.grid->Row(), 1);
  EXPECT_EQ(f.clicks, 0);
}

TEST(StringGrid, a_block_drawn_with_the_mouse_keeps_the_current_cell_where_it_began) {
  GridForm f;
  QWidget *viewport = view_of(*f.grid).viewport();
  QTest::mousePress(viewport, Qt::LeftButton, {}, centre(*f.grid, 2, 1));
  QMouseEvent move(QEvent::MouseMove, centre(*f.grid, 1, 3), viewport->mapToGlobal(centre(*f.grid, 1, 3)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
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

TEST(Form, buttons_close_with_their_modal_result_and_the_close_button_with_cancel) {
  ui::Form form;
  auto *ok = new ui::Button(&form, "Button1", "OK", ui::mrOk);
  int clicked = 0;
  ok->OnClick = [&] { ++clicked; };
  QTimer::singleShot(0, [&] { QTest::mouseClick(ok->widget(), Qt::LeftButton); });
  EXPECT_EQ(form.ShowModal(), ui::mrOk);
  EXPECT_EQ(clicked, 1);
  QTimer::singleShot(0, [&] { form.widget()->close(); });
  EXPECT_EQ(form.ShowModal(), ui::mrCancel);
}

TEST(Form, esc_closes_a_form_only_through_its_cancel_button) {
  ui::Form form;
  auto *cancel = new ui::Button(&form, "Button2", "Cancel", ui::mrCancel);
  QTimer::singleShot(0, [&] {
    QTest::keyClick(form.widget(), Qt::Key_Escape);
    EXPECT_TRUE(form.widget()->isVisible());
    cancel->SetCancel(true);
    QTest::keyClick(form.widget(), Qt::Key_Escape);
  });
  EXPECT_EQ(form.ShowModal(), ui::mrCancel);
  EXPECT_FALSE(form.widget()->isVisible());
}

TEST(Form, anchored_controls_follow_the_resized_form) {
  ui::Form form;
  form.SetToolWindowSize(169, 275);  // client 161 x 248
  auto *stretched = new ui::Button(&form, "a", "a");
  auto *bottom = new ui::Button(&form, "b", "b");
  stretched->SetBounds(0, 24, 161, 190, ui::kAnchorAll);
  bottom->SetBounds(4, 216, 75, 25, ui::akLeft | ui::akBottom);
  form.widget()->show();
  form.widget()->resize(261, 348);
  EXPECT_EQ(stretched->widget()->geometry(), QRect(0, 24, 261, 290));
  EXPECT_EQ(bottom->widget()->geometry(), QRect(4, 316, 75, 25));
}

}  // namespace

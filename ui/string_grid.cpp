// StringGrid's calls passed on to its Qt table, and the cell canvas.
#include "ui/string_grid.h"

#include <QPainter>
#include <QPolygon>

#include "ui/grid_view.h"
#include "ui/internal.h"

namespace ui {
namespace {

// Passes the grid's public calls on to the GridView that the constructor makes, and draws for cell
// handlers through a QPainter. The grid's shape, texts, current cell and selection are read from
// the view on each call, so no copy here can fall out of step. Rectangles change convention on the
// way: a Rect's Right and Bottom lie just outside it, while QRect's corners lie inside, so a Rect
// from 0 to 10 becomes a QRect from 0 to 9, still 10 pixels wide.
QRect to_qrect(Rect r) { return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)); }

}  // namespace

// --- Canvas --------------------------------------------------------------------------

void Canvas::FillRect(Rect r) { painter_.fillRect(to_qrect(r), to_qcolor(Brush.Color)); }

// The background is filled even when the text is empty, so earlier drawing in the rectangle is
// covered.
void Canvas::TextRect(Rect r, int x, int y, std::string_view cp932) {
  const QRect box = to_qrect(r);
  painter_.fillRect(box, to_qcolor(Brush.Color));
  // The clip and pen set below last only until restore; otherwise they would carry over into
  // whatever is drawn next with this painter.
  painter_.save();
  painter_.setClipRect(box);
  painter_.setPen(to_qcolor(Font.Color));
  const QFontMetrics metrics = painter_.fontMetrics();
  // Qt places text by its baseline, while y is the top of the text. With y = 3 and an ascent of 12
  // the baseline is at 15.
  painter_.drawText(QPoint(x, y + metrics.ascent()), to_unicode(cp932));
  painter_.restore();
}

// Qt joins the last point to the first, so the first need not be repeated. Unlike TextRect, this
// sets no clip of its own.
void Canvas::Polygon(const Point *points, int count) {
  QPolygon polygon;
  for (int i = 0; i < count; ++i) polygon << QPoint(points[i].x, points[i].y);
  painter_.save();
  painter_.setPen(QPen(to_qcolor(Pen.Color), Pen.Width));
  painter_.setBrush(to_qcolor(Brush.Color));
  painter_.drawPolygon(polygon);
  painter_.restore();
}

// --- StringGrid ----------------------------------------------------------------------

StringGrid::StringGrid(Form *form, const char *name) : Control(form, new GridView(this, form->widget()), name) {}

// The cast relies on widget_ being the GridView made in the constructor.
GridView *StringGrid::view() const { return static_cast<GridView *>(widget_); }

int StringGrid::ColCount() const { return view()->col_count(); }
void StringGrid::SetColCount(int count) { view()->set_col_count(count); }
int StringGrid::RowCount() const { return view()->row_count(); }
void StringGrid::SetRowCount(int count) { view()->set_row_count(count); }
int StringGrid::FixedCols() const { return view()->fixed_cols(); }
void StringGrid::SetFixedCols(int count) { view()->set_fixed_cols(count); }
int StringGrid::FixedRows() const { return view()->fixed_rows(); }
void StringGrid::SetFixedRows(int count) { view()->set_fixed_rows(count); }
void StringGrid::SetDefaultRowHeight(int pixels) { view()->set_row_height(pixels); }
int StringGrid::ColWidth(int col) const { return view()->col_width(col); }
void StringGrid::SetColWidth(int col, int pixels) { view()->set_col_width(col, pixels); }
void StringGrid::SetGridLines(bool shown) { view()->setShowGrid(shown); }
GridOptions StringGrid::Options() const { return view()->options(); }
// Replaces all the options together. To change one, take Options(), alter that field and pass the
// whole back, as a fresh GridOptions has every flag off.
void StringGrid::SetOptions(GridOptions options) { view()->set_options(options); }
void StringGrid::SetClipboardKeysToForm(bool to_form) { view()->set_clipboard_keys_to_form(to_form); }
void StringGrid::SetEditLimit(size_t bytes) { view()->set_edit_limit(bytes); }

// With 5 columns, col runs from 0 to 4. The heading row counts as row 0.
std::string StringGrid::Cell(int col, int row) const {
  if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) return {};
  return view()->cell(col, row);
}

// A write outside the grid is dropped without notice and does not enlarge it, so set the counts
// before filling cells.
void StringGrid::SetCell(int col, int row, std::string_view cp932) {
  if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) return;
  view()->set_cell(col, row, cp932);
}

int StringGrid::Col() const { return view()->col(); }
int StringGrid::Row() const { return view()->row(); }
// SetCol and SetRow each make a move of their own: going from (1, 1) to (3, 4) with both passes
// through (3, 1).
void StringGrid::SetCol(int col) { view()->move_current(col, Row()); }
void StringGrid::SetRow(int row) { view()->move_current(Col(), row); }
GridRect StringGrid::Selection() const { return view()->selection(); }
void StringGrid::SetSelection(GridRect rect) { view()->set_selection(rect, rect.Right, rect.Bottom); }
void StringGrid::SetSelection(GridRect rect, int current_col, int current_row) {
  view()->set_selection(rect, current_col, current_row);
}
int StringGrid::TopRow() const { return view()->top_row(); }
void StringGrid::SetTopRow(int row) { view()->set_top_row(row); }
int StringGrid::LeftCol() const { return view()->left_col(); }
void StringGrid::SetLeftCol(int col) { view()->set_left_col(col); }

void StringGrid::MouseToCell(int x, int y, int &col, int &row) const { view()->mouse_to_cell(QPoint(x, y), col, row); }

Rect StringGrid::CellRect(int col, int row) const {
  const QRect r = view()->cell_rect(col, row);
  // Every empty rectangle becomes the same default Rect, whatever corners the view gave.
  if (r.isEmpty()) return {};
  // Undoes the step in to_qrect: a cell at left 10, 20 wide, has right() 29 and gives Right = 30.
  return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

Point StringGrid::ClientToScreen(Point client) const {
  const QPoint screen = view()->mapToGlobal(QPoint(client.x, client.y));
  return {screen.x(), screen.y()};
}

// A Qt item view paints its cells on the viewport, so that is the widget to update. The repaint
// comes later from the event loop, and several calls may merge into one.
void StringGrid::Invalidate() { view()->viewport()->update(); }

}  // namespace ui

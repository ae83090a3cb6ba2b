// The Qt table behind StringGrid: the cells' model, the in-place editor and
// the classic event semantics over QTableView's. Internal to the class library.
#pragma once

#include <QPointer>
#include <QTableView>

#include "ui/string_grid.h"

namespace ui {

class GridModel;
class GridDelegate;

class GridView : public QTableView {
 public:
  GridView(StringGrid *owner, QWidget *parent);
  ~GridView() override;

  int col_count() const;
  int row_count() const;
  void set_col_count(int count);
  void set_row_count(int count);
  int fixed_cols() const { return fixed_cols_; }
  int fixed_rows() const { return fixed_rows_; }
  void set_fixed_cols(int count);
  void set_fixed_rows(int count);
  void set_row_height(int pixels);
  GridOptions options() const { return options_; }
  void set_options(GridOptions options);

  const std::string &cell(int col, int row) const;  // inside the grid only
  void set_cell(int col, int row, std::string_view cp932);

  int col() const;
  int row() const;
  void move_current(int col, int row);
  GridRect selection() const;
  void set_selection(GridRect rect);
  void mouse_to_cell(QPoint client, int &col, int &row) const;

 protected:
  void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void keyPressEvent(QKeyEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;
  void inputMethodEvent(QInputMethodEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;

 private:
  friend class GridDelegate;
  enum class Typed { Pass, Changed, Swallowed };
  bool live() const;
  // Runs OnKeyPress over the characters of a key event or commit string.
  Typed type_characters(QString &text);
  // Events of the open cell editor; true when consumed.
  bool editor_event(QWidget *editor, QEvent *event);
  void editor_text_edited(const QModelIndex &index, const QString &text);
  void apply_shape();
  void place_current_quietly(const QModelIndex &index);
  void raise_double_click();
  void focus_next_control(bool forward);
  void draw_cell(int col, int row, const QRect &rect, QPainter &painter);
  QPoint client_point(const QWidget *from, QPointF position) const;
  bool fixed(int col, int row) const { return col < fixed_cols_ || row < fixed_rows_; }

  StringGrid *owner_;
  GridModel *model_;
  GridDelegate *delegate_;
  GridOptions options_;
  int fixed_cols_ = 0;
  int fixed_rows_ = 0;
  bool dragging_ = false;     // a block is being drawn with the mouse
  QModelIndex drag_anchor_;
  bool forwarding_ = false;   // an event OnKeyPress has seen goes on to the editor
  bool quiet_ = false;        // the current cell moves without OnClick
  QPointer<QWidget> editor_;  // the open cell editor, if any
};

}  // namespace ui

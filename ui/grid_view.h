// The Qt table behind StringGrid: the cells' model, the in-place editor and
// the classic event semantics over QTableView's, with the fixed columns kept
// in place by scrolling whole columns. Internal to the class library.
#pragma once

#include <QPointer>
#include <QTableView>

#include <vector>

#include "ui/keys.h"
#include "ui/string_grid.h"

class QLineEdit;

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
  int col_width(int col) const;
  void set_col_width(int col, int pixels);
  GridOptions options() const { return options_; }
  void set_options(GridOptions options);
  void set_clipboard_keys_to_form(bool to_form) { clipboard_keys_to_form_ = to_form; }
  size_t edit_limit() const { return edit_limit_; }
  void set_edit_limit(size_t bytes) { edit_limit_ = bytes; }

  const std::string &cell(int col, int row) const;  // inside the grid only
  void set_cell(int col, int row, std::string_view cp932);

  int col() const;
  int row() const;
  void move_current(int col, int row);
  GridRect selection() const;
  void set_selection(GridRect rect, int current_col, int current_row);
  void mouse_to_cell(QPoint client, int &col, int &row) const;
  // A data cell's rectangle in the grid's client area, clipped to the view;
  // empty when it is not shown.
  QRect cell_rect(int col, int row) const;

  // The first non-fixed column shown after the fixed ones, and the first row
  // shown under the heading.
  int left_col() const { return left_col_; }
  void set_left_col(int col);
  int top_row() const;
  void set_top_row(int row);

 protected:
  void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
  void scrollContentsBy(int dx, int dy) override;
  void updateGeometries() override;
  void keyboardSearch(const QString &search) override;
  void selectAll() override;
  void keyPressEvent(QKeyEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;
  void inputMethodEvent(QInputMethodEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  friend class GridDelegate;
  bool live() const;
  // Runs one of the owner's handlers, when the form is live; an error it
  // raises is reported. False when it raised one.
  template <typename Handler>
  bool fire(Handler &&handler);
  // Runs OnKeyPress over the characters of a key event or commit string.
  Typed type_characters(QString &text);
  // Events of the open cell editor; true when consumed.
  bool editor_event(QWidget *editor, QEvent *event);
  // A sideways key that leaves the editor for the next cell.
  bool moves_out_of_editor(QWidget *editor, const QKeyEvent *key) const;
  // The caret at the text's start (or end), or the whole text marked.
  static bool caret_at_end(const QLineEdit &line, bool start);
  // A Shift+arrow in the editor that draws the block rather than marking text.
  bool extends_block_from_editor(QWidget *editor, const QKeyEvent *key) const;
  // Shift+arrow: moves the block's far corner, the current cell stays; true
  // when the key was one.
  bool extend_block_by_key(const QKeyEvent *event);
  // Selects the block from the current cell to this one; false when either
  // is a fixed cell.
  bool select_block_to(int col, int row);
  // Presses, double-clicks and moves on the heading row.
  bool heading_event(QEvent *event);
  // A pressed key to OnKeyDown, unless it only repeats a held key; true
  // when the handler consumed it.
  bool key_down(QKeyEvent *event);
  bool repeated_press(const QKeyEvent *event) const;
  // The menu key to OnKeyDown, once for its press and the window system's
  // request for a menu that comes with it; true when it was answered.
  bool raise_menu_key(Qt::KeyboardModifiers modifiers);
  // A menu asked for from the keyboard, as the menu key.
  bool menu_key_request(QContextMenuEvent *event);
  // A released key to OnKeyUp; true when the handler consumed it.
  bool key_up(QKeyEvent *event);
  void editor_text_edited(const QModelIndex &index, const QString &text);
  void apply_shape();
  void place_current_quietly(const QModelIndex &index);
  void raise_double_click();
  void focus_next_control(bool forward);
  void draw_cell(int col, int row, const QRect &rect, QPainter &painter);
  QPoint client_point(const QWidget *from, QPointF position) const;
  bool fixed(int col, int row) const { return col < fixed_cols_ || row < fixed_rows_; }

  // --- Scrolling by whole columns ---
  // Shows the columns from `col` on after the fixed ones, hiding those between.
  void apply_left_col(int col);
  // Scrolls sideways so that the column is shown whole, if it can be.
  void show_column(int col);
  // The last column that can stand first after the fixed ones with the
  // columns after it filling the view.
  int max_left_col() const;
  int fixed_width() const;
  int scroll_room() const;                      // the view's width beside the fixed columns
  int shown_cols() const;                       // the non-fixed columns shown whole
  int next_shown_col(int col, int step) const;  // the next column of some width; -1 when none

  StringGrid *owner_;
  GridModel *model_;
  GridDelegate *delegate_;
  GridOptions options_;
  int fixed_cols_ = 0;
  int fixed_rows_ = 0;
  std::vector<int> widths_;  // each column's width, also while scrolled out
  int left_col_ = 0;
  int pending_top_row_ = -1;  // asked for before the view could scroll
  bool syncing_ = false;      // the scroll bars are being set by the grid itself
  bool sizing_ = false;       // section sizes are being changed by the grid itself
  bool clipboard_keys_to_form_ = false;
  int released_key_ = 0;  // the key last released, and when
  unsigned long long released_at_ = 0;
  size_t edit_limit_ = 0;  // the editor's most code page 932 bytes; 0: no limit
  bool dragging_ = false;  // a block is being drawn with the mouse
  QModelIndex drag_anchor_;
  bool forwarding_ = false;         // an event OnKeyPress has seen goes on to the editor
  bool menu_key_answered_ = false;  // OnKeyDown took the menu key held now
  bool quiet_ = false;              // the current cell moves without OnClick
  QPointer<QWidget> editor_;        // the open cell editor, if any
};

}  // namespace ui

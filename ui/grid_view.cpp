// The grid's model (cells kept as the code page 932 bytes they were given),
// its cell editor and painting, the classic events over QTableView's, and
// sideways scrolling by whole columns, which keeps the fixed columns in place.
#include "ui/grid_view.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QValidator>

#include <algorithm>
#include <climits>
#include <numeric>
#include <vector>

#include "ui/exception.h"
#include "ui/internal.h"

namespace ui {
namespace {

// The class library's defaults for a new grid.
constexpr int kDefaultCount = 5;
constexpr int kDefaultColWidth = 64;
constexpr int kDefaultRowHeight = 24;

bool is_tab(const QKeyEvent *event) {
  return (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

}  // namespace

// The cells, column by column, as code page 932 bytes.
class GridModel : public QAbstractTableModel {
 public:
  explicit GridModel(QObject *parent) : QAbstractTableModel(parent) {}

  int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex &parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(cells_.size());
  }

  QVariant data(const QModelIndex &index, int role) const override {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return to_unicode(cell(index.column(), index.row()));
    if (role == Qt::BackgroundRole && is_fixed(index)) return QGuiApplication::palette().button();
    return {};
  }

  // An edit that leaves the text as shown keeps the bytes it had.
  bool setData(const QModelIndex &index, const QVariant &value, int role) override {
    if (!index.isValid() || role != Qt::EditRole) return false;
    const QString text = value.toString();
    std::string &bytes = cells_[index.column()][index.row()];
    if (to_unicode(bytes) == text) return true;
    bytes = to_cp932(text);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
  }

  Qt::ItemFlags flags(const QModelIndex &index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    if (is_fixed(index)) return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable) f |= Qt::ItemIsEditable;
    return f;
  }

  // Row 0 is shown as the heading.
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || fixed_rows == 0 || rows_ == 0) return {};
    if (section < 0 || section >= columnCount()) return {};
    return to_unicode(cell(section, 0));
  }

  const std::string &cell(int col, int row) const { return cells_[col][row]; }

  void set_cell(int col, int row, std::string_view text) {
    std::string &bytes = cells_[col][row];
    if (bytes == text) return;
    bytes.assign(text);
    emit dataChanged(index(row, col), index(row, col), {Qt::DisplayRole, Qt::EditRole});
    if (row == 0) emit headerDataChanged(Qt::Horizontal, col, col);
  }

  void set_row_count(int n) {
    if (n > rows_) {
      beginInsertRows({}, rows_, n - 1);
      for (auto &column : cells_) column.resize(n);
      rows_ = n;
      endInsertRows();
    } else if (n < rows_) {
      beginRemoveRows({}, n, rows_ - 1);
      for (auto &column : cells_) column.resize(n);
      rows_ = n;
      endRemoveRows();
    }
  }

  void set_col_count(int n) {
    const int cols = columnCount();
    if (n > cols) {
      beginInsertColumns({}, cols, n - 1);
      cells_.resize(n, std::vector<std::string>(rows_));
      endInsertColumns();
    } else if (n < cols) {
      beginRemoveColumns({}, n, cols - 1);
      cells_.resize(n);
      endRemoveColumns();
    }
  }

  // Fixed cells or editability changed: every cell's look and flags.
  void refresh() {
    if (rows_ > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
    if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
  }

  int fixed_cols = 0;
  int fixed_rows = 0;
  bool editable = false;

 private:
  bool is_fixed(const QModelIndex &index) const { return index.column() < fixed_cols || index.row() < fixed_rows; }
  std::vector<std::vector<std::string>> cells_;  // [col][row]
  int rows_ = 0;
};

// What the cell editor lets into a cell: no line break, and, with a limit,
// at most that many code page 932 bytes of whole characters. What does not
// fit is dropped from what was just put in, before the caret.
class CellTextValidator : public QValidator {
 public:
  CellTextValidator(const GridView *grid, QObject *parent) : QValidator(parent), grid_(grid) {}

  State validate(QString &input, int &pos) const override {
    for (qsizetype i = input.size(); i-- > 0;) {
      if (input[i] != u'\r' && input[i] != u'\n') continue;
      input.remove(i, 1);
      if (i < pos) --pos;
    }
    const size_t limit = grid_->edit_limit();
    if (limit == 0) return Acceptable;
    size_t bytes = to_cp932(input).size();
    while (bytes > limit && !input.isEmpty()) {
      const qsizetype at = pos > 0 ? pos : input.size();
      const qsizetype n = at >= 2 && input[at - 1].isLowSurrogate() && input[at - 2].isHighSurrogate() ? 2 : 1;
      bytes -= to_cp932(input.mid(at - n, n)).size();
      input.remove(at - n, n);
      if (pos > 0) pos -= static_cast<int>(n);
    }
    return Acceptable;
  }

 private:
  const GridView *grid_;
};

// The cell editor: a line edit whose every change goes into the cell at once,
// as the class library's in-place editor does; and the cell-draw hook.
class GridDelegate : public QStyledItemDelegate {
 public:
  explicit GridDelegate(GridView *grid) : QStyledItemDelegate(grid), grid_(grid) {}

  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override {
    auto *editor = new QLineEdit(parent);
    editor->setValidator(new CellTextValidator(grid_, editor));
    editor->setFrame(false);
    editor->setMouseTracking(true);
    const QPersistentModelIndex at(index);
    QObject::connect(editor, &QLineEdit::textEdited, grid_,
                     [grid = grid_, at](const QString &text) { grid->editor_text_edited(at, text); });
    grid_->editor_ = editor;
    return editor;
  }

  void setEditorData(QWidget *editor, const QModelIndex &index) const override {
    auto *line = static_cast<QLineEdit *>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    if (line->text() != text) line->setText(text);
  }

  void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
    model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
  }

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    if (grid_) grid_->draw_cell(index.column(), index.row(), option.rect, *painter);
  }

  // The grid is being destroyed: its editor's last events get the plain
  // handling.
  void detach() { grid_ = nullptr; }

 protected:
  bool eventFilter(QObject *object, QEvent *event) override {
    if (grid_ && object->isWidgetType() && grid_->editor_event(static_cast<QWidget *>(object), event)) return true;
    return QStyledItemDelegate::eventFilter(object, event);
  }

 private:
  GridView *grid_;
};

GridView::GridView(StringGrid *owner, QWidget *parent)
    : QTableView(parent), owner_(owner), model_(new GridModel(this)), delegate_(new GridDelegate(this)) {
  setModel(model_);
  setItemDelegate(delegate_);
  setHorizontalScrollMode(ScrollPerItem);
  setVerticalScrollMode(ScrollPerItem);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(1);
  QHeaderView *heading = horizontalHeader();
  heading->setSectionResizeMode(QHeaderView::Fixed);
  heading->setMinimumSectionSize(0);
  heading->setDefaultSectionSize(kDefaultColWidth);
  heading->setSectionsClickable(false);
  heading->setHighlightSections(false);
  heading->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  heading->viewport()->setMouseTracking(true);
  heading->viewport()->installEventFilter(this);
  // A double-click on a heading border does not size the column to its cells.
  QObject::disconnect(heading, SIGNAL(sectionHandleDoubleClicked(int)), this, SLOT(resizeColumnToContents(int)));
  QObject::connect(heading, &QHeaderView::sectionResized, this, [this](int col, int, int size) {
    if (sizing_ || col < 0 || col >= static_cast<int>(widths_.size()) || isColumnHidden(col)) return;
    widths_[col] = size;  // dragged by the user
    updateGeometries();
  });
  setTabKeyNavigation(false);
  setWordWrap(false);
  // A text longer than its cell is cut at the cell's edge, without an ellipsis.
  setTextElideMode(Qt::ElideNone);
  viewport()->setMouseTracking(true);
  fixed_cols_ = 1;
  fixed_rows_ = 1;
  left_col_ = fixed_cols_;
  set_col_count(kDefaultCount);
  set_row_count(kDefaultCount);
  set_row_height(kDefaultRowHeight);
  set_options({});
}

GridView::~GridView() { delegate_->detach(); }

bool GridView::live() const { return owner_->live(); }

template <typename Handler>
bool GridView::fire(Handler &&handler) {
  if (!live()) return true;
  return guarded(std::forward<Handler>(handler));
}

// --- Shape ---------------------------------------------------------------------

int GridView::col_count() const { return model_->columnCount(); }
int GridView::row_count() const { return model_->rowCount(); }

void GridView::set_col_count(int count) {
  count = std::max(count, 0);
  // The widths first: the model's change already lays the view out.
  widths_.resize(static_cast<size_t>(std::max(count, col_count())), kDefaultColWidth);
  model_->set_col_count(count);
  widths_.resize(static_cast<size_t>(count));
  sizing_ = true;
  for (int c = 0; c < count; ++c)
    if (!isColumnHidden(c)) horizontalHeader()->resizeSection(c, widths_[c]);
  sizing_ = false;
  apply_shape();
}

void GridView::set_row_count(int count) {
  model_->set_row_count(std::max(count, 0));
  apply_shape();
}

void GridView::set_fixed_cols(int count) {
  fixed_cols_ = std::max(count, 0);
  apply_shape();
}

void GridView::set_fixed_rows(int count) {
  fixed_rows_ = std::clamp(count, 0, 1);
  apply_shape();
}

void GridView::set_row_height(int pixels) {
  verticalHeader()->setDefaultSectionSize(pixels);
  horizontalHeader()->setFixedHeight(pixels);
}

int GridView::col_width(int col) const { return col >= 0 && col < static_cast<int>(widths_.size()) ? widths_[col] : 0; }

void GridView::set_col_width(int col, int pixels) {
  if (col < 0 || col >= static_cast<int>(widths_.size())) return;
  widths_[col] = std::max(pixels, 0);
  sizing_ = true;
  if (!isColumnHidden(col)) horizontalHeader()->resizeSection(col, widths_[col]);
  sizing_ = false;
  updateGeometries();
}

void GridView::set_options(GridOptions options) {
  options_ = options;
  model_->editable = options.editing;
  model_->refresh();
  setSelectionMode(options.range_select ? ContiguousSelection : SingleSelection);
  EditTriggers triggers = NoEditTriggers;
  if (options.editing) triggers = AnyKeyPressed | DoubleClicked | EditKeyPressed;
  if (options.editing && options.always_show_editor) triggers |= CurrentChanged;
  setEditTriggers(triggers);
  horizontalHeader()->setSectionResizeMode(options.col_sizing ? QHeaderView::Interactive : QHeaderView::Fixed);
  if (!options.editing && editor_) closeEditor(editor_, QAbstractItemDelegate::NoHint);
}

void GridView::apply_shape() {
  model_->fixed_cols = fixed_cols_;
  model_->fixed_rows = fixed_rows_;
  for (int row = 0; row < row_count(); ++row) setRowHidden(row, row < fixed_rows_);
  horizontalHeader()->setVisible(fixed_rows_ > 0);
  model_->refresh();
  apply_left_col(left_col_);
  const QModelIndex current = currentIndex();
  if (current.isValid() && !fixed(current.column(), current.row())) return;
  // The class library's grid always has a current cell: the first data cell.
  if (fixed_cols_ < col_count() && fixed_rows_ < row_count())
    place_current_quietly(model_->index(fixed_rows_, fixed_cols_));
}

void GridView::place_current_quietly(const QModelIndex &index) {
  quiet_ = true;
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  quiet_ = false;
}

// --- Cells -------------------------------------------------------------------------

const std::string &GridView::cell(int col, int row) const { return model_->cell(col, row); }

void GridView::set_cell(int col, int row, std::string_view cp932) { model_->set_cell(col, row, cp932); }

// --- Current cell and selection ------------------------------------------------------

int GridView::col() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.column() : fixed_cols_;
}

int GridView::row() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : fixed_rows_;
}

// Code may make a cell of a fixed column current, as the classic grid lets
// it; the mouse and the keys never do.
void GridView::move_current(int col, int row) {
  if (col < 0 || col >= col_count() || row < fixed_rows_ || row >= row_count()) return;
  show_column(col);
  setCurrentIndex(model_->index(row, col));
}

// Only data cells: never the heading row, a fixed column, or the columns of
// no width after the last shown one, whatever the view's selection holds.
GridRect GridView::selection() const {
  const GridRect current{col(), row(), col(), row()};
  const QItemSelection selected = selectionModel()->selection();
  if (selected.isEmpty()) return current;
  GridRect r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (const QItemSelectionRange &range : selected) {
    r.Left = std::min(r.Left, range.left());
    r.Top = std::min(r.Top, range.top());
    r.Right = std::max(r.Right, range.right());
    r.Bottom = std::max(r.Bottom, range.bottom());
  }
  const int last_shown = next_shown_col(col_count(), -1);
  r.Left = std::max(r.Left, fixed_cols_);
  r.Top = std::max(r.Top, fixed_rows_);
  if (last_shown >= 0) r.Right = std::min(r.Right, std::max(last_shown, current.Left));
  if (r.Left > r.Right || r.Top > r.Bottom) return current;
  return r;
}

void GridView::set_selection(GridRect rect, int current_col, int current_row) {
  const int last_col = col_count() - 1, last_row = row_count() - 1;
  if (fixed_cols_ > last_col || fixed_rows_ > last_row) return;
  rect.Left = std::clamp(rect.Left, fixed_cols_, last_col);
  rect.Right = std::clamp(rect.Right, rect.Left, last_col);
  rect.Top = std::clamp(rect.Top, fixed_rows_, last_row);
  rect.Bottom = std::clamp(rect.Bottom, rect.Top, last_row);
  const QModelIndex current =
      model_->index(std::clamp(current_row, fixed_rows_, last_row), std::clamp(current_col, fixed_cols_, last_col));
  const bool moved = current != currentIndex();
  show_column(current.column());
  quiet_ = true;
  selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
  quiet_ = false;
  selectionModel()->select(QItemSelection(model_->index(rect.Top, rect.Left), model_->index(rect.Bottom, rect.Right)),
                           QItemSelectionModel::ClearAndSelect);
  if (isVisible()) scrollTo(current);
  if (moved && owner_->OnClick) fire(owner_->OnClick);
}

void GridView::mouse_to_cell(QPoint client, int &col, int &row) const {
  col = row = -1;
  const QHeaderView *heading = horizontalHeader();
  if (heading->isVisible() && heading->geometry().contains(client)) {
    col = heading->logicalIndexAt(heading->mapFrom(this, client));
    if (col >= 0) row = 0;
    return;
  }
  const QModelIndex index = indexAt(viewport()->mapFrom(this, client));
  if (!index.isValid()) return;
  col = index.column();
  row = index.row();
}

QRect GridView::cell_rect(int col, int row) const {
  if (col < 0 || row < fixed_rows_ || col >= col_count() || row >= row_count()) return {};
  const QRect shown = visualRect(model_->index(row, col)) & viewport()->rect();
  if (shown.isEmpty()) return {};
  return shown.translated(viewport()->mapTo(this, QPoint(0, 0)));
}

// --- Scrolling -----------------------------------------------------------------------
// Sideways the grid scrolls by whole columns, as the class library's does:
// the columns between the fixed ones and the left column are hidden, and the
// view itself never moves, so the fixed columns and their headings stay put.

int GridView::fixed_width() const {
  const int n = std::min(fixed_cols_, static_cast<int>(widths_.size()));
  return std::accumulate(widths_.begin(), widths_.begin() + n, 0);
}

int GridView::scroll_room() const { return std::max(viewport()->width() - fixed_width(), 0); }

int GridView::max_left_col() const {
  const int count = col_count();
  if (fixed_cols_ >= count) return fixed_cols_;
  const int room = scroll_room();
  int left = count, used = 0;
  while (left > fixed_cols_) {
    const int w = widths_[left - 1];
    if (used > 0 && used + w > room) break;
    used += w;
    --left;
  }
  return std::clamp(left, fixed_cols_, count - 1);
}

void GridView::apply_left_col(int col) {
  const int count = col_count();
  left_col_ = fixed_cols_ >= count ? fixed_cols_ : std::clamp(col, fixed_cols_, count - 1);
  sizing_ = true;
  for (int c = 0; c < count; ++c) {
    const bool hide = c >= fixed_cols_ && c < left_col_;
    if (isColumnHidden(c) == hide) continue;
    setColumnHidden(c, hide);
    if (!hide) horizontalHeader()->resizeSection(c, widths_[c]);
  }
  sizing_ = false;
  updateGeometries();
  viewport()->update();
}

void GridView::show_column(int col) {
  if (col < fixed_cols_ || col >= col_count()) return;
  if (col < left_col_) {
    apply_left_col(col);
    return;
  }
  const int room = scroll_room();
  int left = left_col_;
  int used = std::accumulate(widths_.begin() + left, widths_.begin() + col + 1, 0);
  while (used > room && left < col) used -= widths_[left++];
  if (left != left_col_) apply_left_col(left);
}

int GridView::shown_cols() const {
  const int room = scroll_room();
  int n = 0, used = 0;
  for (int c = left_col_; c < col_count() && used + widths_[c] <= room; ++c, ++n) used += widths_[c];
  return n;
}

int GridView::next_shown_col(int col, int step) const {
  for (int c = col + step; c >= fixed_cols_ && c < col_count(); c += step)
    if (widths_[c] > 0) return c;
  return -1;
}

void GridView::set_left_col(int col) { apply_left_col(std::min(col, max_left_col())); }

int GridView::top_row() const {
  const int row = verticalHeader()->logicalIndexAt(0);
  return row < 0 ? fixed_rows_ : std::max(row, fixed_rows_);
}

void GridView::set_top_row(int row) {
  if (row < fixed_rows_ || row >= row_count()) return;
  pending_top_row_ = row;
  updateGeometries();
}

void GridView::scrollContentsBy(int dx, int dy) {
  if (dx != 0 && !syncing_) apply_left_col(fixed_cols_ + horizontalScrollBar()->value());
  if (dy != 0) QTableView::scrollContentsBy(0, dy);
}

// The table sets its scroll bars for its own scrolling; the horizontal one is
// then set again for scrolling by columns.
void GridView::updateGeometries() {
  const bool was_syncing = syncing_;
  syncing_ = true;
  QTableView::updateGeometries();
  const int max_left = max_left_col();
  QScrollBar *bar = horizontalScrollBar();
  bar->setRange(0, max_left - fixed_cols_);
  bar->setSingleStep(1);
  bar->setPageStep(std::max(1, shown_cols()));
  bar->setValue(left_col_ - fixed_cols_);
  syncing_ = was_syncing;
  if (left_col_ > max_left && !was_syncing) apply_left_col(max_left);
  // A top row asked for before the view had its size is set once it has.
  if (pending_top_row_ >= 0 && isVisible()) {
    const int row = pending_top_row_;
    pending_top_row_ = -1;
    verticalScrollBar()->setValue(row - fixed_rows_);
  }
}

void GridView::scrollTo(const QModelIndex &index, ScrollHint hint) {
  if (!index.isValid()) return;
  show_column(index.column());
  const bool was_syncing = syncing_;
  syncing_ = true;
  const int value = horizontalScrollBar()->value();
  QTableView::scrollTo(index, hint);
  horizontalScrollBar()->setValue(value);
  syncing_ = was_syncing;
}

// Typing into a grid whose cells cannot be edited moves nothing.
void GridView::keyboardSearch(const QString &) {}

void GridView::showEvent(QShowEvent *event) {
  const bool top_row_asked = pending_top_row_ >= 0;
  QTableView::showEvent(event);
  if (!top_row_asked && currentIndex().isValid()) scrollTo(currentIndex());
  updateGeometries();
}

// --- Events -------------------------------------------------------------------------

// A move made while another control has the focus (the search box) must not
// open the editor there: it would take the focus, and the keys typed next
// would land in the cell. The editor opens when the grid gets the focus.
void GridView::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
  const bool focused = hasFocus() || (editor_ && editor_->hasFocus());
  const EditTriggers triggers = editTriggers();
  if (!focused) setEditTriggers(triggers & ~CurrentChanged);
  QTableView::currentChanged(current, previous);
  if (!focused) setEditTriggers(triggers);
  if (current.isValid() && !quiet_ && owner_->OnClick) fire(owner_->OnClick);
}

// Keys never move into the fixed cells, and sideways they step over columns
// of no width.
QModelIndex GridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex current = currentIndex();
  if (current.isValid()) {
    int col = current.column(), row = current.row();
    const bool ctrl = modifiers & Qt::ControlModifier;
    // A fixed column's cell (made current by code or a press) stands beside
    // the data: an arrow key first leads into the row's first data column,
    // so that no row is passed over.
    const bool arrow = action == MoveLeft || action == MoveRight || action == MoveUp || action == MoveDown;
    if (arrow && col < fixed_cols_) {
      const int next = next_shown_col(fixed_cols_ - 1, 1);
      return next < 0 ? current : model_->index(row, next);
    }
    switch (action) {
      case MoveLeft:
      case MoveRight: {
        const int next = next_shown_col(col, action == MoveLeft ? -1 : 1);
        return next < 0 ? current : model_->index(row, next);
      }
      case MoveHome:
      case MoveEnd: {
        const int next = action == MoveHome ? next_shown_col(fixed_cols_ - 1, 1) : next_shown_col(col_count(), -1);
        if (ctrl) row = action == MoveHome ? fixed_rows_ : row_count() - 1;
        return model_->index(row, next < 0 ? col : next);
      }
      default: break;
    }
  }
  const QModelIndex next = QTableView::moveCursor(action, modifiers);
  if (!next.isValid()) return next;
  return model_->index(std::max(next.row(), fixed_rows_), std::max(next.column(), fixed_cols_));
}

Typed GridView::type_characters(QString &text) {
  if (!live() || !owner_->OnKeyPress) return Typed::Pass;
  return run_key_press(owner_->OnKeyPress, text);
}

void GridView::keyPressEvent(QKeyEvent *event) {
  // With the editor focused its keys have been to OnKeyDown already; those
  // it passes on come here too.
  const bool through_editor = editor_ && editor_->hasFocus();
  if ((!through_editor && key_down(event)) || (clipboard_keys_to_form_ && is_clipboard_key(event)) ||
      extend_block_by_key(event)) {
    event->accept();
    return;
  }
  QString text = typed_text(event);
  if (text.isEmpty()) {
    QTableView::keyPressEvent(event);
    return;
  }
  const Typed typed = type_characters(text);
  if (typed == Typed::Swallowed || text == QChar(kEscapeKey)) {
    event->accept();
    return;
  }
  if (text == QChar(kEnterKey)) {
    // Enter opens the editor; it never reaches the form's default button.
    if (options_.editing && state() != EditingState && !fixed(col(), row())) edit(currentIndex());
    event->accept();
    return;
  }
  std::unique_ptr<QKeyEvent> replaced;
  QKeyEvent *sent = event;
  if (typed == Typed::Changed) {
    replaced = retyped(event, text);
    sent = replaced.get();
  }
  forwarding_ = true;
  QTableView::keyPressEvent(sent);
  forwarding_ = false;
  event->setAccepted(sent->isAccepted());
}

// A held key repeats as a release and a press with one time stamp. The
// window system marks them as repeated only when it sees both at once, so
// the press is also told by the time of the release before it.
bool GridView::repeated_press(const QKeyEvent *event) const {
  if (event->isAutoRepeat()) return true;
  return event->timestamp() != 0 && event->key() == released_key_ && event->timestamp() == released_at_;
}

bool GridView::key_down(QKeyEvent *event) {
  if (repeated_press(event) || !live() || !owner_->OnKeyDown) return false;
  int key = virtual_key(event);
  if (key == 0) return false;
  if (key == VK_APPS) return raise_menu_key(event->modifiers());
  fire([&] { owner_->OnKeyDown(key, shift_state(event->modifiers())); });
  return key == 0;
}

// The window system sends the menu key's press and a request for a menu,
// in either order or only one of them: OnKeyDown sees the key once a press.
bool GridView::raise_menu_key(Qt::KeyboardModifiers modifiers) {
  if (menu_key_answered_) return true;
  int key = VK_APPS;
  fire([&] { owner_->OnKeyDown(key, shift_state(modifiers)); });
  menu_key_answered_ = key == 0;
  return menu_key_answered_;
}

bool GridView::menu_key_request(QContextMenuEvent *event) {
  if (event->reason() != QContextMenuEvent::Keyboard || !live() || !owner_->OnKeyDown) return false;
  return raise_menu_key(event->modifiers());
}

void GridView::contextMenuEvent(QContextMenuEvent *event) {
  if (menu_key_request(event)) {
    event->accept();
    return;
  }
  QTableView::contextMenuEvent(event);
}

// A held key's repeated events are no key-ups: one press, one OnKeyUp.
bool GridView::key_up(QKeyEvent *event) {
  released_key_ = event->key();
  released_at_ = event->timestamp();
  if (event->key() == Qt::Key_Menu && !event->isAutoRepeat()) menu_key_answered_ = false;
  if (event->isAutoRepeat() || !live() || !owner_->OnKeyUp) return false;
  int key = virtual_key(event);
  if (key == 0) return false;
  fire([&] { owner_->OnKeyUp(key, shift_state(event->modifiers())); });
  return key == 0;
}

void GridView::keyReleaseEvent(QKeyEvent *event) {
  if (key_up(event)) {
    event->accept();
    return;
  }
  QTableView::keyReleaseEvent(event);
}

void GridView::inputMethodEvent(QInputMethodEvent *event) {
  QString text = event->commitString();
  const Typed typed = text.isEmpty() ? Typed::Pass : type_characters(text);
  QInputMethodEvent replaced(event->preeditString(), event->attributes());
  replaced.setCommitString(typed == Typed::Swallowed ? QString() : text, event->replacementStart(),
                           event->replacementLength());
  forwarding_ = true;
  QTableView::inputMethodEvent(typed == Typed::Pass ? event : &replaced);
  forwarding_ = false;
}

void GridView::mousePressEvent(QMouseEvent *event) {
  if (owner_->OnMouseDown) {
    const QPoint client = client_point(viewport(), event->position());
    fire([&] { owner_->OnMouseDown(client.x(), client.y()); });
  }
  const QModelIndex index = indexAt(event->position().toPoint());
  const bool left = event->button() == Qt::LeftButton;
  const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
  dragging_ = false;
  // A press on a data row's fixed cell makes that cell current, so that a
  // double-click there acts on the row pressed, not on the one before.
  if (index.isValid() && fixed(index.column(), index.row())) {
    if (left && !(mods & Qt::ShiftModifier)) move_current(index.column(), index.row());
    event->accept();
    return;
  }
  // Shift+click draws the block from the current cell, which stays.
  if (left && index.isValid() && options_.range_select && mods == Qt::ShiftModifier &&
      select_block_to(index.column(), index.row())) {
    event->accept();
    return;
  }
  QTableView::mousePressEvent(event);
  if (!left || !index.isValid() || (mods & Qt::ShiftModifier)) return;
  // The press opens the editor, so the release never gets to reselect: a
  // click inside a selected block selects the clicked cell alone here (with
  // Ctrl too: the classic grid adds no cells to a block that way).
  selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
  dragging_ = options_.range_select;
  drag_anchor_ = index;
}

void GridView::mouseMoveEvent(QMouseEvent *event) {
  if (owner_->OnMouseMove) {
    const QPoint client = client_point(viewport(), event->position());
    fire([&] { owner_->OnMouseMove(client.x(), client.y()); });
  }
  if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
    QTableView::mouseMoveEvent(event);
    return;
  }
  // A block drawn with the mouse keeps the current cell where it began.
  const QModelIndex at = indexAt(event->position().toPoint());
  if (at.isValid() && !fixed(at.column(), at.row()) && drag_anchor_.isValid())
    selectionModel()->select(QItemSelection(drag_anchor_, at), QItemSelectionModel::ClearAndSelect);
  event->accept();
}

void GridView::mouseReleaseEvent(QMouseEvent *event) {
  dragging_ = false;
  QTableView::mouseReleaseEvent(event);
}

void GridView::mouseDoubleClickEvent(QMouseEvent *event) {
  QTableView::mouseDoubleClickEvent(event);
  raise_double_click();
}

// Raised from the event loop, so that a handler's nested loop (a popup menu)
// never runs inside a widget's own event handling.
void GridView::raise_double_click() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (owner_->OnDblClick) fire(owner_->OnDblClick);
      },
      Qt::QueuedConnection);
}

void GridView::focusInEvent(QFocusEvent *event) {
  QTableView::focusInEvent(event);
  if (options_.editing && options_.always_show_editor && currentIndex().isValid() && state() != EditingState &&
      !fixed(col(), row()))
    edit(currentIndex());
}

// The heading row is row 0 of the grid: presses, double-clicks and moves on
// it reach the grid's handlers, as on any cell.
bool GridView::eventFilter(QObject *watched, QEvent *event) {
  if (watched == horizontalHeader()->viewport() && heading_event(event)) return true;
  return QTableView::eventFilter(watched, event);
}

bool GridView::heading_event(QEvent *event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
    return false;
  const auto *mouse = static_cast<QMouseEvent *>(event);
  const QPoint client = client_point(horizontalHeader()->viewport(), mouse->position());
  if (type == QEvent::MouseMove) {
    if (owner_->OnMouseMove) fire([&] { owner_->OnMouseMove(client.x(), client.y()); });
    return false;
  }
  if (owner_->OnMouseDown) fire([&] { owner_->OnMouseDown(client.x(), client.y()); });
  if (type == QEvent::MouseButtonDblClick) raise_double_click();
  return false;
}

// --- The cell editor ------------------------------------------------------------------

void GridView::editor_text_edited(const QModelIndex &index, const QString &text) {
  if (index.isValid()) model_->setData(index, text, Qt::EditRole);
}

bool GridView::editor_event(QWidget *editor, QEvent *event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto *key = static_cast<QKeyEvent *>(event);
      if (forwarding_) return false;
      if (key_down(key)) return true;
      // The form copies and pastes blocks of cells on these keys' press.
      if (clipboard_keys_to_form_ && is_clipboard_key(key)) return true;
      if (is_tab(key)) {
        focus_next_control(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        return true;
      }
      if (extends_block_from_editor(editor, key) && extend_block_by_key(key)) return true;
      if (moves_out_of_editor(editor, key)) {
        keyPressEvent(key);
        return true;
      }
      QString text = typed_text(key);
      if (text.isEmpty()) return false;
      const Typed typed = type_characters(text);
      if (typed == Typed::Swallowed || text == QChar(kEscapeKey)) return true;
      if (text == QChar(kEnterKey)) {
        // Enter marks the whole text, or unmarks it; the editor stays open.
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (line && line->hasSelectedText() && line->selectedText() == line->text())
          line->deselect();
        else if (line)
          line->selectAll();
        return true;
      }
      if (typed == Typed::Pass) return false;
      const std::unique_ptr<QKeyEvent> replaced = retyped(key, text);
      forwarding_ = true;
      QCoreApplication::sendEvent(editor, replaced.get());
      forwarding_ = false;
      return true;
    }
    case QEvent::KeyRelease: return key_up(static_cast<QKeyEvent *>(event));
    case QEvent::InputMethod: {
      auto *input = static_cast<QInputMethodEvent *>(event);
      if (forwarding_ || input->commitString().isEmpty()) return false;
      QString text = input->commitString();
      const Typed typed = type_characters(text);
      if (typed == Typed::Pass) return false;
      QInputMethodEvent replaced(input->preeditString(), input->attributes());
      replaced.setCommitString(typed == Typed::Swallowed ? QString() : text, input->replacementStart(),
                               input->replacementLength());
      forwarding_ = true;
      QCoreApplication::sendEvent(editor, &replaced);
      forwarding_ = false;
      return true;
    }
    case QEvent::MouseButtonDblClick: raise_double_click(); return false;
    case QEvent::ContextMenu: return menu_key_request(static_cast<QContextMenuEvent *>(event));
    case QEvent::MouseMove:
      if (owner_->OnMouseMove) {
        const QPoint client = client_point(editor, static_cast<QMouseEvent *>(event)->position());
        fire([&] { owner_->OnMouseMove(client.x(), client.y()); });
      }
      return false;
    default: return false;
  }
}

// With the editor always shown, the sideways keys move to the next cell once
// the caret stands at that end of the text (or the whole text is marked), and
// always with Ctrl, as the classic grid's editor passes them on.
bool GridView::moves_out_of_editor(QWidget *editor, const QKeyEvent *key) const {
  const int k = key->key();
  if (k != Qt::Key_Left && k != Qt::Key_Right && k != Qt::Key_Home && k != Qt::Key_End) return false;
  if (!options_.always_show_editor || (key->modifiers() & Qt::ShiftModifier)) return false;
  const auto *line = qobject_cast<const QLineEdit *>(editor);
  if (!line || (key->modifiers() & Qt::ControlModifier)) return true;
  return caret_at_end(*line, k == Qt::Key_Left || k == Qt::Key_Home);
}

bool GridView::caret_at_end(const QLineEdit &line, bool start) {
  const int length = static_cast<int>(line.text().size());
  const bool whole = line.hasSelectedText() && line.selectedText().size() == length;
  const bool none = !line.hasSelectedText();
  return whole || (none && line.cursorPosition() == (start ? 0 : length));
}

// Up and Down mean nothing to the editor; Shift with the sideways keys marks
// text in it until the caret stands at that end (or the whole text is marked).
bool GridView::extends_block_from_editor(QWidget *editor, const QKeyEvent *key) const {
  const int k = key->key();
  if (k != Qt::Key_Left && k != Qt::Key_Right) return true;
  const auto *line = qobject_cast<const QLineEdit *>(editor);
  return !line || caret_at_end(*line, k == Qt::Key_Left);
}

// --- Blocks drawn with the keys and Shift+click ----------------------------------------
// The current cell stays where the block began, so that a paste starts
// there; the block's far corner moves.

bool GridView::extend_block_by_key(const QKeyEvent *event) {
  if (!options_.range_select) return false;
  if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier) return false;
  const int k = event->key();
  if (k != Qt::Key_Left && k != Qt::Key_Right && k != Qt::Key_Up && k != Qt::Key_Down) return false;
  if (fixed(col(), row())) return false;
  const GridRect block = selection();
  int far_col = col() == block.Left ? block.Right : block.Left;
  int far_row = row() == block.Top ? block.Bottom : block.Top;
  if (k == Qt::Key_Left || k == Qt::Key_Right) {
    const int next = next_shown_col(far_col, k == Qt::Key_Left ? -1 : 1);
    if (next >= 0) far_col = next;
  } else {
    far_row = std::clamp(far_row + (k == Qt::Key_Up ? -1 : 1), fixed_rows_, row_count() - 1);
  }
  select_block_to(far_col, far_row);
  return true;
}

bool GridView::select_block_to(int col, int row) {
  const QModelIndex current = currentIndex();
  if (!current.isValid() || fixed(current.column(), current.row()) || fixed(col, row)) return false;
  const QModelIndex far = model_->index(row, col);
  selectionModel()->select(QItemSelection(current, far), QItemSelectionModel::ClearAndSelect);
  scrollTo(far);
  return true;
}

// Every data cell: never the heading row, the fixed columns or the columns
// of no width after the last shown one.
void GridView::selectAll() {
  if (!options_.range_select) return;
  const int first = next_shown_col(fixed_cols_ - 1, 1), last = next_shown_col(col_count(), -1);
  if (first < 0 || last < 0 || fixed_rows_ >= row_count()) return;
  selectionModel()->select(QItemSelection(model_->index(fixed_rows_, first), model_->index(row_count() - 1, last)),
                           QItemSelectionModel::ClearAndSelect);
}

void GridView::focus_next_control(bool forward) {
  QWidget *w = this;
  while (true) {
    w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    if (!w || w == this) return;
    if (isAncestorOf(w) || w->window() != window()) continue;
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
      w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return;
    }
  }
}

// An error raised while painting is reported once the painting is done.
void GridView::draw_cell(int col, int row, const QRect &rect, QPainter &painter) {
  if (!live() || !owner_->OnDrawCell) return;
  painter.save();
  Canvas canvas(painter);
  try {
    // The class library's cell rectangle ends just outside the cell.
    owner_->OnDrawCell(col, row, Rect{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1}, canvas);
  } catch (...) {
    handle_exception_later();
  }
  painter.restore();
}

QPoint GridView::client_point(const QWidget *from, QPointF position) const {
  return from->mapTo(this, position.toPoint());
}

}  // namespace ui

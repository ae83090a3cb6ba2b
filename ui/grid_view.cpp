// The grid's model (cells kept as the code page 932 bytes they were given),
// its cell editor and painting, and the classic events over QTableView's.
#include "ui/grid_view.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <vector>

#include "ui/internal.h"

namespace ui {
namespace {

// The class library's defaults for a new grid.
constexpr int kDefaultCount = 5;
constexpr int kDefaultColWidth = 64;
constexpr int kDefaultRowHeight = 24;

constexpr char16_t kEnter = 13;
constexpr char16_t kEscape = 27;
constexpr char16_t kBackspace = 8;

// The characters a key types: Enter, Esc and Backspace by their codes,
// otherwise the key's text; empty for keys that type nothing (arrows, Tab).
QString typed_text(const QKeyEvent *event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QString(QChar(kEnter));
    case Qt::Key_Escape: return QString(QChar(kEscape));
    case Qt::Key_Backspace: return QString(QChar(kBackspace));
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return {};
    default: return event->text();
  }
}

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
  bool is_fixed(const QModelIndex &index) const {
    return index.column() < fixed_cols || index.row() < fixed_rows;
  }
  std::vector<std::vector<std::string>> cells_;  // [col][row]
  int rows_ = 0;
};

// The cell editor: a line edit whose every change goes into the cell at once,
// as the class library's in-place editor does; and the cell-draw hook.
class GridDelegate : public QStyledItemDelegate {
 public:
  explicit GridDelegate(GridView *grid) : QStyledItemDelegate(grid), grid_(grid) {}

  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override {
    auto *editor = new QLineEdit(parent);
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
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setDefaultSectionSize(kDefaultColWidth);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setTabKeyNavigation(false);
  setWordWrap(false);
  viewport()->setMouseTracking(true);
  fixed_cols_ = 1;
  fixed_rows_ = 1;
  set_col_count(kDefaultCount);
  set_row_count(kDefaultCount);
  set_row_height(kDefaultRowHeight);
  set_options({});
}

GridView::~GridView() { delegate_->detach(); }

bool GridView::live() const { return owner_->live(); }

// --- Shape ---------------------------------------------------------------------

int GridView::col_count() const { return model_->columnCount(); }
int GridView::row_count() const { return model_->rowCount(); }

void GridView::set_col_count(int count) {
  model_->set_col_count(std::max(count, 0));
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

void GridView::set_options(GridOptions options) {
  options_ = options;
  model_->editable = options.editing;
  model_->refresh();
  setSelectionMode(options.range_select ? ContiguousSelection : SingleSelection);
  EditTriggers triggers = NoEditTriggers;
  if (options.editing) triggers = AnyKeyPressed | DoubleClicked | EditKeyPressed;
  if (options.editing && options.always_show_editor) triggers |= CurrentChanged;
  setEditTriggers(triggers);
  if (!options.editing && editor_) closeEditor(editor_, QAbstractItemDelegate::NoHint);
}

void GridView::apply_shape() {
  model_->fixed_cols = fixed_cols_;
  model_->fixed_rows = fixed_rows_;
  for (int row = 0; row < row_count(); ++row) setRowHidden(row, row < fixed_rows_);
  horizontalHeader()->setVisible(fixed_rows_ > 0);
  model_->refresh();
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

void GridView::move_current(int col, int row) {
  if (col < fixed_cols_ || col >= col_count() || row < fixed_rows_ || row >= row_count()) return;
  setCurrentIndex(model_->index(row, col));
}

GridRect GridView::selection() const {
  const QItemSelection selected = selectionModel()->selection();
  if (selected.isEmpty()) return {col(), row(), col(), row()};
  GridRect r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (const QItemSelectionRange &range : selected) {
    r.Left = std::min(r.Left, range.left());
    r.Top = std::min(r.Top, range.top());
    r.Right = std::max(r.Right, range.right());
    r.Bottom = std::max(r.Bottom, range.bottom());
  }
  return r;
}

void GridView::set_selection(GridRect rect) {
  const int last_col = col_count() - 1, last_row = row_count() - 1;
  if (fixed_cols_ > last_col || fixed_rows_ > last_row) return;
  rect.Left = std::clamp(rect.Left, fixed_cols_, last_col);
  rect.Right = std::clamp(rect.Right, rect.Left, last_col);
  rect.Top = std::clamp(rect.Top, fixed_rows_, last_row);
  rect.Bottom = std::clamp(rect.Bottom, rect.Top, last_row);
  const QModelIndex top_left = model_->index(rect.Top, rect.Left);
  setCurrentIndex(top_left);
  selectionModel()->select(QItemSelection(top_left, model_->index(rect.Bottom, rect.Right)),
                           QItemSelectionModel::ClearAndSelect);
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

// --- Events -------------------------------------------------------------------------

void GridView::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
  QTableView::currentChanged(current, previous);
  if (current.isValid() && !quiet_ && live() && owner_->OnClick) owner_->OnClick();
}

QModelIndex GridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex next = QTableView::moveCursor(action, modifiers);
  if (!next.isValid()) return next;
  // Keys never move into the fixed cells.
  return model_->index(std::max(next.row(), fixed_rows_), std::max(next.column(), fixed_cols_));
}

GridView::Typed GridView::type_characters(QString &text) {
  if (!live() || !owner_->OnKeyPress) return Typed::Pass;
  QString kept;
  for (QChar c : text) {
    char16_t key = c.unicode();
    owner_->OnKeyPress(key);
    if (key != 0) kept.append(QChar(key));
  }
  if (kept.isEmpty()) return Typed::Swallowed;
  if (kept == text) return Typed::Pass;
  text = kept;
  return Typed::Changed;
}

void GridView::keyPressEvent(QKeyEvent *event) {
  QString text = typed_text(event);
  if (text.isEmpty()) {
    QTableView::keyPressEvent(event);
    return;
  }
  const Typed typed = type_characters(text);
  if (typed == Typed::Swallowed || text == QChar(kEscape)) {
    event->accept();
    return;
  }
  if (text == QChar(kEnter)) {
    // Enter opens the editor; it never reaches the form's default button.
    if (options_.editing && state() != EditingState) edit(currentIndex());
    event->accept();
    return;
  }
  QKeyEvent replaced(event->type(), event->key(), event->modifiers(), text, event->isAutoRepeat(),
                     static_cast<quint16>(event->count()));
  QKeyEvent *sent = typed == Typed::Changed ? &replaced : event;
  forwarding_ = true;
  QTableView::keyPressEvent(sent);
  forwarding_ = false;
  event->setAccepted(sent->isAccepted());
}

void GridView::keyReleaseEvent(QKeyEvent *event) {
  if (live() && owner_->OnKeyUp) {
    int key = event->key();
    owner_->OnKeyUp(key, event->modifiers() & Qt::ControlModifier);
    if (key == 0) {
      event->accept();
      return;
    }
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
  if (live() && owner_->OnMouseDown) {
    const QPoint client = client_point(viewport(), event->position());
    owner_->OnMouseDown(client.x(), client.y());
  }
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid() && fixed(index.column(), index.row())) {
    event->accept();
    return;
  }
  QTableView::mousePressEvent(event);
  dragging_ = options_.range_select && event->button() == Qt::LeftButton && index.isValid() &&
              !(event->modifiers() & Qt::ShiftModifier);
  drag_anchor_ = index;
}

void GridView::mouseMoveEvent(QMouseEvent *event) {
  if (live() && owner_->OnMouseMove) {
    const QPoint client = client_point(viewport(), event->position());
    owner_->OnMouseMove(client.x(), client.y());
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
  QTimer::singleShot(0, this, [this] {
    if (live() && owner_->OnDblClick) owner_->OnDblClick();
  });
}

void GridView::focusInEvent(QFocusEvent *event) {
  QTableView::focusInEvent(event);
  if (options_.editing && options_.always_show_editor && currentIndex().isValid() && state() != EditingState)
    edit(currentIndex());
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
      if (is_tab(key)) {
        focus_next_control(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        return true;
      }
      QString text = typed_text(key);
      if (text.isEmpty()) return false;
      const Typed typed = type_characters(text);
      if (typed == Typed::Swallowed || text == QChar(kEscape)) return true;
      if (text == QChar(kEnter)) {
        // Enter marks the whole text, or unmarks it; the editor stays open.
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (line && line->hasSelectedText() && line->selectedText() == line->text()) line->deselect();
        else if (line) line->selectAll();
        return true;
      }
      if (typed == Typed::Pass) return false;
      QKeyEvent replaced(key->type(), key->key(), key->modifiers(), text, key->isAutoRepeat(),
                         static_cast<quint16>(key->count()));
      forwarding_ = true;
      QCoreApplication::sendEvent(editor, &replaced);
      forwarding_ = false;
      return true;
    }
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
    case QEvent::MouseButtonDblClick:
      raise_double_click();
      return false;
    case QEvent::MouseMove:
      if (live() && owner_->OnMouseMove) {
        const QPoint client = client_point(editor, static_cast<QMouseEvent *>(event)->position());
        owner_->OnMouseMove(client.x(), client.y());
      }
      return false;
    default:
      return false;
  }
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

void GridView::draw_cell(int col, int row, const QRect &rect, QPainter &painter) {
  if (!live() || !owner_->OnDrawCell) return;
  painter.save();
  Canvas canvas(painter);
  // The class library's cell rectangle ends just outside the cell.
  owner_->OnDrawCell(col, row, Rect{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1}, canvas);
  painter.restore();
}

QPoint GridView::client_point(const QWidget *from, QPointF position) const {
  return from->mapTo(this, position.toPoint());
}

}  // namespace ui

// The list box over QListWidget: each item keeps its bytes beside the text
// shown, and a delegate draws TABs at tab stops in rows of the item height.
#include "ui/list_box.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextOption>

#include "ui/exception.h"
#include "ui/internal.h"
#include "ui/tab_stops.h"

namespace ui {
namespace {

// Where an item keeps its original bytes; the display text is converted and may not convert back
// to the same bytes.
constexpr int kBytesRole = Qt::UserRole;
constexpr int kDefaultItemHeight = 13;
constexpr int kTextMargin = 2;

QListWidget *list_of(QWidget *widget) { return static_cast<QListWidget *>(widget); }

// One line per item, TABs expanded, in rows of a fixed height.
class ItemDelegate : public QStyledItemDelegate {
 public:
  explicit ItemDelegate(QObject *parent) : QStyledItemDelegate(parent) {}
  // Read at each sizeHint() call, so a change shows only once the list lays its items out again.
  int item_height = kDefaultItemHeight;

  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), item_height);
  }

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette &palette = option.palette;
    // The painter is shared by the whole view, so the pen and clip set here must not reach the
    // next row.
    painter->save();
    // The base class's paint() is not called, so the row's background and selection colour are
    // filled here.
    painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
    painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
    painter->setClipRect(option.rect);
    QTextOption layout(Qt::AlignLeft | Qt::AlignVCenter);
    layout.setWrapMode(QTextOption::NoWrap);
    layout.setTabStopDistance(tab_stop_distance(option.fontMetrics));
    painter->drawText(QRectF(option.rect.adjusted(kTextMargin, 0, 0, 0)), index.data(Qt::DisplayRole).toString(),
                      layout);
    painter->restore();
  }
};

}  // namespace

ListBox::ListBox(Form *form, const char *name) : Control(form, new QListWidget(form->widget()), name) {
  QListWidget *list = list_of(widget_);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  // Lets the view take one item's size for all of them, which holds because the delegate gives
  // each row the same height.
  list->setUniformItemSizes(true);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A view does not own its delegate; the list as parent deletes it.
  list->setItemDelegate(new ItemDelegate(list));
  // The signal also comes when the program changes the selection and when the selection is lost.
  // quiet_ filters out the first and the ItemIndex() test the second, so OnClick finds an item
  // selected.
  QObject::connect(list, &QListWidget::itemSelectionChanged, list, [this] {
    if (!quiet_ && ItemIndex() >= 0 && live() && OnClick) guarded(OnClick);
  });
  QObject::connect(list, &QListWidget::itemDoubleClicked, list, [this] {
    if (live() && OnDblClick) guarded(OnDblClick);
  });
}

// Asks for the selection rather than the current row, because Qt tracks the two apart and a
// current row need not be selected.
int ListBox::ItemIndex() const {
  const QListWidget *list = list_of(widget_);
  const QList<QListWidgetItem *> selected = list->selectedItems();
  return selected.isEmpty() ? -1 : list->row(selected.front());
}

// With three items, 0 to 2 select an item, while -1 or 3 clears the selection. quiet_ covers both
// branches, so OnClick does not run for a change made here.
void ListBox::SetItemIndex(int index) {
  QListWidget *list = list_of(widget_);
  quiet_ = true;
  if (index < 0 || index >= list->count()) {
    list->clearSelection();
    // Clearing the selection leaves the current row where it was, so it is reset as well.
    list->setCurrentRow(-1);
  } else {
    list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  }
  quiet_ = false;
}

void ListBox::SetItemHeight(int pixels) {
  QListWidget *list = list_of(widget_);
  // The cast holds because the constructor installs an ItemDelegate; putting another delegate on
  // the list would break it.
  static_cast<ItemDelegate *>(list->itemDelegate())->item_height = pixels;
  list->doItemsLayout();
}

int ListBox::ItemsRef::Count() const { return list_of(list_->widget())->count(); }

std::string ListBox::ItemsRef::operator[](int index) const {
  const QListWidgetItem *item = list_of(list_->widget())->item(index);
  // QListWidget gives null for an index out of range, which reads as an empty string.
  if (!item) return {};
  const QByteArray bytes = item->data(kBytesRole).toByteArray();
  // The size is passed on so that a zero byte inside the item does not cut it short.
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void ListBox::ItemsRef::Add(std::string_view cp932) {
  auto *item = new QListWidgetItem(to_unicode(cp932));
  // The bytes are set before the item joins the list, so a listed item has both forms. addItem()
  // then takes ownership of it.
  item->setData(kBytesRole, QByteArray(cp932.data(), static_cast<qsizetype>(cp932.size())));
  list_->quiet_ = true;
  list_of(list_->widget())->addItem(item);
  list_->quiet_ = false;
}

void ListBox::ItemsRef::Clear() {
  // Clearing deletes the items and with them any selection, a change that must not be taken for
  // the user's.
  list_->quiet_ = true;
  list_of(list_->widget())->clear();
  list_->quiet_ = false;
}

}  // namespace ui

// The tree view over QTreeWidget; the clicks are taken from its viewport, so
// that a click on empty space is a click too.
#include "ui/tree_view.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeWidget>

#include "ui/exception.h"
#include "ui/internal.h"

namespace ui {
namespace {

// Raises the view's click events from its viewport's mouse events, before
// the view itself acts on them (it has selected the node by then).
class ClickFilter : public QObject {
 public:
  ClickFilter(QObject *parent, std::function<void()> click, std::function<void()> double_click)
      : QObject(parent), click_(std::move(click)), double_click_(std::move(double_click)) {}

 protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonDblClick) return false;
    // The cast is valid only after the type check above. Other buttons raise nothing here.
    if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton) return false;
    // Qt sends a double-click as press, release, double-click, release, so it raises OnClick,
    // OnDblClick and then OnClick again.
    if (event->type() == QEvent::MouseButtonRelease)
      click_();
    else
      double_click_();
    // False lets the event go on to the view, which still needs it for its own handling.
    return false;
  }

 private:
  std::function<void()> click_, double_click_;
};

QTreeWidget *tree_of(QWidget *widget) { return static_cast<QTreeWidget *>(widget); }
QTreeWidgetItem *item_of(const TreeNode *node, void *item) {
  return node ? static_cast<QTreeWidgetItem *>(item) : nullptr;
}

}  // namespace

TreeView::TreeView(Form *form, const char *name) : Control(form, new QTreeWidget(form->widget()), name) {
  QTreeWidget *tree = tree_of(widget_);
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  // The tree is the filter's parent and deletes it along with itself.
  tree->viewport()->installEventFilter(new ClickFilter(
      tree,
      [this] {
        if (live() && OnClick) guarded(OnClick);
      },
      [this] {
        if (live() && OnDblClick) guarded(OnDblClick);
      }));
}

TreeView::~TreeView() = default;

// The item belongs to the Qt tree and the node to nodes_; item_ links the two. The item's
// constructor appends it under its parent, or at the top level when there is none.
TreeNode *TreeView::AddChild(TreeNode *parent, const char *cp932_text) {
  auto node = std::make_unique<TreeNode>();
  node->text_ = cp932_text;
  node->parent_ = parent;
  const QStringList columns{to_unicode(cp932_text)};
  auto *item = parent ? new QTreeWidgetItem(static_cast<QTreeWidgetItem *>(parent->item_), columns)
                      : new QTreeWidgetItem(tree_of(widget_), columns);
  node->item_ = item;
  // Nodes are allocated one by one, so pointers handed out earlier stay valid when the vector
  // grows.
  nodes_.push_back(std::move(node));
  return nodes_.back().get();
}

// A linear search through all the nodes, so its cost grows with the tree.
TreeNode *TreeView::node_of(const void *item) const {
  if (!item) return nullptr;
  for (const auto &node : nodes_)
    if (node->item_ == item) return node.get();
  return nullptr;
}

// Single selection mode leaves at most one item here, so the front one is the answer.
TreeNode *TreeView::Selected() const {
  const QList<QTreeWidgetItem *> selected = tree_of(widget_)->selectedItems();
  return selected.isEmpty() ? nullptr : node_of(selected.front());
}

void TreeView::SetSelected(TreeNode *node) {
  QTreeWidget *tree = tree_of(widget_);
  if (!node) {
    // This clears the selection but leaves the tree's current item, where the keyboard stands, as
    // it was.
    tree->clearSelection();
    return;
  }
  tree->setCurrentItem(item_of(node, node->item_));
}

// Top-level nodes have a null parent_, so asking for the children of nullptr finds them.
std::vector<TreeNode *> TreeView::TopLevel() const { return Children(nullptr); }

// nodes_ is in order of creation, and AddChild appends, so siblings come out in the order they
// were added. After A, B and then A1 under A, the top level is A, B and A's children are A1.
std::vector<TreeNode *> TreeView::Children(const TreeNode *node) const {
  std::vector<TreeNode *> children;
  for (const auto &n : nodes_)
    if (n->parent_ == node) children.push_back(n.get());
  return children;
}

void TreeView::Expand(TreeNode *node) {
  if (node) item_of(node, node->item_)->setExpanded(true);
}

void TreeView::SetIndent(int pixels) { tree_of(widget_)->setIndentation(pixels); }

}  // namespace ui

// A tree view of text nodes, with the class library's click events: OnClick
// on every click in the view, on a node or on empty space, and OnDblClick.
// Captions are code page 932 and read-only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/form.h"

namespace ui {

// A node of a tree view; the view owns it.
class TreeNode {
 public:
  const std::string &Text() const { return text_; }
  // The node it lies under; nullptr for a top-level node.
  TreeNode *Parent() const { return parent_; }

 private:
  friend class TreeView;
  std::string text_;
  TreeNode *parent_ = nullptr;
  void *item_ = nullptr;  // the widget's item
};

class TreeView : public Control {
 public:
  TreeView(Form *form, const char *name);
  ~TreeView() override;

  // Adds a node last under `parent` (nullptr: at the top level); returns it.
  TreeNode *AddChild(TreeNode *parent, const char *cp932_text);
  // The selected node, or nullptr.
  TreeNode *Selected() const;
  // Selects the node (nullptr: none), as a click on it does but without OnClick.
  void SetSelected(TreeNode *node);
  // The top-level nodes in order, and a node's children.
  std::vector<TreeNode *> TopLevel() const;
  std::vector<TreeNode *> Children(const TreeNode *node) const;
  void Expand(TreeNode *node);
  // Pixels each level is indented by.
  void SetIndent(int pixels);

  std::function<void()> OnClick;
  std::function<void()> OnDblClick;

 private:
  TreeNode *node_of(const void *item) const;
  std::vector<std::unique_ptr<TreeNode>> nodes_;
};

}  // namespace ui

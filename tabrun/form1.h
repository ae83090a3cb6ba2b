// The launcher window (unit Unit1): a tree of groups and items from the menu
// file, the item's description in the status bar on a click, the item typed
// into the CAD program on a double click, and the choice of CAD program.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tabrun/delivery_queue.h"
#include "ui/form.h"
#include "ui/status_bar.h"
#include "ui/tool_bar.h"
#include "ui/tree_view.h"

class TForm1 : public ui::Form {
 public:
  // The program's own path and its command-line arguments (file system
  // bytes); creating the form runs FormCreate, destroying it FormDestroy.
  TForm1(std::string program_path, std::vector<std::string> arguments);
  ~TForm1() override;

  ui::ToolBar *ToolBar1;
  ui::CheckBox *CheckBox1;  // "Auto": AutoCAD
  ui::CheckBox *CheckBox2;  // "Intelli": IntelliCAD
  ui::TreeView *TreeView1;
  ui::StatusBar *StatusBar1;

  // Settings, the menu file and the tree.
  void FormCreate();
  // The settings written back.
  void FormDestroy();
  // The selected item's description in the status bar.
  void TreeView1Click();
  // The selected item's lines queued for delivery (run_menu_item on the
  // delivery thread); the status bar says when one was not sent.
  void TreeView1DblClick();
  void CheckBox1Click();
  void CheckBox2Click();

  const std::vector<std::string> &menu_lines() const { return lines_; }
  // Waits until the items double-clicked so far were delivered or given up.
  void wait_until_delivered() { delivery_->wait_until_delivered(); }

 private:
  // Calls `act` with each stored line of the selected item, in file order.
  template <typename Act>
  void for_each_selected_line(Act act);

  std::string program_path_;
  std::vector<std::string> arguments_;
  std::vector<std::string> lines_;
  std::unique_ptr<DeliveryQueue> delivery_;
};

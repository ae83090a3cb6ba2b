// The attribute editor AttNed (unit Attned1): renames the selected device
// blocks in a grid and hands the changed names back to LISP; it never writes
// the drawing itself.
#pragma once

#include <string>
#include <vector>

#include "sds/sds.h"
#include "ui/form.h"
#include "ui/string_grid.h"

// One listed block reference with its name attributes as they were read.
struct BlockNameRecord {
  sds_name entity;      // the INSERT
  sds_point insertion;  // its group 10
  std::string name0;    // NAME0's value; "" when the block has none
  std::string name1;
  std::string name2;
};

// The dialog. Creating it runs all of it: the user's selection, the modal
// showing and, on "更 新", the change list handed to the host with
// sds_retlist. With no block selected it shows nothing.
class TattnedForm1 : public ui::Form {
 public:
  TattnedForm1();
  ~TattnedForm1() override;

  ui::CheckBox *CheckBox2;      // "↓": Enter moves down rather than across
  ui::CheckBox *CheckBox1;      // "a -> A": typed letters upper-cased
  ui::StringGrid *StringGrid1;  // row r shows record r - 1
  ui::Button *Button1;          // "更 新"
  ui::Button *Button2;          // "取消"
  ui::PopupMenu *PopupMenu1;
  ui::MenuItem *N1;       // "そのままｺﾋﾟｰ"
  ui::MenuItem *N1up1;    // "+1upｺﾋﾟｰ"
  ui::MenuItem *N2;       // separator
  ui::MenuItem *Cancel1;  // "取り消し"

  void FormCreate();
  void FormHide();
  void FormDestroy();
  // The current cell moved: saves its text and moves the highlight to its row's block.
  void StringGrid1Click();
  // Upper-casing, Esc restoring the saved text, and the moves on every second Enter.
  void StringGrid1KeyPress(char16_t &key);
  void StringGrid1DblClick();
  // The menu key, or Shift+F10, opens the menu under the current cell.
  void StringGrid1KeyDown(int &key, ui::ShiftState shift);
  void StringGrid1MouseMove(int x, int y);
  // Hands back every row whose names differ from what was read.
  void Button1Click();
  // Copies the current cell's text down its column.
  void N1Click();
  // Copies it down with its last number increased by one per row.
  void N1up1Click();

 private:
  void collect_blocks();
  void add_block(const sds_name block);
  void fill_grid();
  void move_on_enter();

  std::vector<BlockNameRecord> records_;
  int highlighted_ = -1;      // index of the record whose block is highlighted
  std::string saved_text_;    // the current cell's text when it became current
  bool enter_armed_ = false;  // the next Enter moves
  int mouse_x_ = 0;           // last pointer position over the grid (client)
  int mouse_y_ = 0;
};

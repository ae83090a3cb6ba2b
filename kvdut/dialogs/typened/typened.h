// The type editor typened (unit Typened1): part number, specification, maker
// and lamp colour of the selected devices, typed, pasted or picked from the
// reference files, written back on "更新".
#pragma once

#include <vector>

#include "kvdut/dialogs/gridext/grid_block.h"
#include "kvdut/dialogs/typened/device_types.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/speed_button.h"
#include "ui/string_grid.h"

// The dialog. Creating it runs all of it: the user's selection, the modal
// showing and, on "更新", the write-back with its hand-over to LISP. With no
// device selected it shows nothing.
class TtypenedForm1 : public ui::Form {
 public:
  TtypenedForm1();
  ~TtypenedForm1() override;

  ui::StringGrid *StringGrid1;    // row r shows record r - 1
  ui::Label *Label1;              // the last copied or cut block
  ui::Button *Button1;            // "更新"
  ui::Button *Button2;            // "取消"
  ui::SpeedButton *SpeedButton1;  // "参照"

  // Collects the selected devices, fills the grid and runs the dialog modally.
  void FormCreate();
  // Frees the records.
  void FormDestroy();
  // The current cell moved: repaints, so that the current row's band follows it.
  void StringGrid1Click();
  // The current row in yellow, its device name marked.
  void StringGrid1DrawCell(int col, int row, ui::Rect rect, ui::Canvas &canvas);
  // Ctrl+C, Ctrl+X, Ctrl+V pressed: the block through the clipboard; a
  // copy or cut is shown in Label1. F4 or Alt+Down: the current cell's pick.
  void StringGrid1KeyDown(int &key, ui::ShiftState shift);
  // Notes the cell under the pointer (-1, -1 outside the cells).
  void StringGrid1MouseDown(int x, int y);
  // Picks from the reference file of the column worked on and fills every
  // selected row of the current row's kind; on an editable column's heading
  // the whole column is selected first.
  void StringGrid1DblClick();
  // Same as StringGrid1DblClick.
  void SpeedButton1Click();
  // Writes back the changed values, hands the devices whose part number
  // changed to LISP, and closes.
  void Button1Click();
  // Closes without writing.
  void Button2Click();

 private:
  void fill_grid();
  // Picks from the file of this column for the noted row's kind and fills
  // every selected row of that kind.
  void pick_into_selection(int col, int noted_row);

  GridBlockSettings block_settings_;       // the clipboard blocks' columns, shown in Label1
  std::vector<DeviceTypeRecord> records_;  // record r - 1 of grid row r
  int pressed_col_ = 0;                    // the cell of the last mouse press on the grid
  int pressed_row_ = 0;
};

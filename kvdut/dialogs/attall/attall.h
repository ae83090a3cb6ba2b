// The device list AttAll (unit Attall1): every device of the drawing in one
// grid, for editing comments, part numbers, specifications and makers and
// writing them back (editing mode), or for finding a device, zooming to it
// and typing its name into the host (pour-in mode).
#pragma once

#include <vector>

#include "kvdut/devices/device_list.h"
#include "kvdut/dialogs/gridext/grid_block.h"
#include "sds/sds.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/memo.h"
#include "ui/string_grid.h"

// What the dialog is opened for; fixed when it is created.
enum class AttallMode { Editing, PourIn };

// The dialog. Creating it reads the drawing once and builds the list; the
// opening command then switches off the controls of the other mode and
// shows it. Handlers tell the mode by "流し込み": enabled in the pour-in mode.
class TattallForm1 : public ui::Form {
 public:
  // target: the device to find in the pour-in mode; nullptr for none. The
  // editing mode's dialog is owned by the host's window, the pour-in one by
  // nobody.
  TattallForm1(AttallMode mode, const sds_name target);
  ~TattallForm1() override;

  ui::Label *Label1;            // "検索ﾎﾞｯｸｽ"
  ui::Edit *Edit3;              // the search box
  ui::StringGrid *StringGrid1;  // the device list
  ui::Edit *Edit1;              // first text to pour in
  ui::Edit *Edit2;              // second text to pour in
  ui::Button *Button1;          // "流し込み"
  ui::Button *Button4;          // "元の位置"
  ui::Button *Button3;          // "更新"
  ui::Button *Button2;          // "取り消し"
  ui::Memo *Memo1;              // the last copied or pasted block
  ui::Button *Button5;          // "参照"

  // Reads the view centre and the drawing, sorts the rows, and places the
  // current cell (and, pour-in, the device mark) at the target device.
  void FormCreate();
  // Every way of closing: releases the device list and redraws the drawing,
  // which removes the device marks; the window is then freed.
  void FormClose(ui::CloseAction &action);
  void FormDestroy();
  // Moves to the first row whose device name begins with the upper-cased text.
  void Edit3Change();
  // The current cell moved: the edit boxes follow its row.
  void StringGrid1Click();
  // On the name or comment columns, zooms to the row's device; on the part
  // number and specification columns (and a lamp's colour, editing mode),
  // opens the pick list.
  void StringGrid1DblClick();
  // Ctrl+C, Ctrl+X, Ctrl+V pressed: the block through the clipboard, shown
  // in Memo1; F4 or Alt+Down: the pick list of the current cell, where a
  // double-click would open it.
  void StringGrid1KeyDown(int &key, ui::ShiftState shift);
  // The current row in yellow, its device name marked.
  void StringGrid1DrawCell(int col, int row, ui::Rect rect, ui::Canvas &canvas);
  // "流し込み": zooms back and types the edit boxes' texts into the host.
  void Button1Click();
  void Button1KeyPress(char16_t &key);
  // "取り消し": closes without writing; the pour-in mode types ";".
  void Button2Click();
  // "更新": writes every listed device's data and hands the devices whose
  // part number changed to the product's LISP code.
  void Button3Click();
  // "元の位置": back to the view centre of the dialog's start.
  void Button4Click();
  // "参照": the pick list for the current cell; the chosen values go into
  // the current row.
  void Button5Click();
  // Space or Enter moves on to the next box, then to "流し込み".
  void Edit1KeyPress(char16_t &key);
  void Edit2KeyPress(char16_t &key);

 private:
  bool pour_in_mode() const;
  // The part number and specification, and a lamp's colour in the editing
  // mode, have a pick list.
  bool offers_pick_list(int col, int row) const;
  // The device of a grid row, by its record number; false for a row without one.
  bool row_device(int row, sds_name out) const;
  // Places the current cell at the target device's row (pour-in mode).
  void find_target_row(int target_record);
  void fill_grid(const std::vector<DeviceRow> &rows);
  // Moves the dialog off the middle of the host's drawing, where a zoom put a device.
  void keep_zoomed_device_in_sight();
  // The target device's insertion point; false without one.
  bool target_point(sds_point out) const;

  const AttallMode mode_;
  GridBlockSettings block_settings_;  // the clipboard blocks' columns, shown in Memo1
  bool has_target_ = false;
  sds_name target_{};
  sds_point saved_centre_{};              // VIEWCTR at the start; the origin without one
  std::vector<DeviceListEntry> devices_;  // record r is devices_[r - 1]
};

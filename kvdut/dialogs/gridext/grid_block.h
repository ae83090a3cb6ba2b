// The extras that AttAll and typened give their grid: blocks of cells
// copied, cut and pasted through the clipboard on Ctrl+C, Ctrl+X and Ctrl+V,
// and the current row painted yellow with a red marker. Each dialog brings
// its own columns and its own place to show the block.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kvdut/dialogs/gridext/clipboard_block.h"
#include "ui/string_grid.h"

// One dialog's settings for the clipboard blocks.
struct GridBlockSettings {
  ColumnSet cut_clear;    // the columns a cut empties
  ColumnSet paste_write;  // the columns a paste may write
  LastLine last_line;     // how the text after the pasted text's last CR LF counts
  // Shows a block just copied: its lines, and the clipboard's whole text.
  std::function<void(const std::vector<std::string> &lines, const std::string &text)> show_copied;
  // Shows the clipboard's text before it is pasted; may be empty.
  std::function<void(const std::string &text)> show_pasted;
};

// Ctrl+C, Ctrl+X or Ctrl+V pressed (the letter key while Ctrl is down; the
// grid raises a held key once): copies, cuts or pastes and consumes the key
// (key := 0). Any other key is left alone.
void grid_block_key_down(ui::StringGrid &grid, int &key, ui::ShiftState shift, const GridBlockSettings &settings);
// The keys that open the current cell's pick list, as a drop-down list
// opens: F4, or Alt+Down.
bool pick_list_key(int key, ui::ShiftState shift);
// Puts the selected block on the clipboard; a cut then empties its cells
// in the cut-clear columns.
void copy_grid_block(ui::StringGrid &grid, bool cut, const GridBlockSettings &settings);
// Writes the clipboard's lines from the current column down from the
// selection's top row, pass after pass while selected rows are left; a
// clipboard without text writes nothing. Lines may end in a bare LF; a
// cell gets no line break and at most 127 bytes, and a message names the
// cells whose values were cut.
void paste_grid_block(ui::StringGrid &grid, const GridBlockSettings &settings);
// The message naming the cells a paste cut ("device-name heading" each).
std::string cut_cells_message(const std::vector<std::string> &cells);
// The cell-draw hook's body: on the current row, a yellow band inside a
// 2-pixel margin with the cell's text on it, and in column 1 a red triangle
// at the cell's right end.
void paint_current_row(const ui::StringGrid &grid, int col, int row, ui::Rect rect, ui::Canvas &canvas);

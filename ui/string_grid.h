// The class library's string grid. Row 0 and the fixed columns lie inside the
// grid (row 0 is shown as the heading); cells are code page 932 texts
// addressed Cells[col][row]; the current cell is (Col, Row), and OnClick is
// raised on every move of it, by mouse, keys or code. Sideways the grid
// scrolls by whole columns and the fixed columns stay where they are.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ui/form.h"

class QPainter;

namespace ui {

class GridView;

// A block of cells, inclusive, in grid coordinates.
struct GridRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct GridOptions {
  bool editing = false;             // cells can be edited in place
  bool always_show_editor = false;  // the current cell's editor opens by itself
  bool range_select = false;        // a block of cells can be selected
  bool col_sizing = false;          // the user sizes a column by dragging its heading's border
};

// Key codes of OnKeyDown and OnKeyUp, numbered as the class library numbers
// them; a letter or digit key is its upper-case character.
constexpr int VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
              VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
              VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
              VK_APPS = 0x5D, VK_F1 = 0x70;
constexpr int vk_function_key(int n) { return VK_F1 + n - 1; }  // F1 to F12
// The modifier keys held with a key, as flags.
enum ShiftFlag { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using ShiftState = int;

// Drawing on a cell: brush fills, pen outlines, font colours text.
class Canvas {
 public:
  explicit Canvas(QPainter &painter) : painter_(painter) {}
  struct {
    TColor Color = clWhite;
  } Brush;
  struct {
    TColor Color = clBlack;
    int Width = 1;
  } Pen;
  struct {
    TColor Color = clBlack;
  } Font;

  void FillRect(Rect r);
  // Fills r with the brush and writes the text at (x, y), clipped to r.
  void TextRect(Rect r, int x, int y, std::string_view cp932);
  // A filled polygon: outlined with the pen, filled with the brush.
  void Polygon(const Point *points, int count);

 private:
  QPainter &painter_;
};

class StringGrid : public Control {
 public:
  // Cells[col][row]: reads as a std::string, assigns from text.
  class CellRef {
   public:
    CellRef(StringGrid *grid, int col, int row) : grid_(grid), col_(col), row_(row) {}
    operator std::string() const { return grid_->Cell(col_, row_); }
    CellRef &operator=(std::string_view cp932) {
      grid_->SetCell(col_, row_, cp932);
      return *this;
    }

   private:
    StringGrid *grid_;
    int col_, row_;
  };
  class ColumnRef {
   public:
    ColumnRef(StringGrid *grid, int col) : grid_(grid), col_(col) {}
    CellRef operator[](int row) const { return CellRef(grid_, col_, row); }

   private:
    StringGrid *grid_;
    int col_;
  };
  struct CellsRef {
    StringGrid *grid;
    ColumnRef operator[](int col) const { return ColumnRef(grid, col); }
  };

  // A grid of 5 x 5 cells, one fixed column and one fixed row, as the class
  // library makes it.
  StringGrid(Form *form, const char *name);

  // --- Shape: cells keep their texts when the counts change ---
  int ColCount() const;
  void SetColCount(int count);
  int RowCount() const;
  void SetRowCount(int count);
  int FixedCols() const;
  void SetFixedCols(int count);
  int FixedRows() const;
  void SetFixedRows(int count);  // 0, or 1: row 0 is the heading
  void SetDefaultRowHeight(int pixels);
  int ColWidth(int col) const;
  void SetColWidth(int col, int pixels);  // 0 hides the column
  void SetGridLines(bool shown);
  GridOptions Options() const;
  void SetOptions(GridOptions options);
  // While set, the cell editor leaves Ctrl+C, Ctrl+X and Ctrl+V to the form,
  // which copies and pastes blocks of cells on their press (OnKeyDown): they
  // never copy, cut or paste the editor's own text.
  void SetClipboardKeysToForm(bool to_form);
  // The most code page 932 bytes the cell editor lets into a cell, whole
  // characters only (0, as made: no limit). The editor never lets a line
  // break in.
  void SetEditLimit(size_t bytes);

  // --- Cells ---
  CellsRef Cells{this};
  std::string Cell(int col, int row) const;  // "" outside the grid
  void SetCell(int col, int row, std::string_view cp932);

  // --- Current cell and selection ---
  int Col() const;
  int Row() const;
  // Moving the current cell selects it alone and raises OnClick. Code may
  // move it into a fixed column (never onto the heading row); the mouse and
  // the keys never do, and a key moves it out to the first other column.
  void SetCol(int col);
  void SetRow(int row);
  GridRect Selection() const;
  // Selects a block; its bottom right cell becomes the current cell.
  void SetSelection(GridRect rect);
  // Selects a block and makes this cell the current one.
  void SetSelection(GridRect rect, int current_col, int current_row);
  // The first row shown under the heading; setting it scrolls that row to
  // the top of the view (as far as the rows below fill the view).
  int TopRow() const;
  void SetTopRow(int row);
  // The first column shown after the fixed ones; setting it scrolls sideways.
  int LeftCol() const;
  void SetLeftCol(int col);
  // The cell at a point of the grid's client area; -1, -1 when none.
  void MouseToCell(int x, int y, int &col, int &row) const;
  // A cell's rectangle in the grid's client area; empty for a cell not shown.
  Rect CellRect(int col, int row) const;
  Point ClientToScreen(Point client) const;
  // Redraws every cell.
  void Invalidate();

  // --- Events (an error a handler raises is reported; the grid goes on) ---
  std::function<void()> OnClick;  // the current cell moved
  // Double-click on a cell, the heading row or the cell editor.
  std::function<void()> OnDblClick;
  // A typed character (13 Enter, 27 Esc, 8 Backspace, Ctrl+C 3); the handler
  // may change it, or set it to 0 to swallow it.
  std::function<void(char16_t &key)> OnKeyPress;
  // A key pressed (its VK_ code), also while the cell editor is open; 0
  // consumes it. Once per press: a held key's repeats are not raised. Keys
  // without a code here are not raised.
  std::function<void(int &key, ShiftState shift)> OnKeyDown;
  // A key released, likewise; a held key's repeats are not raised.
  std::function<void(int &key, ShiftState shift)> OnKeyUp;
  // A press on a cell or on the heading row (MouseToCell gives row 0 there).
  std::function<void(int x, int y)> OnMouseDown;  // client coordinates
  std::function<void(int x, int y)> OnMouseMove;  // client coordinates
  // Run after the grid has drawn a cell of a data row.
  std::function<void(int col, int row, Rect rect, Canvas &canvas)> OnDrawCell;

 private:
  friend class GridView;
  GridView *view() const;
};

}  // namespace ui

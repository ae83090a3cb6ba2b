// A block of grid cells as clipboard text: cells joined by TAB, every row
// ended by CR LF; the text cut back into lines and fields, and the cells a
// paste writes, pass after pass down the selection. Plain bytes; no window
// system.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// A set of grid columns (0 to 63): the ones a cut empties, or a paste writes.
class ColumnSet {
 public:
  static constexpr int kMaxColumns = 64;
  constexpr ColumnSet() = default;
  constexpr ColumnSet(std::initializer_list<int> columns) {
    for (int c : columns)
      if (c >= 0 && c < kMaxColumns) bits_ |= uint64_t{1} << c;
  }
  constexpr bool has(int column) const { return column >= 0 && column < kMaxColumns && (bits_ >> column) & 1; }

 private:
  uint64_t bits_ = 0;
};

// How the text after the last CR LF counts as a line of its own.
enum class LastLine {
  UnlessEmpty,  // unless it is empty (the text ends with CR LF)
  UnlessBlank   // unless only spaces and control bytes are left of it
};

// A cell a paste writes.
struct CellWrite {
  int col, row;
  std::string text;
};

// The rows a paste covers and the grid it may write in.
struct PasteArea {
  int start_col;    // the current column: the first field's column
  int top, bottom;  // the selection's rows, inclusive
  int col_count, row_count;
};

// Clipboard text from Linux programs ends its lines in a bare LF: each LF
// not after a CR gets one, so that the paste's CR LF rules apply to it.
std::string crlf_line_ends(std::string_view text);
// A pasted field as a cell holds it: without CR or LF, and cut at a
// character boundary to at most max_bytes bytes; `cut` tells whether any
// character was cut off.
std::string cell_text(std::string_view field, size_t max_bytes, bool &cut);

// One row's cells as a line of the block: joined by one TAB each.
std::string clipboard_block_line(const std::vector<std::string> &cells);
// The block's text: every line, the last one included, followed by CR LF.
std::string clipboard_block_text(const std::vector<std::string> &lines);
// The pasted text's lines, cut at each CR LF (a lone CR or LF stays in its
// line); no line for an empty text.
std::vector<std::string> clipboard_block_lines(std::string_view text, LastLine last);
// A line's fields, cut at every TAB; empty fields count, and a line without
// TAB is one field.
std::vector<std::string> clipboard_block_fields(std::string_view line);
// The cells a paste of these lines writes: the lines go down from the top
// row, field i into column start_col + i when that column is in `writes`;
// while rows of the selection are left, another pass of all lines follows,
// so the last pass may run past the selection's bottom. Nothing outside the
// grid, and nothing at all without lines.
std::vector<CellWrite> pasted_cells(const std::vector<std::string> &lines, const PasteArea &area, ColumnSet writes);

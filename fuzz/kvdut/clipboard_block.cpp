// The clipboard block: any text cut into lines and fields under both rules
// for its last line, joined again, and pasted onto a grid and selection
// taken from the input's first bytes. Joining gives back the text, and a
// paste writes only inside the grid, in the allowed columns, from the top
// row down.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kvdut/dialogs/gridext/clipboard_block.h"

namespace {

constexpr size_t kHeader = 6;
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < kHeader) return 0;
  PasteArea area;
  area.start_col = data[0] % 16;
  area.top = data[1] % 16;
  area.bottom = area.top + data[2] % 16;
  area.col_count = 1 + data[3] % 16;
  area.row_count = 1 + data[4] % 32;
  const ColumnSet writes{data[5] & 1 ? 2 : -1,  data[5] & 2 ? 3 : -1,  data[5] & 4 ? 4 : -1,  data[5] & 8 ? 5 : -1,
                         data[5] & 16 ? 6 : -1, data[5] & 32 ? 7 : -1, data[5] & 64 ? 15 : -1};
  const std::string_view text(reinterpret_cast<const char *>(data) + kHeader, size - kHeader);

  for (const LastLine rule : {LastLine::UnlessEmpty, LastLine::UnlessBlank}) {
    const std::vector<std::string> lines = clipboard_block_lines(text, rule);
    for (const std::string &line : lines) {
      if (line.find(kLineEnd) != std::string::npos) __builtin_trap();
      if (clipboard_block_line(clipboard_block_fields(line)) != line) __builtin_trap();
    }
    // Every line ended again is the text itself, or the text with its last
    // line's end added; a dropped last line is all that may be missing.
    const std::string joined = clipboard_block_text(lines);
    const bool same = joined == text || joined == std::string(text) + std::string(kLineEnd);
    if (!same && text.compare(0, joined.size(), joined) != 0) __builtin_trap();
    if (rule == LastLine::UnlessEmpty && !same) __builtin_trap();
    // Cut again, the block's text gives the same lines.
    if (clipboard_block_lines(joined, LastLine::UnlessEmpty) != lines) __builtin_trap();

    size_t last_row = static_cast<size_t>(area.top);
    for (const CellWrite &w : pasted_cells(lines, area, writes)) {
      if (w.col < area.start_col || w.col >= area.col_count || !writes.has(w.col)) __builtin_trap();
      if (w.row < area.top || w.row >= area.row_count || static_cast<size_t>(w.row) < last_row) __builtin_trap();
      if (w.text.find('\t') != std::string::npos) __builtin_trap();
      last_row = static_cast<size_t>(w.row);
    }
  }
  return 0;
}

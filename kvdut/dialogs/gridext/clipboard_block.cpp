// The clipboard block's text and the cells of a paste.
#include "kvdut/dialogs/gridext/clipboard_block.h"

#include <algorithm>

#include "cp932/cp932.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kCellSeparator = '\t';
constexpr unsigned char kLastBlank = ' ';  // spaces and every control byte below it

// An empty view counts as blank too, since all_of holds over no characters. The cast keeps bytes
// from 0x80 up, negative where char is signed, from passing as control bytes.
bool is_blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= kLastBlank; });
}

}  // namespace

std::string crlf_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The i == 0 test comes first because text[i - 1] does not exist there. "a\nb\r\nc" becomes
    // "a\r\nb\r\nc".
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string cell_text(std::string_view field, size_t max_bytes, bool &cut) {
  std::string out;
  cut = false;
  for (size_t i = 0; i < field.size();) {
    const size_t n = cp932::char_length(field, i);
    if (n == 1 && (field[i] == '\r' || field[i] == '\n')) {
      ++i;
      continue;
    }
    // Tested before appending, so a double-byte character is kept whole or dropped whole: with
    // max_bytes 3, two of them leave 2 bytes and set cut. Skipped line breaks do not count.
    if (out.size() + n > max_bytes) {
      cut = true;
      break;
    }
    out.append(field.substr(i, n));
    i += n;
  }
  return out;
}

std::string clipboard_block_line(const std::vector<std::string> &cells) {
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += kCellSeparator;
    line += cells[i];
  }
  return line;
}

std::string clipboard_block_text(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) {
    text += line;
    text += kLineEnd;
  }
  return text;
}

std::vector<std::string> clipboard_block_lines(std::string_view text, LastLine last) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find(kLineEnd, start)) != std::string_view::npos; start = end + kLineEnd.size())
    lines.emplace_back(text.substr(start, end - start));
  const std::string_view rest = text.substr(start);
  // After "a\r\n  " the rest is two spaces: a second line under UnlessEmpty, dropped under
  // UnlessBlank.
  const bool counts = last == LastLine::UnlessEmpty ? !rest.empty() : !is_blank(rest);
  if (counts) lines.emplace_back(rest);
  return lines;
}

std::vector<std::string> clipboard_block_fields(std::string_view line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t end; (end = line.find(kCellSeparator, start)) != std::string_view::npos; start = end + 1)
    fields.emplace_back(line.substr(start, end - start));
  // Added even when empty, so "a\t" gives "a" and "", and an empty line still gives one field.
  fields.emplace_back(line.substr(start));
  return fields;
}

std::vector<CellWrite> pasted_cells(const std::vector<std::string> &lines, const PasteArea &area, ColumnSet writes) {
  std::vector<CellWrite> out;
  // Without lines the inner loop would never advance row and the outer one would not end.
  if (lines.empty()) return out;
  int row = area.top;
  // Two lines pasted on rows 1 to 3 of a ten-row grid take two passes and write rows 1 to 4.
  while (row <= area.bottom && row < area.row_count) {
    for (const std::string &line : lines) {
      if (row >= area.row_count) break;  // a paste never adds rows
      const std::vector<std::string> fields = clipboard_block_fields(line);
      for (size_t i = 0; i < fields.size(); ++i) {
        const long col = static_cast<long>(area.start_col) + static_cast<long>(i);
        if (col >= area.col_count) break;
        // A column outside the set still uses up its field, so later fields keep their columns. An
        // empty field is written too and clears its cell.
        if (row >= 0 && writes.has(static_cast<int>(col))) out.push_back({static_cast<int>(col), row, fields[i]});
      }
      ++row;
    }
  }
  return out;
}

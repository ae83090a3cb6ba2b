// Clipboard blocks and current-row painting on a class-library grid.
#include "kvdut/dialogs/gridext/grid_block.h"

#include <cstdio>
#include <string>

#include "kvdut/drawing/text.h"
#include "ui/message.h"

namespace {

constexpr int kCopyKey = 'C';
constexpr int kCutKey = 'X';
constexpr int kPasteKey = 'V';
constexpr int kPickListKey = ui::vk_function_key(4);

constexpr int kBandMargin = 2;    // pixels between the cell's edge and the band
constexpr int kMarkerColumn = 1;  // the device name's column carries the marker
constexpr int kHeadingRow = 0;
constexpr int kHeadingRows = 1;

// A cell holds what the add-on's text buffers hold.
constexpr size_t kMaxCellBytes = kTextSize - 1;
// The cells a paste had to cut are named, up to this many.
constexpr size_t kCutCellsNamed = 10;
constexpr const char *kCutMessage = "%zu バイトを超える値を切り詰めました:";
constexpr const char *kMoreCutCells = "ほか %zu 件";

}  // namespace

void grid_block_key_down(ui::StringGrid &grid, int &key, ui::ShiftState shift, const GridBlockSettings &settings) {
  if (!(shift & ui::ssCtrl)) return;
  switch (key) {
    case kCopyKey: copy_grid_block(grid, false, settings); break;
    case kCutKey: copy_grid_block(grid, true, settings); break;
    case kPasteKey: paste_grid_block(grid, settings); break;
    default: return;
  }
  key = 0;
}

bool pick_list_key(int key, ui::ShiftState shift) {
  return (key == kPickListKey && shift == 0) || (key == ui::VK_DOWN && shift == ui::ssAlt);
}

// Each cell's text is taken before a cut empties it.
void copy_grid_block(ui::StringGrid &grid, bool cut, const GridBlockSettings &settings) {
  ui::set_clipboard_text("");
  const ui::GridRect block = grid.Selection();
  std::vector<std::string> lines;
  for (int r = block.Top; r <= block.Bottom; ++r) {
    std::vector<std::string> cells;
    for (int c = block.Left; c <= block.Right; ++c) {
      cells.push_back(grid.Cell(c, r));
      // The text is pushed before this line empties the cell. A column outside cut_clear is still
      // copied but keeps its text, so a cut can put more on the clipboard than it removes from the
      // grid.
      if (cut && settings.cut_clear.has(c)) grid.SetCell(c, r, "");
    }
    lines.push_back(clipboard_block_line(cells));
  }
  const std::string text = clipboard_block_text(lines);
  ui::set_clipboard_text(text);
  // The hook gets the lines without their CR LF and the text with them. It is tested first because
  // calling an empty std::function throws.
  if (settings.show_copied) settings.show_copied(lines, text);
}

void paste_grid_block(ui::StringGrid &grid, const GridBlockSettings &settings) {
  const std::string text = ui::clipboard_text();
  if (settings.show_pasted) settings.show_pasted(text);
  const ui::GridRect block = grid.Selection();
  // The first field goes to the current column, which need not be the selection's left edge; only
  // the rows come from the selection, and its width does not limit the paste.
  const PasteArea area{.start_col = grid.Col(),
                       .top = block.Top,
                       .bottom = block.Bottom,
                       .col_count = grid.ColCount(),
                       .row_count = grid.RowCount()};
  std::vector<std::string> cut_cells;
  // Line ends are made uniform before the text is split, otherwise a bare LF would stay inside a
  // field and cell_text would join the two lines. Each CellWrite owns its text, so the temporary
  // strings may end before the loop starts.
  for (const CellWrite &write :
       pasted_cells(clipboard_block_lines(crlf_line_ends(text), settings.last_line), area, settings.paste_write)) {
    bool cut = false;
    grid.SetCell(write.col, write.row, cell_text(write.text, kMaxCellBytes, cut));
    // The row's name comes from column 1 and the heading from row 0 of the same grid, which gives
    // entries such as "name heading".
    if (cut) cut_cells.push_back(grid.Cell(kMarkerColumn, write.row) + " " + grid.Cell(write.col, kHeadingRow));
  }
  // One message after all the writes, however many cells were cut.
  if (!cut_cells.empty()) ui::ShowMessageLater(cut_cells_message(cut_cells));
}

// Each cut cell by its device name and its column's heading.
std::string cut_cells_message(const std::vector<std::string> &cells) {
  char heading[128];
  std::snprintf(heading, sizeof heading, kCutMessage, kMaxCellBytes);
  std::string text = heading;
  // With 13 cut cells, ten are named, one per line, and the last line gives the remaining 3. With
  // exactly ten, no such line follows.
  for (size_t i = 0; i < cells.size() && i < kCutCellsNamed; ++i) text += "\n" + cells[i];
  if (cells.size() > kCutCellsNamed) {
    char more[64];
    std::snprintf(more, sizeof more, kMoreCutCells, cells.size() - kCutCellsNamed);
    text += "\n";
    text += more;
  }
  return text;
}

void paint_current_row(const ui::StringGrid &grid, int col, int row, ui::Rect rect, ui::Canvas &canvas) {
  // The heading row is left alone even when it is the current row.
  if (row < kHeadingRows || row != grid.Row()) return;
  // A cell from (0, 0) to (80, 18) gets a band from (2, 2) to (78, 16).
  const ui::Rect band{rect.Left + kBandMargin, rect.Top + kBandMargin, rect.Right - kBandMargin,
                      rect.Bottom - kBandMargin};
  canvas.Brush.Color = ui::clYellow;
  canvas.Font.Color = ui::clBlack;
  canvas.TextRect(band, band.Left, band.Top, grid.Cell(col, row));
  if (col != kMarkerColumn) return;
  canvas.Pen.Color = ui::clRed;
  canvas.Pen.Width = 1;
  canvas.Brush.Color = ui::clRed;
  // Drawn after the band so that it lies on top. In a cell from (0, 0) to (80, 18) the corners are
  // (69, 8), (77, 2) and (77, 15), a triangle pointing left.
  const ui::Point marker[] = {
      {rect.Right - 11, rect.Top + 8}, {rect.Right - 3, rect.Top + 2}, {rect.Right - 3, rect.Bottom - 3}};
  canvas.Polygon(marker, 3);
}

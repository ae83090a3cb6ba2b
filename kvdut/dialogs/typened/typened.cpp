// typened's form: its controls and columns, the block collection, the grid's
// events, the picks, and the write-back on "更新".
#include "kvdut/dialogs/typened/typened.h"

#include <string>

#include "kvdut/devices/device_list.h"
#include "kvdut/devices/hand_over.h"
#include "kvdut/dialogs/form_font.h"
#include "kvdut/dialogs/refdata/pick_list.h"
#include "kvdut/drawing/text.h"

namespace {

constexpr const char *kCaption = "typened";
constexpr int kFormWidth = 429;
constexpr int kFormHeight = 215;

constexpr int kFixedColumns = 2;
constexpr int kRowHeight = 18;
constexpr int kFirstRow = 1;
constexpr int kFirstEditableColumn = kTypePartColumn;

struct Column {
  const char *heading;
  int width;
};
// Indexed by TypeColumn, so the entries must stay in that order.
constexpr Column kColumns[kTypeColumns] = {
    {"種別", 30}, {"機器名", 60}, {"型番", 80}, {"仕様", 80}, {"ﾒｰｶｰ", 80}, {"接点/色", 60},
};

// A cut empties part number, specification and colour; the maker is only
// copied, though a paste may write it.
constexpr ColumnSet kCutColumns{kTypePartColumn, kTypeSpecColumn, kTypeColourColumn};
constexpr ColumnSet kPasteColumns{kTypePartColumn, kTypeSpecColumn, kTypeMakerColumn, kTypeColourColumn};

// Where a pick's values go: the column worked on chooses the file; the
// second value (part numbers only) goes into the maker's column.
struct PickTarget {
  int column;
  const char *file;
  int second_column;  // -1: the second value is not used
  bool lamps_only;    // offered only when the noted row is a lamp
};
// Each column has at most one entry, and the pick stops at the first match. The kind and name
// columns have none, so a pick there does nothing.
constexpr PickTarget kPickTargets[] = {
    {kTypePartColumn, kTypesFile, kTypeMakerColumn, false},
    {kTypeSpecColumn, kVoltsFile, -1, false},
    {kTypeColourColumn, kColourFile, -1, true},
};

}  // namespace

TtypenedForm1::TtypenedForm1()
    : block_settings_{.cut_clear = kCutColumns,
                      .paste_write = kPasteColumns,
                      .last_line = LastLine::UnlessBlank,
                      .show_copied = [this](const std::vector<std::string> &,
                                            const std::string &text) { Label1->SetCaption(text); },
                      .show_pasted = {}} {
  SetCaption(kCaption);
  SetToolWindowSize(kFormWidth, kFormHeight);
  SetPosition(ui::poScreenCenter);
  SetFont(kDialogFontFace, kDialogFontHeight);

  constexpr int kLeftBottom = ui::akLeft | ui::akBottom;
  StringGrid1 = new ui::StringGrid(this, "StringGrid1");
  StringGrid1->SetBounds(0, 0, 421, 152, ui::kAnchorAll);
  StringGrid1->SetColCount(kTypeColumns);
  StringGrid1->SetFixedCols(kFixedColumns);
  StringGrid1->SetFixedRows(1);
  StringGrid1->SetDefaultRowHeight(kRowHeight);
  StringGrid1->SetGridLines(false);
  StringGrid1->SetOptions({.editing = true, .always_show_editor = true, .range_select = true, .col_sizing = true});
  StringGrid1->SetClipboardKeysToForm(true);
  StringGrid1->SetEditLimit(kTextSize - 1);  // what an attribute is read into
  Button1 = new ui::Button(this, "Button1", "更新");
  Button1->SetBounds(4, 158, 60, 23, kLeftBottom);
  Button2 = new ui::Button(this, "Button2", "取消");
  Button2->SetBounds(68, 158, 60, 23, kLeftBottom);
  Label1 = new ui::Label(this, "Label1");
  Label1->SetBounds(136, 156, 0, 0, kLeftBottom);
  SpeedButton1 = new ui::SpeedButton(this, "SpeedButton1", "参照");
  SpeedButton1->SetBounds(381, 158, 36, 23, ui::akRight | ui::akBottom);

  StringGrid1->OnClick = [this] { StringGrid1Click(); };
  StringGrid1->OnDrawCell = [this](int col, int row, ui::Rect rect, ui::Canvas &canvas) {
    StringGrid1DrawCell(col, row, rect, canvas);
  };
  StringGrid1->OnKeyDown = [this](int &key, ui::ShiftState shift) { StringGrid1KeyDown(key, shift); };
  StringGrid1->OnMouseDown = [this](int x, int y) { StringGrid1MouseDown(x, y); };
  StringGrid1->OnDblClick = [this] { StringGrid1DblClick(); };
  SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
  Button1->OnClick = [this] { Button1Click(); };
  Button2->OnClick = [this] { Button2Click(); };

  DoCreate([this] { FormCreate(); });
}

TtypenedForm1::~TtypenedForm1() { FormDestroy(); }

// --- Creation ------------------------------------------------------------------------

void TtypenedForm1::FormCreate() {
  for (int c = 0; c < kTypeColumns; ++c) {
    StringGrid1->Cells[c][0] = kColumns[c].heading;
    StringGrid1->SetColWidth(c, kColumns[c].width);
  }
  Label1->SetCaption("");
  records_ = collect_device_types();
  // With no blocks selected the dialog is not shown.
  if (records_.empty()) return;
  // Sorting must come before filling: from here on grid row r belongs to records_[r - 1], and
  // Button1Click writes back by that rule. Reordering records_ or the rows later would send values
  // to the wrong blocks.
  sort_device_types(records_);
  fill_grid();
  // Column 0, not the first editable column.
  StringGrid1->SetRow(kFirstRow);
  StringGrid1->SetCol(kTypeKindColumn);
  ShowModal();
}

void TtypenedForm1::fill_grid() {
  // The row count is set first, so that the rows exist before their cells are filled. Three
  // records give four rows, the heading included.
  StringGrid1->SetRowCount(static_cast<int>(records_.size()) + kFirstRow);
  for (size_t i = 0; i < records_.size(); ++i) {
    const std::vector<std::string> cells = device_type_cells(records_[i]);
    for (int c = 0; c < kTypeColumns; ++c) StringGrid1->Cells[c][kFirstRow + static_cast<int>(i)] = cells[c];
  }
}

void TtypenedForm1::FormDestroy() { records_.clear(); }

// --- The grid ------------------------------------------------------------------------

void TtypenedForm1::StringGrid1Click() { StringGrid1->Invalidate(); }

void TtypenedForm1::StringGrid1DrawCell(int col, int row, ui::Rect rect, ui::Canvas &canvas) {
  paint_current_row(*StringGrid1, col, row, rect, canvas);
}

// The pick-list key picks for the current cell, as "参照" would without a
// heading pressed.
void TtypenedForm1::StringGrid1KeyDown(int &key, ui::ShiftState shift) {
  if (!pick_list_key(key, shift)) {
    grid_block_key_down(*StringGrid1, key, shift, block_settings_);
    return;
  }
  key = 0;
  PostCall([this] { pick_into_selection(StringGrid1->Col(), StringGrid1->Row()); });
}

// The double-click handler gets no coordinates, so the cell of the last press is kept here to tell
// a heading from a data cell.
void TtypenedForm1::StringGrid1MouseDown(int x, int y) { StringGrid1->MouseToCell(x, y, pressed_col_, pressed_row_); }

// The kind is the one of the row current when the pick began, also after
// a heading's column selection moved the current cell to the last row.
void TtypenedForm1::StringGrid1DblClick() {
  const int noted_row = StringGrid1->Row();
  int col = StringGrid1->Col();
  if (pressed_row_ == 0 && pressed_col_ >= kFirstEditableColumn && pressed_col_ < StringGrid1->ColCount()) {
    col = pressed_col_;
    StringGrid1->SetCol(col);
    StringGrid1->SetSelection({col, kFirstRow, col, StringGrid1->RowCount() - 1});
  }
  pick_into_selection(col, noted_row);
}

void TtypenedForm1::pick_into_selection(int col, int noted_row) {
  const std::string kind = StringGrid1->Cell(kTypeKindColumn, noted_row);
  for (const PickTarget &target : kPickTargets) {
    if (target.column != col) continue;
    if (target.lamps_only && kind != kLampKind) return;
    ReferenceFields picked;
    if (!pick_reference_value(target.file, kind, picked)) return;
    // Judged by the trimmed text alone: an empty value never clears a cell.
    const bool use_first = !picked.first.empty();
    const bool use_second = target.second_column >= 0 && !picked.second.empty();
    const ui::GridRect block = StringGrid1->Selection();
    for (int r = block.Top; r <= block.Bottom; ++r) {
      if (StringGrid1->Cell(kTypeKindColumn, r) != kind) continue;
      if (use_first) StringGrid1->SetCell(target.column, r, picked.first);
      if (use_second) StringGrid1->SetCell(target.second_column, r, picked.second);
    }
    return;
  }
}

// The button runs the same pick, so the last press in the grid still decides: after a press on an
// editable heading it works on that whole column, otherwise on the current cell's column and the
// selected rows.
void TtypenedForm1::SpeedButton1Click() { StringGrid1DblClick(); }

// --- The buttons ---------------------------------------------------------------------

void TtypenedForm1::Button1Click() {
  sds_name changed = {0, 0};
  // Called with two null names, sds_ssadd creates an empty set, which the loop then adds to.
  sds_ssadd(nullptr, nullptr, changed);
  for (size_t i = 0; i < records_.size(); ++i) {
    // Record 0 belongs to row 1, below the headings; this is the order fill_grid laid down.
    const int r = kFirstRow + static_cast<int>(i);
    const DeviceTypeCells cells{.type = StringGrid1->Cell(kTypePartColumn, r),
                                .volt = StringGrid1->Cell(kTypeSpecColumn, r),
                                .maker = StringGrid1->Cell(kTypeMakerColumn, r),
                                .cnt = StringGrid1->Cell(kTypeColourColumn, r)};
    // The kind is read back from column 0, which neither a cut, a paste nor a pick writes, so it
    // still holds what fill_grid put there.
    const bool lamp = StringGrid1->Cell(kTypeKindColumn, r) == kLampKind;
    // The call writes every changed value of the row, but only a block whose TYPE was written
    // joins the set. A row with nothing changed costs only the comparisons.
    if (write_changed_types(records_[i], cells, lamp)) sds_ssadd(records_[i].entity, changed, changed);
  }
  // The set is handed over even when no part number changed; it is then empty.
  hand_over_selection(changed);
  Hide();
  Close();
  ui::set_foreground_window(sds_getmainhwnd());
}

// Writes nothing to the drawing: edits live only in the grid's cells until Button1Click compares
// them with the records, so closing here drops them.
void TtypenedForm1::Button2Click() {
  ui::set_foreground_window(sds_getmainhwnd());
  Hide();
  Close();
}

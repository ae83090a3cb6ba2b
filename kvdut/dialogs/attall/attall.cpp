// AttAll's form: its controls and columns, the list building at creation,
// the search, the grid's events and the buttons.
#include "kvdut/dialogs/attall/attall.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "cp932/cp932.h"
#include "kvdut/devices/hand_over.h"
#include "kvdut/dialogs/attall/view.h"
#include "kvdut/dialogs/form_font.h"
#include "kvdut/dialogs/refdata/pick_list.h"
#include "kvdut/drawing/attributes.h"
#include "kvdut/drawing/device_name.h"
#include "kvdut/drawing/dxf_groups.h"
#include "kvdut/drawing/groups.h"
#include "kvdut/drawing/text.h"

namespace {

// Shows the drawing's devices in a grid where they can be searched, visited and edited, or one of
// them chosen to pour its name into the host as typed input. FormCreate reads the list, sorts the
// rows and keeps the block references in devices_ in record order; a row's hidden record cell
// leads back to its block through row_device. Edits stay in the grid until Button3Click writes the
// changed cells to the attributes and hands over the devices with a new part number. After
// creation the handlers tell the two uses apart by whether Button1 is enabled, not by mode_.
constexpr const char *kCaption = "AttAll";
constexpr int kFormWidth = 566;
constexpr int kFormHeight = 276;

constexpr int kFixedColumns = 2;
constexpr int kRowHeight = 18;
// The grid's rows before the list fills it: the headings and four empty rows.
constexpr int kDesignRows = 5;
// Row 0 holds the headings, so loops over devices start here and sorted row i is shown in grid row
// i + 1.
constexpr int kFirstRow = 1;

// The columns' widths; the headings are the device list's, and the columns
// after kDrawingNumberColumn are hidden.
constexpr int kColumnWidths[kDrawingNumberColumn + 1] = {30, 60, 80, 80, 50, 80, 80, 60, 60};

constexpr const char *kViewCentre = "VIEWCTR";
constexpr const char *kDeviceGone = "\n%s は図面から消されています.\n";
constexpr const char *kNothingToPour = ".";  // sent when both edit boxes are empty
constexpr const char *kCancelInput = ";";    // sent by "取り消し" in the pour-in mode
constexpr int kRedrawAll = 0;
// The part of the drawing kept clear around a device zoomed to, in
// fractions of the drawing's height either side: more than its mark's fifteenth.
constexpr int kSightFraction = 10;

constexpr char16_t kEnter = 13;
constexpr char16_t kSpace = 32;

// The columns a cut empties and a paste writes: comments, part number,
// specification and maker; the contacts are copied but never overwritten.
constexpr ColumnSet kBlockColumns{kComment1Column, kComment2Column, kTypeColumn, kSpecColumn, kMakerColumn};

// Where a pick list's values go: the current column chooses the file; the
// first value goes into that column, the second (part numbers only) into
// the maker's.
struct PickTarget {
  int column;
  const char *file;
  int second_column;  // -1: the second value is not used
};
// Button5Click searches this table by the current column. StringGrid1Click and StringGrid1DblClick
// name the same columns in their own conditions, so a column added here must be added there too.
constexpr PickTarget kPickTargets[] = {
    {kTypeColumn, kTypesFile, kMakerColumn},
    {kSpecColumn, kVoltsFile, -1},
    {kContactColumn, kColourFile, -1},
};

}  // namespace

TattallForm1::TattallForm1(AttallMode mode, const sds_name target)
    : ui::Form(mode == AttallMode::Editing ? ui::Owner::Application : ui::Owner::None),
      mode_(mode),
      block_settings_{.cut_clear = kBlockColumns,
                      .paste_write = kBlockColumns,
                      .last_line = LastLine::UnlessEmpty,
                      .show_copied =
                          [this](const std::vector<std::string> &lines, const std::string &) {
                            Memo1->Clear();
                            for (const std::string &line : lines) Memo1->Lines.Add(line);
                          },
                      .show_pasted =
                          [this](const std::string &) {
                            Memo1->Clear();
                            Memo1->PasteFromClipboard();
                          }} {
  if (target) {
    has_target_ = true;
    target_[0] = target[0];
    target_[1] = target[1];
  }
  SetCaption(kCaption);
  SetToolWindowSize(kFormWidth, kFormHeight);
  SetPosition(ui::poMainFormCenter);
  SetFont(kDialogFontFace, kDialogFontHeight);

  constexpr int kLeftBottom = ui::akLeft | ui::akBottom;
  Label1 = new ui::Label(this, "Label1", "検索ﾎﾞｯｸｽ");
  Label1->SetBounds(14, 6, 0, 0, ui::akLeft | ui::akTop);
  Edit3 = new ui::Edit(this, "Edit3");
  Edit3->SetBounds(78, 2, 117, 20, ui::akLeft | ui::akTop);
  StringGrid1 = new ui::StringGrid(this, "StringGrid1");
  StringGrid1->SetBounds(2, 28, 553, 163, ui::kAnchorAll);
  StringGrid1->SetColCount(kDeviceColumns);
  StringGrid1->SetRowCount(kDesignRows);
  StringGrid1->SetFixedCols(kFixedColumns);
  StringGrid1->SetFixedRows(1);
  StringGrid1->SetDefaultRowHeight(kRowHeight);
  StringGrid1->SetGridLines(false);
  StringGrid1->SetOptions({.editing = true, .always_show_editor = true, .range_select = true, .col_sizing = true});
  StringGrid1->SetClipboardKeysToForm(true);
  StringGrid1->SetEditLimit(kTextSize - 1);  // what an attribute is read into
  Edit1 = new ui::Edit(this, "Edit1");
  Edit1->SetBounds(18, 201, 101, 20, kLeftBottom);
  Edit2 = new ui::Edit(this, "Edit2");
  Edit2->SetBounds(18, 223, 101, 20, kLeftBottom);
  for (ui::Edit *box : {Edit1, Edit2}) {
    box->SetCharCase(ui::ecUpperCase);
    box->SetImeMode(ui::imClose);
  }
  Button1 = new ui::Button(this, "Button1", "流し込み");
  Button1->SetBounds(130, 199, 62, 21, kLeftBottom);
  Button4 = new ui::Button(this, "Button4", "元の位置");
  Button4->SetBounds(130, 223, 62, 21, kLeftBottom);
  Button3 = new ui::Button(this, "Button3", "更新");
  Button3->SetBounds(197, 199, 64, 21, kLeftBottom);
  Button2 = new ui::Button(this, "Button2", "取り消し");
  Button2->SetBounds(197, 223, 64, 21, kLeftBottom);
  Memo1 = new ui::Memo(this, "Memo1");
  Memo1->SetBounds(266, 198, 243, 45, ui::akLeft | ui::akRight | ui::akBottom);
  Memo1->SetColor(ui::clBtnFace);
  Memo1->SetWantTabs(true);
  Memo1->SetWordWrap(false);
  Button5 = new ui::Button(this, "Button5", "参照");
  Button5->SetBounds(519, 198, 35, 25, ui::akRight | ui::akBottom);

  // The designer's tab order; the label takes no focus and comes last.
  ui::Control *const tab_order[] = {Edit1,   Edit2,       Button1, Button4, Button3,
                                    Button2, StringGrid1, Memo1,   Button5, Edit3};
  for (int i = 0; i < static_cast<int>(std::size(tab_order)); ++i) tab_order[i]->SetTabOrder(i);

  OnClose = [this](ui::CloseAction &action) { FormClose(action); };
  Edit3->OnChange = [this] { Edit3Change(); };
  StringGrid1->OnClick = [this] { StringGrid1Click(); };
  StringGrid1->OnDblClick = [this] { StringGrid1DblClick(); };
  StringGrid1->OnKeyDown = [this](int &key, ui::ShiftState shift) { StringGrid1KeyDown(key, shift); };
  StringGrid1->OnDrawCell = [this](int col, int row, ui::Rect rect, ui::Canvas &canvas) {
    StringGrid1DrawCell(col, row, rect, canvas);
  };
  Button1->OnClick = [this] { Button1Click(); };
  Button1->OnKeyPress = [this](char16_t &key) { Button1KeyPress(key); };
  Button2->OnClick = [this] { Button2Click(); };
  Button3->OnClick = [this] { Button3Click(); };
  Button4->OnClick = [this] { Button4Click(); };
  Button5->OnClick = [this] { Button5Click(); };
  Edit1->OnKeyPress = [this](char16_t &key) { Edit1KeyPress(key); };
  Edit2->OnKeyPress = [this](char16_t &key) { Edit2KeyPress(key); };

  DoCreate([this] { FormCreate(); });
}

TattallForm1::~TattallForm1() { FormDestroy(); }

// --- Creation: the list --------------------------------------------------------------

void TattallForm1::FormCreate() {
  struct resbuf centre {};
  if (sds_getvar(kViewCentre, &centre) == RTNORM) {
    if (centre.restype == RTSTR)
      std::free(centre.resval.rstring);
    else
      for (int i = 0; i < 3; ++i) saved_centre_[i] = centre.resval.rpoint[i];
  }
  for (int c = 0; c < kDeviceColumns; ++c) {
    const bool shown = c <= kDrawingNumberColumn;
    if (shown) StringGrid1->Cells[c][0] = column_heading(c);
    StringGrid1->SetColWidth(c, shown ? kColumnWidths[c] : 0);
  }

  StringGrid1->SetEnabled(false);
  DeviceListing listing;
  if (read_device_list(has_target_ ? target_ : nullptr, listing))
    StringGrid1->SetRowCount(static_cast<int>(listing.rows.size()) + 1);
  StringGrid1->SetEnabled(true);
  sort_device_rows(listing.rows);
  fill_grid(listing.rows);
  devices_ = std::move(listing.devices);

  if (mode_ == AttallMode::Editing) {
    StringGrid1->SetCol(kNameColumn);
    // The list is what is edited; the buttons' first, "元の位置", would take Enter.
    StringGrid1->SetFocus();
    return;
  }
  find_target_row(listing.target_record);
  sds_point at;
  if (target_point(at)) draw_device_mark(at);
}

// Cells is indexed by column first, then by row. The grid must already have its row count, since
// only the cells are set here.
void TattallForm1::fill_grid(const std::vector<DeviceRow> &rows) {
  for (size_t i = 0; i < rows.size(); ++i)
    for (int c = 0; c < kDeviceColumns; ++c) StringGrid1->Cells[c][kFirstRow + static_cast<int>(i)] = rows[i].cells[c];
}

// By record number when the target is listed, else by its composed name.
void TattallForm1::find_target_row(int target_record) {
  // The record number is turned into text because the grid's cells are text. When no row matches,
  // the current row stays where it is.
  const std::string record = target_record > 0 ? std::to_string(target_record) : std::string();
  char name[kTextSize] = "";
  if (target_record == 0 && has_target_) get_device_name(target_, name);
  for (int r = kFirstRow; r < StringGrid1->RowCount(); ++r) {
    const bool found =
        target_record > 0 ? StringGrid1->Cell(kRecordColumn, r) == record : StringGrid1->Cell(kNameColumn, r) == name;
    if (!found) continue;
    StringGrid1->SetRow(r);
    StringGrid1->SetCol(kNameColumn);
    StringGrid1->SetTopRow(r);
    return;
  }
}

// False both without a target and when its insertion point cannot be read, so callers draw no mark
// in either case.
bool TattallForm1::target_point(sds_point out) const { return has_target_ && insertion_point(target_, out); }

// --- Closing -------------------------------------------------------------------------

void TattallForm1::FormClose(ui::CloseAction &action) {
  // Once the list is empty, row_device finds no device for any row, so a late event cannot reach a
  // block.
  devices_.clear();
  sds_redraw(nullptr, kRedrawAll);
  action = ui::caFree;
}

void TattallForm1::FormDestroy() {}

// --- The search ----------------------------------------------------------------------

void TattallForm1::Edit3Change() {
  // The typed text is upper-cased and compared with the start of each name, so typing ka selects
  // the first row, in name order, whose name begins with KA. Without a match the selection stays.
  const std::string text = cp932::upper(Edit3->Text());
  // An empty text would match every name and throw the selection back to the first row.
  if (text.empty()) return;
  for (int r = kFirstRow; r < StringGrid1->RowCount(); ++r) {
    if (StringGrid1->Cell(kNameColumn, r).compare(0, text.size(), text) != 0) continue;
    StringGrid1->SetRow(r);
    return;
  }
}

// --- The grid ------------------------------------------------------------------------

bool TattallForm1::pour_in_mode() const { return Button1->Enabled(); }

// Record 3 leads to devices_[2]. The heading row and empty rows give no valid number; the result
// is then false and the output is left untouched.
bool TattallForm1::row_device(int row, sds_name out) const {
  const int record = record_number(StringGrid1->Cell(kRecordColumn, row));
  if (record < 1 || static_cast<size_t>(record) > devices_.size()) return false;
  out[0] = devices_[record - 1].entity[0];
  out[1] = devices_[record - 1].entity[1];
  return true;
}

// A device whose first name part is empty pours in its second and third
// parts, any other its whole name.
void TattallForm1::StringGrid1Click() {
  const int c = StringGrid1->Col(), r = StringGrid1->Row();
  // Outside the pour-in mode the button is enabled only where a pick list exists: part number,
  // specification, and the contact column of a lamp.
  if (!pour_in_mode()) {
    const bool lamp_colour = c == kContactColumn && StringGrid1->Cell(kKindColumn, r) == kLampKind;
    Button5->SetEnabled(c == kTypeColumn || c == kSpecColumn || lamp_colour);
  }
  if (StringGrid1->Cell(kNamePart0Column, r).empty()) {
    Edit1->SetText(StringGrid1->Cell(kNamePart1Column, r));
    Edit2->SetText(StringGrid1->Cell(kNamePart2Column, r));
  } else {
    Edit1->SetText(StringGrid1->Cell(kNameColumn, r));
    Edit2->SetText("");
  }
  // The whole grid is redrawn because the look of a cell depends on the current row, and both the
  // row just left and the one entered have to change.
  StringGrid1->Invalidate();
}

bool TattallForm1::offers_pick_list(int col, int row) const {
  const bool lamp_colour = !pour_in_mode() && col == kContactColumn && StringGrid1->Cell(kKindColumn, row) == kLampKind;
  return col == kTypeColumn || col == kSpecColumn || lamp_colour;
}

void TattallForm1::StringGrid1DblClick() {
  const int c = StringGrid1->Col(), r = StringGrid1->Row();
  if (c < kContactColumn && !StringGrid1->Cell(kRecordColumn, r).empty()) {
    sds_name device;
    if (!row_device(r, device)) return;
    sds_point at = {0, 0, 0};
    // A device erased while the list was open has no place to go to.
    if (!insertion_point(device, at)) {
      sds_printf(kDeviceGone, StringGrid1->Cell(kNameColumn, r).c_str());
      return;
    }
    zoom_to_point(at);
    draw_device_mark(at);
    keep_zoomed_device_in_sight();
    return;
  }
  if (offers_pick_list(c, r)) Button5Click();
}

// The zoom put the device in the middle of the host's drawing, where the
// dialog stood when it opened: the dialog moves off the device and its mark.
void TattallForm1::keep_zoomed_device_in_sight() {
  ui::Rect drawing;
  if (!ui::application_client_rect(drawing)) return;
  const int x = (drawing.Left + drawing.Right) / 2, y = (drawing.Top + drawing.Bottom) / 2;
  const int reach = (drawing.Bottom - drawing.Top) / kSightFraction;
  KeepClearOf({x - reach, y - reach, x + reach, y + reach});
}

// The pick-list key does what a double-click on the cell would, but never zooms.
void TattallForm1::StringGrid1KeyDown(int &key, ui::ShiftState shift) {
  if (!pick_list_key(key, shift)) {
    grid_block_key_down(*StringGrid1, key, shift, block_settings_);
    return;
  }
  key = 0;
  PostCall([this] {
    if (offers_pick_list(StringGrid1->Col(), StringGrid1->Row())) Button5Click();
  });
}

void TattallForm1::StringGrid1DrawCell(int col, int row, ui::Rect rect, ui::Canvas &canvas) {
  paint_current_row(*StringGrid1, col, row, rect, canvas);
}

// --- The buttons ---------------------------------------------------------------------

void TattallForm1::Button1Click() {
  // The view is put back first, so the host receives the typed name with the drawing shown as it
  // was when the form opened.
  zoom_to_point(saved_centre_);
  const std::string first = Edit1->Text(), second = Edit2->Text();
  if (first.empty() && second.empty()) {
    Edit1->SetText(kNothingToPour);
    sds_sendmessage(kNothingToPour);
  } else {
    // Both texts are sent even when one is empty. After a click on a device with a first name
    // part, the first message holds the whole name and the second is empty.
    sds_sendmessage(first.c_str());
    sds_sendmessage(second.c_str());
  }
  ui::set_foreground_window(sds_getmainhwnd());
  Close();
}

void TattallForm1::Button1KeyPress(char16_t &key) {
  if (key != kEnter) return;
  // Clearing the key marks it as handled, so Enter pours in once.
  key = 0;
  Button1Click();
}

void TattallForm1::Button2Click() {
  ui::set_foreground_window(sds_getmainhwnd());
  // Outside the pour-in mode no input is sent. Grid edits are lost in either mode, as only
  // Button3Click writes them to the drawing.
  if (pour_in_mode()) sds_sendmessage(kCancelInput);
  Close();
}

namespace {

// Writes an attribute only when the cell differs from its value as read, so
// that a value longer than the dialog's texts is never cut by an update that
// left it alone. True when it differed.
bool write_if_changed(const sds_name device, int column, const std::string &cell) {
  // The value is read again at the update, so the cell is compared with the attribute as it is now
  // and not as it was when the list was built. The buffer starts empty, so if the read stores
  // nothing, an empty cell counts as unchanged.
  char value[kTextSize] = "";
  get_attrib_value(device, column_tag(column), value);
  if (cell == value) return false;
  set_attrib_value(device, column_tag(column), cell.c_str());
  return true;
}

}  // namespace

// Columns 0, 1 and 8 to 12 are never written, the contacts only for a lamp.
void TattallForm1::Button3Click() {
  sds_name changed = {0, 0};
  // This creates the empty set that hand_over_selection takes over below.
  sds_ssadd(nullptr, nullptr, changed);
  for (int r = kFirstRow; r < StringGrid1->RowCount(); ++r) {
    sds_name device;
    // Empty design rows have no device and are passed over.
    if (!row_device(r, device)) continue;
    const auto write = [&](int column) { return write_if_changed(device, column, StringGrid1->Cell(column, r)); };
    write(kComment1Column);
    write(kComment2Column);
    // Only a changed part number puts the device into the set; changes in the other columns are
    // written without being handed over.
    if (write(kTypeColumn)) sds_ssadd(device, changed, changed);
    write(kSpecColumn);
    write(kMakerColumn);
    if (StringGrid1->Cell(kKindColumn, r) == kLampKind) write(kContactColumn);
  }
  // This runs even when nothing changed: an empty set is freed there and the update expression is
  // still sent. The set must not be freed or used here afterwards.
  hand_over_selection(changed);
  Close();
  ui::set_foreground_window(sds_getmainhwnd());
}

void TattallForm1::Button4Click() {
  zoom_to_point(saved_centre_);
  // The mark is drawn again after the zoom, and only in the pour-in mode with a target that can
  // still be located.
  sds_point at;
  if (pour_in_mode() && target_point(at)) draw_device_mark(at);
}

// A value marked absent leaves its cell as it is; an empty one present
// empties it.
void TattallForm1::Button5Click() {
  const int c = StringGrid1->Col(), r = StringGrid1->Row();
  for (const PickTarget &target : kPickTargets) {
    if (target.column != c) continue;
    ReferenceFields picked;
    // When no value is picked the cells stay as they are. A picked value goes into the grid only
    // and reaches the drawing with the update.
    if (!pick_reference_value(target.file, StringGrid1->Cell(kKindColumn, r), picked)) return;
    if (picked.has_first) StringGrid1->SetCell(target.column, r, picked.first);
    if (picked.has_second && target.second_column >= 0) StringGrid1->SetCell(target.second_column, r, picked.second);
    return;
  }
}

// Space acts as Enter, as at the host's command line, so a typed space never enters the box. The
// key is cleared and the focus moves on to the second box.
void TattallForm1::Edit1KeyPress(char16_t &key) {
  if (key == kSpace) key = kEnter;
  if (key != kEnter) return;
  key = 0;
  Edit2->SetFocus();
}

void TattallForm1::Edit2KeyPress(char16_t &key) {
  if (key == kSpace) key = kEnter;
  if (key != kEnter) return;
  key = 0;
  // In the pour-in mode the focus goes on to Button1, where one more Enter pours the name in.
  // Otherwise that button is disabled and the focus stays here.
  if (pour_in_mode()) Button1->SetFocus();
}

// AttNed's form: its controls, the block collection, the grid's events and
// the change list handed back on "更 新".
#include "kvdut/dialogs/attned/attned.h"

#include <algorithm>
#include <cstring>

#include "kvdut/devices/insertion_order.h"
#include "kvdut/dialogs/form_font.h"
#include "kvdut/drawing/attributes.h"

namespace {

constexpr const char *kCaption = "AttNed";
constexpr int kFormWidth = 169;
constexpr int kFormHeight = 275;
constexpr int kRowHeight = 18;
constexpr int kColumns = 2;

constexpr const char *kInsertType = "INSERT";
constexpr int kGroupBlockName = 2;
constexpr const char *kDevicePattern = "KVD*";
constexpr int kGroupAttributesFollow = 66;
constexpr short kAttributesFollow = 1;
constexpr int kGroupInsertionPoint = 10;
constexpr const char *kTagName0 = "NAME0";
constexpr const char *kTagName1 = "NAME1";
constexpr const char *kTagName2 = "NAME2";

constexpr int kHighlight = 3;
constexpr int kUnhighlight = 4;
constexpr char16_t kEnter = 13;
constexpr char16_t kEscape = 27;
constexpr int kMenuFunctionKey = ui::vk_function_key(10);  // with Shift, as the menu key

}  // namespace

TattnedForm1::TattnedForm1() {
  SetCaption(kCaption);
  SetToolWindowSize(kFormWidth, kFormHeight);
  SetPosition(ui::poOwnerFormCenter);
  SetFont(kDialogFontFace, kDialogFontHeight);

  CheckBox2 = new ui::CheckBox(this, "CheckBox2", "↓", true);
  CheckBox1 = new ui::CheckBox(this, "CheckBox1", "a -> A", true);
  StringGrid1 = new ui::StringGrid(this, "StringGrid1");
  StringGrid1->SetColCount(kColumns);
  StringGrid1->SetFixedCols(0);
  StringGrid1->SetFixedRows(1);
  StringGrid1->SetDefaultRowHeight(kRowHeight);
  StringGrid1->SetGridLines(true);
  StringGrid1->SetOptions({.editing = true, .always_show_editor = true, .range_select = true});
  Button1 = new ui::Button(this, "Button1", "更 新", ui::mrOk);
  Button2 = new ui::Button(this, "Button2", "取消", ui::mrCancel);
  CheckBox2->SetBounds(4, 4, 33, 17, ui::akLeft | ui::akTop);
  CheckBox1->SetBounds(40, 4, 80, 17, ui::akLeft | ui::akTop);
  StringGrid1->SetBounds(0, 24, 161, 190, ui::kAnchorAll);
  Button1->SetBounds(4, 220, 75, 25, ui::akLeft | ui::akBottom);
  Button2->SetBounds(82, 220, 75, 25, ui::akLeft | ui::akBottom);

  PopupMenu1 = new ui::PopupMenu(this, "PopupMenu1");
  N1 = PopupMenu1->AddItem("N1", "そのままｺﾋﾟｰ");
  N1up1 = PopupMenu1->AddItem("N1up1", "+1upｺﾋﾟｰ");
  N2 = PopupMenu1->AddItem("N2", "-");
  Cancel1 = PopupMenu1->AddItem("Cancel1", "取り消し");

  OnHide = [this] { FormHide(); };
  StringGrid1->OnClick = [this] { StringGrid1Click(); };
  StringGrid1->OnKeyPress = [this](char16_t &key) { StringGrid1KeyPress(key); };
  StringGrid1->OnDblClick = [this] { StringGrid1DblClick(); };
  StringGrid1->OnKeyDown = [this](int &key, ui::ShiftState shift) { StringGrid1KeyDown(key, shift); };
  StringGrid1->OnMouseMove = [this](int x, int y) { StringGrid1MouseMove(x, y); };
  Button1->OnClick = [this] { Button1Click(); };
  N1->OnClick = [this] { N1Click(); };
  N1up1->OnClick = [this] { N1up1Click(); };

  DoCreate([this] { FormCreate(); });
}

TattnedForm1::~TattnedForm1() { FormDestroy(); }

// --- Creation: collecting the blocks -------------------------------------------------

void TattnedForm1::FormCreate() {
  records_.clear();
  highlighted_ = -1;
  collect_blocks();
  // With nothing collected the function ends before the grid is filled or the dialog shown, so the
  // later steps can count on at least one record and on row 1 existing.
  if (records_.empty()) return;
  // Stable, so that blocks at one point keep their selection order.
  std::stable_sort(records_.begin(), records_.end(), [](const BlockNameRecord &a, const BlockNameRecord &b) {
    return compare_insertion_points(a.insertion, b.insertion) < 0;
  });
  // Filled only after sorting, since grid row r stands for records_[r - 1] from here on.
  // Highlighting and the change list both rely on that offset, so records_ must not be reordered
  // or shortened while the dialog is open.
  fill_grid();
  StringGrid1->SetRow(1);
  StringGrid1->SetCol(0);
  // Called directly so that the first cell's text is saved for Esc and the first block is
  // highlighted before the user does anything. highlighted_ is -1 at this point, so record 0
  // counts as a new row.
  StringGrid1Click();
  StringGrid1->SetFocus();
  ShowModal();
}

void TattnedForm1::collect_blocks() {
  // The filter limits the user's selection to block references whose name starts with KVD; it is
  // released at the end whether or not anything was selected.
  struct resbuf *filter = sds_buildlist(RTDXF0, kInsertType, kGroupBlockName, kDevicePattern, 0);
  sds_name set;
  // Only RTNORM yields a selection set, so the set is read and freed inside this branch alone.
  if (sds_ssget(nullptr, nullptr, nullptr, filter, set) == RTNORM) {
    int32_t length = 0;
    sds_sslength(set, &length);
    for (int32_t i = 0; i < length; ++i) {
      sds_name block;
      if (sds_ssname(set, i, block) == RTNORM) add_block(block);
    }
    sds_ssfree(set);
  }
  sds_relrb(filter);
}

// A block with attributes becomes a record once its walk reaches its SEQEND.
void TattnedForm1::add_block(const sds_name block) {
  BlockNameRecord record{};
  record.entity[0] = block[0];
  record.entity[1] = block[1];
  // Stays 0 when the entity has no group 66, so such a block is left out just like one whose flag
  // is not 1.
  short follows = 0;
  bool have_follows = false, have_point = false;
  struct resbuf *list = sds_entget(block);
  for (const struct resbuf *rb = list; rb; rb = rb->rbnext) {
    if (rb->restype == kGroupAttributesFollow && !have_follows) {
      follows = rb->resval.rint;
      have_follows = true;
    } else if (rb->restype == kGroupInsertionPoint && !have_point) {
      // The point is copied into the record because the list it comes from is released before the
      // record is used for sorting.
      std::copy(rb->resval.rpoint, rb->resval.rpoint + 3, record.insertion);
      have_point = true;
    }
  }
  sds_relrb(list);
  if (follows != kAttributesFollow) return;

  // The tags are compared exactly, including case, and other tags are ignored. Should a tag occur
  // twice, the later value replaces the earlier one; a missing tag leaves its name empty.
  const WalkEnd end = walk_attributes(block, [&record](const AttributePair &pair) {
    if (std::strcmp(pair.tag, kTagName0) == 0)
      record.name0 = pair.value;
    else if (std::strcmp(pair.tag, kTagName1) == 0)
      record.name1 = pair.value;
    else if (std::strcmp(pair.tag, kTagName2) == 0)
      record.name2 = pair.value;
    return false;
  });
  if (end == WalkEnd::Seqend) records_.push_back(std::move(record));
}

// A record with a NAME0 shows it alone; otherwise NAME1 and NAME2 side by side.
void TattnedForm1::fill_grid() {
  // One row more than there are records, for the fixed heading row 0.
  StringGrid1->SetRowCount(static_cast<int>(records_.size()) + 1);
  for (size_t i = 0; i < records_.size(); ++i) {
    const BlockNameRecord &r = records_[i];
    const int row = static_cast<int>(i) + 1;
    // NAME0 "MC1" fills the row as "MC1" and an empty cell, while NAME1 "M" with NAME2 "1" and no
    // NAME0 fills it as "M" and "1". Button1Click reads the cells back by the same layout, taking
    // an empty column 1 to mean a whole name.
    const bool whole = !r.name0.empty();
    StringGrid1->Cells[0][row] = whole ? r.name0 : r.name1;
    StringGrid1->Cells[1][row] = whole ? std::string() : r.name2;
  }
}

// --- Hiding and destruction --------------------------------------------------------------

void TattnedForm1::FormHide() {
  const int k = StringGrid1->Row() - 1;
  // The range test covers the heading row, which gives -1, and an empty record list.
  if (k >= 0 && k < static_cast<int>(records_.size())) sds_redraw(records_[k].entity, kUnhighlight);
}

void TattnedForm1::FormDestroy() { records_.clear(); }

// --- The grid ----------------------------------------------------------------------------

void TattnedForm1::StringGrid1Click() {
  // Saved before the early return below, because a move to the other column of the same row
  // changes no highlight but still needs a new text for Esc.
  saved_text_ = StringGrid1->Cells[StringGrid1->Col()][StringGrid1->Row()];
  const int k = StringGrid1->Row() - 1;
  if (k < 0 || k == highlighted_ || k >= static_cast<int>(records_.size())) return;
  // The previous block is unhighlighted first, so that one listed block at a time stands out; -1
  // means there is none yet.
  if (highlighted_ != -1) sds_redraw(records_[highlighted_].entity, kUnhighlight);
  sds_redraw(records_[k].entity, kHighlight);
  highlighted_ = k;
}

void TattnedForm1::StringGrid1KeyPress(char16_t &key) {
  // The key is changed in place, so the grid receives the capital: 'c' (99) becomes 99 - 97 + 65 =
  // 67, 'C'. Characters outside a to z pass unchanged.
  if (CheckBox1->Checked() && key >= u'a' && key <= u'z') key = static_cast<char16_t>(key - u'a' + u'A');
  if (key == kEscape) {
    StringGrid1->Cells[StringGrid1->Col()][StringGrid1->Row()] = saved_text_;
    return;
  }
  if (key != kEnter) return;
  // Every second Enter moves; the first only arms.
  if (!enter_armed_) {
    // This Enter keeps its key value and so still reaches the grid. The flag belongs to the form,
    // not to the cell: it stays set through other keys and cell changes until the next Enter.
    enter_armed_ = true;
    return;
  }
  move_on_enter();
  enter_armed_ = false;
  // The Enter that moved is cleared so that it is not handled again as a key press.
  key = 0;
}

// Down the column with "↓"; otherwise across to column 1, then to column 0 of
// the next row. Past the last row the focus goes to "更 新".
void TattnedForm1::move_on_enter() {
  // With three records RowCount is 4 and the last row is 3. Moving across, Enter goes from column
  // 0 of row 2 to column 1, then to column 0 of row 3; from column 1 of row 3 it returns to column
  // 0 and the focus leaves the grid.
  const int last_row = StringGrid1->RowCount() - 1;
  if (!CheckBox2->Checked() && StringGrid1->Col() == 0) {
    StringGrid1->SetCol(1);
    return;
  }
  if (!CheckBox2->Checked()) StringGrid1->SetCol(0);
  if (StringGrid1->Row() < last_row)
    StringGrid1->SetRow(StringGrid1->Row() + 1);
  else
    Button1->SetFocus();
}

// The double-click event brings no position, so the menu opens at the last one
// StringGrid1MouseMove stored, converted from grid to screen coordinates.
void TattnedForm1::StringGrid1DblClick() { PopupMenu1->Popup(StringGrid1->ClientToScreen({mouse_x_, mouse_y_})); }

// Opened once the key is handled, under the current cell: the menu takes
// the focus from the cell editor, which closes.
void TattnedForm1::StringGrid1KeyDown(int &key, ui::ShiftState shift) {
  const bool menu_key = (key == ui::VK_APPS && shift == 0) || (key == kMenuFunctionKey && shift == ui::ssShift);
  if (!menu_key) return;
  key = 0;
  PostCall([this] {
    const ui::Rect cell = StringGrid1->CellRect(StringGrid1->Col(), StringGrid1->Row());
    PopupMenu1->Popup(StringGrid1->ClientToScreen({cell.Left, cell.Bottom}));
  });
}

void TattnedForm1::StringGrid1MouseMove(int x, int y) {
  mouse_x_ = x;
  mouse_y_ = y;
}

void TattnedForm1::N1Click() {
  const int col = StringGrid1->Col();
  // Held as a separate string, since the loop also writes the cell it came from. Every row from
  // the current one to the last is overwritten, whatever it held.
  const std::string text = StringGrid1->Cells[col][StringGrid1->Row()];
  for (int row = StringGrid1->Row(); row < StringGrid1->RowCount(); ++row) StringGrid1->Cells[col][row] = text;
}

// --- "更 新" ------------------------------------------------------------------------------

namespace {

// Appends a node to the chain whose last link is *tail; false when out of memory.
bool append_node(struct resbuf **&tail, int type, const char *text = nullptr, const sds_name entity = nullptr) {
  // The new node is linked into the chain before its text is copied. If strdup then fails, the
  // node is still reachable from the head and is released with the rest.
  struct resbuf *rb = sds_newrb(type);
  if (!rb) return false;
  *tail = rb;
  // Moves on to the new node's own link, so the next call appends behind it without searching for
  // the end.
  tail = &rb->rbnext;
  if (entity) {
    rb->resval.rlname[0] = entity[0];
    rb->resval.rlname[1] = entity[1];
  }
  if (text) {
    rb->resval.rstring = strdup(text);
    if (!rb->resval.rstring) return false;
  }
  return true;
}

}  // namespace

// Builds one sublist per changed row: entity name, old name, then the new NAME0, NAME1 and NAME2.
// If NAME1 "M" and NAME2 "1" were read and column 1 now holds "2", the sublist carries "M1", "",
// "M" and "2".
void TattnedForm1::Button1Click() {
  struct resbuf *head = nullptr;
  struct resbuf **tail = &head;
  bool complete = true;
  for (size_t i = 0; i < records_.size() && complete; ++i) {
    const BlockNameRecord &r = records_[i];
    const int row = static_cast<int>(i) + 1;
    const std::string column0 = StringGrid1->Cells[0][row];
    const std::string column1 = StringGrid1->Cells[1][row];
    // An empty column 1 makes column 0 the whole name and blanks the other two; otherwise the
    // columns are NAME1 and NAME2 and NAME0 is blank. A row therefore never reports NAME0 together
    // with the other two.
    const bool whole = column1.empty();
    const std::string name0 = whole ? column0 : std::string();
    const std::string name1 = whole ? std::string() : column0;
    const std::string name2 = whole ? std::string() : column1;
    if (name0 == r.name0 && name1 == r.name1 && name2 == r.name2) continue;
    const std::string old_name = r.name0 + r.name1 + r.name2;
    // The && chain stops at the first node that cannot be made, and the loop condition then ends
    // the run, leaving a partial sublist in the chain.
    complete = append_node(tail, RTLB) && append_node(tail, RTENAME, nullptr, r.entity) &&
               append_node(tail, RTSTR, old_name.c_str()) && append_node(tail, RTSTR, name0.c_str()) &&
               append_node(tail, RTSTR, name1.c_str()) && append_node(tail, RTSTR, name2.c_str()) &&
               append_node(tail, RTLE);
  }
  // A list cut short by lack of memory is never handed over.
  if (head && complete) sds_retlist(head);
  // The chain belongs to this function and is released whether or not it was handed over.
  sds_relrb(head);
}

// The controls form: its layout, texts and handlers, each of which reports
// on the host's command line what it saw.
#include "controls_app/controls_form.h"

#include <iterator>
#include <string>

#include "sds/sds.h"
#include "ui/exception.h"

namespace {

constexpr int kClientWidth = 420;
constexpr int kClientHeight = 300;
constexpr const char *kFontFace = "ＭＳ Ｐゴシック";
constexpr int kFontHeight = 12;

constexpr int kColumns = 9;
constexpr int kFixedColumns = 2;
constexpr int kRowHeight = 18;
// The position in kGridColumns is the grid's column number. The widths add up to 580 while the
// grid is 412 wide, so the columns do not all fit at once.
struct Column {
  const char *heading;
  int width;
};
constexpr Column kGridColumns[kColumns] = {
    {"種別", 30}, {"機器名", 60}, {"ｺﾒﾝﾄ1", 80}, {"ｺﾒﾝﾄ2", 80}, {"接点/色", 50},
    {"型番", 80}, {"仕様", 80},   {"ﾒｰｶｰ", 60},  {"図番", 60},
};
// Each row follows the column order of kGridColumns. A row with fewer than nine strings still
// compiles, but its missing cells become null pointers, so write an empty string for a blank cell.
constexpr const char *kGridRows[][kColumns] = {
    {"PL", "PL1", "運転表示", "", "赤", "APW126", "AC100V", "IDEC", "E-001"},
    {"CR", "CR12", "運転指令", "補助", "2a2b", "MY4N", "DC24V", "OMRON", "E-001"},
    {"PB", "PB3", "非常停止", "", "1b", "XA1", "", "IDEC", "E-002"},
};

// Takes the key code, 0 or 1 for Ctrl, and the cell's text, in that order.
constexpr const char *kKeyUpFormat = "\nStringGrid1KeyUp %d ctrl=%d cell=%s\n";

}  // namespace

TcontrolsForm1::TcontrolsForm1(bool modeless) : modeless_(modeless) {
  SetCaption("ｺﾝﾄﾛｰﾙ見本");
  SetBorderStyle(ui::bsToolWindow);
  // The bounds below are laid out against this 420 by 300 area: the grid runs from 4 to 416, for
  // example, leaving 4 on either side.
  SetClientSize(kClientWidth, kClientHeight);
  SetPosition(ui::poMainFormCenter);
  SetFont(kFontFace, kFontHeight);

  Label1 = new ui::Label(this, "Label1", "検索ﾎﾞｯｸｽ");
  Label1->SetBounds(8, 8, 60, 12, ui::akLeft | ui::akTop);
  Edit3 = new ui::Edit(this, "Edit3");
  Edit3->SetBounds(72, 4, 117, 20, ui::akLeft | ui::akTop);

  StringGrid1 = new ui::StringGrid(this, "StringGrid1");
  StringGrid1->SetBounds(4, 30, 412, 96, ui::kAnchorAll);
  StringGrid1->SetColCount(kColumns);
  // One row more than the data, for the headings: three rows of data make four.
  StringGrid1->SetRowCount(static_cast<int>(std::size(kGridRows)) + 1);
  StringGrid1->SetFixedCols(kFixedColumns);
  StringGrid1->SetDefaultRowHeight(kRowHeight);
  StringGrid1->SetGridLines(true);
  StringGrid1->SetOptions({.editing = true, .always_show_editor = true, .range_select = true, .col_sizing = true});
  StringGrid1->SetClipboardKeysToForm(true);
  // Cells takes the column first and the row second, the reverse of kGridRows. Row 0 holds the
  // headings, so data row r lands in grid row r + 1: "MY4N", at kGridRows[1][5], goes to
  // Cells[5][2].
  for (int c = 0; c < kColumns; ++c) {
    StringGrid1->Cells[c][0] = kGridColumns[c].heading;
    StringGrid1->SetColWidth(c, kGridColumns[c].width);
    for (size_t r = 0; r < std::size(kGridRows); ++r) StringGrid1->Cells[c][static_cast<int>(r) + 1] = kGridRows[r][c];
  }

  Label2 = new ui::Label(this, "Label2", "型番\t仕様\r\nAPW126\tAC100V");
  Label2->SetBounds(8, 134, 120, 26, ui::akLeft | ui::akBottom);
  Edit1 = new ui::Edit(this, "Edit1");
  Edit1->SetBounds(8, 166, 101, 20, ui::akLeft | ui::akBottom);
  Edit1->SetCharCase(ui::ecUpperCase);
  Edit1->SetImeMode(ui::imClose);
  CheckBox1 = new ui::CheckBox(this, "CheckBox1", "a -> A", true);
  CheckBox1->SetBounds(8, 192, 80, 17, ui::akLeft | ui::akBottom);

  Memo1 = new ui::Memo(this, "Memo1");
  Memo1->SetBounds(136, 134, 180, 52, ui::akLeft | ui::akRight | ui::akBottom);
  Memo1->SetColor(ui::clBtnFace);
  Memo1->SetWantTabs(true);
  Memo1->SetWordWrap(false);
  Memo1->Lines.Add("PL1\t運転表示");
  Memo1->Lines.Add("CR12\t運転指令");

  ListBox1 = new ui::ListBox(this, "ListBox1");
  ListBox1->SetBounds(136, 192, 180, 66, ui::akLeft | ui::akRight | ui::akBottom);
  ListBox1->SetItemHeight(kFontHeight);
  ListBox1->Items.Add("APW126\t  IDEC\t  赤");
  ListBox1->Items.Add("MY4N\t  OMRON");
  ListBox1->Items.Add("XA1\t  IDEC\t  非常停止");
  ListBox1->SetItemIndex(0);

  SpeedButton1 = new ui::SpeedButton(this, "SpeedButton1", "参照");
  SpeedButton1->SetBounds(324, 134, 35, 25, ui::akRight | ui::akBottom);
  Button1 = new ui::Button(this, "Button1", "更新", ui::mrOk);
  Button1->SetBounds(324, 200, 90, 25, ui::akRight | ui::akBottom);
  Button1->SetDefault(true);
  Button2 = new ui::Button(this, "Button2", "取り消し", ui::mrCancel);
  Button2->SetBounds(324, 230, 90, 25, ui::akRight | ui::akBottom);
  Button2->SetCancel(true);
  Button3 = new ui::Button(this, "Button3", "例外");
  Button3->SetBounds(324, 166, 90, 25, ui::akRight | ui::akBottom);

  // The tab order of the form designer: the edit boxes first.
  Edit1->SetTabOrder(0);
  Edit3->SetTabOrder(1);

  OnClose = [this](ui::CloseAction &action) { FormClose(action); };
  Button1->OnClick = [this] { Button1Click(); };
  Button2->OnClick = [this] { Button2Click(); };
  Button3->OnClick = [this] { Button3Click(); };
  SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
  StringGrid1->OnKeyUp = [this](int &key, ui::ShiftState shift) { StringGrid1KeyUp(key, shift); };
}

// A modal form keeps the action it was given, because show_modal holds that form as a local
// variable and it must not be freed here. A modeless one comes from new and outlives its command,
// so closing is where it asks to be freed.
void TcontrolsForm1::FormClose(ui::CloseAction &action) {
  sds_printf("\nFormClose\n");
  if (modeless_) action = ui::caFree;
}

// Also types a line into the host's command line, which runs it once the
// current command (or, for a modeless form, the current event) is done.
void TcontrolsForm1::Button1Click() {
  sds_printf("\nButton1Click %s\n", Edit1->Text().c_str());
  sds_sendmessage("(princ \"typed\")");
}

// A modal form needs no Close here, since the button carries mrCancel. A modeless form has no
// modal loop to end, so it closes itself, which leads to FormClose.
void TcontrolsForm1::Button2Click() {
  sds_printf("\nButton2Click\n");
  if (modeless_) Close();
}

// Prints nothing itself: the text of Edit1 travels in the exception to whoever catches it outside
// the handler.
void TcontrolsForm1::Button3Click() { throw ui::Exception("例外のﾃｽﾄ: " + Edit1->Text()); }

// Column and row count from 0 with the fixed ones included, as in Cells, so the first data row is
// reported as 1.
void TcontrolsForm1::SpeedButton1Click() {
  sds_printf("\nSpeedButton1Click %d,%d\n", StringGrid1->Col(), StringGrid1->Row());
}

// Ctrl+C copies the current cell as the grid-block copy would; the key is consumed.
void TcontrolsForm1::StringGrid1KeyUp(int &key, ui::ShiftState shift) {
  const bool ctrl = shift & ui::ssCtrl;
  const std::string cell = StringGrid1->Cells[StringGrid1->Col()][StringGrid1->Row()];
  // Reports before the key is cleared, so Ctrl+C prints 67 with ctrl=1. Other keys, and C without
  // Ctrl, keep their value for the caller.
  sds_printf(kKeyUpFormat, key, ctrl ? 1 : 0, cell.c_str());
  if (ctrl && key == 'C') key = 0;
}

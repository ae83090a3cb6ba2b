// The launcher window. Compiled with code page 932 literals.
#include "tabrun/form1.h"

#include <sys/stat.h>

#include "cp932/cp932.h"
#include "tabrun/delivery.h"
#include "tabrun/menu_file.h"
#include "tabrun/settings.h"
#include "ui/application.h"
#include "ui/ini_file.h"
#include "ui/message.h"
#include "ui/string_list.h"

namespace {

// Builds the launcher window, fills its tree from the menu file and turns clicks into status text
// or queued deliveries. Construction creates the widgets, restores the settings and stores the
// menu lines in lines_, which every later click searches again by group and item text. A double
// click copies the line's fields and the current CAD mode into delivery_, whose own thread does
// the sending.
constexpr const char *kDesignedCaption = " Quillrun 1.0";
constexpr const char *kFontFace = "ＭＳ Ｐゴシック";
constexpr int kFontHeight = 12;
constexpr int kButtonHeight = 19;
constexpr int kSeparatorWidth = 4;
constexpr int kTreeIndent = 19;
constexpr const char *kMenuMissing = "ﾌｧｲﾙが見つかりません．";
// One text for both causes, since run_menu_item reports either only as false.
constexpr const char *kNotSent = "送れません: CAD のウィンドウがないか, 64 KiB を超える文字列があります.";

// Anything at the path: a folder there is reported as unreadable, not as missing.
bool path_exists(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Without a "/" find_last_of gives npos, and npos + 1 wraps to 0, so the whole path comes back.
std::string file_name_of(const std::string &path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

TForm1::TForm1(std::string program_path, std::vector<std::string> arguments)
    : program_path_(std::move(program_path)), arguments_(std::move(arguments)) {
  // StatusBar1 does not exist yet; the lambda reads the member only when a report runs, and
  // nothing is queued before a double click.
  delivery_ = std::make_unique<DeliveryQueue>(widget(), [this] { StatusBar1->SetSimpleText(kNotSent); });
  SetCaption(kDesignedCaption);
  SetToolWindowSize(kDesignedWidth, kDesignedHeight);
  SetStayOnTop();
  SetFont(kFontFace, kFontHeight);

  ToolBar1 = new ui::ToolBar(this, "ToolBar1");
  ToolBar1->SetAlign(ui::alTop);
  CheckBox1 = new ui::CheckBox(this, "CheckBox1", "Auto", false);
  CheckBox1->SetFontBold(true);
  CheckBox1->SetFontColor(ui::clGray);
  CheckBox2 = new ui::CheckBox(this, "CheckBox2", "Intelli", true);
  CheckBox2->SetFontBold(true);
  CheckBox2->SetFontColor(ui::clRed);
  ToolBar1->Add(CheckBox1);
  ToolBar1->AddSeparator("ToolButton2", kSeparatorWidth);
  ToolBar1->Add(CheckBox2);
  ToolBar1->SetButtonHeight(kButtonHeight);

  TreeView1 = new ui::TreeView(this, "TreeView1");
  TreeView1->SetAlign(ui::alClient);
  TreeView1->SetIndent(kTreeIndent);
  StatusBar1 = new ui::StatusBar(this, "StatusBar1");
  StatusBar1->SetAlign(ui::alBottom);

  CheckBox1->OnClick = [this] { CheckBox1Click(); };
  CheckBox2->OnClick = [this] { CheckBox2Click(); };
  TreeView1->OnClick = [this] { TreeView1Click(); };
  TreeView1->OnDblClick = [this] { TreeView1DblClick(); };
  // Must stay last: it uses CheckBox1 and TreeView1 created above.
  FormCreate();
}

// The body runs before members and the base are destroyed, so FormDestroy can still read the
// window's place and CheckBox1.
TForm1::~TForm1() { FormDestroy(); }

void TForm1::FormCreate() {
  // Sets this thread's copy only; the delivery thread takes its mode from each queued item.
  cad_mode = kModeIntelliCAD;

  const ui::IniFile settings(settings_file_path(program_path_));
  // Each value applies at once: Left's default uses the designed width.
  SetLeft(settings.ReadInteger(kSettingsSection, kKeyLeft, ui::screen_width() - Width()));
  SetTop(settings.ReadInteger(kSettingsSection, kKeyTop, 0));
  SetWidth(settings.ReadInteger(kSettingsSection, kKeyWidth, kDefaultWidth));
  SetHeight(settings.ReadInteger(kSettingsSection, kKeyHeight, kDefaultHeight));
  CheckBox1->SetChecked(settings.ReadBool(kSettingsSection, kKeyChecked, false));

  // Runs after all four values are read, because the check needs the final size; only the position
  // is taken from the result.
  const WindowPlace place = keep_on_screen({Left(), Top(), Width(), Height()}, ui::screen_width(), ui::screen_height());
  SetLeft(place.left);
  SetTop(place.top);

  const std::string menu = menu_file_path(program_path_, arguments_);
  if (!path_exists(menu)) {
    ui::ShowMessage(cp932::from_utf8(menu) + kMenuMissing);
    return;
  }
  // Set before reading, so the caption names a menu file even when it turns out to be unreadable.
  SetCaption((" " + cp932::from_utf8(file_name_of(menu))).c_str());
  std::string reason;
  if (!read_menu_file(menu, lines_, reason)) {
    ui::ShowMessage(ui::file_open_message(cp932::from_utf8(menu), reason));
    return;
  }
  // Groups become root nodes and items their children; for_each_selected_line relies on these two
  // levels.
  for (const MenuGroup &group : build_menu_tree(lines_)) {
    ui::TreeNode *node = TreeView1->AddChild(nullptr, group.caption.c_str());
    for (const std::string &item : group.items) TreeView1->AddChild(node, item.c_str());
  }
}

void TForm1::FormDestroy() {
  lines_.clear();
  ui::IniFile settings(settings_file_path(program_path_));
  settings.WriteInteger(kSettingsSection, kKeyLeft, Left());
  settings.WriteInteger(kSettingsSection, kKeyTop, Top());
  settings.WriteInteger(kSettingsSection, kKeyWidth, Width());
  settings.WriteInteger(kSettingsSection, kKeyHeight, Height());
  settings.WriteBool(kSettingsSection, kKeyChecked, CheckBox1->Checked());
}

template <typename Act>
void TForm1::for_each_selected_line(Act act) {
  const ui::TreeNode *node = TreeView1->Selected();
  // A group node has no parent, so clicking it, or having no selection, does nothing.
  if (!node || !node->Parent()) return;
  for (const size_t line : find_item_lines(lines_, node->Parent()->Text(), node->Text())) act(lines_[line]);
}

void TForm1::TreeView1Click() {
  for_each_selected_line(
      [this](const std::string &line) { StatusBar1->SetSimpleText(split_field(line, kFieldDescription)); });
}

void TForm1::TreeView1DblClick() {
  for_each_selected_line([this](const std::string &line) {
    // Mode and desktop are copied now, on the launcher's thread, so switching the check boxes
    // later does not redirect items already waiting.
    delivery_->add({split_field(line, kFieldFolder), split_field(line, kFieldFile), split_field(line, kFieldCommand),
                    split_field(line, kFieldSecondCommand), cad_mode, cad_desktop});
  });
}

void TForm1::CheckBox1Click() {
  CheckBox1->SetFontColor(CheckBox1->Checked() ? ui::clRed : ui::clGray);
  // Keeps the two boxes opposite: checking "Auto" unchecks "Intelli" and sets cad_mode to 0,
  // unchecking it does the reverse and sets 1.
  CheckBox2->SetChecked(!CheckBox1->Checked());
  cad_mode = CheckBox1->Checked() ? kModeAutoCAD : kModeIntelliCAD;
}

void TForm1::CheckBox2Click() {
  CheckBox2->SetFontColor(CheckBox2->Checked() ? ui::clRed : ui::clGray);
  CheckBox1->SetChecked(!CheckBox2->Checked());
  cad_mode = CheckBox2->Checked() ? kModeIntelliCAD : kModeAutoCAD;
}

// The pick list's form and the pick: the file found beside the add-on, its
// lines of the kind offered, the chosen one cut into its values.
#include "kvdut/dialogs/refdata/pick_list.h"

#include <memory>

#include "kvdut/dialogs/dialog_owner.h"
#include "kvdut/dialogs/form_font.h"
#include "kvdut/hostlink/host_link.h"
#include "ui/exception.h"
#include "ui/message.h"

std::string picked_value;

namespace {

constexpr const char *kCaption = "参照ﾃﾞｰﾀ";
constexpr int kClientWidth = 212;
constexpr int kClientHeight = 156;
constexpr int kItemHeight = 12;

}  // namespace

TattForm2::TattForm2() {
  SetCaption(kCaption);
  SetBorderStyle(ui::bsToolWindow);
  SetClientSize(kClientWidth, kClientHeight);
  SetPosition(ui::poMainFormCenter);
  SetFont(kDialogFontFace, kDialogFontHeight);
  constexpr int kTopLeft = ui::akLeft | ui::akTop;
  ListBox1 = new ui::ListBox(this, "ListBox1");
  ListBox1->SetBounds(4, 4, 203, 101, kTopLeft);
  ListBox1->SetItemHeight(kItemHeight);
  Button1 = new ui::Button(this, "Button1", "流し込み", ui::mrOk);
  Button1->SetBounds(34, 122, 75, 25, kTopLeft);
  Button2 = new ui::Button(this, "Button2", "取り消し", ui::mrCancel);
  Button2->SetBounds(112, 122, 75, 25, kTopLeft);
  Button1->OnClick = [this] { Button1Click(); };
  // From the keyboard as from the mouse: Enter or a double-click on a line
  // pours it in, Esc cancels.
  Button1->SetDefault(true);
  Button2->SetCancel(true);
  ListBox1->OnDblClick = [this] {
    Button1Click();
    SetModalResult(ui::mrOk);
  };
}

void TattForm2::Button1Click() {
  const int index = ListBox1->ItemIndex();
  // The button's OK result does not depend on this handler, so with no line selected line_stored_
  // stays false and pick_reference_value reports no pick.
  if (index < 0) return;
  picked_value = ListBox1->Items[index];
  line_stored_ = true;
}

bool pick_reference_value(const char *file_name, std::string_view kind, ReferenceFields &picked) {
  picked_value = kind;
  // Must come before the form is created, since the owner applies to dialogs created afterwards.
  bind_dialog_owner();
  // The unique_ptr frees the form on every way out, the early returns and the exception included.
  const auto form = std::make_unique<TattForm2>();
  const std::string path = reference_folder(host_app_path) + file_name;
  std::string text, reason;
  switch (read_reference_file(path, text, reason)) {
    case ReferenceRead::Missing: return false;
    case ReferenceRead::Unreadable: throw ui::Exception(ui::file_open_message(path, reason));
    case ReferenceRead::Read: break;
  }
  for (const std::string &line : offered_lines(reference_lines(reference_text(text)), kind))
    form->ListBox1->Items.Add(line);
  // With nothing to offer, the list is not shown at all.
  if (form->ListBox1->Items.Count() == 0) return false;
  // The first line is preselected, so confirming at once picks it.
  form->ListBox1->SetItemIndex(0);
  // Both tests are needed: OK alone may come from a list without a selection. The caller's fields
  // stay untouched on this return.
  if (form->ShowModal() != ui::mrOk || !form->line_stored()) return false;
  // The list holds the line as shown, "A1\t  ACME"; the split trims the two added spaces, giving
  // "A1" and "ACME".
  picked = split_offered_line(picked_value);
  return true;
}

// Swapping with a temporary gives the string's buffer back, where clear() may keep it.
void release_picked_value() { std::string().swap(picked_value); }

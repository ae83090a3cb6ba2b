// The dialog commands: bind the owner, create the form, switch off what the
// mode does not use, show it; a modal form is destroyed by its command, a
// modeless one lives on until it is closed.
#include "kvdut/frame/dialog_commands.h"

#include "kvdut/dialogs/attall/attall.h"
#include "kvdut/dialogs/attned/attned.h"
#include "kvdut/dialogs/dialog_owner.h"
#include "kvdut/dialogs/typened/typened.h"
#include "ui/form.h"
#include "ui/form_owner.h"

namespace {

constexpr const char *kNoWindowSystem = "\nダイアログを表示できません: ウィンドウシステムがありません.\n";

// False, with a message, in a host that has no window system.
bool dialogs_available() {
  if (ui::windows_available()) return true;
  sds_printf(kNoWindowSystem);
  return false;
}

void run_attned() {
  if (!dialogs_available()) return;
  bind_dialog_owner();
  TattnedForm1 form;
}

// The last entity name among the arguments; false when there is none.
bool last_entity_name(const struct resbuf *args, sds_name out) {
  bool found = false;
  for (const struct resbuf *rb = args; rb; rb = rb->rbnext) {
    if (rb->restype != RTENAME) continue;
    out[0] = rb->resval.rlname[0];
    out[1] = rb->resval.rlname[1];
    found = true;
  }
  return found;
}

}  // namespace

void close_dialogs() { ui::free_kept_forms(); }

int c_cmd_attned(struct resbuf *) {
  run_attned();
  sds_retvoid();
  return RTNORM;
}

int attned(struct resbuf *) {
  run_attned();
  return RTNORM;
}

int typened(struct resbuf *) {
  if (dialogs_available()) {
    bind_dialog_owner();
    TtypenedForm1 form;
  }
  return RTNORM;
}

int c_attall(struct resbuf *) {
  if (dialogs_available()) {
    bind_dialog_owner();
    TattallForm1 form(AttallMode::Editing, nullptr);
    ui::Control *const pour_in_controls[] = {form.Button1, form.Edit1, form.Edit2, form.Button5};
    for (ui::Control *control : pour_in_controls) control->SetEnabled(false);
    form.ShowModal();
  }
  sds_retvoid();
  return RTNORM;
}

int attall(struct resbuf *args) {
  sds_name target;
  const bool has_target = last_entity_name(args, target);
  if (dialogs_available()) {
    bind_dialog_owner();
    TattallForm1 *form = ui::keep_form(new TattallForm1(AttallMode::PourIn, has_target ? target : nullptr));
    form->Button5->SetEnabled(false);
    form->Button3->SetEnabled(false);
    ui::GridOptions options = form->StringGrid1->Options();
    options.editing = false;
    options.always_show_editor = false;
    form->StringGrid1->SetOptions(options);
    form->Show();
  }
  sds_retvoid();
  return RTNORM;
}

// The dialog commands: bind the owner, run the form (whose creation runs the
// whole modal dialog), destroy it.
#include "frame/dialog_commands.h"

#include "dialogs/attned/attned.h"
#include "frame/request_loop.h"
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

}  // namespace

void bind_dialog_owner() { ui::set_application_window(host_main_window); }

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

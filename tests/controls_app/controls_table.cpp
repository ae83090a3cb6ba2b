// The controls application's function table: the controls form shown
// modally or modelessly from the host's command line.
#include <memory>

#include "controls_app/controls_form.h"
#include "kvdut/frame/application_table.h"
#include "kvdut/frame/request_loop.h"
#include "ui/form_owner.h"

namespace {

constexpr const char *kModalResult = "\nShowModal %d\n";

bool bind_owner() {
  if (!ui::windows_available()) return false;
  ui::set_application_window(host_main_window);
  return true;
}

// "c:uiform": the form modally; prints its modal result.
int show_modal(struct resbuf *) {
  if (bind_owner()) {
    TcontrolsForm1 form(false);
    sds_printf(kModalResult, form.ShowModal());
  }
  return sds_retvoid();
}

// "c:uimodeless": the form modelessly; it outlives the command.
int show_modeless(struct resbuf *) {
  if (bind_owner()) ui::keep_form(new TcontrolsForm1(true))->Show();
  return sds_retvoid();
}

// "uiforms": how many forms the application keeps.
int count_forms(struct resbuf *) { return sds_retint(ui::kept_form_count()); }

int spare(struct resbuf *) { return sds_retnil(); }

}  // namespace

constexpr int kFunctionCount = 16;
const FunctionEntry kFunctionTable[kFunctionCount] = {
    {"c:uiform", show_modal}, {"c:uimodeless", show_modeless},
    {"uiforms", count_forms}, {"ui_3", spare},
    {"ui_4", spare},          {"ui_5", spare},
    {"ui_6", spare},          {"ui_7", spare},
    {"ui_8", spare},          {"ui_9", spare},
    {"ui_10", spare},         {"ui_11", spare},
    {"ui_12", spare},         {"ui_13", spare},
    {"ui_14", spare},         {"ui_15", spare},
};

void release_forms() { ui::free_kept_forms(); }

const ApplicationTable kApplication = {kFunctionTable, kFunctionCount, "\ncontrols: %d functions\n", release_forms};

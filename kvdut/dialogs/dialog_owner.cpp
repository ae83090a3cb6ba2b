/*
 * One call passes the host link's main window to the UI library.
 */
#include "kvdut/dialogs/dialog_owner.h"

#include "kvdut/hostlink/host_link.h"
#include "ui/form.h"

void bind_dialog_owner() { ui::set_application_window(host_main_window); }

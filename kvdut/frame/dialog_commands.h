// The commands that open the dialogs.
#pragma once

#include "sds/sds.h"

// Frees the dialogs that outlived the commands that showed them.
void close_dialogs();
// "C:cmd_ATTNED": runs the AttNed dialog; no value, whatever the dialog did.
int c_cmd_attned(struct resbuf *args);
// "sds_ATTNED": runs the AttNed dialog; its value is the change list the
// dialog handed over on "更 新", else none is set.
int attned(struct resbuf *args);
// "sds_typened": runs the typened dialog; it sets no value of its own.
int typened(struct resbuf *args);
// "c:attall": the device list in the editing mode, modally; no value.
int c_attall(struct resbuf *args);
// "sds_attall": the device list in the pour-in mode, modelessly, with the
// last entity name among the arguments as the target device; no value.
int attall(struct resbuf *args);

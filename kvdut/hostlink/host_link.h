// What the host hands an application when it starts it: the application's
// own path and the host's main window. The request loop fills them; the
// dialogs read them without knowing the loop.
#pragma once

#include "sds/sds.h"

// The library's own path name; its folder holds the reference data files.
extern char host_app_path[SDS_APP_PATH_SIZE];
// The host's main window, owner of every dialog.
extern sds_hwnd host_main_window;

// The add-on's entry point and its conversation with the host: registration,
// dispatch of function calls, unregistration.
#pragma once

#include "sds/sds.h"

// The library's own path name; its folder holds the reference data files.
extern char host_app_path[SDS_APP_PATH_SIZE];
// The host's main window, owner of every dialog.
extern sds_hwnd host_main_window;

// The host's entry into the add-on: fetches the start-up values and serves
// requests for as long as the add-on is loaded.
extern "C" void SDS_EntryPoint(int32_t unused);
// Opens the conversation and answers requests; never returns.
[[noreturn]] void run_request_loop(int argc, char *argv[]);
// The load request: registers every table entry in order; RTERROR at the
// first refusal (earlier entries stay registered), else RTNORM after the banner.
int register_functions();
// The unload request: withdraws every table entry in order.
void unregister_functions();
// The function-call request: runs the called entry's handler; RTERROR for a
// code outside the table.
int dispatch_function_call();
// Sets CMDECHO to 0 and prints the load banner.
void announce_load();

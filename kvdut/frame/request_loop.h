// The add-on's entry point and its conversation with the host: registration,
// dispatch of function calls, unregistration.
#pragma once

#include "kvdut/hostlink/host_link.h"
#include "sds/sds.h"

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
// Sets CMDECHO to 0 and prints the application's load banner, if it has one.
void announce_load();

// The request loop: the host sends load, call and unload requests through
// sds_link and reads each reply status from the next one.
#include "kvdut/frame/request_loop.h"

#include "kvdut/frame/application_table.h"

// Serves the host for as long as the add-on is loaded. The entry point stores the start-up values,
// then the loop waits in sds_link and turns each request into registration, a handler call or
// withdrawal, all driven by kApplication. An entry's index is its code in all three, so the table
// must not change in between.
char host_app_path[SDS_APP_PATH_SIZE];
sds_hwnd host_main_window = 0;

namespace {

int32_t g_reserved = 0;  // the third start-up value; nothing reads it

constexpr const char *kLinkFailed = "リンクできません. sds_link() = %d\n";
constexpr const char *kUnknownFunction = "存在しない関数番号を受取りました.";

int reply_for(int result) { return result == RTNORM ? RSRSLT : RSERR; }

}  // namespace

extern "C" void SDS_EntryPoint(int32_t) {
  SDS_GetGlobals(host_app_path, &host_main_window, &g_reserved);
  char *argv[] = {host_app_path};
  run_request_loop(1, argv);
}

void run_request_loop(int argc, char *argv[]) {
  sds_init(argc, argv);
  // No request precedes the first sds_link, so it reports success.
  int status = RSRSLT;
  for (;;) {
    const int request = sds_link(status);
    if (request < 0) {
      sds_printf(kLinkFailed, request);
      sds_exit(-1);
    }
    // Without this reset, the RSERR of a failed call would be reported again after an unload or
    // ignored request, which set no status.
    status = RSRSLT;
    switch (request) {
      case SDS_RQXLOAD: status = reply_for(register_functions()); break;
      case SDS_RQXUNLD:
        unregister_functions();
        if (kApplication.release) kApplication.release();
        break;
      case SDS_RQSUBR: status = reply_for(dispatch_function_call()); break;
      default: break;  // save, end, quit and anything unknown: nothing to do
    }
  }
}

int register_functions() {
  for (int code = 0; code < kApplication.count; ++code) {
    if (sds_defun(kApplication.functions[code].name, static_cast<short>(code)) == 0) return RTERROR;
  }
  announce_load();
  return RTNORM;
}

void unregister_functions() {
  for (int code = 0; code < kApplication.count; ++code)
    sds_undef(kApplication.functions[code].name, static_cast<short>(code));
}

int dispatch_function_call() {
  const int code = sds_getfuncode();
  // With 16 entries the valid codes are 0 to 15.
  if (code < 0 || code >= kApplication.count) {
    sds_fail(kUnknownFunction);
    return RTERROR;
  }
  struct resbuf *args = sds_getargs();
  const int result = kApplication.functions[code].handler(args);
  // The list goes only after the handler has returned, so whatever a handler keeps longer must be
  // copied.
  sds_relrb(args);
  return result;
}

void announce_load() {
  struct resbuf value {};
  value.restype = RTSHORT;
  value.resval.rint = 0;
  sds_setvar("CMDECHO", &value);
  if (kApplication.banner) sds_printf(kApplication.banner, kApplication.count);
}

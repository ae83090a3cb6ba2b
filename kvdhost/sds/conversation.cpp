// The exported operations of the request conversation and the handler's
// LISP value.
#include <cstring>

#include "kvdhost/pieces/pieces.h"
#include "kvdhost/values/convert.h"
#include "sds/sds.h"

using host::pieces::Application;
using host::pieces::applications;

namespace {

// The application on whose behalf an operation runs; nullptr outside one.
Application *caller() { return applications().active(); }

// Every sds_ret function that gets past its own checks ends here. A result is accepted only while
// a call is in progress, and a later one replaces an earlier one, so the last value set before the
// handler returns stands.
int set_result(host::lisp::Value value) {
  Application *app = caller();
  if (!app || !app->in_call) return RTERROR;
  app->result = std::move(value);
  app->has_result = true;
  return RTNORM;
}

}  // namespace

extern "C" {

// Each output is optional. The path buffer must hold SDS_APP_PATH_SIZE bytes: a longer path is cut
// to one byte less, and the terminator is written even when no application is active and the path
// is empty.
void SDS_GetGlobals(char *app_path, sds_hwnd *main_window, int32_t *reserved) {
  Application *app = caller();
  if (app_path) {
    const std::string path = app ? app->path() : std::string();
    const size_t n = std::min(path.size(), size_t{SDS_APP_PATH_SIZE} - 1);
    std::memcpy(app_path, path.data(), n);
    app_path[n] = '\0';
  }
  if (main_window) *main_window = applications().main_window_id();
  if (reserved) *reserved = 0;
}

// The arguments are ignored; the call only tells whether an application is active.
int sds_init(int, char *[]) { return caller() ? RTNORM : RTERROR; }

int sds_link(int status) {
  Application *app = caller();
  if (!app) return RTERROR;
  return app->link(status);
}

void sds_exit(int) {
  Application *app = caller();
  if (app) app->exit();
  std::abort();  // only reached when called outside an application
}

// Failure is reported as 0 here, not as RTERROR as in sds_undef.
int sds_defun(const char *name, short code) {
  Application *app = caller();
  if (!app || !name) return 0;
  return applications().define_function(*app, name, code);
}

int sds_undef(const char *name, short code) {
  Application *app = caller();
  if (!app || !name) return RTERROR;
  return applications().undefine_function(*app, name, code);
}

int sds_getfuncode(void) {
  Application *app = caller();
  if (!app || !app->in_call) return RTERROR;
  return app->function_code;
}

// Each fetch is counted, even if the argument list is empty, and is answered with a fresh copy of
// the chain.
struct resbuf *sds_getargs(void) {
  Application *app = caller();
  if (!app) return nullptr;
  ++app->argument_fetches;
  return host::values::copy_chain(app->arguments);
}

// Only records the message, with null kept as an empty string; control returns to the handler,
// which must still end by itself.
void sds_fail(const char *message) {
  Application *app = caller();
  if (app) app->failure = message ? message : "";
}

int sds_retvoid(void) { return set_result(host::lisp::make_void()); }
// LISP nil is the null value, so has_result is what tells a nil result from none at all.
int sds_retnil(void) { return set_result(nullptr); }
int sds_rett(void) { return set_result(host::lisp::make_t()); }
int sds_retint(int value) { return set_result(host::lisp::make_int(value)); }
int sds_retreal(sds_real value) { return set_result(host::lisp::make_real(value)); }

// Three coordinates are read, so a flat point needs its z set as well.
int sds_retpoint(const sds_point point) {
  if (!point) return RTERROR;
  return set_result(host::lisp::make_list(
      {host::lisp::make_real(point[0]), host::lisp::make_real(point[1]), host::lisp::make_real(point[2])}));
}

int sds_retstr(const char *text) { return set_result(host::lisp::make_str(text ? text : "")); }

// Wraps the two words in a temporary node, so that names take the same conversion as sds_retval.
// Types other than entity and selection set names are refused.
int sds_retname(const sds_name name, int type) {
  if (!name || (type != RTENAME && type != RTPICKS)) return RTERROR;
  struct resbuf rb {};
  rb.restype = static_cast<short>(type);
  rb.resval.rlname[0] = name[0];
  rb.resval.rlname[1] = name[1];
  return set_result(host::values::node_to_value(&rb));
}

// Takes the whole chain as one list, where sds_retval converts a single node.
int sds_retlist(const struct resbuf *list) { return set_result(host::values::chain_to_list(list)); }
int sds_retval(const struct resbuf *value) { return set_result(host::values::node_to_value(value)); }

}  // extern "C"

// The exported operations on host variables, LISP symbols, typed input and
// the command line.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "kvdhost/pieces/pieces.h"
#include "kvdhost/values/convert.h"
#include "sds/sds.h"

using host::pieces::Variable;

extern "C" {

// Carries host variables, symbols, text and input between an application and the host's own
// services. Variables cross as a type code plus the one matching field, copied out of or into a
// result buffer. Output is formatted here before it reaches the command line, while symbols and
// typed input are passed straight to it. Null names, formats and texts are refused before any
// service is called.
int sds_getvar(const char *name, struct resbuf *result) {
  if (!name || !result) return RTERROR;
  const Variable *v = host::pieces::variables().variable(name);
  if (!v) return RTERROR;
  result->rbnext = nullptr;
  result->restype = static_cast<short>(v->type);
  switch (v->type) {
    // The caller's buffer gets its own string, so it does not point into the variable's storage.
    case RTSTR: result->resval.rstring = host::values::copy_string(v->text); break;
    case RTSHORT: result->resval.rint = static_cast<short>(v->integer); break;
    case RTLONG: result->resval.rlong = v->integer; break;
    case RTREAL: result->resval.rreal = v->real; break;
    // Any other type is delivered as a point, with all three coordinates filled.
    default:
      for (int i = 0; i < 3; ++i) result->resval.rpoint[i] = v->point[i];
      break;
  }
  return RTNORM;
}

int sds_setvar(const char *name, const struct resbuf *value) {
  if (!name || !value) return RTERROR;
  Variable v;
  v.type = value->restype;
  switch (value->restype) {
    // A null string is stored as an empty one.
    case RTSTR: v.text = value->resval.rstring ? value->resval.rstring : ""; break;
    case RTSHORT: v.integer = value->resval.rint; break;
    case RTLONG: v.integer = value->resval.rlong; break;
    case RTREAL: v.real = value->resval.rreal; break;
    case RTPOINT:
    case RT3DPOINT:
      for (int i = 0; i < 3; ++i) v.point[i] = value->resval.rpoint[i];
      break;
    // Unlike reading, writing refuses types outside this list rather than treating them as points.
    default: return RTERROR;
  }
  return host::pieces::variables().set_variable(name, v) ? RTNORM : RTERROR;
}

int sds_printf(const char *format, ...) {
  if (!format) return RTERROR;
  va_list ap, again;
  va_start(ap, format);
  // The measuring pass uses up the first argument list, so the real pass needs its own copy.
  va_copy(again, ap);
  const int n = std::vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  if (n < 0) {
    va_end(again);
    return RTERROR;
  }
  // The extra byte is for the terminator, which is trimmed off again below: printing 42 with %d
  // measures 2, allocates 3 and keeps 2.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.resize(static_cast<size_t>(n));
  host::pieces::command_line().print(text);
  return n;
}

int sds_putsym(const char *name, struct resbuf *value) {
  if (!name || !*name) return RTERROR;
  host::pieces::command_line().set_symbol(name, host::values::node_to_value(value));
  return RTNORM;
}

// Queues the text as input and returns without waiting for it to be processed.
int sds_sendmessage(const char *text) {
  if (!text) return RTERROR;
  host::pieces::command_line().queue_input(text);
  return RTNORM;
}

sds_hwnd sds_getmainhwnd(void) { return host::pieces::applications().main_window_id(); }

}  // extern "C"

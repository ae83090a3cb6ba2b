// Argument checks shared by the host's LISP built-ins, with the dialect's messages.
#pragma once

#include <string>

#include "kvdhost/lisp/interp.h"

namespace host::app {

// Refuses too few or too many arguments.
inline void need(const lisp::Args &args, size_t min, size_t max) {
  if (args.size() < min) throw lisp::LispError{"too few arguments"};
  if (args.size() > max) throw lisp::LispError{"too many arguments"};
}

// Refuses an argument that fails the named check ("stringp", "lentityp", ...).
[[noreturn]] inline void bad_argument(const char *check, const lisp::Value &v) {
  throw lisp::LispError{std::string("bad argument type: ") + check + ": " + lisp::print_value(v, true)};
}

}  // namespace host::app

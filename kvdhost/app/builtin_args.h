// Argument checks shared by the host's LISP built-ins, with the dialect's messages.
#pragma once

#include <string>

#include "kvdhost/db/entity.h"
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

// A list of two or three numbers.
inline bool is_point(const lisp::Value &v) {
  auto items = lisp::list_items(v);
  if (items.size() < 2 || items.size() > 3) return false;
  for (const auto &item : items)
    if (!lisp::is_number(item)) return false;
  return true;
}

// A point argument (Z 0 when given two numbers); refuses anything else.
inline db::Point point_of(const lisp::Value &v) {
  if (!is_point(v)) bad_argument("pointp", v);
  auto items = lisp::list_items(v);
  return {lisp::as_double(items[0]), lisp::as_double(items[1]), items.size() > 2 ? lisp::as_double(items[2]) : 0.0};
}

inline lisp::Value point_value(const db::Point &p) {
  return lisp::make_list({lisp::make_real(p[0]), lisp::make_real(p[1]), lisp::make_real(p[2])});
}

}  // namespace host::app

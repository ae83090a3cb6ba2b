// Shared by the built-ins: argument checks that raise the dialect's error
// messages.
#include "kvdhost/lisp/detail.h"

namespace host::lisp::detail {

void fail(std::string message) { throw LispError{std::move(message)}; }

void bad_type(std::string_view predicate, const Value &v) {
  fail("bad argument type: " + std::string(predicate) + ": " + print_value(v, true));
}

void need_count(const Args &args, size_t min, size_t max) {
  if (args.size() < min) fail("too few arguments");
  if (args.size() > max) fail("too many arguments");
}

double need_number(const Value &v) {
  if (!is_number(v)) bad_type("numberp", v);
  return as_double(v);
}

// Refuses every real, even a whole one such as 2.0; need_number takes both kinds.
int32_t need_int(const Value &v) {
  if (!is_type(v, Type::Int)) bad_type("fixnump", v);
  return v->i;
}

// The reference points into v's object, so it holds only while that value is kept alive.
const std::string &need_str(const Value &v) {
  if (!is_type(v, Type::Str)) bad_type("stringp", v);
  return v->s;
}

// Nil passes as the empty list. Only the first cell is looked at, so a dotted list passes too.
void need_list(const Value &v) {
  if (v && v->type != Type::Cons) bad_type("listp", v);
}

// The text is dropped while no output is set.
void write_output(Interp &in, std::string_view text) {
  if (in.output) in.output(text);
}

}  // namespace host::lisp::detail

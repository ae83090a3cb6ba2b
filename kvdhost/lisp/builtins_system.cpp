// Output (princ, prin1, print, terpri, prompt) and the built-ins that reach
// the interpreter itself: read, eval, set, boundp, load, exit.
#include "kvdhost/lisp/detail.h"

namespace host::lisp::detail {

namespace {

// princ, prin1 and print take an optional file; the host has none to offer,
// so output always goes to the command line.
Value write_value(Interp &in, Args &a, bool readable, bool as_print) {
  need_count(a, 0, 2);
  if (a.empty()) {
    if (!as_print) return make_void();
    write_output(in, "\n");
    return make_void();
  }
  std::string text = print_value(a[0], readable);
  if (as_print) text = "\n" + text + " ";
  write_output(in, text);
  return a[0];
}

const std::string &need_symbol(const Value &v) {
  if (!is_type(v, Type::Sym) || v->s.empty()) bad_type("symbolp", v);
  return v->s;
}

}  // namespace

void define_system_builtins(Interp &interp) {
  interp.define("PRINC", [](Interp &in, Args &a) { return write_value(in, a, false, false); });
  interp.define("PRIN1", [](Interp &in, Args &a) { return write_value(in, a, true, false); });
  interp.define("PRINT", [](Interp &in, Args &a) { return write_value(in, a, true, true); });
  interp.define("TERPRI", [](Interp &in, Args &a) {
    need_count(a, 0, 0);
    write_output(in, "\n");
    return Value();
  });
  interp.define("PROMPT", [](Interp &in, Args &a) {
    need_count(a, 1, 1);
    write_output(in, need_str(a[0]));
    return Value();
  });
  interp.define("READ", [](Interp &, Args &a) {
    need_count(a, 0, 1);
    if (a.empty()) return Value();
    Value form;
    size_t pos = 0;
    if (!read_next(need_str(a[0]), pos, form)) return Value();
    return form;
  });
  interp.define("EVAL", [](Interp &in, Args &a) {
    need_count(a, 1, 1);
    return in.eval(a[0]);
  });
  interp.define("SET", [](Interp &in, Args &a) {
    need_count(a, 2, 2);
    in.set_global(need_symbol(a[0]), a[1]);
    return a[1];
  });
  interp.define("BOUNDP", [](Interp &in, Args &a) {
    need_count(a, 1, 1);
    if (!a[0]) return Value();
    return in.is_bound(need_symbol(a[0])) ? make_t() : nullptr;
  });
  // Without a loader, or when loading fails, the optional second argument is
  // the result; otherwise the failure is the error.
  interp.define("LOAD", [](Interp &in, Args &a) {
    need_count(a, 1, 2);
    const std::string &path = need_str(a[0]);
    try {
      if (!in.load_file) fail("LOAD failed: " + print_value(a[0], true));
      return in.load_file(path);
    } catch (const LispError &e) {
      if (a.size() < 2 || e.cancelled) throw;
      return a[1];
    }
  });
  auto quit = [](Interp &, Args &a) -> Value {
    need_count(a, 0, 0);
    fail("quit / exit abort");
  };
  interp.define("EXIT", quit);
  interp.define("QUIT", quit);
}

}  // namespace host::lisp::detail

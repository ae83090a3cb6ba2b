// The LISP command line's reader and evaluator: symbols, special forms,
// built-in functions, and the functions applications register.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kvdhost/lisp/value.h"

namespace host::lisp {

// Raised inside the evaluator; caught at the command line and printed as
// "; error: MESSAGE". Never leaves the host.
struct LispError {
  std::string message;
  bool cancelled = false;  // the user interrupted: no handler inside LISP may keep it
};

// The message of an evaluation the user interrupted.
inline constexpr const char *kCancelledMessage = "Function cancelled";

// Reads every expression of `source` (code page 932 text). Throws LispError on
// unbalanced parentheses or an unterminated string.
std::vector<Value> read_all(std::string_view source);
// True when `source` ends inside a list, a string or a block comment, so that
// more lines would complete it; false when it reads whole or has another fault.
bool is_unfinished(std::string_view source);

class Interp {
 public:
  Interp();  // defines the language's built-ins

  // Evaluates one expression; throws LispError ("stack overflow" for runaway
  // recursion, which never exhausts the machine stack).
  Value eval(const Value &form);
  // Calls a function value (Subr, Lambda, a symbol naming one, or a lambda
  // list) with evaluated arguments; throws LispError.
  Value apply(const Value &fn, Args &args);

  // Symbols' current values (a function's local while it runs, since scope is
  // dynamic); names are upper-cased (ASCII) on the way in.
  void set_global(std::string_view name, Value value);
  Value get_global(std::string_view name) const;  // nil when unbound
  bool is_bound(std::string_view name) const;
  void unbind(std::string_view name);
  // Binds a built-in function to a symbol.
  void define(std::string_view name, Builtin fn);
  // Evaluation steps (forms evaluated, loop turns) allowed from now on, beyond
  // which evaluation fails with "too many evaluation steps" until the limit is
  // set again; 0, the default, allows any number. Bounds what untrusted input
  // may cost.
  void set_step_limit(uint64_t steps) {
    step_limit_ = steps;
    steps_ = 0;
  }

  // Set while the user may interrupt: once it holds a non-zero value, the
  // next evaluation step fails with a cancelled LispError.
  volatile std::sig_atomic_t *interrupt = nullptr;

  // Where princ, print, prin1, terpri and prompt write (code page 932 bytes).
  std::function<void(std::string_view)> output;
  // Loads a LISP file for `load` (path as given); returns its last value and
  // throws LispError on failure. Unset, `load` fails with "LOAD failed: ...".
  std::function<Value(const std::string &)> load_file;

 private:
  // Shallow dynamic binding: a symbol's current value lives in globals_ (nil
  // means unbound; entries are never erased, so pointers to them stay valid)
  // and a binding pushes the value it hides onto saved_, restored when it ends.
  std::unordered_map<std::string, Value> globals_;
  std::vector<std::pair<Value *, Value>> saved_;
  int calls_ = 0;               // user-function calls in progress
  int entries_ = 0;             // nested entries through eval/apply
  uintptr_t stack_base_ = 0;    // frame address where this stack stretch began
  uintptr_t stack_budget_ = 0;  // bytes the stretch may use below its base
  uint64_t step_limit_ = 0;     // 0: no limit
  uint64_t steps_ = 0;          // taken since the limit was set
  friend struct Evaluator;
  friend struct StackStretch;
};

}  // namespace host::lisp

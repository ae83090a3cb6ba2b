// The evaluator: symbols with dynamic scope (shallow binding), special forms,
// function calls, and the guard that turns runaway recursion into an error.
#include "kvdhost/lisp/interp.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <numbers>

#include "kvdhost/lisp/detail.h"

namespace host::lisp {

namespace {

using detail::fail;

// User-function calls in progress before "stack overflow" is reported.
constexpr int kMaxCallDepth = 4000;
// Stack bytes the evaluator may use below the frame where it was entered, on a
// stack of unknown size (a coroutine's): safe on a 1 MiB stack, with room left
// for the caller and for built-ins.
constexpr uintptr_t kStackBudget = 512 * 1024;
// On a thread's own stack, whose bounds are known: what is left of it but a
// reserve (this much, or half of what is left when that is less), up to a cap.
constexpr uintptr_t kThreadStackReserve = 1024 * 1024;
constexpr uintptr_t kMaxThreadStackBudget = 64 * 1024 * 1024;
// An entry further than this from the current stretch's base is on another stack.
constexpr uintptr_t kOtherStackDistance = 2 * kStackBudget;

constexpr const char *kStackOverflow = "stack overflow";
constexpr const char *kTooManySteps = "too many evaluation steps";
constexpr const char *kTooFew = "too few arguments";
constexpr const char *kTooMany = "too many arguments";

// Special forms are Subr values whose `i` holds one of these codes.
enum SpecialForm : int32_t {
  kNotSpecial = 0,
  kQuote,
  kFunction,
  kSetq,
  kDefun,
  kLambda,
  kProgn,
  kIf,
  kCond,
  kWhile,
  kRepeat,
  kForeach,
  kAnd,
  kOr,
};

struct SpecialFormName {
  const char *name;
  SpecialForm code;
};

constexpr SpecialFormName kSpecialForms[] = {
    {"QUOTE", kQuote},   {"FUNCTION", kFunction}, {"SETQ", kSetq},       {"DEFUN", kDefun},
    {"LAMBDA", kLambda}, {"PROGN", kProgn},       {"IF", kIf},           {"COND", kCond},
    {"WHILE", kWhile},   {"REPEAT", kRepeat},     {"FOREACH", kForeach}, {"AND", kAnd},
    {"OR", kOr},
};

uintptr_t frame_address() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

// How far below `here` evaluation may go: most of the rest of the thread's
// stack when `here` is on it, kStackBudget elsewhere (a coroutine's stack).
uintptr_t stack_budget_below(uintptr_t here) {
  thread_local uintptr_t low = 0, high = 0;
  thread_local bool known = false;
  if (!known) {
    known = true;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void *addr = nullptr;
      size_t size = 0;
      if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
        low = reinterpret_cast<uintptr_t>(addr);
        high = low + size;
      }
      pthread_attr_destroy(&attr);
    }
  }
  if (here <= low || here > high) return kStackBudget;
  uintptr_t remaining = here - low;
  uintptr_t reserve = std::min(kThreadStackReserve, remaining / 2);
  return std::min(remaining - reserve, kMaxThreadStackBudget);
}

size_t count_items(const Value &list) {
  size_t n = 0;
  for (const Object *p = list.get(); p && p->type == Type::Cons; p = p->cdr.get()) ++n;
  return n;
}

void need_form_count(const Value &args, size_t min, size_t max) {
  size_t n = count_items(args);
  if (n < min) fail(kTooFew);
  if (n > max) fail(kTooMany);
}

const Value &second(const Value &list) { return list->cdr->car; }

bool is_lambda_form(const Value &v) {
  return v && v->type == Type::Cons && v->car && v->car->type == Type::Sym && v->car->s == "LAMBDA";
}

// Checks a parameter list "(a b / c d)": symbols only.
void check_params(const Value &params) {
  if (params && params->type != Type::Cons) detail::bad_type("listp", params);
  for (const Object *p = params.get(); p; p = p->cdr.get()) {
    if (p->type != Type::Cons) detail::bad_type("listp", params);
    if (!p->car || p->car->type != Type::Sym) detail::bad_type("symbolp", p->car);
  }
}

Value make_lambda(std::string name, const Value &params, const Value &body) {
  check_params(params);
  auto o = std::make_shared<Object>();
  o->type = Type::Lambda;
  o->s = std::move(name);
  o->car = params;
  o->cdr = body;
  return o;
}

}  // namespace

// Marks where a stretch of evaluation begins on the machine stack. Entries from
// built-ins nest in the current stretch; an entry from another stack (a
// coroutine) starts a new one.
struct StackStretch {
  Interp &in;
  uintptr_t saved_base, saved_budget;
  explicit StackStretch(Interp &interp)
      : in(interp), saved_base(interp.stack_base_), saved_budget(interp.stack_budget_) {
    uintptr_t here = frame_address();
    if (in.entries_ == 0 || here > in.stack_base_ || in.stack_base_ - here > kOtherStackDistance) {
      in.stack_base_ = here;
      in.stack_budget_ = stack_budget_below(here);
    }
    ++in.entries_;
  }
  ~StackStretch() {
    --in.entries_;
    in.stack_base_ = saved_base;
    in.stack_budget_ = saved_budget;
  }
  StackStretch(const StackStretch &) = delete;
  StackStretch &operator=(const StackStretch &) = delete;
};

struct Evaluator {
  // Restores the bindings and call count taken during one evaluation.
  struct Scope {
    Interp &in;
    uint32_t mark;
    int32_t calls = 0;
    explicit Scope(Interp &interp) : in(interp), mark(static_cast<uint32_t>(interp.saved_.size())) {}
    ~Scope() {
      auto &saved = in.saved_;
      while (saved.size() > mark) {
        *saved.back().first = std::move(saved.back().second);
        saved.pop_back();
      }
      in.calls_ -= calls;
    }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
    void enter_call() {
      ++calls;
      if (++in.calls_ > kMaxCallDepth) fail(kStackOverflow);
    }
  };

  static Value lookup(Interp &in, const std::string &name) {
    auto it = in.globals_.find(name);
    return it == in.globals_.end() ? nullptr : it->second;
  }

  static void assign(Interp &in, const std::string &name, Value v) { in.globals_[name] = std::move(v); }

  static void bind(Interp &in, const std::string &name, Value v) {
    Value &slot = in.globals_.try_emplace(name).first->second;
    in.saved_.emplace_back(&slot, std::move(slot));
    slot = std::move(v);
  }

  // One evaluation step (a form, a loop's turn) against the interpreter's limit.
  static void count_step(Interp &in) {
    if (in.step_limit_ != 0 && ++in.steps_ > in.step_limit_) fail(kTooManySteps);
    check_interrupt(in);
  }

  static void check_interrupt(const Interp &in) {
    if (in.interrupt && *in.interrupt) throw LispError{kCancelledMessage, true};
  }

  // Out of line so that taking the frame address does not cost eval a frame pointer.
  [[gnu::noinline]] static void check_stack(Interp &in) {
    uintptr_t here = frame_address();
    if (here < in.stack_base_ && in.stack_base_ - here > in.stack_budget_) fail(kStackOverflow);
  }

  // A function value's parameters and body: a user function, a "(lambda ...)"
  // list, or a classic "(params . body)" list. False for anything else. The
  // pointers stay valid while the caller holds `fn`.
  static bool function_parts(const Value &fn, const Object *&params, const Object *&body) {
    if (!fn) return false;
    if (fn->type == Type::Lambda) {
      params = fn->car.get();
      body = fn->cdr.get();
      return true;
    }
    if (fn->type != Type::Cons) return false;
    if (is_lambda_form(fn)) {
      if (!fn->cdr || fn->cdr->type != Type::Cons) return false;
      params = fn->cdr->car.get();
      body = fn->cdr->cdr.get();
      return true;
    }
    if (fn->car && fn->car->type != Type::Cons) return false;
    params = fn->car.get();
    body = fn->cdr.get();
    return true;
  }

  static bool is_callable(const Value &fn) {
    if (!fn) return false;
    if (fn->type == Type::Subr) return static_cast<bool>(fn->fn);
    if (fn->type == Type::Lambda) return true;
    const Object *params, *body;
    return function_parts(fn, params, body);
  }

  // Binds parameters to arguments and locals (after "/") to nil.
  static void bind_params(Interp &in, const Object *params, Args &args) {
    size_t used = 0;
    bool locals = false;
    for (const Object *p = params; p; p = p->cdr.get()) {
      if (p->type != Type::Cons) fail("bad argument type: listp: dotted parameter list");
      if (!p->car || p->car->type != Type::Sym) detail::bad_type("symbolp", p->car);
      const std::string &name = p->car->s;
      if (!locals && name == "/") {
        locals = true;
        continue;
      }
      if (locals) {
        bind(in, name, nullptr);
        continue;
      }
      if (used == args.size()) fail(kTooFew);
      bind(in, name, std::move(args[used++]));
    }
    if (used < args.size()) fail(kTooMany);
  }

  // Evaluates all of `body` but its last form, which is returned for the caller.
  static Value all_but_last(Interp &in, const Object *body) {
    const Object *p = body;
    for (; p && p->type == Type::Cons && p->cdr; p = p->cdr.get()) eval(in, p->car);
    return p && p->type == Type::Cons ? p->car : nullptr;
  }

  // Evaluates every form of `body`; the last one's value, nil when empty.
  static Value eval_forms(Interp &in, const Object *body) {
    Value result;
    for (const Object *p = body; p && p->type == Type::Cons; p = p->cdr.get()) result = eval(in, p->car);
    return result;
  }

  [[gnu::noinline]] static Value function_value(Interp &in, const Value &head) {
    if (!head) fail("bad function: nil");  // (nil) and (() 1)
    if (head->type == Type::Sym) {
      Value fn = lookup(in, head->s);
      if (!is_callable(fn)) fail("no function definition: " + head->s);
      return fn;
    }
    if (head->type != Type::Cons) fail("bad function: " + print_value(head, true));
    Value fn = eval(in, head);
    if (fn && fn->type == Type::Sym) fn = lookup(in, fn->s);
    if (!is_callable(fn)) fail("bad function: " + print_value(fn, true));
    return fn;
  }

  static const std::string &need_variable(const Value &name) {
    if (!name || name->type != Type::Sym || name->s.empty()) detail::bad_type("symbolp", name);
    return name->s;
  }

  // The helpers below replace `form` by their result, or for tail_form and
  // enter_call by the form to evaluate next, so that eval's own frame holds
  // no temporaries. Each special form has its own small frame.
  static Value eval(Interp &in, const Value &form);
  static void eval_into(Interp &in, const Value &form, Value &result);
  [[gnu::noinline]] static bool tail_form(Interp &in, int32_t code, Value &form);
  [[gnu::noinline]] static void enter_call(Interp &in, Scope &scope, const Value &fn, Args &args, Value &form);
  [[gnu::noinline]] static void special_form(Interp &in, int32_t code, Value &form);
  [[gnu::noinline]] static void quote_form(int32_t code, Value &form);
  [[gnu::noinline]] static void defun_form(Interp &in, Value &form);
  [[gnu::noinline]] static void setq_form(Interp &in, Value &form);
  [[gnu::noinline]] static void loop_form(Interp &in, int32_t code, Value &form);
  [[gnu::noinline]] static void foreach_form(Interp &in, Value &form);
  [[gnu::noinline]] static void and_or_form(Interp &in, int32_t code, Value &form);
  static Value apply(Interp &in, const Value &fn, Args &args);
};

// One frame per nesting level, kept small: tail positions (if, progn, cond, a
// user function's last body form) loop here instead of recursing, and all but
// the argument evaluation happens in helpers.
Value Evaluator::eval(Interp &in, const Value &form) {
  Value result;
  eval_into(in, form, result);
  return result;
}

void Evaluator::eval_into(Interp &in, const Value &first_form, Value &result) {
  check_stack(in);
  Scope scope(in);
  Value form = first_form;
  for (;;) {
    count_step(in);
    if (!form) {
      result = nullptr;
      return;
    }
    if (form->type == Type::Sym) {
      result = lookup(in, form->s);
      return;
    }
    if (form->type != Type::Cons) {
      result = std::move(form);
      return;
    }
    Value fn = function_value(in, form->car);
    if (fn->type == Type::Subr && fn->i != kNotSpecial) {
      if (fn->i == kIf || fn->i == kProgn || fn->i == kCond) {
        if (tail_form(in, fn->i, form)) continue;
      } else {
        special_form(in, fn->i, form);
      }
      result = std::move(form);
      return;
    }
    Args values(count_items(form->cdr));
    Value *slot = values.data();
    for (const Object *p = form->cdr.get(); p && p->type == Type::Cons; p = p->cdr.get())
      eval_into(in, p->car, *slot++);
    if (fn->type == Type::Subr) {
      result = fn->fn(in, values);
      // A question the interrupt cancelled returns as answered with nothing.
      check_interrupt(in);
      return;
    }
    enter_call(in, scope, fn, values, form);
  }
}

// True with `form` replaced by the form in tail position; false with it
// replaced by the final value.
bool Evaluator::tail_form(Interp &in, int32_t code, Value &form) {
  Value args = form->cdr;
  switch (code) {
    case kIf: {
      need_form_count(args, 2, 3);
      if (eval(in, args->car))
        form = second(args);
      else
        form = args->cdr->cdr ? args->cdr->cdr->car : nullptr;
      return true;
    }
    case kProgn: form = all_but_last(in, args.get()); return true;
    default:  // kCond
      for (const Object *c = args.get(); c && c->type == Type::Cons; c = c->cdr.get()) {
        const Value &clause = c->car;
        if (!clause || clause->type != Type::Cons) detail::bad_type("consp", clause);
        Value test = eval(in, clause->car);
        if (!test) continue;
        if (!clause->cdr) {
          form = std::move(test);
          return false;
        }
        form = all_but_last(in, clause->cdr.get());
        return true;
      }
      form = nullptr;
      return false;
  }
}

// Binds a user function's parameters in `scope`, evaluates all of its body but
// the last form, and leaves that form in `form` for the caller to evaluate.
void Evaluator::enter_call(Interp &in, Scope &scope, const Value &fn, Args &args, Value &form) {
  const Object *params = nullptr, *body = nullptr;
  function_parts(fn, params, body);
  scope.enter_call();
  bind_params(in, params, args);
  form = all_but_last(in, body);
}

void Evaluator::special_form(Interp &in, int32_t code, Value &form) {
  switch (code) {
    case kQuote:
    case kFunction:
    case kLambda: return quote_form(code, form);
    case kDefun: return defun_form(in, form);
    case kSetq: return setq_form(in, form);
    case kWhile:
    case kRepeat: return loop_form(in, code, form);
    case kForeach: return foreach_form(in, form);
    case kAnd:
    case kOr: return and_or_form(in, code, form);
    default: fail("bad function: " + print_value(form->car, true));
  }
}

void Evaluator::quote_form(int32_t code, Value &form) {
  Value args = form->cdr;
  if (code == kLambda) {
    if (!args) fail(kTooFew);
    form = make_lambda("", args->car, args->cdr);
    return;
  }
  need_form_count(args, 1, 1);
  const Value &arg = args->car;
  if (code == kFunction && is_lambda_form(arg)) {
    if (!arg->cdr) fail(kTooFew);
    form = make_lambda("", arg->cdr->car, arg->cdr->cdr);
    return;
  }
  form = arg;
}

void Evaluator::defun_form(Interp &in, Value &form) {
  Value args = form->cdr;
  need_form_count(args, 2, SIZE_MAX);
  const std::string &name = need_variable(args->car);
  assign(in, name, make_lambda(name, second(args), args->cdr->cdr));
  form = args->car;
}

void Evaluator::setq_form(Interp &in, Value &form) {
  Value args = form->cdr;
  if (!args) fail(kTooFew);
  Value result;
  for (const Object *p = args.get(); p && p->type == Type::Cons; p = p->cdr->cdr.get()) {
    const std::string &name = need_variable(p->car);
    if (!p->cdr) fail(kTooFew);
    result = eval(in, p->cdr->car);
    assign(in, name, result);
    if (!p->cdr->cdr) break;
  }
  form = std::move(result);
}

void Evaluator::loop_form(Interp &in, int32_t code, Value &form) {
  Value args = form->cdr;
  if (!args) fail(kTooFew);
  const Object *body = args->cdr.get();
  Value result;
  if (code == kWhile) {
    while (eval(in, args->car)) {
      count_step(in);
      result = eval_forms(in, body);
    }
  } else {
    Value count = eval(in, args->car);
    if (!is_type(count, Type::Int)) detail::bad_type("fixnump", count);
    for (int32_t n = 0; n < count->i; ++n) {
      count_step(in);
      result = eval_forms(in, body);
    }
  }
  form = std::move(result);
}

void Evaluator::foreach_form(Interp &in, Value &form) {
  Value args = form->cdr;
  need_form_count(args, 2, SIZE_MAX);
  const std::string &name = need_variable(args->car);
  Value list = eval(in, second(args));
  detail::need_list(list);
  Scope scope(in);
  bind(in, name, nullptr);
  Value &slot = *in.saved_.back().first;
  const Object *body = args->cdr->cdr.get();
  Value result;
  for (const Object *item = list.get(); item && item->type == Type::Cons; item = item->cdr.get()) {
    count_step(in);
    slot = item->car;
    result = eval_forms(in, body);
  }
  form = std::move(result);
}

void Evaluator::and_or_form(Interp &in, int32_t code, Value &form) {
  Value args = form->cdr;
  bool stop_on = code == kOr;  // and stops at the first nil, or at the first non-nil
  for (const Object *p = args.get(); p && p->type == Type::Cons; p = p->cdr.get()) {
    if ((eval(in, p->car) != nullptr) == stop_on) {
      form = stop_on ? make_t() : nullptr;
      return;
    }
  }
  form = stop_on ? nullptr : make_t();
}

Value Evaluator::apply(Interp &in, const Value &fn_value, Args &args) {
  Value fn = fn_value;
  if (fn && fn->type == Type::Sym) {
    fn = lookup(in, fn_value->s);
    if (!is_callable(fn)) fail("no function definition: " + fn_value->s);
  }
  if (fn && fn->type == Type::Subr) {
    if (!fn->fn) fail("no function definition: " + fn->s);
    return fn->fn(in, args);
  }
  const Object *params = nullptr, *body = nullptr;
  if (!function_parts(fn, params, body)) fail("bad function: " + print_value(fn_value, true));
  check_stack(in);
  Scope scope(in);
  scope.enter_call();
  bind_params(in, params, args);
  return eval_forms(in, body);
}

Interp::Interp() {
  for (const SpecialFormName &sf : kSpecialForms) {
    std::string name = sf.name;
    auto o = std::make_shared<Object>();
    o->type = Type::Subr;
    o->s = name;
    o->i = sf.code;
    // The evaluator runs special forms itself; this is reached only through
    // apply or mapcar, whose arguments are values already, hence quoted here.
    o->fn = [name](Interp &in, Args &args) {
      Value form;
      for (auto it = args.rbegin(); it != args.rend(); ++it)
        form = cons(cons(make_sym("QUOTE"), cons(*it, nullptr)), std::move(form));
      return in.eval(cons(make_sym(name), std::move(form)));
    };
    globals_[name] = o;
  }
  set_global("T", make_t());
  set_global("PI", make_real(std::numbers::pi));
  detail::define_number_builtins(*this);
  detail::define_list_builtins(*this);
  detail::define_string_builtins(*this);
  detail::define_system_builtins(*this);
}

Value Interp::eval(const Value &form) {
  StackStretch stretch(*this);
  return Evaluator::eval(*this, form);
}

Value Interp::apply(const Value &fn, Args &args) {
  StackStretch stretch(*this);
  return Evaluator::apply(*this, fn, args);
}

void Interp::set_global(std::string_view name, Value value) { globals_[cp932::upper(name)] = std::move(value); }

Value Interp::get_global(std::string_view name) const {
  auto it = globals_.find(cp932::upper(name));
  return it == globals_.end() ? nullptr : it->second;
}

bool Interp::is_bound(std::string_view name) const { return get_global(name) != nullptr; }

void Interp::unbind(std::string_view name) {
  auto it = globals_.find(cp932::upper(name));
  if (it != globals_.end()) it->second = nullptr;
}

void Interp::define(std::string_view name, Builtin fn) {
  std::string upper = cp932::upper(name);
  set_global(upper, make_subr(upper, std::move(fn)));
}

}  // namespace host::lisp

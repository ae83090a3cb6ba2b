// The evaluator on a 1 MiB coroutine stack, as when an application's request
// calls back into LISP: runaway recursion must end in "stack overflow", not a crash.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "kvdhost/lisp/interp.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
// Set in builds with AddressSanitizer, which tracks the bounds of the current stack and must be
// told each time run and entry switch to another one.
#define KVD_FIBER_ANNOTATIONS 1
#endif

namespace host::lisp {
namespace {

// Runs the LISP evaluator on a small stack made by hand and checks that endless recursion ends as
// a LISP error there. Coroutine maps the stack, run switches onto it, entry executes the job and
// switches back, and the job leaves its results in strings captured from the test. eval_text turns
// a LispError into text while still on the stack where it was thrown, so no exception has to cross
// the switch.
constexpr size_t kCoroutineStack = 1024 * 1024;

// Runs `job` once on its own mmap'd stack with a guard page below it.
class Coroutine {
 public:
  explicit Coroutine(std::function<void()> job) : job_(std::move(job)) {
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    mapping_size_ = kCoroutineStack + page;
    mapping_ = mmap(nullptr, mapping_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Stacks grow downward here, so the lowest page is made inaccessible and the usable part
    // begins just above it. With 4096 byte pages the mapping is 1052672 bytes, of which the upper
    // 1048576 are stack. An overrun then faults at once instead of writing over other memory.
    mprotect(mapping_, page, PROT_NONE);
    stack_ = static_cast<char *>(mapping_) + page;
  }
  ~Coroutine() { munmap(mapping_, mapping_size_); }

  void run() {
    // makecontext needs a context that getcontext has filled in, with the stack fields set in
    // between, so the order of these calls matters.
    getcontext(&context_);
    context_.uc_stack.ss_sp = stack_;
    context_.uc_stack.ss_size = kCoroutineStack;
    // With no successor context, returning from entry would end the thread. That is why entry
    // leaves through setcontext.
    context_.uc_link = nullptr;
    // makecontext passes only int arguments, so the object is handed over in a static. entry
    // copies it first thing, which frees it for a coroutine started from within the job.
    current = this;
    makecontext(&context_, &Coroutine::entry, 0);
#ifdef KVD_FIBER_ANNOTATIONS
    void *fake_stack = nullptr;
    __sanitizer_start_switch_fiber(&fake_stack, stack_, kCoroutineStack);
#endif
    // Saves this point in caller_ and returns only when entry jumps back to it.
    swapcontext(&caller_, &context_);
#ifdef KVD_FIBER_ANNOTATIONS
    __sanitizer_finish_switch_fiber(fake_stack, nullptr, nullptr);
#endif
  }

 private:
  static void entry() {
    Coroutine *self = current;
#ifdef KVD_FIBER_ANNOTATIONS
    // Keeps the bounds of the stack that was left, which the switch back has to name.
    __sanitizer_finish_switch_fiber(nullptr, &self->caller_bottom_, &self->caller_size_);
#endif
    // The job must catch its own exceptions, since there is no caller's frame below entry for them
    // to unwind into.
    self->job_();
#ifdef KVD_FIBER_ANNOTATIONS
    // The null first argument tells the sanitizer that this stack will not be resumed.
    __sanitizer_start_switch_fiber(nullptr, self->caller_bottom_, self->caller_size_);
#endif
    setcontext(&self->caller_);
  }

  static inline Coroutine *current = nullptr;
  std::function<void()> job_;
  void *mapping_ = nullptr;
  size_t mapping_size_ = 0;
  char *stack_ = nullptr;
  ucontext_t caller_{}, context_{};
  const void *caller_bottom_ = nullptr;
  size_t caller_size_ = 0;
};

std::string eval_text(Interp &in, const std::string &source) {
  try {
    Value last;
    for (const Value &form : read_all(source)) last = in.eval(form);
    return print_value(last, true);
  } catch (const LispError &e) {
    return "error: " + e.message;
  }
}

TEST(LispCoroutine, runaway_recursion_on_a_small_stack_reports_stack_overflow) {
  Interp in;
  // down has no end at all. wide would end, but each of its levels goes through progn, foreach and
  // mapcar and so takes more native stack per LISP call. count, run last, shows that the evaluator
  // still works after two overflows.
  eval_text(in,
            "(defun down (n) (+ 1 (down n)))"
            "(defun wide (n / a b) (if (> n 0) (progn (foreach x '(1) (setq a (mapcar 'wide (list (1- n))))) n) 0))"
            "(defun count (n) (if (= n 0) 0 (1+ (count (1- n)))))");
  std::string runaway, runaway_wide, modest, nested;
  Coroutine co([&] {
    runaway = eval_text(in, "(down 0)");
    runaway_wide = eval_text(in, "(wide 100000)");
    modest = eval_text(in, "(count 100)");
  });
  co.run();
  EXPECT_EQ("error: stack overflow", runaway);
  EXPECT_EQ("error: stack overflow", runaway_wide);
  EXPECT_EQ("100", modest);
}

TEST(LispCoroutine, a_builtin_that_enters_a_coroutine_starts_a_new_stretch_there) {
  // The host's functions may switch to an application's coroutine, which then
  // evaluates LISP again; that evaluation is measured against its own stack.
  Interp in;
  std::string inner;
  // By the time this is called, 51 calls of deep are active on the test's own stack. Depth
  // measured from that stack's start would mean nothing at the coroutine's addresses.
  in.define("on-coroutine", [&](Interp &interp, Args &) -> Value {
    Coroutine co([&] { inner = eval_text(interp, "(down 0)"); });
    co.run();
    return make_str(inner);
  });
  // The doubled quotes are there because the builtin returns the error text as a LISP string,
  // which is printed in its quoted form.
  EXPECT_EQ(
      "\"error: stack overflow\"",
      eval_text(
          in, "(defun down (n) (+ 1 (down n))) (defun deep (n) (if (> n 0) (deep (1- n)) (on-coroutine))) (deep 50)"));
}

}  // namespace
}  // namespace host::lisp

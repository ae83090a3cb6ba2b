// A coroutine on the main thread: an application's request loop runs on its
// own stack and switches back to the host at every sds_link.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>

#include <ucontext.h>

namespace host::pieces {

// Thrown inside the coroutine to unwind its frames when the host ends it; the
// coroutine's entry catches it. Never seen by the host's own code.
struct CoroutineUnwind {};

class Coroutine {
 public:
  static constexpr size_t kStackSize = 1 << 20;  // a modal dialog needs well over 64 KiB

  explicit Coroutine(std::function<void()> body);
  ~Coroutine();  // unwinds the body first when it has not finished
  Coroutine(const Coroutine &) = delete;
  Coroutine &operator=(const Coroutine &) = delete;

  // From the host: runs the body until it yields or finishes.
  void resume();
  // From the body: back to the host. Throws CoroutineUnwind when the host is
  // ending the coroutine.
  void yield();
  // From the body: unwinds it to its end (the application exited).
  [[noreturn]] void exit();
  // Makes a suspended body unwind its frames and finish.
  void unwind();

  bool finished() const { return finished_; }
  bool inside() const { return inside_; }
  // The exception that ended the body, if one did (null otherwise): it is
  // caught at the coroutine's edge, since nothing of the host lies beneath.
  std::exception_ptr failure() const { return failure_; }

 private:
  static void trampoline();
  void switch_to_body();
  void switch_to_host();

  std::function<void()> body_;
  ucontext_t host_context_{};
  ucontext_t body_context_{};
  void *mapping_ = nullptr;
  size_t mapping_size_ = 0;
  bool started_ = false;
  bool finished_ = false;
  bool inside_ = false;
  bool unwinding_ = false;
  std::exception_ptr failure_;
  // Sanitizer bookkeeping of the stacks being switched.
  void *host_fake_stack_ = nullptr;
  void *body_fake_stack_ = nullptr;
  const void *host_stack_bottom_ = nullptr;
  size_t host_stack_size_ = 0;
};

}  // namespace host::pieces

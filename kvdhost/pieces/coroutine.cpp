// ucontext switching with the sanitizer's fiber annotations; without them
// AddressSanitizer reports false stack errors.
#include "kvdhost/pieces/coroutine.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define KVD_FIBERS 1
#endif

namespace host::pieces {
namespace {

Coroutine *g_starting = nullptr;  // handed to the trampoline, which takes no pointer

// This and finish_switch() bracket every change of stack; without AddressSanitizer both do
// nothing.
void start_switch(void **fake_stack, const void *bottom, size_t size) {
#ifdef KVD_FIBERS
  __sanitizer_start_switch_fiber(fake_stack, bottom, size);
#else
  (void)fake_stack, (void)bottom, (void)size;
#endif
}

void finish_switch(void *fake_stack, const void **bottom, size_t *size) {
#ifdef KVD_FIBERS
  __sanitizer_finish_switch_fiber(fake_stack, bottom, size);
#else
  (void)fake_stack, (void)bottom, (void)size;
#endif
}

}  // namespace

Coroutine::Coroutine(std::function<void()> body) : body_(std::move(body)) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  mapping_size_ = kStackSize + page;
  mapping_ = mmap(nullptr, mapping_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mapping_ == MAP_FAILED) {
    std::perror("kvdhost: coroutine stack");
    std::abort();
  }
  // A guard page below the stack turns an overflow into a fault, not corruption.
  mprotect(mapping_, page, PROT_NONE);
  getcontext(&body_context_);
  // Stacks grow downwards, so the guard page lies at the low end. With 4096-byte pages the mapping
  // is 1052672 bytes and the usable 1048576 start at offset 4096.
  body_context_.uc_stack.ss_sp = static_cast<char *>(mapping_) + page;
  body_context_.uc_stack.ss_size = kStackSize;
  // With no successor context, returning from the trampoline would end the thread; it leaves
  // through setcontext() instead.
  body_context_.uc_link = nullptr;
  makecontext(&body_context_, &Coroutine::trampoline, 0);
}

Coroutine::~Coroutine() {
  if (started_ && !finished_) unwind();
  munmap(mapping_, mapping_size_);
}

void Coroutine::trampoline() {
  Coroutine *self = g_starting;
  g_starting = nullptr;
  // Records the bounds of the host's stack, which the switches back to the host have to announce.
  finish_switch(nullptr, &self->host_stack_bottom_, &self->host_stack_size_);
  try {
    self->body_();
  } catch (const CoroutineUnwind &) {
  } catch (...) {
    self->failure_ = std::current_exception();
  }
  // Both flags must be set before the jump, as nothing after setcontext() runs on this stack.
  self->finished_ = true;
  self->inside_ = false;
  // Nothing of this stack is used again: let the sanitizer drop its fake frames.
  start_switch(nullptr, self->host_stack_bottom_, self->host_stack_size_);
  setcontext(&self->host_context_);
}

void Coroutine::switch_to_body() {
  inside_ = true;
  start_switch(&host_fake_stack_, body_context_.uc_stack.ss_sp, body_context_.uc_stack.ss_size);
  swapcontext(&host_context_, &body_context_);
  finish_switch(host_fake_stack_, nullptr, nullptr);
}

void Coroutine::switch_to_host() {
  inside_ = false;
  start_switch(&body_fake_stack_, host_stack_bottom_, host_stack_size_);
  // The body stops inside this call and goes on from here at the next resume() or unwind().
  swapcontext(&body_context_, &host_context_);
  finish_switch(body_fake_stack_, &host_stack_bottom_, &host_stack_size_);
  inside_ = true;
}

void Coroutine::resume() {
  // Resuming a finished body would re-enter a dead stack, and resuming from inside would overwrite
  // the saved host context.
  if (finished_ || inside_) return;
  if (!started_) {
    started_ = true;
    g_starting = this;
  }
  switch_to_body();
}

void Coroutine::yield() {
  switch_to_host();
  if (unwinding_) throw CoroutineUnwind{};
}

void Coroutine::exit() { throw CoroutineUnwind{}; }

void Coroutine::unwind() {
  // Resumes the body with unwinding_ set, so its pending yield() throws and the destructors of its
  // frames run up to the trampoline. A body that never started has no frames to unwind.
  if (!started_ || finished_ || inside_) return;
  unwinding_ = true;
  switch_to_body();
}

}  // namespace host::pieces

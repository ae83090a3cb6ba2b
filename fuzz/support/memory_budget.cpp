// A memory limit inside the fuzzing process: operator new refuses, with
// std::bad_alloc, an allocation that would take the bytes it has handed out
// past the budget, so that input asking for unbounded memory exercises the
// host's out-of-memory handling instead of exhausting the machine.
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// The shift makes this 768 MiB, counted over all live blocks together rather than per allocation.
constexpr size_t kBudget = size_t{768} << 20;
std::atomic<size_t> g_live{0};

void *allocate(size_t size, size_t alignment) {
  // The size test comes first so that kBudget - size cannot wrap; with 700 MiB live, a 100 MiB
  // request throws because 700 exceeds 668.
  if (size > kBudget || g_live.load(std::memory_order_relaxed) > kBudget - size) throw std::bad_alloc();
  // malloc(0) may return null, which would pass for exhaustion, so zero asks for one byte;
  // aligned_alloc gets a multiple of the alignment, 100 bytes at 64 becoming 128.
  void *p = alignment <= alignof(std::max_align_t)
                ? std::malloc(size ? size : 1)
                : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  if (!p) throw std::bad_alloc();
  // Counts the block's usable size, not the requested one, because release has only the pointer
  // and must subtract the same figure.
  g_live.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
  return p;
}

void release(void *p) noexcept {
  if (!p) return;
  // The size has to be read before free, while the block still exists.
  g_live.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

// The catch turns a refusal into null; an exception leaving this noexcept function would terminate
// the process.
void *allocate_nothrow(size_t size, size_t alignment) noexcept {
  try {
    return allocate(size, alignment);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

constexpr size_t kPlain = alignof(std::max_align_t);

}  // namespace

void *operator new(size_t size) { return allocate(size, kPlain); }
void *operator new[](size_t size) { return allocate(size, kPlain); }
void *operator new(size_t size, std::align_val_t a) { return allocate(size, static_cast<size_t>(a)); }
void *operator new[](size_t size, std::align_val_t a) { return allocate(size, static_cast<size_t>(a)); }
void *operator new(size_t size, const std::nothrow_t &) noexcept { return allocate_nothrow(size, kPlain); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return allocate_nothrow(size, kPlain); }
void operator delete(void *p) noexcept { release(p); }
void operator delete[](void *p) noexcept { release(p); }
// The size passed in is ignored, since release asks the allocator.
void operator delete(void *p, size_t) noexcept { release(p); }
void operator delete[](void *p, size_t) noexcept { release(p); }
// free also takes aligned_alloc blocks, so the alignment is not needed.
void operator delete(void *p, std::align_val_t) noexcept { release(p); }
void operator delete[](void *p, std::align_val_t) noexcept { release(p); }
void operator delete(void *p, size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void *p, size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { release(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { release(p); }

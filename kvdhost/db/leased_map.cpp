// The lease-break handler copies a mapping into anonymous memory and moves
// that over the mapping in one step (mremap), then lets the lease go. It runs
// as a signal handler, so it uses system calls and memcpy only, and finds the
// mapping in a fixed table of atomics.
#include "kvdhost/db/leased_map.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace host::db {
namespace {

// Drawings mapped at once; more are read instead.
constexpr int kSlots = 64;

struct Slot {
  std::atomic<int> busy{0};  // handlers inside; the owner waits for none before unmapping
  std::atomic<int> fd{-1};
  std::atomic<char *> data{nullptr};
  std::atomic<size_t> size{0};
  std::atomic<unsigned> copies{0};  // times the mapping was copied out
};
Slot g_slots[kSlots];

int lease_signal() { return SIGRTMIN + 4; }

#ifdef MADV_POPULATE_READ
constexpr int kPopulateRead = MADV_POPULATE_READ;
#else
constexpr int kPopulateRead = 22;  // Linux 5.14; older kernels refuse it, which costs only the faults
#endif

void copy_out(Slot &slot) {
  char *data = slot.data.load();
  const size_t size = slot.size.load();
  if (data && size > 0) {
    void *copy = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (copy != MAP_FAILED) {
      std::memcpy(copy, data, size);
      ::mprotect(copy, size, PROT_READ);
      // Atomically in place of the file's pages, at the same address.
      ::mremap(copy, size, size, MREMAP_MAYMOVE | MREMAP_FIXED, data);
    }
  }
}

void on_lease_break(int, siginfo_t *info, void *) {
  const int saved_errno = errno;
  for (Slot &slot : g_slots) {
    slot.busy.fetch_add(1);
    const int fd = slot.fd.load();
    if (fd >= 0 && fd == info->si_fd) {
      copy_out(slot);
      slot.copies.fetch_add(1);
      ::fcntl(fd, F_SETLEASE, F_UNLCK);
    }
    slot.busy.fetch_sub(1);
  }
  errno = saved_errno;
}

void install_handler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa {};
    sa.sa_sigaction = on_lease_break;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    ::sigaction(lease_signal(), &sa, nullptr);
  });
}

}  // namespace

bool LeasedMap::map(int fd, size_t size) {
  if (size == 0) return false;
  install_handler();
  int slot = -1;
  for (int i = 0; i < kSlots && slot < 0; ++i) {
    int free_fd = -1;
    if (g_slots[i].fd.compare_exchange_strong(free_fd, -2)) slot = i;  // -2: not in use by a handler
  }
  if (slot < 0) return false;
  Slot &s = g_slots[slot];
  void *p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) {
    s.fd.store(-1);
    return false;
  }
  // In the table before the lease exists, so that no break can miss it.
  s.data.store(static_cast<char *>(p));
  s.size.store(size);
  s.copies.store(0);
  s.fd.store(fd);
  data_ = static_cast<char *>(p);
  size_ = size;
  fd_ = fd;
  slot_ = slot;
  struct stat st {};
  const bool leased = ::fcntl(fd, F_SETSIG, lease_signal()) == 0 && ::fcntl(fd, F_SETOWN, ::getpid()) == 0 &&
                      ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
  // Changed before the lease was taken: read it instead.
  if (!leased || ::fstat(fd, &st) != 0 || static_cast<size_t>(st.st_size) != size) {
    release();
    fd_ = -1;  // the caller keeps the descriptor
    return false;
  }
  // Page tables filled at once rather than a fault per page.
  ::madvise(p, size, kPopulateRead);
  return true;
}

void LeasedMap::release() {
  if (slot_ < 0) return;
  Slot &s = g_slots[slot_];
  // Out of the table first, then no handler inside: a late break copies nothing that goes.
  s.fd.store(-2);
  while (s.busy.load() != 0) ::sched_yield();
  s.data.store(nullptr);
  ::fcntl(fd_, F_SETLEASE, F_UNLCK);
  ::munmap(data_, size_);
  s.fd.store(-1);
  slot_ = -1;
  data_ = nullptr;
  size_ = 0;
}

int LeasedMap::file_while_leased() const {
  if (slot_ < 0 || g_slots[slot_].copies.load() != 0) return -1;
  return fd_;
}

unsigned LeasedMap::breaks() const { return slot_ < 0 ? 0 : g_slots[slot_].copies.load(); }

LeasedMap::~LeasedMap() {
  const int fd = fd_;
  release();
  if (fd >= 0) ::close(fd);
}

}  // namespace host::db

// Transparent huge pages through madvise; a kernel without them just ignores it.
#include "kvdhost/db/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace host::db {
namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
// Below this a huge page would be mostly empty.
constexpr size_t kWorthIt = 4 * kHugePage;

}  // namespace

void prefer_huge_pages(const void *data, size_t bytes) {
  if (bytes < kWorthIt) return;
  auto begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  auto end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHugePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}

HugeBuffer::HugeBuffer(size_t bytes) {
  // Rounded up to whole huge pages, so that the last one is one too.
  const size_t mapped = (bytes + 1 + kHugePage - 1) & ~(kHugePage - 1);
  void *p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  prefer_huge_pages(p, mapped);
  data_ = static_cast<char *>(p);
  mapped_ = mapped;
}

HugeBuffer::~HugeBuffer() {
  if (data_) ::munmap(data_, mapped_);
}

HugeBuffer::HugeBuffer(HugeBuffer &&other) noexcept
    : data_(std::exchange(other.data_, nullptr)), mapped_(std::exchange(other.mapped_, 0)) {}

HugeBuffer &HugeBuffer::operator=(HugeBuffer &&other) noexcept {
  if (this == &other) return *this;
  if (data_) ::munmap(data_, mapped_);
  data_ = std::exchange(other.data_, nullptr);
  mapped_ = std::exchange(other.mapped_, 0);
  return *this;
}

}  // namespace host::db

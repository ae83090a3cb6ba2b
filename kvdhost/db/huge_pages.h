// Large arrays the drawing store fills at once are backed by 2 MiB pages
// where the kernel allows it: one page fault per 2 MiB instead of 512, which
// on a virtual machine is most of the cost of reading a large drawing.
#pragma once

#include <cstddef>
#include <utility>

namespace host::db {

// Asks for 2 MiB pages under [data, data + bytes), for the pages not yet touched.
void prefer_huge_pages(const void *data, size_t bytes);

// The same for a vector's reserved room.
template <typename Vector>
void prefer_huge_pages_for(const Vector &v) {
  prefer_huge_pages(v.data(), v.capacity() * sizeof(typename Vector::value_type));
}

// Memory of its own for a file's bytes, on 2 MiB pages when allowed.
class HugeBuffer {
 public:
  HugeBuffer() = default;
  // Room for `bytes` bytes and one more; throws std::bad_alloc when there is none.
  explicit HugeBuffer(size_t bytes);
  ~HugeBuffer();
  HugeBuffer(HugeBuffer &&other) noexcept;
  HugeBuffer &operator=(HugeBuffer &&other) noexcept;
  HugeBuffer(const HugeBuffer &) = delete;
  HugeBuffer &operator=(const HugeBuffer &) = delete;

  char *data() const { return data_; }

 private:
  char *data_ = nullptr;
  size_t mapped_ = 0;
};

}  // namespace host::db

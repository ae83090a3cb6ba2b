// A drawing file mapped into memory, which costs neither a copy nor fresh
// memory, made safe with a read lease: another program that opens the file
// for writing or truncates it waits until the mapping has been replaced by a
// copy of our own, so the drawing never changes or vanishes under the host.
#pragma once

#include <cstddef>
#include <string>

namespace host::db {

class LeasedMap {
 public:
  LeasedMap() = default;
  ~LeasedMap();
  LeasedMap(const LeasedMap &) = delete;
  LeasedMap &operator=(const LeasedMap &) = delete;

  // Maps the regular file open on `fd` (`size` bytes, not 0) under a read
  // lease; takes the descriptor. False when the file cannot be leased (not
  // ours, open for writing elsewhere, a file system without leases) or
  // mapped: then the caller still owns `fd` and reads the file instead.
  bool map(int fd, size_t size);

  const char *data() const { return data_; }
  size_t size() const { return size_; }
  // The file's descriptor while the lease holds and the file is as mapped,
  // to copy from inside the kernel; -1 otherwise.
  int file_while_leased() const;
  // How often the lease was broken (and the mapping copied) so far: a copy
  // from the file that began before a break may hold what another program wrote.
  unsigned breaks() const;

 private:
  // Unmaps and lets the lease go; the descriptor stays open.
  void release();

  char *data_ = nullptr;
  size_t size_ = 0;
  int fd_ = -1;
  int slot_ = -1;  // in the table the lease-break handler reads
};

}  // namespace host::db

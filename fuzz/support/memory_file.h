// A fuzz input as a file for code that reads files by path: a memory file,
// one per target, reached through its /proc path.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace fuzzsupport {

inline std::string as_memory_file(std::string_view bytes, const char *name) {
  static const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) __builtin_trap();
  if (ftruncate(fd, 0) != 0) __builtin_trap();
  if (pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) __builtin_trap();
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace fuzzsupport

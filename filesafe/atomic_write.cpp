// The atomic file write over POSIX calls.
#include "filesafe/atomic_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <cerrno>
#include <cstring>

namespace filesafe {
namespace {

constexpr int kMaxLinkDepth = 40;      // as the kernel's own limit on a path's links
constexpr mode_t kNewFileMode = 0666;  // less the umask, which open applies
// A file being replaced: owner only, until it gets the old file's mode, so
// that nobody opens it meanwhile whom that mode would keep out.
constexpr mode_t kReplacementMode = 0600;
constexpr int kNameAttempts = 100;  // names tried before giving up, as mkstemp
constexpr char kNameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kNameSuffixLength = 6;
// A temporary file left this long, and locked by no writer, is a killed save's.
constexpr time_t kLeftoverAge = 60;

// error_number 0: the content's writer failed without saying why.
std::string cannot_save(const std::string &path, int error_number) {
  return path + ": cannot save: " + (error_number ? std::strerror(error_number) : "the content could not be written");
}

std::string folder_of(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write replaces: `path`, or the file its symbolic links lead to,
// so that the link stays a link. A link to a missing file leads to that name.
bool resolve_target(const std::string &path, std::string &target, int &error_number) {
  target = path;
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0) {
      error_number = errno;
      return false;
    }
    if (static_cast<size_t>(n) >= link.size()) continue;  // the link changed meanwhile; read it again
    link.resize(static_cast<size_t>(n));
    target = !link.empty() && link.front() == '/' ? link : folder_of(target) + "/" + link;
  }
  error_number = ELOOP;
  return false;
}

// A new, empty file named `target` plus a random suffix, created exclusively
// (O_EXCL never follows a link at the name); -1 with errno set when none could be.
int create_temporary(const std::string &target, mode_t mode, std::string &name) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    unsigned char random[kNameSuffixLength];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    name = target + ".";
    for (unsigned char r : random) name += kNameLetters[r % (sizeof kNameLetters - 1)];
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// True when `name` is one create_temporary makes for `base`.
bool is_temporary_name(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + 1 + kNameSuffixLength || name.substr(0, base.size()) != base ||
      name[base.size()] != '.')
    return false;
  for (char c : name.substr(base.size() + 1))
    if (std::string_view(kNameLetters).find(c) == std::string_view::npos) return false;
  return true;
}

// Removes what saves of `target` that were killed left beside it: our own
// temporary files, old, that no running save holds locked.
void remove_leftovers(const std::string &target) {
  const std::string folder = folder_of(target);
  const size_t slash = target.find_last_of('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  DIR *dir = ::opendir(folder.c_str());
  if (!dir) return;
  const time_t now = std::time(nullptr);
  while (const dirent *entry = ::readdir(dir)) {
    if (!is_temporary_name(entry->d_name, base)) continue;
    const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && now - st.st_mtime > kLeftoverAge &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

// Makes a rename in the folder durable. A folder that cannot be opened for
// reading, or a file system without folder syncs, is no failure.
bool sync_folder(const std::string &folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
  const int saved_errno = errno;
  ::close(fd);
  errno = saved_errno;
  return ok;
}

// A device or a pipe cannot be replaced by a file: it is written as it is
// (/dev/stdout takes a drawing, /dev/full reports a full disk). A folder is refused.
bool write_in_place(const std::string &path, const std::string &target, const struct stat &st,
                    const std::function<bool(int fd)> &write, std::string &error) {
  if (S_ISDIR(st.st_mode)) {
    error = cannot_save(path, EISDIR);
    return false;
  }
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    error = cannot_save(path, errno);
    return false;
  }
  errno = 0;
  bool ok = write(fd);
  int error_number = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error_number = errno;
  }
  if (!ok) error = cannot_save(path, error_number);
  return ok;
}

}  // namespace

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool write_file_atomically(const std::string &path, const std::function<bool(int fd)> &write, std::string &error) {
  std::string target;
  int error_number = 0;
  if (!resolve_target(path, target, error_number)) {
    error = cannot_save(path, error_number);
    return false;
  }
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  if (replacing && !S_ISREG(old.st_mode)) return write_in_place(path, target, old, write, error);
  remove_leftovers(target);
  std::string temporary;
  const int fd = create_temporary(target, replacing ? kReplacementMode : kNewFileMode, temporary);
  if (fd < 0) {
    error = cannot_save(path, errno);
    return false;
  }
  // Held while the file is written: a save that finds it is not a leftover.
  ::flock(fd, LOCK_EX);
  // Each step runs only when the ones before it succeeded; the first failure's reason is kept.
  bool ok = true;
  auto step = [&](bool done) {
    if (ok && !done) {
      ok = false;
      error_number = errno;
    }
  };
  if (replacing) step(::fchmod(fd, old.st_mode & 07777) == 0);
  if (ok) {
    errno = 0;
    step(write(fd));
  }
  if (ok) step(::fsync(fd) == 0);
  step(::close(fd) == 0);
  if (ok) step(::rename(temporary.c_str(), target.c_str()) == 0);
  if (!ok) {
    ::unlink(temporary.c_str());
    error = cannot_save(path, error_number);
    return false;
  }
  if (!sync_folder(folder_of(target))) {
    error = path + ": saved, but the folder could not be synced: " + std::strerror(errno);
    return false;
  }
  return true;
}

bool write_file_atomically(const std::string &path, std::string_view content, std::string &error) {
  return write_file_atomically(
      path, [content](int fd) { return write_all(fd, content); }, error);
}

}  // namespace filesafe

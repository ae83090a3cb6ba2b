/*
 * Keeps the table of files that LISP has open, under ids counted up from 1, and carries lines
 * between them and code page 932 strings. open decides how an id reaches its file: a stream for
 * reading, a descriptor for appending or for an existing device or pipe, and neither for an
 * ordinary written file, whose text gathers in pending. write_line queues text and flush puts it
 * out; close, close_from and the destructor all go through flush before they let go of a file.
 * read_line uses the stream untested, so its id must be one for which reading is true.
 */
#include "kvdhost/app/lisp_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cp932/cp932.h"
#include "filesafe/atomic_write.h"

namespace host::app {
namespace {

constexpr mode_t kNewFileMode = 0666;     // less the umask
constexpr size_t kAppendChunk = 1 << 20;  // pending bytes an append writes out at once
constexpr const char *kLineEnd = "\n";

// A bare "a.txt" gives ".", "/a.txt" gives "/" and "out/a.txt" gives "out".
std::string folder_of(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string failed(const std::string &path, int error_number) {
  return cp932::from_utf8(path) + ": cannot write: " + std::strerror(error_number);
}

}  // namespace

LispFiles::~LispFiles() {
  std::string error;
  for (auto &[id, file] : files_) {
    // The message is dropped here: a caller that must know of a failed write has to close the file
    // first.
    flush(file, error);
    if (file.stream) std::fclose(file.stream);
    if (file.fd >= 0) ::close(file.fd);
  }
}

int32_t LispFiles::open(const std::string &path, Mode mode, bool utf8) {
  File file{mode, utf8, path};
  switch (mode) {
    case Mode::Read:
      file.stream = std::fopen(path.c_str(), "rb");
      if (!file.stream) return 0;
      break;
    case Mode::Append:
      file.fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kNewFileMode);
      if (file.fd < 0) return 0;
      break;
    case Mode::Write: {
      // A regular file is replaced at close; a device or a pipe is written as it is.
      struct stat st {};
      const bool exists = ::stat(path.c_str(), &st) == 0;
      if (exists && S_ISDIR(st.st_mode)) return 0;
      if (exists && !S_ISREG(st.st_mode)) {
        file.fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (file.fd < 0) return 0;
      } else if (::access(folder_of(path).c_str(), W_OK | X_OK) != 0 || (exists && ::access(path.c_str(), W_OK) != 0)) {
        // Nothing is opened for a regular file, so fd stays -1, which is how flush knows it; these
        // checks refuse at open what would otherwise fail only at close.
        return 0;
      }
      break;
    }
  }
  // Ids are not reused, so their order in the map is the order of opening, on which close_from
  // relies.
  const int32_t id = next_id_++;
  files_.emplace(id, std::move(file));
  return id;
}

bool LispFiles::reading(int32_t id) const {
  const auto it = files_.find(id);
  return it != files_.end() && it->second.mode == Mode::Read;
}

bool LispFiles::write_line(int32_t id, std::string_view text, std::string &error) {
  // at throws for an id that is not open.
  File &file = files_.at(id);
  file.pending += file.utf8 ? cp932::to_utf8(text) : std::string(text);
  file.pending += kLineEnd;
  if (file.mode != Mode::Append || file.pending.size() < kAppendChunk) return true;
  return flush(file, error);
}

bool LispFiles::read_line(int32_t id, std::string &line) {
  File &file = files_.at(id);
  line.clear();
  // An int, so that the byte 0xFF stays distinct from EOF.
  int c;
  while ((c = std::fgetc(file.stream)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  // "a\n\nb" gives "a", "", "b" and then false: a last line without a line end still counts.
  if (c == EOF && line.empty()) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (file.utf8 && cp932::is_valid_utf8(line)) line = cp932::from_utf8(line);
  return true;
}

bool LispFiles::flush(File &file, std::string &error) {
  if (file.mode == Mode::Read) return true;
  if (file.mode == Mode::Write && file.fd < 0) {
    // Written whole, once: the old file stays until the new one is complete.
    std::string message;
    // Runs even with nothing pending, so a file opened and closed without a line ends up empty.
    const bool ok = filesafe::write_file_atomically(file.path, file.pending, message);
    file.pending.clear();
    if (!ok) error = cp932::from_utf8(message);
    return ok;
  }
  if (file.pending.empty()) return true;
  // Whole lines in one write under the lock: other hosts' lines go before or after.
  const bool locked = ::flock(file.fd, LOCK_EX) == 0;
  const bool ok = filesafe::write_all(file.fd, file.pending);
  // Saved before the unlock, which may change errno.
  const int error_number = errno;
  if (locked) ::flock(file.fd, LOCK_UN);
  // Dropped after a failure too, so a later flush does not repeat lines that were partly written.
  file.pending.clear();
  if (!ok) error = failed(file.path, error_number);
  return ok;
}

bool LispFiles::close(int32_t id, std::string &error) {
  auto it = files_.find(id);
  if (it == files_.end()) return true;
  File &file = it->second;
  bool ok = flush(file, error);
  if (file.stream) std::fclose(file.stream);
  // A failed flush keeps its own message; an error from close is reported only when the flush
  // succeeded.
  if (file.fd >= 0 && ::close(file.fd) != 0 && ok) {
    ok = false;
    error = failed(file.path, errno);
  }
  files_.erase(it);
  return ok;
}

std::vector<std::string> LispFiles::close_from(int32_t first) {
  std::vector<std::string> errors;
  for (auto it = files_.lower_bound(first); it != files_.end();) {
    // Steps on before close erases the entry and with it the iterator to it.
    const int32_t id = (it++)->first;
    std::string error;
    if (!close(id, error)) errors.push_back(error);
  }
  return errors;
}

}  // namespace host::app

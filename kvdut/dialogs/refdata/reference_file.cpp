// Reading the reference files and cutting their lines.
#include "kvdut/dialogs/refdata/reference_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cp932/cp932.h"
#include "ui/string_list.h"

namespace {

constexpr char kFieldSeparator = '\t';
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr unsigned char kLastBlank = ' ';  // spaces and every control byte below it
constexpr size_t kReadChunk = 8 * 1024;    // small: dialogs run on the host's coroutine stack

bool is_blank(char c) { return static_cast<unsigned char>(c) <= kLastBlank; }

// Closes the descriptor on every way out.
struct FileHandle {
  int fd;
  ~FileHandle() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// "/opt/kv/a.so" gives "/opt/kv/". The slash is kept because the caller appends the file name
// directly; with an empty result that name is relative to the current directory.
std::string reference_folder(std::string_view app_path) {
  const size_t last = app_path.find_last_of("/\\");
  return last == std::string_view::npos ? std::string() : std::string(app_path.substr(0, last + 1));
}

ReferenceRead read_reference_file(const std::string &path, std::string &text, std::string &reason) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    // ENOTDIR means that a part of the path is a file and not a folder, so no reference file can
    // lie there either.
    if (errno == ENOENT || errno == ENOTDIR) return ReferenceRead::Missing;
    reason = std::strerror(errno);
    return ReferenceRead::Unreadable;
  }
  if (S_ISDIR(info.st_mode)) return ReferenceRead::Missing;
  // Non-blocking, so that opening a pipe with no writer returns at once.
  const FileHandle file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) {
    reason = std::strerror(errno);
    return ReferenceRead::Unreadable;
  }
  // stat above sorted out folders only, so pipes and devices are refused here. The check runs on
  // the open descriptor because the path may have come to name something else since stat.
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    reason = "Not a regular file";
    return ReferenceRead::Unreadable;
  }
  std::string read;
  char chunk[kReadChunk];
  for (;;) {
    const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      // A signal interrupted the call before it read any bytes, so it is simply repeated.
      if (errno == EINTR) continue;
      reason = std::strerror(errno);
      return ReferenceRead::Unreadable;
    }
    read.append(chunk, static_cast<size_t>(n));
  }
  // Set only once the end is reached, so a read that fails halfway leaves the caller's text as it
  // was.
  text = std::move(read);
  return ReferenceRead::Read;
}

std::string reference_text(std::string_view bytes) {
  // Without a NUL, find returns npos and substr keeps the whole view.
  bytes = bytes.substr(0, bytes.find('\0'));
  const bool bom = bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom;
  // The mark is removed before conversion. If the bytes after it are not valid UTF-8, the file
  // goes on to the last return with the mark still in place.
  if (bom && cp932::is_valid_utf8(bytes.substr(kUtf8Bom.size())))
    return cp932::from_utf8(bytes.substr(kUtf8Bom.size()));
  return cp932::from_utf8_if_valid(bytes);
}

std::vector<std::string> reference_lines(std::string_view text) {
  return ui::split_lines(text.substr(0, text.find('\0')));
}

std::vector<std::string> offered_lines(const std::vector<std::string> &lines, std::string_view kind) {
  std::vector<std::string> offered;
  for (const std::string &line : lines) {
    // The size test comes first, so that line[kind.size()] exists. The TAB test keeps a longer
    // kind out: "PB" takes "PB\tA1" but neither "PBL\tA1" nor a bare "PB".
    if (line.size() <= kind.size() || line.compare(0, kind.size(), kind) != 0 || line[kind.size()] != kFieldSeparator)
      continue;
    std::string shown;
    // For kind "PB" the line "PB\tA1\tACME" is shown as "A1\t  ACME".
    for (size_t i = kind.size() + 1; i < line.size(); ++i) {
      if (line[i] == kFieldSeparator)
        shown += kShownFieldSeparator;
      else
        shown += line[i];
    }
    offered.push_back(std::move(shown));
  }
  return offered;
}

std::string trim_blanks(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && is_blank(text[begin])) ++begin;
  while (end > begin && is_blank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

ReferenceFields split_offered_line(std::string_view line) {
  std::string_view first = line, second;
  // Without a TAB the whole line is the first value and the second stays an empty view, hence
  // absent.
  if (const size_t tab = line.find(kFieldSeparator); tab != std::string_view::npos) {
    first = line.substr(0, tab);
    const std::string_view rest = line.substr(tab + 1);
    second = rest.substr(0, rest.find(kFieldSeparator));
  }
  ReferenceFields fields;
  // Both flags are taken before trimming. The line "A1\t  ", shown for an empty second field,
  // leaves two spaces there: has_second is true while second becomes "". A caller that must not
  // write blanks has to test the text too.
  fields.has_first = !first.empty();
  fields.has_second = !second.empty();
  fields.first = trim_blanks(first);
  fields.second = trim_blanks(second);
  return fields;
}

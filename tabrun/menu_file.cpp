// Menu lines, fields and the tree.
#include "tabrun/menu_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cp932/cp932.h"
#include "ui/string_list.h"

namespace {

// Turns a menu file's bytes into lines, fields and a two-level tree. read_menu_file loads the
// file, converts it through menu_text and splits it; build_menu_tree and find_item_lines then work
// on those lines, cutting them with split_field. No state is shared: the vector of lines is what
// passes between the calls. The path helpers at the end stand apart and settle which file is to be
// read.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr size_t kReadChunk = 65536;

}  // namespace

std::string menu_text(std::string_view bytes) {
  const bool marked = bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark;
  if (marked) bytes.remove_prefix(kUtf8Mark.size());
  // Code page 932 text is seldom valid UTF-8 by chance; ASCII is both.
  return marked ? cp932::from_utf8(bytes) : cp932::from_utf8_if_valid(bytes);
}

bool read_menu_file(const std::string &path, std::vector<std::string> &lines, std::string &reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  // Zeroed, so that after a failed fstat the S_ISDIR test is false and errno gives the reason.
  struct stat st {};
  // Opening a folder read-only succeeds, so a folder has to be refused here.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    reason = std::strerror(S_ISDIR(st.st_mode) ? EISDIR : errno);
    ::close(fd);
    return false;
  }
  std::string bytes;
  char chunk[kReadChunk];
  ssize_t n;
  // A read interrupted by a signal is repeated; n ends as 0 at the end of the file and below 0 on
  // an error.
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) bytes.append(chunk, static_cast<size_t>(n));
  // Saved before close, which may change errno.
  const int read_error = n < 0 ? errno : 0;
  ::close(fd);
  if (read_error) {
    reason = std::strerror(read_error);
    return false;
  }
  // Assigned only on success: after a failure the caller's lines are as they were.
  lines = ui::split_lines(menu_text(bytes));
  return true;
}

namespace {

constexpr char kFieldSeparator = '\t';
constexpr unsigned char kLastBlank = 0x20;
constexpr char kCommentMark = ';';
constexpr const char *kMenuExtension = ".txt";
constexpr const char *kMenuExtensionUpper = ".TXT";

// Without the cast, bytes from 0x80 up would be negative where char is signed and would be trimmed
// as blanks.
bool blank(char c) { return static_cast<unsigned char>(c) <= kLastBlank; }

}  // namespace

std::string_view trim_field(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string split_field(std::string_view line, int n) {
  if (n < 1) return {};
  // With a tab appended, field n ends at the n-th tab.
  size_t start = 0;
  for (int field = 1; field < n; ++field) {
    const size_t tab = line.find(kFieldSeparator, start);
    if (tab == std::string_view::npos) return {};
    start = tab + 1;
  }
  const size_t end = line.find(kFieldSeparator, start);
  // The last field has no tab after it, and npos then takes the rest: in "A\tB" field 2 starts at
  // 2 and gives "B", while field 3 has already returned empty.
  return std::string(trim_field(line.substr(start, end == std::string_view::npos ? end : end - start)));
}

bool is_comment_line(std::string_view line) {
  line = trim_field(line);
  return line.empty() || line.front() == kCommentMark;
}

std::vector<MenuGroup> build_menu_tree(const std::vector<std::string> &lines) {
  std::vector<MenuGroup> groups;
  // A trimmed line that is no comment starts with its group field, so the
  // first such line always opens a group.
  std::string last_group;
  for (const std::string &stored : lines) {
    // Trimmed before splitting, so leading tabs do not count as empty fields here.
    const std::string_view line = trim_field(stored);
    if (is_comment_line(line)) continue;
    std::string group = split_field(line, kFieldGroup);
    std::string item = split_field(line, kFieldItem);
    if (group != last_group) {
      groups.push_back({group, {}});
      last_group = std::move(group);
    }
    if (!item.empty()) groups.back().items.push_back(std::move(item));
  }
  return groups;
}

std::vector<size_t> find_item_lines(const std::vector<std::string> &lines, std::string_view group,
                                    std::string_view item) {
  std::vector<size_t> found;
  for (size_t i = 0; i < lines.size(); ++i)
    if (split_field(lines[i], kFieldGroup) == group && split_field(lines[i], kFieldItem) == item) found.push_back(i);
  return found;
}

std::string extract_file_ext(const std::string &path) {
  const size_t dot = path.find_last_of('.');
  // A dot in a folder's name does not count: "/opt/v1.2/tabrun" has no extension.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return {};
  return path.substr(dot);
}

std::string change_file_ext(const std::string &path, const std::string &extension) {
  return path.substr(0, path.size() - extract_file_ext(path).size()) + extension;
}

std::string menu_file_path(const std::string &program_path, const std::vector<std::string> &arguments) {
  if (arguments.empty()) return change_file_ext(program_path, kMenuExtension);
  const std::string &argument = arguments.front();
  // "menu.Txt" is taken as given; "menu.dat" becomes "menu.dat.txt".
  if (cp932::upper(extract_file_ext(argument)) == kMenuExtensionUpper) return argument;
  return argument + kMenuExtension;
}

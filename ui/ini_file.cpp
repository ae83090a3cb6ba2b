// Profile files: the line model, the lookups and the atomic rewrite.
#include "ui/ini_file.h"

#include <charconv>
#include <limits>
#include <string>
#include <utility>

#include "cp932/cp932.h"
#include "filesafe/atomic_write.h"
#include "ui/string_list.h"

namespace ui {
namespace {

// Profile text is kept as a vector of raw lines, and each lookup parses those lines afresh, so
// comments, blank lines and unknown text survive a rewrite. Reads go through the section's range
// to the first matching entry and give the caller's fallback when nothing usable is found.
// Integers and booleans are layered on the string calls. A write edits a copy of the lines,
// replaces the whole file, and only then adopts the copy.
constexpr const char *kLineEnd = "\r\n";  // as the profile functions write it

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Section and key names compare without ASCII case; a double-byte
// character's trail byte is no letter.
bool same_name(std::string_view a, std::string_view b) {
  // Upper-casing goes through cp932 because a trail byte may have the same value as an ASCII
  // letter.
  return a.size() == b.size() && cp932::upper(a) == cp932::upper(b);
}

// The section name of a "[name]" line; false for other lines.
bool section_of(std::string_view line, std::string_view &name) {
  line = trim(line);
  if (line.empty() || line.front() != '[') return false;
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  // Text after the bracket is ignored: "[ A ] x" gives "A".
  name = trim(line.substr(1, close - 1));
  return true;
}

// The key and value of a "key=value" line; false for other lines and comments.
bool entry_of(std::string_view line, std::string_view &key, std::string_view &value) {
  line = trim(line);
  if (line.empty() || line.front() == ';' || line.front() == '[') return false;
  // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c". A code page 932 trail
  // byte is 0x40 or above and cannot be mistaken for it.
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  key = trim(line.substr(0, equals));
  value = trim(line.substr(equals + 1));
  return true;
}

// The lines of the section's body: [begin, end); false when there is no such section.
bool section_range(const std::vector<std::string> &lines, std::string_view section, size_t &begin, size_t &end) {
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view name;
    // The first section of that name wins; a later one with the same name is not searched.
    if (!section_of(lines[i], name) || !same_name(name, section)) continue;
    begin = i + 1;
    end = begin;
    while (end < lines.size() && !section_of(lines[end], name)) ++end;
    return true;
  }
  return false;
}

std::string entry_line(std::string_view key, std::string_view value) {
  return std::string(key) + "=" + std::string(value);
}

}  // namespace

// Leaves value untouched when it returns false. The first entry with the key wins.
bool find_profile_value(const std::vector<std::string> &lines, std::string_view section, std::string_view key,
                        std::string &value) {
  size_t begin, end;
  if (!section_range(lines, section, begin, end)) return false;
  for (size_t i = begin; i < end; ++i) {
    std::string_view k, v;
    if (!entry_of(lines[i], k, v) || !same_name(k, key)) continue;
    // One matching pair of quotes is dropped, which keeps blanks that trim would remove. The size
    // check leaves a lone quote as it is.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
      v = v.substr(1, v.size() - 2);
    value.assign(v);
    return true;
  }
  return false;
}

void set_profile_value(std::vector<std::string> &lines, std::string_view section, std::string_view key,
                       std::string_view value) {
  size_t begin, end;
  if (!section_range(lines, section, begin, end)) {
    // A blank line sets the new section apart, unless the file is empty or already ends in one.
    if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
    // Appended, not "[" + ...: g++ 12 warns wrongly about an overlap there.
    std::string heading = "[";
    heading += section;
    heading += ']';
    lines.push_back(std::move(heading));
    lines.push_back(entry_line(key, value));
    return;
  }
  size_t last_entry = begin;  // where a new key goes: after the section's last entry
  for (size_t i = begin; i < end; ++i) {
    std::string_view k, v;
    if (!entry_of(lines[i], k, v)) continue;
    if (same_name(k, key)) {
      // The whole line is replaced, so the key takes the caller's spelling and any spacing around
      // '=' goes.
      lines[i] = entry_line(key, value);
      return;
    }
    // With the heading at 0, "a=1" at 1, a blank at 2 and the next heading at 3, this ends as 2,
    // so a new key lands before the blank. A section without entries gets it right under its
    // heading.
    last_entry = i + 1;
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last_entry), entry_line(key, value));
}

// Accepts an optional sign and decimal digits, nothing after them; value is set only on success.
bool parse_profile_integer(std::string_view text, int &value) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // from_chars takes a minus sign itself, so without this check "--5" would pass as 5.
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  long long magnitude = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  // The wider type holds 2147483648, so "-2147483648" can be negated and still fit an int.
  const long long signed_value = negative ? -magnitude : magnitude;
  if (signed_value < std::numeric_limits<int>::min() || signed_value > std::numeric_limits<int>::max()) return false;
  value = static_cast<int>(signed_value);
  return true;
}

// A file that cannot be read reads as empty.
IniFile::IniFile(std::string path) : path_(std::move(path)) { load_lines(path_, lines_); }

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
  std::string value;
  return find_profile_value(lines_, section, key, value) ? value : std::string(fallback);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
  std::string text;
  int value = 0;
  if (!find_profile_value(lines_, section, key, text) || !parse_profile_integer(text, value)) return fallback;
  return value;
}

// Any nonzero number is true; text that is no integer, such as "yes", gives the fallback.
bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // Working on a copy keeps lines_ unchanged if the file cannot be written.
  std::vector<std::string> lines = lines_;
  set_profile_value(lines, section, key, value);
  std::string text;
  for (const std::string &line : lines) text += line + kLineEnd;
  std::string error;
  if (!filesafe::write_file_atomically(path_, text, error)) return false;
  lines_ = std::move(lines);
  return true;
}

bool IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

}  // namespace ui

// Profile (INI) files as the class library reads and writes them: "[section]"
// lines, each followed by "key=value" lines; section and key names compared
// without regard to ASCII case, the first of equal names taken, names and
// values trimmed of spaces and tabs, and a value in matching quotes read
// without them. No Qt here: the launcher's settings go through it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ui {

class IniFile {
 public:
  // Reads the file when it is there; a missing or unreadable file reads as empty.
  explicit IniFile(std::string path);

  const std::string &FileName() const { return path_; }
  // The key's value, or `fallback` when the section or key is missing.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // The value as a decimal integer; `fallback` when it is missing or does not
  // read as one (a sign, digits and nothing else, within int's range).
  int ReadInteger(std::string_view section, std::string_view key, int fallback) const;
  // Any integer other than 0 reads as true.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

  // Each write replaces the file at once (filesafe::write_file_atomically: a
  // link at the path stays a link, the file keeps its mode); false when it
  // cannot be written, the file then left as it was.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInteger(std::string_view section, std::string_view key, int value);
  bool WriteBool(std::string_view section, std::string_view key, bool value);

 private:
  std::string path_;
  std::vector<std::string> lines_;
};

// Finds the key in the section; false when either is missing.
bool find_profile_value(const std::vector<std::string> &lines, std::string_view section, std::string_view key,
                        std::string &value);
// Sets the key, adding the key or the section at their ends when missing.
void set_profile_value(std::vector<std::string> &lines, std::string_view section, std::string_view key,
                       std::string_view value);
// A decimal integer with an optional sign; false for anything else.
bool parse_profile_integer(std::string_view text, int &value);

}  // namespace ui

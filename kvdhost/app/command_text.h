// Text helpers of the command line: names compare upper-cased (cp932::upper),
// input is taken without its surrounding blanks.
#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "cp932/cp932.h"

namespace host::app {

// The command that types a file's lines in turn.
inline constexpr const char *kScriptCommand = "SCRIPT";

inline std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// A typed command name as the host looks it up: upper-cased (ASCII letters
// only, never a double-byte character's trail byte), without the "_" (the
// untranslated name) and "." (the built-in one) typed before it.
inline std::string command_name(std::string_view typed) {
  while (!typed.empty() && (typed.front() == '_' || typed.front() == '.')) typed.remove_prefix(1);
  return cp932::upper(typed);
}

// The non-empty pieces of `text` between any of the separators.
inline std::vector<std::string> split(std::string_view text, const char *separators) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find_first_of(separators, start);
    const std::string_view part = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (!part.empty()) parts.emplace_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

// The words of a command line, split at blanks as typing a space answers a
// question; a parenthesised expression or a quoted string stays one word.
inline std::vector<std::string> command_words(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    const size_t start = i;
    int depth = 0;
    bool quoted = false;
    for (; i < line.size(); ++i) {
      const char c = line[i];
      if (quoted) {
        if (c == '\\' && i + 1 < line.size())
          ++i;
        else if (c == '"')
          quoted = false;
      } else if (c == '"') {
        quoted = true;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && depth > 0) {
        --depth;
      } else if (depth == 0 && std::isspace(static_cast<unsigned char>(c))) {
        break;
      }
    }
    words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

}  // namespace host::app

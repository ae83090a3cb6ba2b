// Splitting and loading lines.
#include "ui/string_list.h"

#include <fstream>
#include <sstream>

namespace ui {

// Cuts a text into lines in one forward scan; load_lines feeds it a whole file, read in binary so
// that line ends arrive unchanged.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    // CR LF counts as one end: "a\r\nb" gives two lines, with no empty one between.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

bool load_lines(const std::string &path, std::vector<std::string> &lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  lines = split_lines(text.str());
  return true;
}

}  // namespace ui

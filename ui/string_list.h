// Text as the class library's string lists load it: lines split at CR LF,
// LF or CR, bytes kept as they are (code page 932). No Qt here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ui {

// The text's lines; a last line without its end counts, an empty text has none.
std::vector<std::string> split_lines(std::string_view text);
// The file's lines; false when it cannot be read.
bool load_lines(const std::string &path, std::vector<std::string> &lines);

}  // namespace ui

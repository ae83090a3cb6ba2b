// Code page 932 and UTF-8, for a program's texts that come from outside the
// class library (file names, command-line arguments).
#pragma once

#include <string>
#include <string_view>

namespace ui {

// A byte that starts no character becomes U+FFFD.
std::string cp932_to_utf8(std::string_view cp932);
// A character code page 932 lacks becomes "?".
std::string utf8_to_cp932(std::string_view utf8);

}  // namespace ui

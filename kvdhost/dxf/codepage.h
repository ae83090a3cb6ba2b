// Text conversions between code page 932 (how the host holds text), UTF-8
// (terminal, R2007+ files) and other Windows code pages of older files; the
// conversions of code page 932 itself are cp932/'s.
#pragma once

#include <string>
#include <string_view>

namespace host::dxf {

// Decodes \U+XXXX escapes whose character exists in code page 932; others kept.
std::string decode_unicode_escapes(std::string_view cp932);
// True when a \U+XXXX escape starts at cp932[i] that decode_unicode_escapes
// would change: decode it, or spell it otherwise.
bool escape_reads_differently(std::string_view cp932, size_t i);
// Converts from a $DWGCODEPAGE such as "ANSI_1252" to code page 932 (and back);
// false when the code page is unknown.
bool codepage_to_cp932(std::string_view codepage, std::string_view text, std::string &out);
bool cp932_to_codepage(std::string_view codepage, std::string_view text, std::string &out);

}  // namespace host::dxf

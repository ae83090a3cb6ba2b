// Text conversions between code page 932 (how the host holds text), UTF-8
// (terminal, R2007+ files) and other Windows code pages of older files. The
// code page 932 ones are cp932/'s, under the names the reader and writer use.
#pragma once

#include <string>
#include <string_view>

namespace host::dxf {

// UTF-8 to code page 932; characters code page 932 lacks become \U+XXXX.
std::string utf8_to_cp932(std::string_view utf8);
// Code page 932 to UTF-8; \U+XXXX escapes are decoded. Invalid bytes become U+FFFD.
std::string cp932_to_utf8(std::string_view cp932);
// True when the bytes are valid UTF-8.
bool is_valid_utf8(std::string_view text);
// Decodes \U+XXXX escapes whose character exists in code page 932; others kept.
std::string decode_unicode_escapes(std::string_view cp932);
// True when a \U+XXXX escape starts at cp932[i] that decode_unicode_escapes
// would change: decode it, or spell it otherwise.
bool escape_reads_differently(std::string_view cp932, size_t i);
// Converts from a $DWGCODEPAGE such as "ANSI_1252" to code page 932 (and back);
// false when the code page is unknown.
bool codepage_to_cp932(std::string_view codepage, std::string_view text, std::string &out);
bool cp932_to_codepage(std::string_view codepage, std::string_view text, std::string &out);
// Length in bytes of the code page 932 character starting at text[i] (1 or 2).
size_t cp932_char_length(std::string_view text, size_t i);
// The text with every lead byte that has no trail byte after it replaced by
// '?'. A drawing holds only such text: a lone lead byte would take the next
// character written after it (an escape's backslash) as its trail.
std::string cp932_well_formed(std::string text);
// ASCII letters upper-cased; double-byte characters (whose trail byte may look
// like a letter) left alone. For case-insensitive names.
std::string cp932_upper(std::string_view text);

}  // namespace host::dxf

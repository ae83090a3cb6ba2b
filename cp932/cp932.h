// Code page 932 text as drawings, the add-on and the launcher hold it:
// characters of one byte or two (a lead byte and a trail byte, which may look
// like an ASCII letter, '\\' or '|'), and its conversion to and from UTF-8.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Hidden in every module that includes it: a loaded add-on never binds to
// the host's copy of these, nor the host to the add-on's.
#pragma GCC visibility push(hidden)

namespace cp932 {

// True when the byte starts a double-byte character.
constexpr bool is_lead_byte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
// True when the byte can end a double-byte character.
constexpr bool is_trail_byte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// Bytes of the character that starts at text[i]: 2 for a lead byte with a
// byte after it (whatever that byte is), else 1.
inline size_t char_length(std::string_view text, size_t i) {
  return is_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

// ASCII letters a-z upper-cased; every other character, double-byte ones with
// their trail bytes included, stays as it is. For names that compare without case.
std::string upper(std::string_view text);
// ASCII letters A-Z lower-cased; double-byte characters stay whole.
std::string lower(std::string_view text);

// The text with every lead byte that has no trail byte after it replaced by
// '?': a lone lead byte would take whatever is written after it as its trail.
std::string well_formed(std::string text);

// The one rule for what does not convert, both ways (glibc iconv, table
// "CP932"): a character code page 932 lacks becomes the escape \U+XXXX (two
// escapes, a surrogate pair, past U+FFFF), which to_utf8 turns back into the
// character; bytes that are no valid character become '?' in code page 932
// and U+FFFD in UTF-8.
std::string from_utf8(std::string_view utf8);
std::string to_utf8(std::string_view cp932_text);
// The code page 932 form of every character of `utf8`; false, with `out`
// undefined, when one has none or a byte is not UTF-8.
bool from_utf8_exactly(std::string_view utf8, std::string &out);
// True when the bytes are valid UTF-8.
bool is_valid_utf8(std::string_view text);
// Text from outside (a file, a file name): UTF-8 converted when it is valid
// UTF-8, else taken as code page 932 already.
std::string from_utf8_if_valid(std::string_view text);

// The \U+XXXX escape's parts, for other code pages that spell characters
// they lack the same way.
// The code point of the escape at text[i] (a surrogate pair joined), with
// `length` the bytes it spans; -1 when none starts there.
long escaped_code_point(std::string_view text, size_t i, size_t &length);
// Appends the escape of the code point, as from_utf8 spells it.
void append_escape(std::string &out, unsigned long code_point);
// Appends the code point's UTF-8 bytes.
void append_utf8(std::string &out, unsigned long code_point);
// The length of the valid UTF-8 sequence at text[i] and its code point; 0
// when none starts there.
size_t utf8_sequence(std::string_view text, size_t i, unsigned long &code_point);

// Other code pages, by iconv's names, with the same converters' care: `in`
// converted and appended to `out`; where a sequence does not convert,
// `stuck(position)` appends a replacement and returns how many input bytes
// to skip (0 stops). False when an encoding is unknown or `stuck` stopped.
bool convert_encoding(const char *to, const char *from, std::string_view in, std::string &out,
                      const std::function<size_t(size_t)> &stuck);
// True when iconv converts between the two.
bool encoding_known(const char *to, const char *from);

}  // namespace cp932

#pragma GCC visibility pop

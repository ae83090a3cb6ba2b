// The wild-card matcher on arbitrary text and patterns (split at the first
// NUL byte, else in half): it never fails; without negation a match holds
// ignoring case too; "*" matches anything, and for single-byte text so does
// a pattern that escapes every character, alone or before ",*".
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_support.h"
#include "kvdhost/select/wcmatch.h"

namespace {

bool single_byte(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  size_t split = input.find('\0');
  const bool separated = split != std::string_view::npos;
  if (!separated) split = size / 2;
  const std::string_view text = input.substr(0, split);
  const std::string_view pattern = input.substr(separated ? split + 1 : split);

  const bool matches = host::select::wcmatch(text, pattern);
  const bool matches_nocase = host::select::wcmatch_nocase(text, pattern);
  if (matches && !matches_nocase && pattern.find('~') == std::string_view::npos)
    fuzzsupport::fail("a case-sensitive match is lost ignoring case");
  if (!host::select::wcmatch(text, "*")) fuzzsupport::fail("\"*\" does not match");
  if (!single_byte(text)) return 0;
  std::string escaped;
  for (char c : text) {
    escaped += '`';
    escaped += c;
  }
  if (!host::select::wcmatch(text, escaped)) fuzzsupport::fail("the text escaped as a pattern does not match it");
  if (!host::select::wcmatch(text, escaped + ",*")) fuzzsupport::fail("an alternative \"*\" does not match");
  return 0;
}

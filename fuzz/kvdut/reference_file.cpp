// The reference files: any bytes read back through a file, cut into lines,
// filtered for a kind taken from the input's first bytes, and every offered
// line cut into its values. Lines never hold a line end or a NUL, offered
// lines show each TAB with its two spaces, and values come back trimmed
// and free of TABs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/memory_file.h"
#include "kvdut/dialogs/refdata/reference_file.h"

namespace {

bool blank_at_an_end(const std::string &text) {
  return !text.empty() &&
         (static_cast<unsigned char>(text.front()) <= ' ' || static_cast<unsigned char>(text.back()) <= ' ');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  const size_t kind_size = std::min<size_t>(static_cast<unsigned char>(input[0]) % 3, size - 1);
  const std::string_view kind = input.substr(1, kind_size), bytes = input.substr(1 + kind_size);

  std::string text, reason;
  if (read_reference_file(fuzzsupport::as_memory_file(bytes, "kvdtypes.txt"), text, reason) != ReferenceRead::Read)
    __builtin_trap();
  if (text != bytes) __builtin_trap();

  const std::vector<std::string> lines = reference_lines(text);
  for (const std::string &line : lines)
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) __builtin_trap();
  const std::vector<std::string> offered = offered_lines(lines, kind);
  if (offered.size() > lines.size()) __builtin_trap();
  for (const std::string &line : offered) {
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', tab + 1))
      if (line.compare(tab, kShownFieldSeparator.size(), kShownFieldSeparator) != 0) __builtin_trap();
    const ReferenceFields fields = split_offered_line(line);
    for (const std::string *value : {&fields.first, &fields.second}) {
      if (value->find('\t') != std::string::npos || blank_at_an_end(*value)) __builtin_trap();
    }
    if (!fields.has_first && !fields.first.empty()) __builtin_trap();
    if (!fields.has_second && !fields.second.empty()) __builtin_trap();
    // The values' text stands in the line as it was offered.
    if (line.find(fields.first) == std::string::npos || line.find(fields.second) == std::string::npos) __builtin_trap();
  }
  reference_folder(bytes);
  return 0;
}

// The settings file: any bytes read as a profile; the launcher's keys looked
// up and read as integers; a value written must read back the same, in the
// lines and in the text they are saved as.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/ini_file.h"
#include "ui/string_list.h"

namespace {

const char *const kKeys[] = {"Left", "Top", "Width", "Height", "Checked"};

void must(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  std::vector<std::string> lines = ui::split_lines(text);
  for (const char *key : kKeys) {
    std::string value;
    int number = 0;
    if (ui::find_profile_value(lines, "Form", key, value)) ui::parse_profile_integer(value, number);
  }
  ui::set_profile_value(lines, "Form", "Width", "150");
  ui::set_profile_value(lines, "form", "checked", "1");
  std::string saved;
  for (const std::string &line : lines) saved += line + "\r\n";
  const std::vector<std::string> reread = ui::split_lines(saved);
  std::string width, checked;
  must(ui::find_profile_value(reread, "Form", "Width", width) && width == "150");
  must(ui::find_profile_value(reread, "FORM", "Checked", checked) && checked == "1");
  int number = 0;
  must(ui::parse_profile_integer(width, number) && number == 150);
  return 0;
}

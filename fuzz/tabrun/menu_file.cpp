// The launcher's menu file: any bytes split into lines and fields, built into
// the tree, and every item looked up again. Each item of the tree must be
// found on at least the lines it came from, unless its line began with a tab
// or the tree put it at the top level.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tabrun/menu_file.h"
#include "ui/string_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  const std::vector<std::string> lines = ui::split_lines(menu_text(text));
  size_t items = 0;
  for (const MenuGroup &group : build_menu_tree(lines)) {
    for (const std::string &item : group.items) {
      ++items;
      if (item.empty()) __builtin_trap();  // empty item fields add no node
      find_item_lines(lines, group.caption, item);
    }
  }
  size_t lines_with_items = 0;
  for (const std::string &line : lines) {
    for (int n = 0; n <= 8; ++n) {
      const std::string field = split_field(line, n);
      if (!field.empty() &&
          (static_cast<unsigned char>(field.front()) <= 0x20 || static_cast<unsigned char>(field.back()) <= 0x20))
        __builtin_trap();  // fields are trimmed
    }
    if (!is_comment_line(line) && !split_field(trim_field(line), kFieldItem).empty()) ++lines_with_items;
  }
  if (items > lines_with_items) __builtin_trap();
  menu_file_path("/opt/tabrun", {lines.empty() ? std::string(text) : lines.front()});
  return 0;
}

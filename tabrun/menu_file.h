// The launcher's menu file: one entry per line (code page 932) with the
// tab-separated fields group, item, description, folder, file, command and
// second command; the two-level tree the lines make; the lookup of an item's
// lines; and where the file is found.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A menu file's text as code page 932: a file saved as UTF-8 (with or
// without a byte order mark) is converted, one in code page 932 taken as it is.
std::string menu_text(std::string_view bytes);
// Reads the menu file's lines; false with the system's reason when it is no
// file that can be read (a folder, no permission).
bool read_menu_file(const std::string &path, std::vector<std::string> &lines, std::string &reason);

// The fields of a menu line, numbered from 1.
enum MenuField {
  kFieldGroup = 1,
  kFieldItem = 2,
  kFieldDescription = 3,
  kFieldFolder = 4,
  kFieldFile = 5,
  kFieldCommand = 6,
  kFieldSecondCommand = 7,
};

// The text without its leading and trailing bytes up to 0x20.
std::string_view trim_field(std::string_view text);
// Field n (from 1) of the line, trimmed; empty when the line has fewer fields.
std::string split_field(std::string_view line, int n);
// True for a line that is empty after trimming or whose first byte then is ";".
bool is_comment_line(std::string_view line);

// A top-level node of the tree and its items' captions.
struct MenuGroup {
  std::string caption;
  std::vector<std::string> items;
};
// The tree of the lines in file order: a new group whenever the trimmed
// line's group field differs from the previous line's (so a group coming back
// after another starts a second node), and an item for each non-empty item
// field. Comments are skipped.
std::vector<MenuGroup> build_menu_tree(const std::vector<std::string> &lines);
// The numbers of the lines, comments included and in file order, whose
// fields 1 and 2 (taken from the line as stored) are the group and the item.
std::vector<size_t> find_item_lines(const std::vector<std::string> &lines, std::string_view group,
                                    std::string_view item);

// A path's extension from its last "." to the end, provided no "/" comes
// after it; "" for none.
std::string extract_file_ext(const std::string &path);
// The path with its extension replaced (or the extension appended when it has none).
std::string change_file_ext(const std::string &path, const std::string &extension);
// The menu file to read: with no argument the program's path with the
// extension ".txt"; otherwise the first argument, with ".txt" appended unless
// its extension, upper-cased, is ".TXT".
std::string menu_file_path(const std::string &program_path, const std::vector<std::string> &arguments);

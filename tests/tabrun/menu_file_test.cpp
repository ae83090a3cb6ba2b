// The menu file: fields, comments, the tree of groups and items, the lookup
// of an item's lines, and which file is read.
#include <gtest/gtest.h>

#include "tabrun/menu_file.h"
#include "ui/string_list.h"

namespace {

TEST(MenuFile, fields_are_split_at_tabs_trimmed_and_empty_when_missing) {
  const struct {
    const char *line;
    int n;
    const char *field;
  } cases[] = {
      {"A\tx\tdesc", 1, "A"},
      {"A\tx\tdesc", 3, "desc"},
      {"A\tx\tdesc", 4, ""},
      {"A", 2, ""},                 // no tab at all
      {"  A \t x\x01 \t", 2, "x"},  // bytes up to 0x20 trimmed
      {"\tx", 1, ""},
      {"a\tb\tc\td\te\tf\tg\th", 7, "g"},
      {"a\tb\tc\td\te\tf\tg\th", 8, "h"},
      {"A\t\x95\x5C\t", 2, "\x95\x5C"},  // double-byte text as it stands
      {"A\tx", 0, ""},
  };
  for (const auto &c : cases) EXPECT_EQ(split_field(c.line, c.n), c.field) << c.line << " " << c.n;
}

TEST(MenuFile, comments_are_empty_lines_and_lines_starting_with_a_semicolon_after_trimming) {
  EXPECT_TRUE(is_comment_line(""));
  EXPECT_TRUE(is_comment_line(" \t "));
  EXPECT_TRUE(is_comment_line(";A\tx"));
  EXPECT_TRUE(is_comment_line("  ;A\tx"));
  EXPECT_FALSE(is_comment_line("A;\tx"));  // a group field ending in ";" is not
}

TEST(MenuFile, line_ends_are_crlf_lf_or_cr_and_a_last_line_needs_none) {
  EXPECT_EQ(ui::split_lines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(ui::split_lines("a\r\n\r\nb\r\n"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(ui::split_lines("").empty());
}

std::vector<std::pair<std::string, std::vector<std::string>>> tree_of(const std::vector<std::string> &lines) {
  std::vector<std::pair<std::string, std::vector<std::string>>> tree;
  for (const MenuGroup &g : build_menu_tree(lines)) tree.emplace_back(g.caption, g.items);
  return tree;
}

TEST(MenuFile, groups_are_formed_from_consecutive_lines_only) {
  using Tree = std::vector<std::pair<std::string, std::vector<std::string>>>;
  EXPECT_EQ(tree_of({"A\tx", "A\ty", "B\tz", "A\tw"}), (Tree{{"A", {"x", "y"}}, {"B", {"z"}}, {"A", {"w"}}}));
  // A line with the group and no tab adds no second item.
  EXPECT_EQ(tree_of({"A\tx", "A"}), (Tree{{"A", {"x"}}}));
  // A line with only a group name adds the group and no item.
  EXPECT_EQ(tree_of({"A", "B\ty"}), (Tree{{"A", {}}, {"B", {"y"}}}));
  // Comments, even between lines of one group, are skipped; "D;" is a group.
  EXPECT_EQ(tree_of({"  ;C\tq", "A\tx", "", "; A\tz", "A\ty", "D;\tr"}), (Tree{{"A", {"x", "y"}}, {"D;", {"r"}}}));
  // Lines are trimmed before their fields are taken: leading tabs go too.
  EXPECT_EQ(tree_of({"\tA\tx", "\t\tA\ty", " \x01\tB"}), (Tree{{"A", {"x", "y"}}, {"B", {}}}));
}

TEST(MenuFile, an_items_lines_are_found_in_file_order_from_the_fields_as_stored) {
  const std::vector<std::string> lines{"A\tx\tfirst",  ";A\tx\tcomment",       "B\tx\tother",
                                       "A\tx\tsecond", "\tA\tx\tled by a tab", "A\tX\tcase"};
  EXPECT_EQ(find_item_lines(lines, "A", "x"), (std::vector<size_t>{0, 3}));
  EXPECT_EQ(find_item_lines(lines, "A", "X"), (std::vector<size_t>{5}));
  EXPECT_TRUE(find_item_lines(lines, "A", "y").empty());
}

TEST(MenuFile, the_menu_file_follows_the_argument_rules) {
  const struct {
    std::vector<std::string> arguments;
    const char *path;
  } cases[] = {
      {{}, "/opt/kvd/tabrun.txt"},
      {{"menu"}, "menu.txt"},
      {{"menu.TXT"}, "menu.TXT"},
      {{"menu.txt"}, "menu.txt"},
      {{"menu.dat"}, "menu.dat.txt"},
      {{"dir.v2/menu"}, "dir.v2/menu.txt"},
      {{"menu.Txt", "ignored"}, "menu.Txt"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(menu_file_path("/opt/kvd/tabrun", c.arguments), c.path) << (c.arguments.empty() ? "" : c.arguments[0]);
  EXPECT_EQ(menu_file_path("/opt/kvd.1/tabrun.bin", {}), "/opt/kvd.1/tabrun.txt");
}

}  // namespace

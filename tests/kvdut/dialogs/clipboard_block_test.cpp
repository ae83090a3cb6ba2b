// The clipboard block without a grid: lines joined and cut at CR LF under
// both rules for the last line, fields cut at TABs, and the cells of a paste
// pass after pass.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kvdut/dialogs/gridext/clipboard_block.h"
#include "support/dxf_builder.h"

namespace {

using testdxf::sjis;
using Lines = std::vector<std::string>;

TEST(ClipboardBlock, rows_are_joined_by_tabs_and_every_line_ends_with_cr_lf) {
  EXPECT_EQ(clipboard_block_line({"a", "", sjis("表示灯")}), "a\t\t" + sjis("表示灯"));
  EXPECT_EQ(clipboard_block_line({}), "");
  EXPECT_EQ(clipboard_block_text({"a\tb", "c\td"}), "a\tb\r\nc\td\r\n");
  EXPECT_EQ(clipboard_block_text({""}), "\r\n");
  EXPECT_EQ(clipboard_block_text({}), "");
}

// Only CR LF ends a line; the text after the last one is a line unless it
// is empty, or (the other rule) unless it is blank.
TEST(ClipboardBlock, text_is_cut_at_cr_lf_and_the_last_piece_counts_by_its_rule) {
  struct Case {
    const char *text;
    Lines unless_empty, unless_blank;
  };
  const Case cases[] = {
      {"a\tb\r\nc\td\r\n", {"a\tb", "c\td"}, {"a\tb", "c\td"}},
      {"a\r\nb", {"a", "b"}, {"a", "b"}},
      {"a\r\n  \t", {"a", "  \t"}, {"a"}},
      {"  ", {"  "}, {}},
      {"\r\n", {""}, {""}},
      {"", {}, {}},
      {"a\rb\nc", {"a\rb\nc"}, {"a\rb\nc"}},
      {"a\r\r\n\nb", {"a\r", "\nb"}, {"a\r", "\nb"}},
      {"x\r\n y ", {"x", " y "}, {"x", " y "}},  // a last line that counts is kept untrimmed
  };
  for (const Case &c : cases) {
    EXPECT_EQ(clipboard_block_lines(c.text, LastLine::UnlessEmpty), c.unless_empty) << c.text;
    EXPECT_EQ(clipboard_block_lines(c.text, LastLine::UnlessBlank), c.unless_blank) << c.text;
  }
  const std::string cp932 = sjis("赤\tソ\r\n緑\t表\r\n");  // ソ and 表 end in byte 0x5C
  EXPECT_EQ(clipboard_block_lines(cp932, LastLine::UnlessEmpty), (Lines{sjis("赤\tソ"), sjis("緑\t表")}));
}

// Linux programs end clipboard lines in a bare LF.
TEST(ClipboardBlock, a_bare_lf_gets_its_cr_and_cr_lf_stays) {
  const std::pair<const char *, const char *> cases[] = {
      {"a\nb\n", "a\r\nb\r\n"}, {"a\r\nb", "a\r\nb"},       {"\n", "\r\n"},
      {"a\rb", "a\rb"},         {"a\r\n\nb", "a\r\n\r\nb"}, {"", ""},
  };
  for (const auto &[text, expected] : cases) EXPECT_EQ(crlf_line_ends(text), expected) << text;
}

TEST(ClipboardBlock, a_cell_gets_no_line_break_and_whole_characters_up_to_the_limit) {
  struct Case {
    std::string field;
    size_t max;
    std::string cell;
    bool cut;
  };
  const Case cases[] = {
      {"abc", 3, "abc", false},
      {"abcd", 3, "abc", true},
      {sjis("a表"), 2, "a", true},  // never half of a double-byte character
      {sjis("a表"), 3, sjis("a表"), false},
      {sjis("ｱ表"), 3, sjis("ｱ表"), false},  // a half-width kana is one byte
      {"a\rb\nc", 3, "abc", false},
  };
  for (const Case &c : cases) {
    bool cut = false;
    EXPECT_EQ(cell_text(c.field, c.max, cut), c.cell) << c.field;
    EXPECT_EQ(cut, c.cut) << c.field;
  }
}

TEST(ClipboardBlock, fields_are_cut_at_every_tab_and_empty_ones_count) {
  EXPECT_EQ(clipboard_block_fields("x\ty\tz"), (Lines{"x", "y", "z"}));
  EXPECT_EQ(clipboard_block_fields("\t\t"), (Lines{"", "", ""}));
  EXPECT_EQ(clipboard_block_fields(""), (Lines{""}));
  EXPECT_EQ(clipboard_block_fields(sjis("ソ表")), (Lines{sjis("ソ表")}));
}

// The passes: the rows each write covers, for a paste of `lines` onto the
// selection's rows in a grid of rows 0 to 6, writing column 2 only.
TEST(ClipboardBlock, a_paste_repeats_its_lines_down_the_selection_and_never_past_the_grid) {
  struct Case {
    const char *what;
    Lines lines;
    int top, bottom;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {"one line onto rows 1 to 5", {"a"}, 1, 5, {1, 2, 3, 4, 5}},
      {"two lines onto rows 1 to 5", {"a", "b"}, 1, 5, {1, 2, 3, 4, 5, 6}},
      {"three lines onto the second-last row", {"a", "b", "c"}, 5, 5, {5, 6}},
      {"two lines onto one cell", {"a", "b"}, 3, 3, {3, 4}},
      {"no line", {}, 1, 5, {}},
  };
  for (const Case &c : cases) {
    std::vector<int> rows;
    for (const CellWrite &w : pasted_cells(
             c.lines, {.start_col = 2, .top = c.top, .bottom = c.bottom, .col_count = 13, .row_count = 7}, {2}))
      rows.push_back(w.row);
    EXPECT_EQ(rows, c.rows) << c.what;
  }
}

// Fields take their column position even where they are not written; those
// past the last column are dropped.
TEST(ClipboardBlock, fields_outside_the_written_columns_keep_their_place_and_are_dropped) {
  const ColumnSet attall{2, 3, 5, 6, 7};
  const std::vector<CellWrite> writes =
      pasted_cells({"x\ty\tz"}, {.start_col = 3, .top = 1, .bottom = 1, .col_count = 13, .row_count = 3}, attall);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].col, 3);
  EXPECT_EQ(writes[0].text, "x");
  EXPECT_EQ(writes[1].col, 5);
  EXPECT_EQ(writes[1].text, "z");
  const std::vector<CellWrite> edge =
      pasted_cells({"p\tq"}, {.start_col = 5, .top = 1, .bottom = 2, .col_count = 6, .row_count = 3}, {2, 3, 4, 5});
  ASSERT_EQ(edge.size(), 2u);
  EXPECT_EQ(edge[0].col, 5);
  EXPECT_EQ(edge[1].row, 2);
  EXPECT_FALSE(attall.has(4));
  EXPECT_FALSE(attall.has(-1));
  EXPECT_FALSE(attall.has(64));
}

}  // namespace

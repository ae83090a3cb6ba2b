// Code page 932 text: character steps, case changes that keep double-byte
// characters whole, and the one rule for what does not convert.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "cp932/cp932.h"

namespace {

TEST(Cp932, lead_bytes_start_two_byte_characters_unless_cut_off) {
  const struct {
    const char *text;
    size_t at, length;
  } cases[] = {
      {"A", 0, 1},        {"\x83\x65", 0, 2},  // テ
      {"\xE0\x40", 0, 2},                      // the first lead byte of the second range
      {"\xFC\x40", 0, 2},                      // the last lead byte
      {"\x83\x5C", 0, 2},                      // ソ: its trail byte is '\\'
      {"\x83", 0, 1},                          // a lead byte at the end
      {"\xB1", 0, 1},                          // a single-byte katakana
      {"\x80\x41", 0, 1},                      // 0x80 and 0xA0 are no lead bytes
      {"\xA0\x41", 0, 1}, {"\xFD\x41", 0, 1}, {"a\x83\x65", 1, 2},
  };
  for (const auto &c : cases)
    EXPECT_EQ(cp932::char_length(c.text, c.at), c.length) << testing::PrintToString(std::string(c.text));
  EXPECT_TRUE(cp932::is_lead_byte(0x81));
  EXPECT_TRUE(cp932::is_lead_byte(0x9F));
  EXPECT_FALSE(cp932::is_lead_byte(0xDF));
}

TEST(Cp932, case_changes_only_single_byte_letters) {
  const struct {
    const char *text, *upper, *lower;
  } cases[] = {
      {"kvd-Pl1", "KVD-PL1", "kvd-pl1"},
      {"\x83\x65\x83\x58\x83\x67", "\x83\x65\x83\x58\x83\x67", "\x83\x65\x83\x58\x83\x67"},  // テスト, trails e X g
      {"kvd\x83\x61x", "KVD\x83\x61X", "kvd\x83\x61x"},                                      // ヂ's trail is 'a'
      {"\x83\x41z", "\x83\x41Z", "\x83\x41z"},                                               // ア's trail is 'A'
      {"\xB1"
       "a",
       "\xB1"
       "A",
       "\xB1"
       "a"},                        // ｱ is one byte
      {"a\x83", "A\x83", "a\x83"},  // a lead byte at the end
      {"", "", ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(cp932::upper(c.text), c.upper) << testing::PrintToString(std::string(c.text));
    EXPECT_EQ(cp932::lower(c.text), c.lower) << testing::PrintToString(std::string(c.text));
  }
}

TEST(Cp932, a_lead_byte_without_its_trail_becomes_a_question_mark) {
  const struct {
    const char *text, *well_formed;
  } cases[] = {
      {"\x83\x65", "\x83\x65"}, {"A\x83", "A?"},
      {"\x83\x0A", "?\x0A"},                                       // a line end is no trail byte
      {"\x83 ", "? "},          {"\x83\x83\x65", "\x83\x83\x65"},  // the second lead byte is the first one's trail
  };
  for (const auto &c : cases)
    EXPECT_EQ(cp932::well_formed(c.text), c.well_formed) << testing::PrintToString(std::string(c.text));
}

TEST(Cp932, converts_with_the_windows_table_and_one_rule_for_what_does_not_convert) {
  const struct {
    const char *utf8, *cp932;
  } both_ways[] = {
      {"KVD-PL1", "KVD-PL1"},
      {"リレー①～ソ", "\x83\x8a\x83\x8c\x81\x5b\x87\x40\x81\x60\x83\x5c"},  // ① and ～ as Windows has them
      {"ｺﾒﾝﾄ", "\xba\xd2\xdd\xc4"},
      {"A한B", "A\\U+D55CB"},     // a character code page 932 lacks
      {"😀", "\\U+D83D\\U+DE00"},  // past U+FFFF: a surrogate pair
  };
  for (const auto &c : both_ways) {
    EXPECT_EQ(cp932::from_utf8(c.utf8), c.cp932) << c.utf8;
    EXPECT_EQ(cp932::to_utf8(c.cp932), c.utf8) << c.utf8;
  }
  const struct {
    const char *from, *to;
  } to_cp932[] = {
      {"a\xFF"
       "b",
       "a?b"},             // not UTF-8
      {"\xE3\x83", "??"},  // cut off
  };
  for (const auto &c : to_cp932)
    EXPECT_EQ(cp932::from_utf8(c.from), c.to) << testing::PrintToString(std::string(c.from));
  const struct {
    const char *from, *to;
  } to_utf8[] = {
      {"\xFF", "\xEF\xBF\xBD"},      // not a code page 932 byte
      {"A\x81", "A\xEF\xBF\xBD"},    // a lead byte cut off
      {"\\U+20ac", "€"},             // an escape in either case
      {"\\U+D83D", "\\U+D83D"},      // half a pair stays as it is
      {"\\U+30G0", "\\U+30G0"},      // no escape
      {"\x83\\U+0041", "ソU+0041"},  // ソ's trail byte is no backslash
  };
  for (const auto &c : to_utf8) EXPECT_EQ(cp932::to_utf8(c.from), c.to) << testing::PrintToString(std::string(c.from));
}

TEST(Cp932, exact_conversion_fails_where_code_page_932_lacks_a_character) {
  std::string out;
  EXPECT_TRUE(cp932::from_utf8_exactly("盤1", out));
  EXPECT_EQ(out, "\x94\xd5\x31");
  EXPECT_FALSE(cp932::from_utf8_exactly("한", out));
  EXPECT_FALSE(cp932::from_utf8_exactly("\xFF", out));
}

TEST(Cp932, utf8_validity_refuses_overlong_and_surrogate_forms) {
  const struct {
    const char *text;
    bool valid;
  } cases[] = {
      {"plain", true},         {"リレー", true}, {"😀", true}, {"\x83\x8a", false},  // code page 932
      {"\xC0\xAF", false},                                                          // overlong '/'
      {"\xED\xA0\x80", false},                                                      // a surrogate
      {"\xE3\x83", false},                                                          // cut off
  };
  for (const auto &c : cases)
    EXPECT_EQ(cp932::is_valid_utf8(c.text), c.valid) << testing::PrintToString(std::string(c.text));
}

TEST(Cp932, threads_convert_at_once) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (size_t t = 0; t < wrong.size(); ++t)
    threads.emplace_back([&wrong, t] {
      for (int i = 0; i < 2000; ++i)
        if (cp932::to_utf8(cp932::from_utf8("配線①한")) != "配線①한") ++wrong[t];
    });
  for (auto &t : threads) t.join();
  for (int w : wrong) EXPECT_EQ(w, 0);
}

}  // namespace

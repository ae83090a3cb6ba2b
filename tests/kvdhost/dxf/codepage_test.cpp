// Text encodings: code page 932 inside, UTF-8 and other code pages in files,
// \U+XXXX escapes for what code page 932 cannot hold.
#include <gtest/gtest.h>

#include "cp932/cp932.h"
#include "kvdhost/dxf/codepage.h"
#include "kvdhost/dxf/dxf.h"
#include "tests/support/dxf_builder.h"

namespace {

using host::db::Drawing;
using namespace host::dxf;

Drawing parse(const std::string &text) {
  Drawing d;
  std::string error;
  EXPECT_TRUE(parse_dxf(text, "test.dxf", d, error)) << error;
  return d;
}

const host::db::Entity &first_text(const Drawing &d) {
  for (const host::db::Entity &e : d.entities)
    if (e.type == "TEXT") return e;
  ADD_FAILURE() << "no TEXT";
  return d.entities.front();
}

TEST(Codepage, japanese_text_converts_both_ways_with_the_windows_table) {
  // ① and ～ are where CP932 and plain Shift_JIS differ.
  const std::string utf8 = "リレー①～ソ";
  const std::string cp932 = "\x83\x8a\x83\x8c\x81\x5b\x87\x40\x81\x60\x83\x5c";
  EXPECT_EQ(cp932::from_utf8(utf8), cp932);
  EXPECT_EQ(cp932::to_utf8(cp932), utf8);
  EXPECT_TRUE(cp932::is_valid_utf8(utf8));
  EXPECT_FALSE(cp932::is_valid_utf8(cp932));
  EXPECT_FALSE(cp932::is_valid_utf8("\xC0\xAF"));  // overlong
}

TEST(Codepage, characters_code_page_932_lacks_become_escapes_and_come_back) {
  EXPECT_EQ(cp932::from_utf8("A한B"), "A\\U+D55CB");
  EXPECT_EQ(cp932::from_utf8("😀"), "\\U+D83D\\U+DE00");
  EXPECT_EQ(cp932::to_utf8("A\\U+D55CB"), "A한B");
  EXPECT_EQ(cp932::to_utf8("\\U+D83D\\U+DE00"), "😀");
  EXPECT_EQ(cp932::to_utf8("\xFF"), "\xEF\xBF\xBD");  // not a CP932 byte
}

TEST(Codepage, escapes_are_decoded_only_where_code_page_932_has_the_character) {
  EXPECT_EQ(decode_unicode_escapes("\\U+30EA\\U+D55C"), "\x83\x8a\\U+D55C");
  EXPECT_EQ(decode_unicode_escapes("\\U+30G0"), "\\U+30G0");
  // One that stays is spelled as the converters spell it, so it reads back the same.
  EXPECT_EQ(decode_unicode_escapes("\\U+20ab \\U+d83d\\U+de00"), "\\U+20AB \\U+D83D\\U+DE00");
  // The backslash of ソ (0x83 0x5C) is a trail byte, not an escape.
  EXPECT_EQ(decode_unicode_escapes("\x83\\U+0041"), "\x83\\U+0041");
}

TEST(Codepage, upper_case_leaves_double_byte_characters_alone) {
  EXPECT_EQ(cp932::upper("kvd\x83\x61x"), "KVD\x83\x61X");  // ヂ's trail byte is 'a'
  EXPECT_EQ(cp932::char_length("\x83\x61", 0), 2u);
  EXPECT_EQ(cp932::char_length("\x83", 0), 1u);  // a lead byte at the end
}

TEST(Codepage, other_code_pages_convert_to_code_page_932_and_back) {
  std::string out;
  ASSERT_TRUE(codepage_to_cp932("ANSI_1252", "caf\xE9 \x80", out));
  EXPECT_EQ(out, "caf\\U+00E9 \\U+20AC");
  ASSERT_TRUE(cp932_to_codepage("ANSI_1252", out, out));
  EXPECT_EQ(out, "caf\xE9 \x80");
  ASSERT_TRUE(codepage_to_cp932("ansi_1251", "\xC4", out));
  EXPECT_EQ(out, "\x84\x44");  // Д exists in CP932
  EXPECT_FALSE(codepage_to_cp932("ANSI_9999", "x", out));
  EXPECT_FALSE(codepage_to_cp932("KLINGON", "x", out));
  // iconv knows these numbers too, but no drawing is written in EBCDIC or UTF-16.
  for (const char *unlisted : {"ANSI_939", "ANSI_037", "ANSI_1200", "DOS500", "ANSI_00932"})
    EXPECT_FALSE(codepage_to_cp932(unlisted, "x", out)) << unlisted;
}

TEST(Codepage, r2018_files_are_utf8_whatever_the_code_page_says) {
  testdxf::Builder b({.version = testdxf::Version::R2018, .codepage = "ANSI_1252"});
  b.text(testdxf::sjis("配線") + "\\U+D55C", {0, 0}, 2.5);
  std::string text = b.str();
  ASSERT_NE(text.find("配線"), std::string::npos);
  Drawing d = parse(text);
  EXPECT_EQ(d.encoding, host::db::Encoding::Utf8);
  host::db::Entity &e = const_cast<host::db::Entity &>(first_text(d));
  EXPECT_EQ(e.find(1)->text, testdxf::sjis("配線") + "\\U+D55C");

  e.find(1)->text += testdxf::sjis("盤");
  e.modified = true;
  std::string written = write_dxf(d);
  EXPECT_NE(written.find("\r\n配線한盤\r\n"), std::string::npos);
}

TEST(Codepage, cp932_files_keep_bytes_and_decode_escapes) {
  testdxf::Builder b;
  b.layer(testdxf::sjis("配線"));
  b.text("\\U+30EA\\U+D55C", {0, 0}, 2.5).layer(testdxf::sjis("配線"));
  std::string text = b.str();
  Drawing d = parse(text);
  EXPECT_EQ(d.encoding, host::db::Encoding::Cp932);
  EXPECT_EQ(first_text(d).find(1)->text, "\x83\x8a\\U+D55C");
  EXPECT_EQ(first_text(d).find(8)->text, testdxf::sjis("配線"));
  EXPECT_EQ(write_dxf(d), text);
}

TEST(Codepage, a_western_code_page_file_is_read_into_code_page_932) {
  testdxf::Builder b({.codepage = "ANSI_1252"});
  b.text("caf\xE9", {0, 0}, 2.5);
  Drawing d = parse(b.str());
  EXPECT_EQ(d.encoding, host::db::Encoding::Other);
  host::db::Entity &e = const_cast<host::db::Entity &>(first_text(d));
  EXPECT_EQ(e.find(1)->text, "caf\\U+00E9");
  e.find(1)->text = "caf\\U+00E9!";
  e.modified = true;
  EXPECT_NE(write_dxf(d).find("\r\ncaf\xE9!\r\n"), std::string::npos);
}

}  // namespace

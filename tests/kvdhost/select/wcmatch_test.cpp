// The wild-card matcher: the pattern syntax, double-byte characters and case.
#include <gtest/gtest.h>

#include "kvdhost/select/wcmatch.h"

namespace {

using host::select::wcmatch;
using host::select::wcmatch_nocase;

// One row of the syntax table. The order is that of the call, text before pattern; both are plain
// strings, so a swapped pair would still compile and test something else.
struct Case {
  const char *text, *pattern;
  bool matches;
};

TEST(Wcmatch, pattern_syntax_table) {
  const Case cases[] = {
      {"KVDKOUTEN", "*KOUTEN", true},
      {"KOUTEN", "*KOUTEN", true},
      {"KOUTEN1", "*KOUTEN", false},
      {"KVDPL0001", "KVD?????1*", true},
      {"KVDPL00010", "KVD?????1*", true},
      {"KVDPL0002", "KVD?????1*", false},
      {"KVD", "KVD*", true},
      {"XKVD", "KVD*", false},
      {"ZUWAKU_A3", "ZUWAKU*", true},
      {"SQWRTO", "*SQWRTO*", true},
      {"KVDSQWRTO12", "*SQWRTO*", true},
      {"KVDSQWRFM12", "*SQWRTO*", false},
      {"7", "#", true},
      {"A", "#", false},
      {"77", "#", false},
      {"A", "@", true},
      {"z", "@", true},
      {"7", "@", false},
      {"-", ".", true},
      {" ", ".", true},
      {"A", ".", false},
      {"5", ".", false},
      {"ABC", "~A*", false},
      {"BCD", "~A*", true},
      {"", "~", false},
      {"X", "~", true},
      {"B", "[A-C]", true},
      {"D", "[A-C]", false},
      {"D", "[~A-C]", true},
      {"B", "[~A-C]", false},
      {"K2", "K[123]", true},
      {"K4", "K[123]", false},
      {"*", "`*", true},
      {"A", "`*", false},
      {"#", "`#", true},
      {"B12", "A*,B*", true},
      {"C12", "A*,B*", false},
      {"C12", "~A*,B*", true},
      {"A12", "~A*,B*", false},
      {"A,B", "A`,B", true},
      {"", "", true},
      {"A", "", false},
      {"", "A,", true},
      {"[", "[", true},
      {"[AB", "[AB", true},
      {"A", "[AB", false},
      {"]", "[]]", true},
      {"-", "[A-]", true},
      {"ABC", "A*C*", true},
      {"AXBXC", "A*B*C", true},
      {"AXBX", "A*B*C", false},
      {"X", "A,~X", false},
      {"B", "A,~X", true},
      {"A~X", "A~X", true},
      {"`", "`", true},
  };
  // EXPECT lets the remaining rows run after a failure, and the quotes in the message make an
  // empty text or pattern visible.
  for (const Case &c : cases)
    EXPECT_EQ(c.matches, wcmatch(c.text, c.pattern)) << "text \"" << c.text << "\" pattern \"" << c.pattern << "\"";
}

// ソ is 0x83 0x5C in code page 932: its second byte is a backslash, and it
// is one character, never a backslash.
TEST(Wcmatch, double_byte_character_counts_as_one) {
  const std::string so = "\x83\x5C";
  // The second byte is also an ASCII letter, R, and that of ten is an underscore.
  const std::string ko = "\x83\x52";   // コ
  const std::string ten = "\x93\x5F";  // 点
  struct TextCase {
    std::string text, pattern;
    bool matches;
  };
  // Compared byte by byte, "*\\" would match ソ by its second byte; the "A\\" row shows that the
  // same pattern does match a real backslash. Ranges compare whole characters: 0x835C lies between
  // 0x8352 and 0x935F.
  const TextCase cases[] = {
      {so, "?", true},
      {so, "??", false},
      {so, "*\\", false},
      {so, "?*\\", false},
      {"A\\", "*\\", true},
      {ko + ten, "??", true},
      {ko + ten, "?", false},
      {ko + ten, ko + "?", true},
      {ko + ten, "*" + ten, true},
      {ko + "1", "?#", true},
      {so, ".", true},
      {so, "@", false},
      {so, "[" + ko + "-" + ten + "]", true},
      {"K" + so, "K[~A-Z]", true},
  };
  for (const TextCase &c : cases) EXPECT_EQ(c.matches, wcmatch(c.text, c.pattern)) << "pattern \"" << c.pattern << "\"";
}

// Text and pattern are both folded, set bounds included, so "B" is in [a-c] and "b" stays excluded
// by [~A-C].
TEST(Wcmatch, nocase_folds_ascii_letters_only) {
  EXPECT_FALSE(wcmatch("kvdpl0001", "KVD*"));
  EXPECT_TRUE(wcmatch_nocase("kvdpl0001", "KVD*"));
  EXPECT_TRUE(wcmatch_nocase("Senban", "SENBAN"));
  EXPECT_TRUE(wcmatch_nocase("b", "[A-C]"));
  EXPECT_TRUE(wcmatch_nocase("B", "[a-c]"));
  EXPECT_FALSE(wcmatch_nocase("b", "[~A-C]"));
  // The trail byte of ａ (0x82 0x81) and of ソ are never folded as letters.
  EXPECT_FALSE(wcmatch_nocase("\x83\x61", "\x83\x41"));
}

}  // namespace

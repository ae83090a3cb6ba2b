// The reader and the printer on their own: source text to values and back,
// code page 932 text (written here as bytes), and refused input.
#include <gtest/gtest.h>

#include <string>

#include "kvdhost/lisp/interp.h"
#include "kvdhost/lisp/value.h"

namespace host::lisp {
namespace {

// Every expression of `source`, each printed prin1-style, separated by "|".
std::string read_and_print(const std::string &source) {
  std::string out;
  // The separator goes in only once something has been printed, so source holding several
  // expressions comes back as one string: "1 ;| block\n (+ 2 |; 3" gives "1|3".
  for (const Value &v : read_all(source)) out += (out.empty() ? "" : "|") + print_value(v, true);
  return out;
}

// Returns the reader's message, or a fixed text when nothing was thrown, so input accepted by
// mistake shows up as a mismatch. Exceptions other than LispError pass through and fail the test.
std::string read_error(const std::string &source) {
  try {
    read_all(source);
  } catch (const LispError &e) {
    return e.message;
  }
  return "(no error)";
}

TEST(LispReader, reads_numbers_symbols_strings_and_lists) {
  struct Case {
    const char *source, *printed;
  };
  // A dot is part of a number in .5, part of a symbol in a.b, and a pair marker only when it
  // stands alone. 1e has no exponent digits, so it stays a symbol. In the raw-string row the
  // reader itself sees the backslashes: \101 is octal 65, 'A', \60 is 48, '0', and the x ends the
  // digits, giving A0x; an unknown escape such as \z just loses its backslash.
  const Case cases[] = {
      {"42 -7 +5", "42|-7|5"},
      {"2147483647 -2147483648", "2147483647|-2147483648"},
      {"2147483648 -2147483649", "2.14748e+09|-2.14748e+09"},  // overflow becomes a real
      {"1.5 .5 -3. 1e3 1.5e-2 -.25", "1.5|0.5|-3.0|1000.0|0.015|-0.25"},
      {"abc 1+ - 1e a.b", "ABC|1+|-|1E|A.B"},
      {"nil NIL () t", "nil|nil|nil|T"},
      {"'x ''x", "(QUOTE X)|(QUOTE (QUOTE X))"},
      {"'(1 . 2)", "(QUOTE (1 . 2))"},
      {"(a . b) (1 2 . 3) (a .5)", "(A . B)|(1 2 . 3)|(A 0.5)"},
      {"((62 . 256) (10 1.0 2.0 0.0))", "((62 . 256) (10 1.0 2.0 0.0))"},
      {"(a (b (c)) \"s\")", "(A (B (C)) \"s\")"},
      {R"("a\\b" "q\"q" "\n\r\t\e" "\101\60x" "\z")", R"("a\\b"|"q\"q"|"\n\r\t\e"|"A0x"|"z")"},
      {"(a;comment\nb)", "(A B)"},
      {"1 ;| block\n (+ 2 |; 3", "1|3"},
      {"(a ;|x|; b)", "(A B)"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.printed, read_and_print(c.source)) << c.source;
}

TEST(LispReader, double_byte_characters_stay_whole) {
  struct Case {
    std::string source, printed;
  };
  // Trail bytes are written as \x61 and not as a letter, because a C++ hex escape swallows every
  // hex digit that follows it.
  const Case cases[] = {
      // 0x95 0x5C is one character whose second byte is '\': no escape.
      {"\"\x95\x5C\"", "\"\x95\x5C\""},
      {"\"\x95\x5C\" 1", "\"\x95\x5C\"|1"},
      // A '"' after a lead byte belongs to the character, not the end of the string.
      {"\"\x95\"\"", "\"\x95\"\""},
      // Symbols: ASCII letters are upper-cased, trail bytes (0x61 'a') are not.
      {"a\x83\x61 \x95\x5C", "A\x83\x61|\x95\x5C"},
      {"(\x95\x5C . \"\x83\x5C\")", "(\x95\x5C . \"\x83\x5C\")"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.printed, read_and_print(c.source)) << c.source;
}

TEST(LispReader, unbalanced_input_is_refused_with_a_message) {
  struct Case {
    const char *source, *message;
  };
  // In the row with 0x95 the quote after it is taken as its second byte, so the string never
  // closes; the test above adds one more quote and is accepted. A quote mark with nothing after it
  // counts as a malformed list.
  const Case cases[] = {
      {"(+ 1 2", "malformed list on input"},     {"(a (b)", "malformed list on input"},
      {"'", "malformed list on input"},          {"(a . )", "malformed list on input"},
      {"(. a)", "malformed list on input"},      {"(a . b c)", "malformed list on input"},
      {".", "malformed list on input"},          {"1)", "extra right paren on input"},
      {"\"abc", "malformed string on input"},    {"\"abc\\", "malformed string on input"},
      {"\"\x95\"", "malformed string on input"}, {";| never closed", "malformed comment on input"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.message, read_error(c.source)) << c.source;
}

// Code that recursed once per level could exhaust the stack at this depth, whether reading,
// printing, comparing or freeing.
TEST(LispReader, deep_nesting_and_long_lists_read_print_and_free) {
  const int depth = 100000;
  std::string nested = std::string(depth, '(') + "x" + std::string(depth, ')');
  std::vector<Value> forms = read_all(nested);
  // Fatal on failure, since forms[0] is used right below.
  ASSERT_EQ(1u, forms.size());
  EXPECT_EQ(std::string(depth, '(') + "X" + std::string(depth, ')'), print_value(forms[0], true));
  // The second read builds a separate tree, so the comparison has to go down through all the
  // levels.
  EXPECT_TRUE(values_equal(forms[0], read_all(nested)[0]));

  std::string long_list = "(";
  for (int i = 0; i < depth; ++i) long_list += "1 ";
  long_list += ")";
  forms = read_all(long_list);  // frees the nested one
  EXPECT_EQ(size_t(depth), list_items(forms[0]).size());
}

TEST(LispPrinter, reals_print_with_six_digits_and_always_a_point) {
  struct Case {
    double value;
    const char *printed;
  };
  // Six significant digits: 123456.0 just fits and stays plain, while 1e6 needs seven and turns to
  // an exponent, with the ".0" placed before the e. Small values switch between 0.0001 and 1e-5.
  const Case cases[] = {
      {100.0, "100.0"}, {12.5, "12.5"},    {3.14159265, "3.14159"},    {0.5, "0.5"},
      {-2.0, "-2.0"},   {1e6, "1.0e+06"},  {1234567.0, "1.23457e+06"}, {123456.0, "123456.0"},
      {0.0, "0.0"},     {1e-5, "1.0e-05"}, {0.0001, "0.0001"},         {-1.5e-7, "-1.5e-07"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.printed, print_value(make_real(c.value), true)) << c.value;
}

TEST(LispPrinter, every_kind_of_value_prints_as_the_dialect_prints_it) {
  struct Case {
    Value value;
    const char *readable, *plain;
  };
  // Declared before the cases, so it outlives the built-in function value they take from it.
  Interp in;
  // The two forms differ only where strings are involved, also inside a pair: (8 . "0") against (8
  // . 0).
  const Case cases[] = {
      {nullptr, "nil", "nil"},
      {make_t(), "T", "T"},
      {make_void(), "", ""},
      {make_int(-12), "-12", "-12"},
      {make_str("a\"b\\c\n\x01"), R"("a\"b\\c\n\001")", "a\"b\\c\n\x01"},
      {make_str("\x95\x5C\x83\x5C"), "\"\x95\x5C\x83\x5C\"", "\x95\x5C\x83\x5C"},
      {make_sym("layer"), "LAYER", "LAYER"},
      {make_ename(1, 7, "2F"), "<Entity name: 2F>", "<Entity name: 2F>"},
      {make_pickset(3), "<Selection set: 3>", "<Selection set: 3>"},
      {in.get_global("car"), "<Subr: #CAR>", "<Subr: #CAR>"},
      {cons(make_int(8), make_str("0")), "(8 . \"0\")", "(8 . 0)"},
      {make_list({make_int(1), make_list({}), cons(make_sym("a"), make_real(2))}), "(1 nil (A . 2.0))",
       "(1 nil (A . 2.0))"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.readable, print_value(c.value, true));
    EXPECT_EQ(c.plain, print_value(c.value, false));
  }
}

TEST(LispValues, equal_is_structural_and_numeric) {
  Value a = read_all("(1 (2.0 \"x\") (a . b))")[0];
  Value b = read_all("(1 (2 \"x\") (a . b))")[0];
  EXPECT_TRUE(values_equal(a, b));
  EXPECT_FALSE(values_equal(a, read_all("(1 (2 \"y\") (a . b))")[0]));
  // The pair (a . b) ends in b itself, while (a b) ends in nil.
  EXPECT_FALSE(values_equal(a, read_all("(1 (2 \"x\") (a b))")[0]));
  EXPECT_TRUE(values_equal(make_ename(1, 2, "A"), make_ename(1, 2, "A")));
  // The same third argument is not enough: a different second one makes the names unequal.
  EXPECT_FALSE(values_equal(make_ename(1, 2, "A"), make_ename(1, 3, "A")));
}

}  // namespace
}  // namespace host::lisp

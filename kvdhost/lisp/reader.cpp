// The reader: code page 932 source text to values. Lists are built with an
// explicit stack, so deeply nested input cannot exhaust the machine stack.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "kvdhost/lisp/detail.h"
#include "kvdhost/lisp/interp.h"

namespace host::lisp {

namespace detail {

namespace {

constexpr const char *kMalformedList = "malformed list on input";
constexpr const char *kMalformedString = "malformed string on input";
constexpr const char *kMalformedComment = "malformed comment on input";
constexpr const char *kExtraParen = "extra right paren on input";

// Input that ends inside a list, a string or a block comment: more lines
// would complete it.
struct Unfinished : LispError {};
// Throws the type that is_unfinished looks for. The message alone cannot tell the cases apart,
// since kMalformedList is raised both for input that stops early and for input that no further
// text can mend. Being a LispError as well, it still reaches handlers that catch the base type.
[[noreturn]] void fail_unfinished(const char *message) { throw Unfinished{{message}}; }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Quotes and semicolons end a token just as parentheses do, so a"b" reads as the symbol A and then
// a string. A point does not, which keeps 1.5 and a.b whole.
bool ends_token(char c) { return is_blank(c) || c == '(' || c == ')' || c == '\'' || c == '"' || c == ';'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Skips blanks, ";" line comments and ";| ... |;" block comments.
void skip_blanks(std::string_view src, size_t &pos) {
  while (pos < src.size()) {
    char c = src[pos];
    if (is_blank(c)) {
      ++pos;
      continue;
    }
    if (c != ';') return;
    if (pos + 1 < src.size() && src[pos + 1] == '|') {
      // The search starts after the two opening characters so that the bar in ;|; cannot serve
      // both ends. Comments do not nest: the first |; closes.
      size_t end = src.find("|;", pos + 2);
      if (end == std::string_view::npos) fail_unfinished(kMalformedComment);
      pos = end + 2;
      continue;
    }
    size_t end = src.find('\n', pos);
    pos = end == std::string_view::npos ? src.size() : end + 1;
  }
}

// pos is just past the opening quote; leaves pos past the closing one.
Value read_string(std::string_view src, size_t &pos) {
  std::string text;
  for (;;) {
    if (pos >= src.size()) fail_unfinished(kMalformedString);
    char c = src[pos];
    // Two-byte characters are copied whole before c is tested, because in code page 932 the second
    // byte may equal the backslash's code and would otherwise start an escape.
    if (char_length(src, pos) == 2) {
      text.append(src.substr(pos, 2));
      pos += 2;
      continue;
    }
    ++pos;
    if (c == '"') return make_str(std::move(text));
    if (c != '\\') {
      text += c;
      continue;
    }
    if (pos >= src.size()) fail_unfinished(kMalformedString);
    char e = src[pos];
    if (e >= '0' && e <= '7') {
      int code = 0;
      // Takes one to three octal digits and stops early at any other character: \101 gives 65, the
      // letter A, while \18 gives byte 1 followed by an 8. The mask below keeps the low eight
      // bits, so \777 gives 255.
      for (int n = 0; n < 3 && pos < src.size() && src[pos] >= '0' && src[pos] <= '7'; ++n) {
        code = code * 8 + (src[pos] - '0');
        ++pos;
      }
      text += static_cast<char>(code & 0xFF);
      continue;
    }
    if (char_length(src, pos) == 2) continue;  // a backslash before a double-byte character is dropped
    ++pos;
    switch (e) {
      case 'n': text += '\n'; break;
      case 'r': text += '\r'; break;
      case 't': text += '\t'; break;
      case 'e': text += '\x1B'; break;
      default: text += e;  // \\ \" and any other character stand for themselves
    }
  }
}

// [+-] digits [. digits] or [+-] . digits, then an optional exponent.
bool parse_number(std::string_view token, Value &out) {
  size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  size_t int_start = i;
  while (i < token.size() && is_digit(token[i])) ++i;
  size_t int_digits = i - int_start;
  size_t frac_digits = 0;
  bool has_point = i < token.size() && token[i] == '.';
  if (has_point) {
    ++i;
    size_t frac_start = i;
    while (i < token.size() && is_digit(token[i])) ++i;
    frac_digits = i - frac_start;
  }
  // One digit on either side of the point is enough, so 5. and .5 are numbers, while + and - alone
  // become symbols in parse_atom.
  if (int_digits + frac_digits == 0) return false;
  bool has_exponent = i < token.size() && (token[i] == 'e' || token[i] == 'E');
  bool negative_exponent = false;
  if (has_exponent) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative_exponent = token[i++] == '-';
    size_t exp_start = i;
    while (i < token.size() && is_digit(token[i])) ++i;
    if (i == exp_start) return false;
  }
  // The whole token must match, so 1+ stays a symbol.
  if (i != token.size()) return false;

  if (!has_point && !has_exponent) {
    int64_t value = 0;
    bool fits = true;
    for (size_t k = int_start; k < token.size() && fits; ++k) {
      value = value * 10 + (token[k] - '0');
      // One past the largest int is let through because the sign is applied later: -2147483648
      // stays an integer, while 2147483648 fails the range test below and is read as a real.
      // Stopping at the first excess also keeps value far from overflow on long digit strings.
      fits = value <= int64_t(std::numeric_limits<int32_t>::max()) + 1;
    }
    if (negative) value = -value;
    if (fits && value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()) {
      out = make_int(static_cast<int32_t>(value));
      return true;
    }
  }
  // from_chars takes neither a leading '+' nor the sign handled above.
  std::string_view digits = token.substr(int_start);
  double value = 0;
  auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (res.ec == std::errc::result_out_of_range) value = negative_exponent ? 0.0 : HUGE_VAL;
  out = make_real(negative ? -value : value);
  return true;
}

// NIL in any letter case gives the null Value, the same one an empty list gives, and never a
// symbol.
Value parse_atom(std::string_view token) {
  Value number;
  if (parse_number(token, number)) return number;
  std::string name = cp932::upper(token);
  if (name == "NIL") return nullptr;
  return make_sym(std::move(name));
}

// Steps by whole characters, so only a character's first byte is tested. read_next calls this only
// where the current character does not end a token, so the result is never empty and the reading
// loop moves on.
std::string_view read_token(std::string_view src, size_t &pos) {
  size_t start = pos;
  while (pos < src.size() && !ends_token(src[pos])) pos += char_length(src, pos);
  return src.substr(start, pos - start);
}

// Each mark adds one layer: ''x becomes (QUOTE (QUOTE X)). With no marks the value comes back as
// it was.
Value quoted(Value v, int quotes) {
  for (; quotes > 0; --quotes) v = cons(make_sym("QUOTE"), cons(std::move(v), nullptr));
  return v;
}

// A list being read: its items, its dotted tail, and the quotes before its "(".
struct OpenList {
  std::vector<Value> items;
  Value tail;
  int quotes = 0;
  // A dot moves Items to AfterDot, and the one datum after it moves that to AfterTail, where a
  // further datum or dot is an error.
  enum { Items, AfterDot, AfterTail } state = Items;
};

}  // namespace

// Reads one datum and leaves pos just past it, so repeated calls walk the source. Returns false
// only when nothing but blanks and comments remained; faults throw. A finished inner list becomes
// a datum of the list below it on the stack, and an outermost one is handed out.
bool read_next(std::string_view src, size_t &pos, Value &out) {
  std::vector<OpenList> open;
  int quotes = 0;  // quote marks waiting for the next datum
  for (;;) {
    skip_blanks(src, pos);
    if (pos >= src.size()) {
      // A quote mark with nothing after it counts as unfinished too, even outside a list.
      if (open.empty() && quotes == 0) return false;
      fail_unfinished(kMalformedList);
    }
    char c = src[pos];
    Value datum;
    if (c == '(') {
      ++pos;
      open.push_back({});
      // The marks before this parenthesis belong to the whole list, so they are set aside until it
      // closes and the count restarts for its items.
      open.back().quotes = quotes;
      quotes = 0;
      continue;
    }
    if (c == '\'') {
      ++pos;
      ++quotes;
      continue;
    }
    if (c == ')') {
      ++pos;
      if (open.empty()) fail(kExtraParen);
      // Refuses (a ') and (a . ), where a quote or a dot still waits for its datum. More lines
      // could not mend these, hence the plain failure.
      if (quotes > 0 || open.back().state == OpenList::AfterDot) fail(kMalformedList);
      OpenList list = std::move(open.back());
      open.pop_back();
      datum = list.tail;
      // Conses backwards from the last item onto the tail, which is nil unless a dot was read. So
      // (a . (b c)) comes out the same as (a b c), and () as nil.
      for (auto it = list.items.rbegin(); it != list.items.rend(); ++it) datum = cons(std::move(*it), std::move(datum));
      datum = quoted(std::move(datum), list.quotes);
    } else if (c == '"') {
      ++pos;
      datum = quoted(read_string(src, pos), quotes);
      quotes = 0;
    } else {
      std::string_view token = read_token(src, pos);
      if (token == ".") {
        // A dot needs at least one item before it and may come once per list: (. a) fails, and so
        // does a dot outside a list or after a quote mark.
        if (open.empty() || quotes > 0 || open.back().state != OpenList::Items || open.back().items.empty())
          fail(kMalformedList);
        open.back().state = OpenList::AfterDot;
        continue;
      }
      datum = quoted(parse_atom(token), quotes);
      quotes = 0;
    }
    if (open.empty()) {
      out = std::move(datum);
      return true;
    }
    OpenList &top = open.back();
    switch (top.state) {
      case OpenList::Items: top.items.push_back(std::move(datum)); break;
      case OpenList::AfterDot:
        top.tail = std::move(datum);
        top.state = OpenList::AfterTail;
        break;
      case OpenList::AfterTail: fail(kMalformedList);
    }
  }
}

}  // namespace detail

// All or nothing: a fault anywhere throws, and the forms read before it are dropped.
std::vector<Value> read_all(std::string_view source) {
  std::vector<Value> forms;
  size_t pos = 0;
  Value form;
  while (detail::read_next(source, pos, form)) forms.push_back(std::move(form));
  return forms;
}

bool is_unfinished(std::string_view source) {
  size_t pos = 0;
  Value form;
  // The derived type must be caught first, or the LispError handler would take it and the answer
  // would be false. Reading stops at the first fault, so an extra parenthesis gives false even if
  // a string is left open further on.
  try {
    while (detail::read_next(source, pos, form)) {}
  } catch (const detail::Unfinished &) {
    return true;
  } catch (const LispError &) {}
  return false;
}

}  // namespace host::lisp

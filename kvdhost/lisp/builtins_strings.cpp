// String built-ins over code page 932 text: a double-byte character counts as
// one character and is never split. Number conversions ignore the C locale.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "kvdhost/lisp/detail.h"

namespace host::lisp::detail {

namespace {

// Precision and mode rtos uses when none is given.
constexpr int kDefaultRtosMode = 2;
constexpr int kDefaultRtosPrecision = 4;
constexpr int kMaxRtosPrecision = 15;
constexpr int kScientificMode = 1;

size_t count_chars(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += char_length(s, i)) ++n;
  return n;
}

// Byte offset of character `index` (or s.size() when the text is shorter).
size_t char_offset(std::string_view s, size_t index) {
  size_t i = 0;
  for (; i < s.size() && index > 0; --index) i += char_length(s, i);
  return i;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The leading integer of `s`, as C's atoi reads it; saturates at 32 bits.
int32_t leading_int(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && is_space(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    value = value * 10 + (s[i] - '0');
    if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) break;
  }
  value = negative ? -value : value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// The leading real of `s`, as C's atof reads it (decimal forms only).
double leading_real(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && is_space(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  double value = 0;
  auto res = std::from_chars(s.data() + i, s.data() + s.size(), value, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow or underflow: tell which from the exponent's sign.
    std::string_view rest = s.substr(i);
    size_t e = rest.find_first_of("eE");
    bool tiny = e != std::string_view::npos && e + 1 < rest.size() && rest[e + 1] == '-';
    value = tiny ? 0.0 : HUGE_VAL;
  } else if (res.ec != std::errc()) {
    value = 0;
  }
  return negative ? -value : value;
}

std::string format_number(double v, std::chars_format format, int precision) {
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, v, format, precision);
  return std::string(buf, res.ec == std::errc() ? res.ptr : buf);
}

// True when `v` lies exactly halfway between two numbers of `precision` digits.
bool is_rounding_tie(double v, std::chars_format format, int precision) {
  constexpr int kExtraDigits = 30;
  std::string wide = format_number(v, format, precision + kExtraDigits);
  size_t point = wide.find('.');
  if (point == std::string::npos) return false;
  std::string_view digits = std::string_view(wide).substr(point + 1 + precision, kExtraDigits);
  return digits.size() == kExtraDigits && digits[0] == '5' &&
         digits.find_first_not_of('0', 1) == std::string_view::npos;
}

// Decimal (or scientific for mode 1) text; halves round away from zero.
std::string rtos(double v, int mode, int precision) {
  if (precision < 0) precision = 0;
  if (precision > kMaxRtosPrecision) precision = kMaxRtosPrecision;
  auto format = mode == kScientificMode ? std::chars_format::scientific : std::chars_format::fixed;
  if (std::isfinite(v) && is_rounding_tie(v, format, precision)) v = std::nextafter(v, v > 0 ? HUGE_VAL : -HUGE_VAL);
  std::string text = format_number(v, format, precision);
  if (mode == kScientificMode) {
    size_t e = text.find('e');
    if (e != std::string::npos) text[e] = 'E';
  }
  // No "-0.00" for a value that rounds to zero.
  std::string_view mantissa = std::string_view(text).substr(0, text.find('E'));
  if (!text.empty() && text[0] == '-' && mantissa.find_first_of("123456789") == std::string_view::npos)
    text.erase(0, 1);
  return text;
}

// Position (in characters) of `pattern` in `text` at or after character `start`.
Value string_search(const std::string &pattern, const std::string &text, int32_t start) {
  if (start < 0) start = 0;
  size_t i = char_offset(text, static_cast<size_t>(start));
  if (static_cast<size_t>(start) > count_chars(text)) return nullptr;
  for (int32_t index = start;; ++index) {
    if (text.compare(i, pattern.size(), pattern) == 0 && i + pattern.size() <= text.size()) return make_int(index);
    if (i >= text.size()) return nullptr;
    i += char_length(text, i);
  }
}

}  // namespace

void define_string_builtins(Interp &interp) {
  interp.define("STRCAT", [](Interp &, Args &a) {
    std::string out;
    for (const Value &v : a) out += need_str(v);
    return make_str(std::move(out));
  });
  interp.define("STRLEN", [](Interp &, Args &a) {
    size_t n = 0;
    for (const Value &v : a) n += count_chars(need_str(v));
    return make_int(static_cast<int32_t>(n));
  });
  interp.define("SUBSTR", [](Interp &, Args &a) {
    need_count(a, 2, 3);
    const std::string &s = need_str(a[0]);
    int32_t start = need_int(a[1]);
    if (start < 1) fail("bad argument value: positive: " + std::to_string(start));
    size_t begin = char_offset(s, static_cast<size_t>(start - 1));
    size_t end = s.size();
    if (a.size() == 3 && a[2]) {
      int32_t length = need_int(a[2]);
      if (length < 0) fail("bad argument value: non-negative: " + std::to_string(length));
      end = begin + char_offset(std::string_view(s).substr(begin), static_cast<size_t>(length));
    }
    return make_str(s.substr(begin, end - begin));
  });
  interp.define("STRCASE", [](Interp &, Args &a) {
    need_count(a, 1, 2);
    const std::string &s = need_str(a[0]);
    bool lower = a.size() == 2 && a[1];
    return make_str(lower ? cp932::lower(s) : cp932::upper(s));
  });
  interp.define("ITOA", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    return make_str(std::to_string(need_int(a[0])));
  });
  interp.define("ATOI", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    return make_int(leading_int(need_str(a[0])));
  });
  interp.define("ATOF", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    return make_real(leading_real(need_str(a[0])));
  });
  // Modes other than 1 (scientific) are written in decimal form.
  interp.define("RTOS", [](Interp &, Args &a) {
    need_count(a, 1, 3);
    double v = need_number(a[0]);
    int mode = a.size() >= 2 && a[1] ? need_int(a[1]) : kDefaultRtosMode;
    int precision = a.size() == 3 && a[2] ? need_int(a[2]) : kDefaultRtosPrecision;
    return make_str(rtos(v, mode, precision));
  });
  // A code whose high byte is a lead byte is a double-byte character; other
  // codes keep their low byte only. Code 0 gives the empty string.
  interp.define("CHR", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    uint32_t code = static_cast<uint32_t>(need_int(a[0])) & 0xFFFF;
    std::string out;
    if (is_lead_byte(static_cast<unsigned char>(code >> 8))) out += static_cast<char>(code >> 8);
    if ((code & 0xFF) != 0 || !out.empty()) out += static_cast<char>(code & 0xFF);
    return make_str(std::move(out));
  });
  interp.define("ASCII", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    const std::string &s = need_str(a[0]);
    if (s.empty()) return make_int(0);
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    if (char_length(s, 0) == 2) return make_int(byte(0) << 8 | byte(1));
    return make_int(byte(0));
  });
  interp.define("VL-STRING-SEARCH", [](Interp &, Args &a) {
    need_count(a, 2, 3);
    const std::string &pattern = need_str(a[0]);
    const std::string &text = need_str(a[1]);
    int32_t start = a.size() == 3 && a[2] ? need_int(a[2]) : 0;
    return string_search(pattern, text, start);
  });
  interp.define("VL-PRINC-TO-STRING", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    return make_str(print_value(a[0], false));
  });
  interp.define("VL-PRIN1-TO-STRING", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    return make_str(print_value(a[0], true));
  });
}

}  // namespace host::lisp::detail

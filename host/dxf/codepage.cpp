// Text conversions over glibc iconv: code page 932 is "CP932" (glibc's
// SHIFT_JIS is a different table), other code pages by their Windows number.
#include "host/dxf/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>

namespace host::dxf {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Converters are costly to open; each thread keeps the ones it used.
struct Converters {
  std::map<std::string, iconv_t> open;
  ~Converters() {
    for (auto &[name, cd] : open) iconv_close(cd);
  }
  iconv_t get(const char *to, const char *from) {
    std::string key = std::string(to) + "<" + from;
    auto it = open.find(key);
    if (it != open.end()) return it->second;
    iconv_t cd = iconv_open(to, from);
    if (cd == kNoConverter) return cd;
    open.emplace(key, cd);
    return cd;
  }
};

iconv_t converter(const char *to, const char *from) {
  thread_local Converters converters;
  iconv_t cd = converters.get(to, from);
  if (cd != kNoConverter) iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset state
  return cd;
}

bool is_ascii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The code unit of a \U+XXXX escape at text[i], or -1.
long escape_at(std::string_view text, size_t i) {
  if (i + 7 > text.size() || text[i] != '\\' || text[i + 1] != 'U' || text[i + 2] != '+')
    return -1;
  long v = 0;
  for (size_t k = 3; k < 7; ++k) {
    int d = hex_value(text[i + k]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// A code point from the escape at text[i], joining a surrogate pair; `len`
// receives the bytes it spans. -1 when there is none.
long escaped_code_point(std::string_view text, size_t i, size_t &len) {
  long u = escape_at(text, i);
  if (u < 0) return -1;
  len = 7;
  if (u >= 0xD800 && u <= 0xDBFF) {
    long low = escape_at(text, i + 7);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      len = 14;
      return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  return u;
}

void append_utf8(std::string &out, unsigned long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void append_escape(std::string &out, unsigned long cp) {
  char buf[48];
  if (cp >= 0x10000) {
    unsigned long v = cp - 0x10000;
    std::snprintf(buf, sizeof buf, "\\U+%04lX\\U+%04lX", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
  } else {
    std::snprintf(buf, sizeof buf, "\\U+%04lX", cp);
  }
  out += buf;
}

// Length of the valid UTF-8 sequence at text[i] and its code point, or 0.
size_t utf8_sequence(std::string_view text, size_t i, unsigned long &cp) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
  unsigned char c = b(0);
  size_t n;
  unsigned long min;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// Runs iconv over `in`; on a character it cannot take, calls `stuck(pos)` which
// appends a replacement and returns how many input bytes to skip (0 stops).
template <class Stuck>
bool run_iconv(iconv_t cd, std::string_view in, std::string &out, Stuck stuck) {
  if (cd == kNoConverter) return false;
  char *src = const_cast<char *>(in.data());
  size_t left = in.size();
  char buf[4096];
  while (left > 0) {
    char *dst = buf;
    size_t room = sizeof buf;
    size_t rc = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (rc != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    size_t skip = stuck(static_cast<size_t>(src - in.data()));
    if (skip == 0 || skip > left) return false;
    src += skip;
    left -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char *dst = buf;
  size_t room = sizeof buf;
  iconv(cd, nullptr, nullptr, &dst, &room);
  out.append(buf, static_cast<size_t>(dst - buf));
  return true;
}

// The code pages a drawing's $DWGCODEPAGE names: Windows and DOS code pages,
// all keeping ASCII and line ends as they are. (iconv knows others by the same
// numbers, EBCDIC and stateful ones among them, which no drawing is written in.)
constexpr int kWindowsCodePages[] = {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 1361};
constexpr int kDosCodePages[] = {437, 720, 737, 775, 850, 852, 855, 857, 860, 861, 862, 863, 864, 865, 866, 869, 932, 936, 949, 950};
constexpr int kLastIso8859 = 16;

// The iconv name of a $DWGCODEPAGE value, or "" when it is not one we know.
std::string iconv_name(std::string_view codepage) {
  std::string upper = cp932_upper(codepage);
  auto number_after = [&](std::string_view prefix, auto &&known) -> std::string {
    if (upper.size() <= prefix.size() || upper.size() > prefix.size() + 4 || upper.compare(0, prefix.size(), prefix) != 0)
      return "";
    std::string digits = upper.substr(prefix.size());
    for (char c : digits)
      if (c < '0' || c > '9') return "";
    return known(std::stoi(digits)) ? digits : "";
  };
  auto listed = [](const auto &list) {
    return [&list](int n) { return std::find(std::begin(list), std::end(list), n) != std::end(list); };
  };
  if (std::string n = number_after("ANSI_", listed(kWindowsCodePages)); !n.empty()) return "CP" + n;
  if (std::string n = number_after("DOS", listed(kDosCodePages)); !n.empty()) return "CP" + n;
  if (std::string n = number_after("ISO8859-", [](int k) { return k >= 1 && k <= kLastIso8859; }); !n.empty())
    return "ISO-8859-" + n;
  if (upper == "UTF-8" || upper == "UTF8") return "UTF-8";
  return "";
}

}  // namespace

size_t cp932_char_length(std::string_view text, size_t i) {
  auto c = static_cast<unsigned char>(text[i]);
  bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
  return lead && i + 1 < text.size() ? 2 : 1;
}

std::string cp932_well_formed(std::string text) {
  auto is_lead = [](unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); };
  auto is_trail = [](unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); };
  for (size_t i = 0; i < text.size(); ++i) {
    if (!is_lead(static_cast<unsigned char>(text[i]))) continue;
    if (i + 1 < text.size() && is_trail(static_cast<unsigned char>(text[i + 1])))
      ++i;
    else
      text[i] = '?';
  }
  return text;
}

std::string cp932_upper(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size();) {
    size_t n = cp932_char_length(out, i);
    if (n == 1 && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
    i += n;
  }
  return out;
}

bool is_valid_utf8(std::string_view text) {
  unsigned long cp;
  for (size_t i = 0; i < text.size();) {
    size_t n = utf8_sequence(text, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// A character the target code page lacks becomes \U+XXXX (an invalid byte '?');
// returns how many bytes of utf8 it took.
static size_t escape_unconvertible(std::string_view utf8, size_t pos, std::string &out) {
  unsigned long cp;
  const size_t n = utf8_sequence(utf8, pos, cp);
  if (n == 0) {
    out += '?';
    return 1;
  }
  append_escape(out, cp);
  return n;
}

std::string utf8_to_cp932(std::string_view utf8) {
  if (is_ascii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  run_iconv(converter("CP932", "UTF-8"), utf8, out, [&](size_t pos) { return escape_unconvertible(utf8, pos, out); });
  return out;
}

std::string cp932_to_utf8(std::string_view cp932) {
  std::string out;
  out.reserve(cp932.size() + cp932.size() / 2);
  iconv_t cd = converter("UTF-8", "CP932");
  size_t start = 0;
  auto flush = [&](size_t end) {
    std::string_view part = cp932.substr(start, end - start);
    if (is_ascii(part)) {
      out += part;
      return;
    }
    run_iconv(cd, part, out, [&](size_t pos) -> size_t {
      out += "\xEF\xBF\xBD";
      return cp932_char_length(part, pos);
    });
  };
  for (size_t i = 0; i < cp932.size();) {
    size_t len = 0;
    long cp = cp932[i] == '\\' ? escaped_code_point(cp932, i, len) : -1;
    if (cp >= 0 && !(cp >= 0xD800 && cp <= 0xDFFF)) {
      flush(i);
      append_utf8(out, static_cast<unsigned long>(cp));
      i += len;
      start = i;
      continue;
    }
    i += cp932_char_length(cp932, i);
  }
  flush(cp932.size());
  return out;
}

namespace {

// The code page 932 bytes of the \U+XXXX escape at text[i] when the character
// exists in code page 932; `len` receives the bytes the escape spans.
bool decode_escape_at(std::string_view text, size_t i, iconv_t cd, std::string &converted, size_t &len) {
  if (text[i] != '\\' || cd == kNoConverter) return false;
  long cp = escaped_code_point(text, i, len);
  if (cp < 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  std::string u;
  append_utf8(u, static_cast<unsigned long>(cp));
  converted.clear();
  return run_iconv(cd, u, converted, [](size_t) -> size_t { return 0; });
}

}  // namespace

std::string decode_unicode_escapes(std::string_view cp932) {
  if (cp932.find("\\U+") == std::string_view::npos) return std::string(cp932);
  std::string out;
  out.reserve(cp932.size());
  iconv_t cd = converter("CP932", "UTF-8");
  std::string converted;
  for (size_t i = 0; i < cp932.size();) {
    size_t len = 0;
    if (decode_escape_at(cp932, i, cd, converted, len)) {
      out += converted;
      i += len;
      continue;
    }
    // A character code page 932 lacks stays an escape, spelled as the
    // converters spell it ("\U+20AB", not "\U+20ab"), so it reads back the same.
    long cp = cp932[i] == '\\' ? escaped_code_point(cp932, i, len) : -1;
    if (cp >= 0 && !(cp >= 0xD800 && cp <= 0xDFFF)) {
      append_escape(out, static_cast<unsigned long>(cp));
      i += len;
      continue;
    }
    size_t n = cp932_char_length(cp932, i);
    out.append(cp932.substr(i, n));
    i += n;
  }
  return out;
}

bool escape_reads_differently(std::string_view cp932, size_t i) {
  size_t len = 0;
  if (cp932[i] != '\\' || escaped_code_point(cp932, i, len) < 0) return false;
  const std::string_view escape = cp932.substr(i, len);
  return decode_unicode_escapes(escape) != escape;
}

bool codepage_to_cp932(std::string_view codepage, std::string_view text, std::string &out) {
  std::string name = iconv_name(codepage);
  if (name.empty()) return false;
  if (name == "CP932") {
    out = decode_unicode_escapes(text);
    return true;
  }
  iconv_t cd = converter("UTF-8", name.c_str());
  if (cd == kNoConverter) return false;
  if (is_ascii(text)) {
    out = decode_unicode_escapes(text);
    return true;
  }
  std::string utf8;
  run_iconv(cd, text, utf8, [&](size_t) -> size_t {
    utf8 += "\xEF\xBF\xBD";
    return 1;
  });
  out = decode_unicode_escapes(utf8_to_cp932(utf8));
  return true;
}

bool cp932_to_codepage(std::string_view codepage, std::string_view text, std::string &out) {
  std::string name = iconv_name(codepage);
  if (name.empty()) return false;
  if (name == "CP932") {
    out.assign(text);
    return true;
  }
  iconv_t cd = converter(name.c_str(), "UTF-8");
  if (cd == kNoConverter) return false;
  if (is_ascii(text) && text.find("\\U+") == std::string_view::npos) {
    out.assign(text);
    return true;
  }
  std::string utf8 = cp932_to_utf8(text);
  out.clear();
  run_iconv(cd, utf8, out, [&](size_t pos) { return escape_unconvertible(utf8, pos, out); });
  return true;
}

}  // namespace host::dxf

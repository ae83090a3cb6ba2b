// Text conversions of drawings: code page 932 and UTF-8 through cp932/, other
// code pages by their Windows number, converted there too.
#include "kvdhost/dxf/codepage.h"

#include <algorithm>

#include "cp932/cp932.h"

namespace host::dxf {
namespace {

bool is_ascii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

bool is_surrogate(long code_point) { return code_point >= 0xD800 && code_point <= 0xDFFF; }

// The code pages a drawing's $DWGCODEPAGE names: Windows and DOS code pages,
// all keeping ASCII and line ends as they are. (iconv knows others by the same
// numbers, EBCDIC and stateful ones among them, which no drawing is written in.)
constexpr int kWindowsCodePages[] = {874,  932,  936,  949,  950,  1250, 1251, 1252,
                                     1253, 1254, 1255, 1256, 1257, 1258, 1361};
constexpr int kDosCodePages[] = {437, 720, 737, 775, 850, 852, 855, 857, 860, 861,
                                 862, 863, 864, 865, 866, 869, 932, 936, 949, 950};
constexpr int kLastIso8859 = 16;

// The iconv name of a $DWGCODEPAGE value, or "" when it is not one we know.
std::string iconv_name(std::string_view codepage) {
  std::string upper = cp932::upper(codepage);
  auto number_after = [&](std::string_view prefix, auto &&known) -> std::string {
    if (upper.size() <= prefix.size() || upper.size() > prefix.size() + 4 ||
        upper.compare(0, prefix.size(), prefix) != 0)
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

// The code page 932 bytes of the \U+XXXX escape at text[i] when the character
// exists in code page 932; `len` receives the bytes the escape spans.
bool decode_escape_at(std::string_view text, size_t i, std::string &converted, size_t &len) {
  if (text[i] != '\\') return false;
  const long cp = cp932::escaped_code_point(text, i, len);
  if (cp < 0 || is_surrogate(cp)) return false;
  std::string u;
  cp932::append_utf8(u, static_cast<unsigned long>(cp));
  return cp932::from_utf8_exactly(u, converted);
}

}  // namespace

std::string decode_unicode_escapes(std::string_view cp932_text) {
  if (cp932_text.find("\\U+") == std::string_view::npos) return std::string(cp932_text);
  std::string out;
  out.reserve(cp932_text.size());
  std::string converted;
  for (size_t i = 0; i < cp932_text.size();) {
    size_t len = 0;
    if (decode_escape_at(cp932_text, i, converted, len)) {
      out += converted;
      i += len;
      continue;
    }
    // A character code page 932 lacks stays an escape, spelled as the
    // converters spell it ("\U+20AB", not "\U+20ab"), so it reads back the same.
    const long cp = cp932_text[i] == '\\' ? cp932::escaped_code_point(cp932_text, i, len) : -1;
    if (cp >= 0 && !is_surrogate(cp)) {
      cp932::append_escape(out, static_cast<unsigned long>(cp));
      i += len;
      continue;
    }
    const size_t n = cp932::char_length(cp932_text, i);
    out.append(cp932_text.substr(i, n));
    i += n;
  }
  return out;
}

bool escape_reads_differently(std::string_view cp932_text, size_t i) {
  size_t len = 0;
  if (cp932_text[i] != '\\' || cp932::escaped_code_point(cp932_text, i, len) < 0) return false;
  const std::string_view escape = cp932_text.substr(i, len);
  return decode_unicode_escapes(escape) != escape;
}

bool codepage_to_cp932(std::string_view codepage, std::string_view text, std::string &out) {
  std::string name = iconv_name(codepage);
  if (name.empty()) return false;
  if (name == "CP932") {
    out = decode_unicode_escapes(text);
    return true;
  }
  if (!cp932::encoding_known("UTF-8", name.c_str())) return false;
  if (is_ascii(text)) {
    out = decode_unicode_escapes(text);
    return true;
  }
  std::string utf8;
  cp932::convert_encoding("UTF-8", name.c_str(), text, utf8, [&](size_t) -> size_t {
    utf8 += "\xEF\xBF\xBD";
    return 1;
  });
  out = decode_unicode_escapes(cp932::from_utf8(utf8));
  return true;
}

bool cp932_to_codepage(std::string_view codepage, std::string_view text, std::string &out) {
  std::string name = iconv_name(codepage);
  if (name.empty()) return false;
  if (name == "CP932") {
    out.assign(text);
    return true;
  }
  if (!cp932::encoding_known(name.c_str(), "UTF-8")) return false;
  if (is_ascii(text) && text.find("\\U+") == std::string_view::npos) {
    out.assign(text);
    return true;
  }
  std::string utf8 = cp932::to_utf8(text);
  out.clear();
  // A character the code page lacks becomes \U+XXXX, as in code page 932.
  cp932::convert_encoding(name.c_str(), "UTF-8", utf8, out, [&](size_t pos) -> size_t {
    unsigned long cp;
    const size_t n = cp932::utf8_sequence(utf8, pos, cp);
    if (n == 0) {
      out += '?';
      return 1;
    }
    cp932::append_escape(out, cp);
    return n;
  });
  return true;
}

}  // namespace host::dxf

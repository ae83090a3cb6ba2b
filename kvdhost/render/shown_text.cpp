// Control codes, then the code page 932 bytes of each stretch to Unicode.
#include "kvdhost/render/shown_text.h"

#include <cctype>
#include <string>

#include "cp932/cp932.h"

namespace host::render {
namespace {

// Walks the bytes once and sorts them into spans: plain bytes gather in a buffer, symbols go into
// the current span as Unicode, and an underline or overline code closes the span. The buffer is
// converted before a symbol is added or a span closed, which keeps the characters in order.
constexpr char16_t kDegree = u'\u00B0';
constexpr char16_t kPlusMinus = u'\u00B1';
constexpr char16_t kDiameter = u'\u00D8';
constexpr size_t kCodeDigits = 3;

QString unicode(const std::string &cp932) {
  const std::string utf8 = cp932::to_utf8(cp932);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// All three digits must lie inside the text: "%%65" at its end is no character code and stays as
// written.
bool digits_at(std::string_view text, size_t i) {
  if (i + kCodeDigits > text.size()) return false;
  for (size_t k = 0; k < kCodeDigits; ++k)
    if (!std::isdigit(static_cast<unsigned char>(text[i + k]))) return false;
  return true;
}

}  // namespace

ShownText shown_text(std::string_view cp932) {
  ShownText out;
  ShownText::Span span;
  std::string pending;  // bytes of the current stretch not yet converted
  auto flush = [&] {
    span.text += unicode(pending);
    pending.clear();
  };
  auto next_span = [&] {
    flush();
    // An empty stretch gives no span, so "%%u%%u" leaves nothing behind. Only the text is cleared;
    // the decoration flags carry over to the next span.
    if (!span.text.isEmpty()) out.spans.push_back(span);
    span.text.clear();
  };
  for (size_t i = 0; i < cp932.size();) {
    // A double-byte character's trail byte may be '%': step over it whole.
    const size_t length = cp932::char_length(cp932, i);
    if (length == 1 && cp932.compare(i, 2, "%%") == 0 && i + 2 < cp932.size()) {
      const char code = static_cast<char>(std::tolower(static_cast<unsigned char>(cp932[i + 2])));
      if (code == 'u' || code == 'o') {
        next_span();
        (code == 'u' ? span.underline : span.overline) ^= true;
        i += 3;
        continue;
      }
      const char16_t symbol = code == 'd' ? kDegree : code == 'p' ? kPlusMinus : code == 'c' ? kDiameter : 0;
      if (symbol) {
        flush();
        span.text += QChar(symbol);
        i += 3;
        continue;
      }
      if (code == '%') {
        pending += '%';
        i += 3;
        continue;
      }
      if (digits_at(cp932, i + 2)) {
        const int value = std::stoi(std::string(cp932.substr(i + 2, kCodeDigits)));
        // The byte joins the buffer unconverted, so "%%130%%160" gives 0x82 0xA0, which convert
        // together as one double-byte character. 000 and codes above 255 are consumed and show
        // nothing.
        if (value > 0 && value < 256) pending += static_cast<char>(value);
        i += 2 + kCodeDigits;
        continue;
      }
    }
    pending.append(cp932.substr(i, length));
    i += length;
  }
  next_span();
  return out;
}

}  // namespace host::render

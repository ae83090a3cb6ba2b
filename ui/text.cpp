// The conversions over glibc iconv under the name "CP932" (glibc's SHIFT_JIS
// is another table).
#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "ui/internal.h"

namespace ui {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
constexpr const char *kCodePage = "CP932";
constexpr const char *kReplacementUtf8 = "\xEF\xBF\xBD";  // U+FFFD
constexpr char kMissingCharacter = '?';

// One converter per direction, opened on first use and closed when the
// library holding them is unloaded; the widgets live on one thread.
struct Converters {
  iconv_t to_utf8 = iconv_open("UTF-8", kCodePage);
  iconv_t from_utf8 = iconv_open(kCodePage, "UTF-8");
  ~Converters() {
    if (to_utf8 != kNoConverter) iconv_close(to_utf8);
    if (from_utf8 != kNoConverter) iconv_close(from_utf8);
  }
};

Converters &converters() {
  static Converters open;
  return open;
}

iconv_t to_utf8() { return converters().to_utf8; }
iconv_t from_utf8() { return converters().from_utf8; }

// Converts `in` through cd; at a sequence cd cannot take, appends `bad` and
// steps over `skip(rest)` bytes.
template <typename Skip>
std::string convert(iconv_t cd, std::string_view in, std::string_view bad, Skip skip) {
  std::string out;
  if (cd == kNoConverter) return out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buffer[256];
  char *src = const_cast<char *>(in.data());
  size_t left = in.size();
  while (left > 0) {
    char *dst = buffer;
    size_t room = sizeof buffer;
    const size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ, or EINVAL for a sequence cut off at the end.
    out.append(bad);
    const size_t n = std::min(left, skip(std::string_view(src, left)));
    src += n;
    left -= n;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

// Length of the UTF-8 sequence that starts the text (1 for a stray byte).
size_t utf8_length(std::string_view text) {
  const unsigned char c = static_cast<unsigned char>(text[0]);
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

}  // namespace

QString to_unicode(std::string_view cp932) {
  const std::string utf8 =
      convert(to_utf8(), cp932, kReplacementUtf8, [](std::string_view) { return size_t{1}; });
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string to_cp932(const QString &text) {
  const QByteArray utf8 = text.toUtf8();
  return convert(from_utf8(), std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())),
                 std::string_view(&kMissingCharacter, 1), utf8_length);
}

}  // namespace ui

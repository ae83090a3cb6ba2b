// The widget boundary's conversions, over cp932/.
#include "cp932/cp932.h"
#include "ui/internal.h"

namespace ui {

// Both directions go through UTF-8, which QString and the cp932 functions share, and pass lengths
// explicitly, so neither hand-over relies on a terminating zero.
QString to_unicode(std::string_view cp932_text) {
  const std::string utf8 = cp932::to_utf8(cp932_text);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string to_cp932(const QString &text) {
  const QByteArray utf8 = text.toUtf8();
  return cp932::from_utf8(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

}  // namespace ui

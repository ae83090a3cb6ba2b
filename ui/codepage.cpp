// The widget boundary's conversions, for plain strings.
#include "ui/codepage.h"

#include "ui/internal.h"

namespace ui {

std::string cp932_to_utf8(std::string_view cp932) { return to_unicode(cp932).toStdString(); }

std::string utf8_to_cp932(std::string_view utf8) {
  return to_cp932(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

}  // namespace ui

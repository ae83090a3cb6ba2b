// What the class library's pieces share behind their Qt-free headers: the
// code page 932 <-> Unicode conversions at the widget boundary and the owner
// window of new forms.
#pragma once

#include <QFontMetrics>
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>

namespace ui {

// Code page 932 bytes as Unicode; a byte that starts no character becomes U+FFFD.
QString to_unicode(std::string_view cp932);
// Unicode as code page 932 bytes; a character code page 932 lacks becomes "?".
std::string to_cp932(const QString &text);

// The owner of new forms (set_application_window), or nullptr.
QWidget *application_window();

// The classic controls' tab stops: every eight average characters, the
// average taken over the Latin letters as the classic desktop takes it.
inline qreal tab_stop_distance(const QFontMetrics &metrics) {
  const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
  return 8.0 * metrics.horizontalAdvance(letters) / letters.size();
}

}  // namespace ui

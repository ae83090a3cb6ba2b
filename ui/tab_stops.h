// The classic controls' tab stops, shared by the label, the memo and the list
// box. Internal to the class library.
#pragma once

#include <QFontMetrics>
#include <QString>

namespace ui {

// Every eight average characters, the average taken over the Latin letters
// as the classic desktop takes it.
inline qreal tab_stop_distance(const QFontMetrics &metrics) {
  const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
  return 8.0 * metrics.horizontalAdvance(letters) / letters.size();
}

}  // namespace ui

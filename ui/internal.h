// What the class library's pieces share behind their Qt-free headers: the
// code page 932 <-> Unicode conversions at the widget boundary and the owner
// window of new forms.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>

namespace ui {

// A class-library colour as Qt's.
inline QColor to_qcolor(uint32_t bbggrr) { return QColor(bbggrr & 0xFF, (bbggrr >> 8) & 0xFF, (bbggrr >> 16) & 0xFF); }

// Code page 932 bytes as Unicode and back, by cp932/'s one rule: a character
// code page 932 lacks is the escape \U+XXXX in code page 932, a byte that
// starts no character becomes U+FFFD.
QString to_unicode(std::string_view cp932_text);
std::string to_cp932(const QString &text);

// The owner of new forms (set_application_window), or nullptr.
QWidget *application_window();

}  // namespace ui

// The standard colour index (ACI) as the display shows it, on the dark
// background CAD users are used to.
#pragma once

#include <QColor>

namespace host::render {

constexpr QRgb kBackground = 0xFF212830;
// Colour numbers with a meaning of their own (group 62).
constexpr int kByBlock = 0;
constexpr int kByLayer = 256;
constexpr int kWhite = 7;  // white on a dark background (black on a light one)

// The colour of index 1..255; any other number gives white.
QRgb aci_colour(int aci);
// The brighter colour a highlighted entity is drawn in.
QRgb highlight_colour(QRgb colour);

}  // namespace host::render

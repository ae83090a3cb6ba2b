// The 255 colours: nine named ones, 24 hues in steps of 15 degrees at five
// values, full and half saturation, and six greys.
#include "kvdhost/render/palette.h"

#include <array>
#include <cmath>

namespace host::render {
namespace {

// Builds the colour table once, on the first lookup, and answers later lookups from it. Slots 0 to
// 9 are copied from a list, 10 to 249 are computed from hue, saturation and value, and the rest
// are greys. A highlight colour is worked out from the colour passed in, without the table.
constexpr int kFirstHue = 10, kFirstGrey = 250, kLastColour = 255;
constexpr int kHueStepDegrees = 15;
constexpr std::array<int, 5> kValues{255, 204, 153, 127, 76};
constexpr std::array<QRgb, 10> kNamed{0xFFFFFFFF, 0xFFFF0000, 0xFFFFFF00, 0xFF00FF00, 0xFF00FFFF,
                                      0xFF0000FF, 0xFFFF00FF, 0xFFFFFFFF, 0xFF808080, 0xFFC0C0C0};
constexpr std::array<int, 6> kGreys{51, 80, 105, 130, 190, 255};
constexpr int kHighlightFactor = 160;

// Hue in degrees, saturation 0..1, value 0..255; channels rounded down.
QRgb from_hsv(double hue, double saturation, double value) {
  const double c = value * saturation;
  const double h = hue / 60.0;
  const double x = c * (1 - std::abs(std::fmod(h, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  const double m = value - c;
  return qRgb(static_cast<int>(r + m), static_cast<int>(g + m), static_cast<int>(b + m));
}

std::array<QRgb, kLastColour + 1> make_table() {
  std::array<QRgb, kLastColour + 1> table{};
  for (int i = 0; i < kFirstHue; ++i) table[i] = kNamed[i];
  for (int i = kFirstHue; i < kFirstGrey; ++i) {
    // Index 53, for instance: (53 - 10) / 10 is 4 in whole numbers, so the hue is 60 degrees;
    // shade 3 is odd, so half saturation at kValues[1] = 204, which comes out as 204, 204, 102.
    const int hue = (i - kFirstHue) / 10 * kHueStepDegrees;
    const int shade = i % 10;
    table[i] = from_hsv(hue, shade % 2 ? 0.5 : 1.0, kValues[shade / 2]);
  }
  for (int i = kFirstGrey; i <= kLastColour; ++i) {
    const int grey = kGreys[i - kFirstGrey];
    table[i] = qRgb(grey, grey, grey);
  }
  return table;
}

}  // namespace

QRgb aci_colour(int aci) {
  static const std::array<QRgb, kLastColour + 1> table = make_table();
  // By block (0) and by layer (256) end here as white, so a caller must resolve them before
  // asking.
  if (aci < 1 || aci > kLastColour) return table[kWhite];
  return table[aci];
}

QRgb highlight_colour(QRgb colour) { return QColor(colour).lighter(kHighlightFactor).rgb(); }

}  // namespace host::render

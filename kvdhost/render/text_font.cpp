// Measures taken at a large size once, so that they scale to any height.
#include "kvdhost/render/text_font.h"

#include <QFontMetricsF>
#include <QPainterPath>

namespace host::render {
namespace {

constexpr const char *kFontFamily = "IPAGothic";
constexpr int kMeasurePixels = 100;
constexpr double kFallbackCapitalShare = 0.73;  // when the font reports no capital height

const QFontMetricsF &measure() {
  static const QFontMetricsF metrics(text_font(kMeasurePixels));
  return metrics;
}

}  // namespace

QFont text_font(int pixels) {
  QFont font(QString::fromLatin1(kFontFamily));
  font.setPixelSize(pixels);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

// The outline of a capital at the measuring size: its top and foot.
const QRectF &capital() {
  static const QRectF box = [] {
    QPainterPath path;
    path.addText(QPointF(0, 0), text_font(kMeasurePixels), QStringLiteral("H"));
    return path.boundingRect();
  }();
  return box;
}

double capital_share() {
  const double cap = capital().height() / kMeasurePixels;
  return cap > 0 ? cap : kFallbackCapitalShare;
}

double capital_lift() { return -capital().bottom() / kMeasurePixels; }

double descent_share() {
  static const double share = measure().descent() / kMeasurePixels;
  return share;
}

double advance_in_ems(const QString &text) { return measure().horizontalAdvance(text) / kMeasurePixels; }

}  // namespace host::render

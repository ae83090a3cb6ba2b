// Text placement from groups 10/11, 40, 41, 50, 51, 7, 71, 72 and 73 (74
// for attributes), as DXF defines them.
#include "kvdhost/render/text_place.h"

#include <cmath>

#include "cp932/cp932.h"
#include "kvdhost/geom/geom.h"

namespace host::render {
namespace {

// Turns the groups of a text entity into a TextRun, reading each group through small helpers that
// fall back when it is absent or of the wrong kind. place_text resolves the style first, since
// width factor and slant default to it, then the anchor and angle, and from these builds the along
// and up vectors, both as long as the text height. Justification and mirroring adjust that result
// last. estimated_width works later on a finished run and recovers the height from its up vector.
constexpr int kBackward = 2, kUpsideDown = 4;  // group 71
constexpr int kLeft = 0, kCentre = 1, kRight = 2, kAligned = 3, kMiddle = 4, kFit = 5;
constexpr int kBaseline = 0, kBottom = 1, kVerticalMiddle = 2, kTop = 3;
constexpr double kMaxIntegral = 0x1p62;
constexpr double kEstimatedEmPerCapital = 1.37;  // IPA Gothic's em over its capital height, near enough

// A string or point under the code counts as absent, so callers need only tell reals from
// integers.
const db::Group *number(const db::Entity &e, int code) {
  const db::Group *g = e.find(code);
  if (!g || g->kind == db::ValueKind::String || g->kind == db::ValueKind::Point) return nullptr;
  return g;
}

double real_of(const db::Entity &e, int code, double fallback) {
  const db::Group *g = number(e, code);
  if (!g) return fallback;
  const double v = g->kind == db::ValueKind::Real ? g->real : static_cast<double>(g->integer);
  return std::isfinite(v) ? v : fallback;
}

int64_t integer_of(const db::Entity &e, int code, int64_t fallback) {
  const db::Group *g = number(e, code);
  if (!g) return fallback;
  // Fractions are cut toward zero. The bound keeps the cast within int64 range, and a NaN fails
  // the comparison and so takes the fallback too.
  if (g->kind == db::ValueKind::Real)
    return std::abs(g->real) < kMaxIntegral ? static_cast<int64_t>(g->real) : fallback;
  return g->integer;
}

bool point_of(const db::Entity &e, int code, geom::Vec2 &out) {
  const db::Group *g = e.find(code);
  if (!g || g->kind != db::ValueKind::Point || !std::isfinite(g->point[0]) || !std::isfinite(g->point[1])) return false;
  out = {g->point[0], g->point[1]};
  return true;
}

}  // namespace

TextStyles text_styles_of(const db::Drawing &drawing) {
  TextStyles styles;
  for (const dxf::TextStyle &s : dxf::read_text_styles(drawing)) styles[cp932::upper(s.name)] = s;
  return styles;
}

bool place_text(const db::Entity &e, const TextStyles &styles, TextRun &out) {
  const db::Group *value = e.find(1);
  const double height = real_of(e, 40, 0);
  if (!value || value->kind != db::ValueKind::String || value->text.empty() || !(height > 0)) return false;
  dxf::TextStyle style;
  if (const db::Group *name = e.find(7); name && name->kind == db::ValueKind::String) {
    auto it = styles.find(cp932::upper(name->text));
    if (it != styles.end()) style = it->second;
  }
  out = TextRun{};
  out.value = value->text;
  out.width_factor = real_of(e, 41, style.width_factor);
  if (!(out.width_factor > 0)) out.width_factor = 1;
  // The clamp stays short of a right angle (about 1.57 radians), where the tangent would grow
  // without bound.
  out.slant = std::tan(std::clamp(real_of(e, 51, style.oblique), -1.4, 1.4));
  const int64_t generation = integer_of(e, 71, 0);
  const int64_t hj = integer_of(e, 72, kLeft);
  const int64_t vj = integer_of(e, e.type == "TEXT" ? 73 : 74, kBaseline);
  geom::Vec2 first, second;
  point_of(e, 10, first);
  const bool has_second = point_of(e, 11, second);
  double angle = real_of(e, 50, 0);
  // Two coinciding points give no direction, so such a text falls back to its own angle and
  // single-point placement.
  const bool two_points =
      (hj == kAligned || hj == kFit) && has_second && std::hypot(second.x - first.x, second.y - first.y) > 0;
  if (two_points) {
    angle = std::atan2(second.y - first.y, second.x - first.x);
    // From (0,0) to (3,4) the run must fill a width of 5, and group 50 is overridden by the
    // direction between the points.
    out.fit = std::hypot(second.x - first.x, second.y - first.y);
    out.fit_height = hj == kAligned;
  }
  // Left on the baseline is set at the first point; everything else at the second.
  const bool at_first = two_points || (hj == kLeft && vj == kBaseline) || !has_second;
  out.at = at_first ? first : second;
  const double c = std::cos(angle), s = std::sin(angle);
  // The flags combine: 2 reverses only the along vector, 4 only the up vector, and 6 both. At
  // angle 0 and height 2, a value of 2 gives along (-2,0) and up (0,2).
  const double backward = generation & kBackward ? -1 : 1, upside = generation & kUpsideDown ? -1 : 1;
  out.along = {c * height * backward, s * height * backward};
  out.up = {-s * height * upside, c * height * upside};
  if (!two_points) {
    out.align_x = hj == kCentre || hj == kMiddle ? 0.5 : hj == kRight ? 1 : 0;
    out.vertical = hj == kMiddle           ? TextRun::Middle
                   : vj == kBottom         ? TextRun::Bottom
                   : vj == kVerticalMiddle ? TextRun::Middle
                   : vj == kTop            ? TextRun::Top
                                           : TextRun::Baseline;
  }
  // An ATTDEF or ATTRIB placed through a mirrored extrusion.
  if (const db::Group *z = e.find(210); z && z->kind == db::ValueKind::Point && z->point[2] < 0) {
    // Negating x in the anchor and both vectors mirrors the whole run about the y axis: an anchor
    // at (5,2) moves to (-5,2).
    out.at.x = -out.at.x;
    out.along.x = -out.along.x;
    out.up.x = -out.up.x;
  }
  return true;
}

// A fitted width wins, then the measured one. Otherwise an advance of 4 at height 2.5 and factor 1
// gives 4 x 2.5 x 1.37 = 13.7.
double estimated_width(const TextRun &run) {
  if (run.fit > 0) return run.fit;
  if (!run.laid_out.isEmpty()) return run.laid_width;
  const double height = std::hypot(run.up.x, run.up.y);
  return geom::text_advance(run.value, geom::kGothicSingleByteAdvance) * height * run.width_factor *
         kEstimatedEmPerCapital;
}

}  // namespace host::render

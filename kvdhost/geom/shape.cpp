// Entities flattened to world-space shapes: object coordinates, text boxes,
// polylines with bulges, and block references expanded through their blocks.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "cp932/cp932.h"
#include "kvdhost/geom/curves.h"
#include "kvdhost/geom/geom.h"
#include "kvdhost/geom/hatch.h"

namespace host::geom {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr int kMaxBlockDepth = 32;            // nesting deeper than this is not drawn
constexpr size_t kMaxShapeParts = 1'000'000;  // a hostile block tree stops growing here
constexpr size_t kMaxInsertCells = 1 << 16;   // columns x rows of one INSERT that are shown
constexpr int kCurveSegmentsPerTurn = 72;     // ellipses, and arcs under non-uniform scale
constexpr double kMtextLineSpacing = 5.0 / 3.0;
constexpr double kMaxLineSpacingFactor = 100;  // a larger MTEXT line spacing factor is taken as 1
constexpr double kMaxIntegralReal = 0x1p62;    // a larger real is no flag or count

// ATTRIB, ATTDEF and MTEXT-style flags and justification codes.
constexpr int kAttribInvisible = 1;
constexpr int kAttdefConstant = 2;
constexpr int kTextBackward = 2;
constexpr int kTextUpsideDown = 4;
constexpr int kJustifyLeft = 0, kJustifyCenter = 1, kJustifyRight = 2, kJustifyAligned = 3, kJustifyMiddle = 4,
              kJustifyFit = 5;
constexpr int kBaseline = 0, kVerticalMiddle = 2, kTop = 3;

// Polyline flags (group 70).
constexpr int kPolylineClosed = 1;
constexpr int kPolyline3d = 8;
constexpr int kPolylineMesh = 16;
constexpr int kPolylinePolyface = 64;
constexpr int kVertexSplineFrame = 16;
constexpr int kVertexFaceRecord = 128;

Affine translation(Vec2 v) { return {1, 0, 0, 1, v.x, v.y}; }
Affine rotation(double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  return {c, -s, s, c, 0, 0};
}
Affine scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

// Circles stay circles: a rotation with uniform scale, possibly mirrored.
bool keeps_circles(const Affine &m) {
  double scale = std::max({std::abs(m.a), std::abs(m.b), std::abs(m.c), std::abs(m.d)});
  double tolerance = 1e-9 * scale;
  bool turn = std::abs(m.a - m.d) <= tolerance && std::abs(m.b + m.c) <= tolerance;
  bool mirror = std::abs(m.a + m.d) <= tolerance && std::abs(m.b - m.c) <= tolerance;
  return turn || mirror;
}

Vec2 vec(const db::Point &p) { return {p[0], p[1]}; }

struct Reader {
  const db::Entity &entity;
  double real(int code, double fallback) const {
    const db::Group *g = entity.find(code);
    if (!g) return fallback;
    if (g->kind == db::ValueKind::Real) return g->real;
    if (g->kind == db::ValueKind::Int16 || g->kind == db::ValueKind::Int32 || g->kind == db::ValueKind::Int64)
      return static_cast<double>(g->integer);
    return fallback;
  }
  int64_t integer(int code, int64_t fallback) const {
    const db::Group *g = entity.find(code);
    if (!g) return fallback;
    if (g->kind == db::ValueKind::Real)
      return std::fabs(g->real) < kMaxIntegralReal ? static_cast<int64_t>(g->real) : fallback;
    if (g->kind == db::ValueKind::String) return fallback;
    return g->integer;
  }
  bool point(int code, Vec2 &out) const {
    const db::Group *g = entity.find(code);
    if (!g || g->kind != db::ValueKind::Point) return false;
    out = vec(g->point);
    return true;
  }
  Vec2 point_or(int code, Vec2 fallback) const {
    point(code, fallback);
    return fallback;
  }
  std::string_view text(int code) const {
    const db::Group *g = entity.find(code);
    return g && g->kind == db::ValueKind::String ? std::string_view(g->text) : std::string_view();
  }
};

// Object coordinates: only extrusions along +z or -z are known; a -z one
// mirrors x. Tilted extrusions are taken as +z (the drawing is 2D).
Affine object_to_world(const Reader &r) {
  const db::Group *g = r.entity.find(210);
  if (g && g->kind == db::ValueKind::Point && g->point[2] < 0) return scaling(-1, 1);
  return {};
}

void add_box(const Affine &m, double x0, double y0, double x1, double y1, Shape &out) {
  out.areas.push_back({m.apply({x0, y0}), m.apply({x1, y0}), m.apply({x1, y1}), m.apply({x0, y1})});
}

// TEXT, ATTRIB and ATTDEF: a box from the baseline up to the height,
// `single_byte` / kDoubleByteAdvance x height x width factor per character,
// placed by the justification. `vertical_code` is 73 for TEXT, 74 for
// attributes. Oblique angle and descenders are not drawn.
void add_text_box(const Reader &r, const Affine &m, int vertical_code, double single_byte, Shape &out) {
  double height = r.real(40, 0);
  double width_factor = r.real(41, 1);
  if (width_factor <= 0) width_factor = 1;
  double angle = r.real(50, 0);
  int64_t hj = r.integer(72, kJustifyLeft);
  int64_t vj = r.integer(vertical_code, kBaseline);
  int64_t generation = r.integer(71, 0);
  Vec2 p10 = r.point_or(10, {}), p11;
  bool has11 = r.point(11, p11);
  double width = text_advance(r.text(1), single_byte) * height * width_factor;
  if (height <= 0 || width <= 0) {
    bool at_first = (hj == kJustifyLeft && vj == kBaseline) || !has11;
    out.points.push_back(m.apply(at_first ? p10 : p11));
    return;
  }
  double span = has11 ? std::hypot(p11.x - p10.x, p11.y - p10.y) : 0;
  if ((hj == kJustifyAligned || hj == kJustifyFit) && span > 0) {
    // Between the two points; aligned keeps the proportions, fit the height.
    double box_height = hj == kJustifyAligned ? height * span / width : height;
    Affine place = rotation(std::atan2(p11.y - p10.y, p11.x - p10.x)).then(translation(p10)).then(m);
    add_box(place, 0, 0, span, box_height, out);
    return;
  }
  bool at_first = (hj == kJustifyLeft && vj == kBaseline) || !has11;
  double ax = 0, ay = 0;
  if (hj == kJustifyCenter || hj == kJustifyMiddle) ax = width / 2;
  if (hj == kJustifyRight) ax = width;
  if (hj == kJustifyMiddle || vj == kVerticalMiddle) ay = height / 2;
  if (hj != kJustifyMiddle && vj == kTop) ay = height;
  Affine mirror = scaling(generation & kTextBackward ? -1 : 1, generation & kTextUpsideDown ? -1 : 1);
  Affine place = mirror.then(rotation(angle)).then(translation(at_first ? p10 : p11)).then(m);
  add_box(place, -ax, -ay, width - ax, height - ay, out);
}

// The placements of an INSERT's block (insertion point, scales, rotation,
// base point, one per column and row, at most kMaxInsertCells), in the
// coordinates the INSERT is written in.
std::vector<Affine> placements(const Reader &r, const db::Block &block) {
  Affine ocs = object_to_world(r);
  Vec2 at = r.point_or(10, {});
  double sx = r.real(41, 1), sy = r.real(42, 1);
  double angle = r.real(50, 0);
  int64_t columns = std::max<int64_t>(1, r.integer(70, 1));
  int64_t rows = std::max<int64_t>(1, r.integer(71, 1));
  double column_spacing = r.real(44, 0), row_spacing = r.real(45, 0);
  Vec2 base = vec(block.base);
  std::vector<Affine> out;
  for (int64_t row = 0; row < rows && out.size() < kMaxInsertCells; ++row)
    for (int64_t col = 0; col < columns && out.size() < kMaxInsertCells; ++col)
      out.push_back(translation({-base.x, -base.y})
                        .then(scaling(sx, sy))
                        .then(translation({col * column_spacing, row * row_spacing}))
                        .then(rotation(angle))
                        .then(translation(at))
                        .then(ocs));
  return out;
}

class ShapeBuilder {
 public:
  ShapeBuilder(const db::Drawing &drawing, Shape &out) : drawing_(drawing), out_(out) {}

  void add(int32_t index, const Affine &m, int depth) {
    if (count() >= kMaxShapeParts) return;
    const db::Entity &e = drawing_.entities[index];
    Reader r{e};
    const std::string &t = e.type;
    if (t == "LINE") {
      segment(m, r.point_or(10, {}), r.point_or(11, {}));
    } else if (t == "POINT") {
      out_.points.push_back(m.apply(r.point_or(10, {})));
    } else if (t == "CIRCLE") {
      arc(object_to_world(r).then(m), r.point_or(10, {}), r.real(40, 0), 0, kTwoPi);
    } else if (t == "ARC") {
      double start = r.real(50, 0), end = r.real(51, 0);
      double sweep = sweep_between(start, end);
      arc(object_to_world(r).then(m), r.point_or(10, {}), r.real(40, 0), start, sweep);
    } else if (t == "LWPOLYLINE") {
      lwpolyline(r, object_to_world(r).then(m));
    } else if (t == "POLYLINE") {
      polyline(index, r, m);
    } else if (t == "SOLID" || t == "TRACE") {
      solid(r, object_to_world(r).then(m));
    } else if (t == "3DFACE") {
      std::vector<Vec2> p{r.point_or(10, {}), r.point_or(11, {}), r.point_or(12, {})};
      p.push_back(r.point_or(13, p[2]));
      // Group 70 hides edges: bit i the edge from corner i to the next.
      const int64_t hidden = r.integer(70, 0);
      for (size_t i = 0; i < p.size(); ++i)
        if (!(hidden & (int64_t{1} << i))) segment(m, p[i], p[(i + 1) % p.size()]);
    } else if (t == "TEXT") {
      text(r, object_to_world(r).then(m), 73);
    } else if (t == "ATTDEF") {
      // A block's attribute definitions show only when constant.
      int64_t flags = r.integer(70, 0);
      if ((flags & kAttdefConstant) && !(flags & kAttribInvisible)) text(r, object_to_world(r).then(m), 74);
    } else if (t == "MTEXT") {
      mtext(r, m);
    } else if (t == "ELLIPSE") {
      ellipse(r, m);
    } else if (t == "SPLINE") {
      curve(m, spline_points(spline_of(e)));
    } else if (t == "HATCH") {
      for (const auto &loop : read_hatch(e).loops) {
        curve(object_to_world(r).then(m), loop);
        segment(object_to_world(r).then(m), loop.back(), loop.front());
      }
    } else if (t == "LEADER") {
      points_polyline(e, 10, m, false);
    } else if (t == "INSERT") {
      insert(index, r, m, depth);
    } else if (t == "DIMENSION") {
      // Its picture is an anonymous block drawn in world coordinates.
      expand(drawing_.find_block(r.text(2)), m, depth);
    }
  }

 private:
  void segment(const Affine &m, Vec2 a, Vec2 b) { out_.segments.push_back({m.apply(a), m.apply(b)}); }

  void arc(const Affine &m, Vec2 centre, double radius, double start, double sweep) {
    if (radius <= 0) {
      out_.points.push_back(m.apply(centre));
      return;
    }
    if (keeps_circles(m)) {
      double scale = std::sqrt(std::abs(m.det()));
      // A mirror reverses the direction: the image of the end becomes the start.
      double from = m.det() < 0 ? start + sweep : start;
      Vec2 dir = m.direction({std::cos(from), std::sin(from)});
      out_.arcs.push_back({m.apply(centre), radius * scale, std::atan2(dir.y, dir.x), sweep});
      return;
    }
    int steps = std::max(4, static_cast<int>(std::ceil(sweep / kTwoPi * kCurveSegmentsPerTurn)));
    Vec2 prev = m.apply({centre.x + radius * std::cos(start), centre.y + radius * std::sin(start)});
    for (int i = 1; i <= steps; ++i) {
      double a = start + sweep * i / steps;
      Vec2 next = m.apply({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
      out_.segments.push_back({prev, next});
      prev = next;
    }
  }

  // The arc of a polyline segment with this bulge (tan of a quarter of its angle).
  void bulge_segment(const Affine &m, Vec2 a, Vec2 b, double bulge) {
    double chord = std::hypot(b.x - a.x, b.y - a.y);
    if (bulge == 0 || chord == 0) {
      segment(m, a, b);
      return;
    }
    double sweep = 4 * std::atan(std::abs(bulge));
    double radius = chord / (2 * std::sin(sweep / 2));
    // The centre lies on the chord's normal, on the left for a positive bulge.
    double sagitta_to_centre = radius * std::cos(sweep / 2);
    Vec2 mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
    Vec2 normal{-(b.y - a.y) / chord, (b.x - a.x) / chord};
    double side = bulge > 0 ? 1 : -1;
    Vec2 centre{mid.x + normal.x * sagitta_to_centre * side, mid.y + normal.y * sagitta_to_centre * side};
    Vec2 from = bulge > 0 ? a : b;  // counter-clockwise from a to b, or from b to a
    double start = std::atan2(from.y - centre.y, from.x - centre.x);
    arc(m, centre, radius, start, sweep);
  }

  void vertices(const Affine &m, const std::vector<Vec2> &pts, const std::vector<double> &bulges, bool closed) {
    if (pts.size() == 1) {
      out_.points.push_back(m.apply(pts[0]));
      return;
    }
    size_t n = closed ? pts.size() : pts.size() - 1;
    for (size_t i = 0; i < n; ++i) bulge_segment(m, pts[i], pts[(i + 1) % pts.size()], bulges[i]);
  }

  void lwpolyline(const Reader &r, const Affine &m) {
    std::vector<Vec2> pts;
    std::vector<double> bulges;
    for (const db::Group &g : r.entity.groups()) {
      if (g.code == 10 && g.kind == db::ValueKind::Point) {
        pts.push_back(vec(g.point));
        bulges.push_back(0);
      } else if (g.code == 42 && g.kind == db::ValueKind::Real && !bulges.empty()) {
        bulges.back() = g.real;
      }
    }
    if (pts.empty()) return;
    vertices(m, pts, bulges, r.integer(70, 0) & kPolylineClosed);
  }

  // The VERTEX entities that follow in drawing order, up to SEQEND. Meshes
  // and polyface meshes are reduced to their vertex positions.
  void polyline(int32_t index, const Reader &r, const Affine &m) {
    int64_t flags = r.integer(70, 0);
    bool surface = flags & (kPolylineMesh | kPolylinePolyface);
    Affine to_world = surface || (flags & kPolyline3d) ? m : object_to_world(r).then(m);
    std::vector<Vec2> pts;
    std::vector<double> bulges;
    for (size_t j = index + 1; j < drawing_.entities.size(); ++j) {
      const db::Entity &v = drawing_.entities[j];
      if (v.type != "VERTEX") break;
      Reader vr{v};
      int64_t vflags = vr.integer(70, 0);
      if (v.deleted || (vflags & kVertexSplineFrame)) continue;
      if ((vflags & kVertexFaceRecord) && !(vflags & kPolylinePolyface)) continue;
      pts.push_back(vr.point_or(10, {}));
      bulges.push_back(vr.real(42, 0));
    }
    if (pts.empty()) return;
    if (surface) {
      for (Vec2 p : pts) out_.points.push_back(m.apply(p));
      return;
    }
    vertices(to_world, pts, bulges, flags & kPolylineClosed);
  }

  // SOLID and TRACE corners go 1, 2, 4, 3 around the outline.
  void solid(const Reader &r, const Affine &m) {
    Vec2 p1 = r.point_or(10, {}), p2 = r.point_or(11, {}), p3 = r.point_or(12, {});
    Vec2 p4 = r.point_or(13, p3);
    std::vector<Vec2> area{m.apply(p1), m.apply(p2), m.apply(p4), m.apply(p3)};
    out_.areas.push_back(std::move(area));
  }

  void text(const Reader &r, const Affine &m, int vertical_code) {
    add_text_box(r, m, vertical_code, kSingleByteAdvance, out_);
  }

  void box(const Affine &m, double x0, double y0, double x1, double y1) { add_box(m, x0, y0, x1, y1, out_); }

  // MTEXT: its reference width (or the text's advance) by its lines, placed
  // by the attachment point (71: 1..9, top-left to bottom-right).
  void mtext(const Reader &r, const Affine &m) {
    double height = r.real(40, 0);
    std::string text;
    for (const db::Group &g : r.entity.groups())
      if ((g.code == 3 || g.code == 1) && g.kind == db::ValueKind::String) text += g.text;
    // Each paragraph takes the lines its text needs at the box's width (its
    // codes counted as characters: the box errs on the large side).
    const double box_width = r.real(41, 0);
    double width = 0, lines = 0;
    size_t begin = 0;
    for (size_t p = text.find("\\P");; p = text.find("\\P", begin)) {
      std::string_view line =
          std::string_view(text).substr(begin, p == std::string::npos ? std::string::npos : p - begin);
      const double advance = text_advance(line) * height;
      width = std::max(width, advance);
      lines +=
          box_width > 0 ? std::clamp(std::ceil(advance / box_width), 1.0, static_cast<double>(line.size()) + 1) : 1;
      if (p == std::string::npos) break;
      begin = p + 2;
    }
    if (box_width > 0) width = box_width;
    double spacing = r.real(44, 1);
    if (!(spacing > 0) || spacing > kMaxLineSpacingFactor) spacing = 1;
    double total = height * (1 + (lines - 1) * kMtextLineSpacing * spacing);
    Vec2 at = r.point_or(10, {});
    if (height <= 0 || width <= 0) {
      out_.points.push_back(m.apply(at));
      return;
    }
    double angle = r.real(50, 0);
    Vec2 dir;
    if (r.point(11, dir) && (dir.x != 0 || dir.y != 0)) angle = std::atan2(dir.y, dir.x);
    int64_t attach = std::clamp<int64_t>(r.integer(71, 1), 1, 9);
    double ax = width * static_cast<double>((attach - 1) % 3) / 2;
    double bottom = -total + total * static_cast<double>((attach - 1) / 3) / 2;
    Affine place = rotation(angle).then(translation(at)).then(m);
    box(place, -ax, bottom, width - ax, bottom + total);
  }

  void ellipse(const Reader &r, const Affine &m) {
    Vec2 centre = r.point_or(10, {}), major = r.point_or(11, {});
    double ratio = r.real(40, 1);
    double start = r.real(41, 0), end = r.real(42, kTwoPi);
    // The minor axis is the extrusion crossed with the major axis: a -z
    // extrusion mirrors it, which the negative ratio gives.
    const db::Group *extrusion = r.entity.find(210);
    double nz = extrusion && extrusion->kind == db::ValueKind::Point && extrusion->point[2] < 0 ? -1 : 1;
    curve(m, elliptic_arc_points(centre, major, ratio * nz, start, sweep_between(start, end)));
  }

  void curve(const Affine &m, const std::vector<Vec2> &pts) {
    if (pts.size() == 1) out_.points.push_back(m.apply(pts[0]));
    for (size_t i = 1; i < pts.size(); ++i) segment(m, pts[i - 1], pts[i]);
  }

  void points_polyline(const db::Entity &e, int code, const Affine &m, bool closed) {
    std::vector<Vec2> pts;
    for (const db::Group &g : e.groups())
      if (g.code == code && g.kind == db::ValueKind::Point) pts.push_back(vec(g.point));
    if (pts.empty()) return;
    vertices(m, pts, std::vector<double>(pts.size(), 0), closed);
  }

  // The block's entities by insertion point, scales, rotation and base point,
  // for each column and row of a multiple insert; then the attributes that
  // follow the INSERT (in the coordinates of the INSERT itself).
  void insert(int32_t index, const Reader &r, const Affine &m, int depth) {
    Affine ocs = object_to_world(r).then(m);
    Vec2 at = r.point_or(10, {});
    const db::Block *block = drawing_.find_block(r.text(2));
    size_t before = count();
    if (block && depth < kMaxBlockDepth && !expanding(block)) {
      stack_.push_back(block);
      for (const Affine &place : placements(r, *block)) block_entities(*block, place.then(m), depth + 1);
      stack_.pop_back();
    }
    if (count() == before) out_.points.push_back(ocs.apply(at));
    for (size_t j = index + 1; j < drawing_.entities.size(); ++j) {
      const db::Entity &a = drawing_.entities[j];
      if (a.type != "ATTRIB") break;
      Reader ar{a};
      if (a.deleted || (ar.integer(70, 0) & kAttribInvisible)) continue;
      text(ar, object_to_world(ar).then(m), 74);
    }
  }

  void expand(const db::Block *block, const Affine &m, int depth) {
    if (!block || depth >= kMaxBlockDepth || expanding(block)) return;
    stack_.push_back(block);
    block_entities(*block, m, depth + 1);
    stack_.pop_back();
  }

  void block_entities(const db::Block &block, const Affine &m, int depth) {
    for (int32_t i : block.entities) {
      if (i < 0 || static_cast<size_t>(i) >= drawing_.entities.size()) continue;
      const db::Entity &e = drawing_.entities[i];
      if (e.deleted || db::Drawing::is_sub_entity(e.type)) continue;
      add(i, m, depth);
    }
  }

  bool expanding(const db::Block *block) const {
    return std::find(stack_.begin(), stack_.end(), block) != stack_.end();
  }
  size_t count() const { return out_.points.size() + out_.segments.size() + out_.arcs.size() + out_.areas.size(); }

  const db::Drawing &drawing_;
  Shape &out_;
  std::vector<const db::Block *> stack_;  // blocks being expanded: a block inside itself is skipped
};

}  // namespace

double text_advance(std::string_view text, double single_byte) {
  double units = 0;
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "%%") == 0 && i + 2 < text.size()) {
      char code = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 2])));
      if (code == 'u' || code == 'o') {
        i += 3;
        continue;
      }
      if (code == 'd' || code == 'p' || code == 'c' || code == '%') {
        units += single_byte;
        i += 3;
        continue;
      }
      if (i + 4 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 2])) &&
          std::isdigit(static_cast<unsigned char>(text[i + 3])) &&
          std::isdigit(static_cast<unsigned char>(text[i + 4]))) {
        units += single_byte;
        i += 5;
        continue;
      }
    }
    if (cp932::char_length(text, i) == 2) {
      units += kDoubleByteAdvance;
      i += 2;
    } else {
      units += single_byte;
      i += 1;
    }
  }
  return units;
}

const db::Block *referenced_block(const db::Drawing &drawing, const db::Entity &reference) {
  return drawing.find_block(Reader{reference}.text(2));
}

std::vector<Affine> insert_placements(const db::Drawing &drawing, const db::Entity &insert) {
  const db::Block *block = referenced_block(drawing, insert);
  if (!block) return {};
  return placements(Reader{insert}, *block);
}

Shape text_shape(const db::Entity &text, double single_byte) {
  Reader r{text};
  Shape shape;
  add_text_box(r, object_to_world(r), text.type == "TEXT" ? 73 : 74, single_byte, shape);
  return shape;
}

Shape entity_shape(const db::Drawing &drawing, int32_t index) {
  Shape shape;
  if (index < 0 || static_cast<size_t>(index) >= drawing.entities.size()) return shape;
  const db::Entity &e = drawing.entities[index];
  if (e.deleted || db::Drawing::is_sub_entity(e.type)) return shape;
  ShapeBuilder(drawing, shape).add(index, Affine{}, 0);
  return shape;
}

bool entity_extent(const db::Drawing &drawing, int32_t index, Box &out) {
  if (index < 0 || static_cast<size_t>(index) >= drawing.entities.size()) return false;
  const db::Entity &e = drawing.entities[index];
  // Most of a drawing is LINEs: their extent needs no shape.
  if (e.type == "LINE" && !e.deleted) {
    Reader r{e};
    Vec2 a = r.point_or(10, {}), b = r.point_or(11, {});
    out = box_of(a, b);
    return true;
  }
  return shape_extent(entity_shape(drawing, index), out);
}

}  // namespace host::geom

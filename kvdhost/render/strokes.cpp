// Dashes walked along chains of segments; widths as a quadrilateral per
// straight segment and a strip of them along a bulge.
#include "kvdhost/render/strokes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cp932/cp932.h"

namespace host::render {
namespace {

// Turns an entity's line style into geometry that can be drawn plainly. The linetype table, keyed
// by upper-cased name, serves to find an entity's scaled pattern, and that pattern then replaces
// the segments and arcs of its shape with dashes and dots. Polyline widths and leader arrowheads
// become filled outlines instead, computed straight from the entity's groups. Nothing is kept
// between calls; an empty pattern means a solid line throughout.
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr int kArcPiecesPerTurn = 64;
constexpr size_t kMaxDashes = 100'000;  // dashes of one entity at most; more are drawn as a solid line
constexpr int kVertexSplineFrame = 16, kPolylineClosed = 1;
constexpr double kMaxScale = 1e9;
constexpr double kArrowSize = 2.5;           // $DIMASZ when the header lacks it (metric drawings)
constexpr double kArrowHalfWidth = 1 / 6.0;  // an arrowhead's half width over its length

double header_real(const db::Drawing &drawing, const char *name, double fallback) {
  const auto h = drawing.header.find(name);
  if (h == drawing.header.end() || h->second.empty() || h->second[0].kind != db::ValueKind::Real) return fallback;
  return std::isfinite(h->second[0].real) ? h->second[0].real : fallback;
}

// Integer groups are converted, so flags and counts can be read through here too; a missing,
// textual, point or non-finite value gives the fallback.
double real_of(const db::Entity &e, int code, double fallback) {
  const db::Group *g = e.find(code);
  if (!g) return fallback;
  if (g->kind == db::ValueKind::Real) return std::isfinite(g->real) ? g->real : fallback;
  if (g->kind == db::ValueKind::String || g->kind == db::ValueKind::Point) return fallback;
  return static_cast<double>(g->integer);
}

std::vector<geom::Vec2> arc_points(const geom::Arc &a) {
  // The number of pieces follows the sweep: a quarter turn gives 16 pieces and 17 points. At least
  // two are made, so that a short arc still bends.
  const int pieces = std::max(2, static_cast<int>(std::ceil(a.sweep / kTwoPi * kArcPiecesPerTurn)));
  std::vector<geom::Vec2> out;
  for (int i = 0; i <= pieces; ++i) {
    const double t = a.start + a.sweep * i / pieces;
    out.push_back({a.centre.x + a.radius * std::cos(t), a.centre.y + a.radius * std::sin(t)});
  }
  return out;
}

double length_of(const std::vector<geom::Vec2> &chain) {
  double length = 0;
  for (size_t i = 1; i < chain.size(); ++i)
    length += std::hypot(chain[i].x - chain[i - 1].x, chain[i].y - chain[i - 1].y);
  return length;
}

// Appends the dashes along the chain; dots as points.
void dash_chain(const std::vector<geom::Vec2> &chain, const std::vector<double> &pattern, geom::Shape &out) {
  size_t element = 0;
  // The element and what is left of it live outside the loop over the segments, so a dash runs on
  // round a corner. With the pattern 2, -1 a chain 5 long gets dashes from 0 to 2 and from 3 to 5.
  double left = std::abs(pattern[0]);  // of the current element
  for (size_t i = 1; i < chain.size(); ++i) {
    const geom::Vec2 a = chain[i - 1], b = chain[i];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    double at = 0;
    // A zero element takes up no length, so a pattern of zeros alone would never get to the end of
    // the segment. The pattern must therefore have a positive period, which pattern_of checks.
    // Segments without length are passed over, which also keeps point() from dividing by zero.
    while (at < length) {
      const double step = std::min(left, length - at);
      const double value = pattern[element];
      auto point = [&](double t) { return geom::Vec2{a.x + (b.x - a.x) * t / length, a.y + (b.y - a.y) * t / length}; };
      if (value > 0 && step > 0) out.segments.push_back({point(at), point(at + step)});
      if (value == 0 && left == std::abs(value)) out.points.push_back(point(at));
      at += step;
      left -= step;
      if (left <= 0) {
        element = (element + 1) % pattern.size();
        left = std::abs(pattern[element]);
        if (pattern[element] == 0) out.points.push_back(point(at));
      }
    }
  }
}

}  // namespace

Linetypes linetypes_of(const db::Drawing &drawing) {
  Linetypes out;
  // Names that differ only in case share one entry, and the later one in the table wins.
  for (const dxf::Linetype &l : dxf::read_linetypes(drawing)) out[cp932::upper(l.name)] = l.pattern;
  return out;
}

std::vector<double> pattern_of(const db::Drawing &drawing, const db::Entity &e, const std::string &layer_linetype,
                               const Linetypes &linetypes, const std::string &byblock_linetype) {
  std::string name;
  if (const db::Group *g = e.find(6); g && g->kind == db::ValueKind::String) name = cp932::upper(g->text);
  // The order matters: the layer's linetype is put in first, so a layer that itself says BYBLOCK
  // still takes the block's linetype in the next step.
  if (name.empty() || name == "BYLAYER") name = cp932::upper(layer_linetype);
  if (name == "BYBLOCK") name = cp932::upper(byblock_linetype);
  if (name.empty() || name == "BYBLOCK" || name == "CONTINUOUS") return {};
  const auto it = linetypes.find(name);
  if (it == linetypes.end()) return {};
  double scale = real_of(e, 48, 1);
  if (auto h = drawing.header.find("LTSCALE");
      h != drawing.header.end() && !h->second.empty() && h->second[0].kind == db::ValueKind::Real)
    scale *= h->second[0].real;
  // The comparison is written so that NaN fails it as well. An entity scale of 0.5 with LTSCALE 10
  // gives 5; a zero, negative or huge product falls back to 1.
  if (!(scale > 0) || scale > kMaxScale) scale = 1;
  std::vector<double> pattern;
  bool dashes = false, gaps = false;
  for (double v : it->second) {
    pattern.push_back(v * scale);
    dashes = dashes || v >= 0;
    gaps = gaps || v < 0;
  }
  double period = 0;
  for (double v : pattern) period += std::abs(v);
  // A pattern needs something drawn and something left out: 2, -1 and 0, -1 pass, while gaps alone
  // or dashes alone give a solid line.
  if (!dashes || !gaps || !(period > 0)) return {};
  return pattern;
}

void dash_shape(geom::Shape &shape, const std::vector<double> &pattern) {
  if (pattern.empty()) return;
  // Chains: segments that follow on from each other, and each arc.
  std::vector<std::vector<geom::Vec2>> chains;
  // Only exactly equal end points link up, and only with the segment just before, so the order of
  // the segments decides where the pattern starts afresh.
  for (const geom::Segment &s : shape.segments) {
    if (!chains.empty() && chains.back().back().x == s.a.x && chains.back().back().y == s.a.y)
      chains.back().push_back(s.b);
    else
      chains.push_back({s.a, s.b});
  }
  for (const geom::Arc &a : shape.arcs) chains.push_back(arc_points(a));
  double period = 0, total = 0;
  for (double v : pattern) period += std::abs(v);
  for (const auto &chain : chains) total += length_of(chain);
  // Estimates the pattern elements, gaps included: a length of 3000 with the pattern 2, -1 is 1000
  // periods of two, so 2000. The test comes before anything is cleared, so a shape over the limit
  // keeps its solid lines.
  if (total / period * static_cast<double>(pattern.size()) > static_cast<double>(kMaxDashes)) return;
  // The chains hold copies of the points, so the lists can be emptied and filled again with
  // dashes. Points already in the shape stay.
  shape.segments.clear();
  shape.arcs.clear();
  for (const auto &chain : chains) dash_chain(chain, pattern, shape);
}

void add_leader_arrow(const db::Drawing &drawing, const db::Entity &leader, geom::Shape &shape) {
  // A leader without group 71 counts as having an arrowhead.
  if (static_cast<int64_t>(real_of(leader, 71, 1)) != 1) return;
  std::vector<geom::Vec2> vertices;
  for (const db::Group &g : leader.groups())
    if (g.code == 10 && g.kind == db::ValueKind::Point) vertices.push_back({g.point[0], g.point[1]});
  if (vertices.size() < 2) return;
  double scale = header_real(drawing, "DIMSCALE", 1);
  if (!(scale > 0) || scale > kMaxScale) scale = 1;
  const double size = std::abs(header_real(drawing, "DIMASZ", kArrowSize)) * scale;
  const geom::Vec2 tip = vertices[0], next = vertices[1];
  const double length = std::hypot(next.x - tip.x, next.y - tip.y);
  // An arrowhead longer than the segment it sits on is not drawn.
  if (!(size > 0) || !(length > size)) return;
  const geom::Vec2 along{(next.x - tip.x) / length, (next.y - tip.y) / length};
  const geom::Vec2 base{tip.x + along.x * size, tip.y + along.y * size};
  // A tip at (0, 0) with the next vertex at (10, 0) and size 3 gives half = 0.5 and the corners
  // (0, 0), (3, 0.5) and (3, -0.5).
  const double half = size * kArrowHalfWidth;
  shape.areas.push_back(
      {tip, {base.x - along.y * half, base.y + along.x * half}, {base.x + along.y * half, base.y - along.x * half}});
}

std::vector<std::vector<geom::Vec2>> polyline_bands(const db::Drawing &drawing, int32_t index) {
  const db::Entity &e = drawing.entities[index];
  struct Vertex {
    geom::Vec2 at;
    double start = 0, end = 0, bulge = 0;
  };
  std::vector<Vertex> vertices;
  bool closed = false;
  if (e.type == "LWPOLYLINE") {
    // The constant width is only each vertex's starting value. Groups 40, 41 and 42 belong to the
    // group 10 before them, so the groups must be read in order.
    const double constant = real_of(e, 43, 0);
    closed = static_cast<int64_t>(real_of(e, 70, 0)) & kPolylineClosed;
    for (const db::Group &g : e.groups()) {
      if (g.code == 10 && g.kind == db::ValueKind::Point)
        vertices.push_back({{g.point[0], g.point[1]}, constant, constant, 0});
      else if (!vertices.empty() && g.kind == db::ValueKind::Real && (g.code == 40 || g.code == 41 || g.code == 42))
        (g.code == 40 ? vertices.back().start : g.code == 41 ? vertices.back().end : vertices.back().bulge) = g.real;
    }
  } else if (e.type == "POLYLINE") {
    const double start = real_of(e, 40, 0), end = real_of(e, 41, 0);
    closed = static_cast<int64_t>(real_of(e, 70, 0)) & kPolylineClosed;
    // The vertices are the entities that directly follow the polyline. Deleted ones are stepped
    // over rather than ending the run, and a vertex without its own widths takes the polyline's.
    for (size_t j = static_cast<size_t>(index) + 1; j < drawing.entities.size(); ++j) {
      const db::Entity &v = drawing.entities[j];
      if (v.type != "VERTEX") break;
      if (v.deleted || (static_cast<int64_t>(real_of(v, 70, 0)) & kVertexSplineFrame)) continue;
      const db::Group *p = v.find(10);
      if (!p || p->kind != db::ValueKind::Point) continue;
      vertices.push_back({{p->point[0], p->point[1]}, real_of(v, 40, start), real_of(v, 41, end), real_of(v, 42, 0)});
    }
  }
  bool wide = false;
  // One positive width is enough to make bands for the whole polyline; without any, the result is
  // empty.
  for (const Vertex &v : vertices) wide = wide || v.start > 0 || v.end > 0;
  std::vector<std::vector<geom::Vec2>> bands;
  if (!wide || vertices.size() < 2) return bands;
  const size_t n = closed ? vertices.size() : vertices.size() - 1;
  for (size_t i = 0; i < n; ++i) {
    const Vertex &v = vertices[i];
    const geom::Vec2 a = v.at, b = vertices[(i + 1) % vertices.size()].at;
    const double chord = std::hypot(b.x - a.x, b.y - a.y);
    if (!(chord > 0)) continue;
    // The centre line: straight, or the bulge's arc in pieces.
    std::vector<geom::Vec2> line{a};
    if (v.bulge != 0 && std::isfinite(v.bulge)) {
      // A bulge is the tangent of a quarter of the sweep. Bulge 1 over a chord of 10 gives a sweep
      // of pi, radius 5 and side 0, so the centre is the chord's midpoint.
      const double sweep = 4 * std::atan(v.bulge);  // signed: negative turns clockwise
      const double radius = chord / (2 * std::sin(std::abs(sweep) / 2));
      // The centre lies on the chord's normal, on the left for a positive bulge.
      const double side = (v.bulge > 0 ? 1 : -1) * radius * std::cos(std::abs(sweep) / 2);
      const geom::Vec2 centre{(a.x + b.x) / 2 - (b.y - a.y) / chord * side,
                              (a.y + b.y) / 2 + (b.x - a.x) / chord * side};
      const double from = std::atan2(a.y - centre.y, a.x - centre.x);
      const int pieces = std::max(2, static_cast<int>(std::ceil(std::abs(sweep) / kTwoPi * kArcPiecesPerTurn)));
      for (int k = 1; k < pieces; ++k)
        line.push_back({centre.x + radius * std::cos(from + sweep * k / pieces),
                        centre.y + radius * std::sin(from + sweep * k / pieces)});
    }
    // The exact vertex ends the line, not a computed arc point, so the next segment starts
    // precisely where this one stops.
    line.push_back(b);
    const double total = length_of(line);
    double run = 0;
    for (size_t k = 1; k < line.size(); ++k) {
      const geom::Vec2 p = line[k - 1], q = line[k];
      const double length = std::hypot(q.x - p.x, q.y - p.y);
      if (!(length > 0)) continue;
      // The width changes evenly with the distance run, so w0 is taken before the piece is added
      // and w1 after. From 2 to 4 over two equal pieces the widths are 2, 3 and 4.
      const double w0 = v.start + (v.end - v.start) * run / total;
      run += length;
      const double w1 = v.start + (v.end - v.start) * run / total;
      // Half a unit long, so that a width added on one side and subtracted on the other makes a
      // band of exactly that width.
      const geom::Vec2 normal{-(q.y - p.y) / length / 2, (q.x - p.x) / length / 2};
      std::vector<geom::Vec2> band{{p.x + normal.x * w0, p.y + normal.y * w0},
                                   {q.x + normal.x * w1, q.y + normal.y * w1},
                                   {q.x - normal.x * w1, q.y - normal.y * w1},
                                   {p.x - normal.x * w0, p.y - normal.y * w0}};
      // Where it turns from the band before, the corner's gap is filled (a bevel).
      if (!bands.empty() && bands.back().size() == 4) {
        const std::vector<geom::Vec2> &before = bands.back();
        // Copied, because adding to bands may move its elements and leave the reference dangling.
        const geom::Vec2 left = before[1], right = before[2];
        if (std::hypot((left.x + right.x) / 2 - p.x, (left.y + right.y) / 2 - p.y) <
            1e-9 * (1 + std::abs(p.x) + std::abs(p.y))) {
          // Both sides get a triangle without working out which way the line turns: the outer one
          // fills the gap, the inner one falls where the bands overlap.
          bands.push_back({p, left, band[0]});
          bands.push_back({p, right, band[3]});
        }
      }
      bands.push_back(std::move(band));
    }
  }
  return bands;
}

}  // namespace host::render

// 2D tests between points, segments, arcs, boxes and polygons, and the shape
// tests built from them. Touching (within kTouchDistance) counts as meeting.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "kvdhost/geom/geom.h"

namespace host::geom {
namespace {

// Answers whether shapes touch, cross or lie inside boxes, fences and polygons. Everything rests
// on a few distance and intersection helpers that share one tolerance, kEps. The touch tests look
// for a boundary crossing first or check one point for containment, since without a crossing one
// point speaks for the whole piece. The inside tests for polygons instead split a segment or arc
// at its boundary hits and check the middle of each part.
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kEps = kTouchDistance;

Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 operator*(Vec2 a, double k) { return {a.x * k, a.y * k}; }
double dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
// Positive when `b` points counter-clockwise from `a`, zero when they are parallel.
double cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
double length(Vec2 a) { return std::hypot(a.x, a.y); }

// Angle in [0, 2 pi).
double normalize(double a) {
  a = std::fmod(a, kTwoPi);
  if (a < 0) a += kTwoPi;
  // A tiny negative angle such as -1e-20 rounds to exactly 2 pi when the turn is added, so it is
  // brought back to 0 to keep the range half-open.
  return a >= kTwoPi ? 0 : a;
}

double point_segment_distance(Vec2 p, const Segment &s) {
  Vec2 d = s.b - s.a;
  double len2 = dot(d, d);
  // A segment of no length is treated as a point, which also avoids dividing by zero.
  if (len2 == 0) return length(p - s.a);
  // The clamp makes an end the nearest point when the perpendicular falls beyond it.
  double t = std::clamp(dot(p - s.a, d) / len2, 0.0, 1.0);
  return length(p - (s.a + d * t));
}

Vec2 point_on(const Segment &s, double t) { return s.a + (s.b - s.a) * t; }
Vec2 point_on(const Arc &arc, double offset) {
  double a = arc.start + offset;
  return {arc.centre.x + arc.radius * std::cos(a), arc.centre.y + arc.radius * std::sin(a)};
}

Box grown(const Box &b) { return {b.minx - kEps, b.miny - kEps, b.maxx + kEps, b.maxy + kEps}; }

std::vector<Segment> box_edges(const Box &b) {
  Vec2 p0{b.minx, b.miny}, p1{b.maxx, b.miny}, p2{b.maxx, b.maxy}, p3{b.minx, b.maxy};
  return {{p0, p1}, {p1, p2}, {p2, p3}, {p3, p0}};
}

// The last edge joins back to the first point. The polygon must not be empty, because the index is
// taken modulo its size.
Segment edge(const std::vector<Vec2> &polygon, size_t i) { return {polygon[i], polygon[(i + 1) % polygon.size()]}; }

// Parameters t in [0, 1] where the segment meets the circle through the arc.
int circle_hits(const Segment &s, Vec2 centre, double radius, double out[2]) {
  // Finds the foot of the perpendicular from the centre and steps half a chord to each side. From
  // (-2, 0) to (2, 0) against a unit circle at the origin, the foot is at length 2 and the half
  // chord is 1, so t is 0.25 and 0.75.
  Vec2 d = s.b - s.a, f = s.a - centre;
  double a = dot(d, d);
  if (a == 0) {
    if (std::abs(length(f) - radius) > kEps) return 0;
    out[0] = 0;
    return 1;
  }
  double len = std::sqrt(a);
  double offset = std::abs(cross(d, f)) / len;  // distance from the centre to the line
  if (offset > radius + kEps) return 0;
  double along = -dot(f, d) / len;  // foot of the perpendicular, as a length
  // A line that misses the circle by no more than kEps counts as tangent; without this case the
  // root would be of a negative number.
  double half = offset >= radius ? 0 : std::sqrt(radius * radius - offset * offset);
  // kEps is a length and t a fraction of the segment, so the tolerance is divided by the length.
  double tolerance = kEps / len;
  int n = 0;
  for (double t : {(along - half) / len, (along + half) / len}) {
    if (t < -tolerance || t > 1 + tolerance) continue;
    out[n++] = std::clamp(t, 0.0, 1.0);
    // A tangent line gives the same t twice; one hit is enough.
    if (half == 0) break;
  }
  return n;
}

// Offsets from the arc's start (0..sweep) where the segment meets the arc.
void arc_hit_offsets(const Arc &arc, const Segment &s, std::vector<double> &offsets) {
  double ts[2];
  int n = circle_hits(s, arc.centre, arc.radius, ts);
  for (int i = 0; i < n; ++i) {
    Vec2 p = point_on(s, ts[i]) - arc.centre;
    double angle = std::atan2(p.y, p.x);
    if (!arc_covers_angle(arc, angle)) continue;
    double offset = normalize(angle - arc.start);
    // arc_covers_angle also accepts angles a hair outside the arc, and these snap to the nearer
    // end. For a quarter arc the gap is split at 5 pi/4: an offset just under 2 pi becomes 0, one
    // just over pi/2 becomes the sweep.
    if (offset > arc.sweep) offset = offset > arc.sweep + (kTwoPi - arc.sweep) / 2 ? 0 : arc.sweep;
    offsets.push_back(offset);
  }
}

// Parameters on s where it meets t: crossings and touching end points.
void segment_hit_params(const Segment &s, const Segment &t, std::vector<double> &params) {
  // Checking first that the segments meet lets the crossing below be tested only against the range
  // of `s`.
  if (!segments_meet(s, t)) return;
  Vec2 d = s.b - s.a, e = t.b - t.a;
  double len2 = dot(d, d);
  if (len2 == 0) return;
  double denom = cross(d, e);
  if (denom != 0) {
    double u = cross(t.a - s.a, e) / denom;
    if (u >= 0 && u <= 1) params.push_back(u);
  }
  // Parallel segments have no single crossing, so an overlap is found through the ends of `t`: (2,
  // 0) to (4, 0) on (0, 0) to (10, 0) adds 0.2 and 0.4.
  for (Vec2 p : {t.a, t.b})
    if (point_segment_distance(p, s) <= kEps) params.push_back(std::clamp(dot(p - s.a, d) / len2, 0.0, 1.0));
}

// Tests the outline only. A segment well inside the polygon meets no edge, so callers also test a
// point for containment.
bool polygon_edges_meet(const std::vector<Vec2> &polygon, const Segment &s) {
  for (size_t i = 0; i < polygon.size(); ++i)
    if (segments_meet(edge(polygon, i), s)) return true;
  return false;
}

bool polygon_edges_meet(const std::vector<Vec2> &polygon, const Arc &arc) {
  for (size_t i = 0; i < polygon.size(); ++i)
    if (segment_meets_arc(edge(polygon, i), arc)) return true;
  return false;
}

}  // namespace

void extend_box(Box &box, bool &any, Vec2 p) {
  if (!any) {
    // The box's earlier contents are ignored while `any` is false, so callers may pass one that
    // was never filled.
    box = {p.x, p.y, p.x, p.y};
    any = true;
    return;
  }
  box.minx = std::min(box.minx, p.x);
  box.miny = std::min(box.miny, p.y);
  box.maxx = std::max(box.maxx, p.x);
  box.maxy = std::max(box.maxy, p.y);
}

Box box_of(Vec2 a, Vec2 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}; }

bool box_contains(const Box &box, Vec2 p) {
  return p.x >= box.minx && p.x <= box.maxx && p.y >= box.miny && p.y <= box.maxy;
}

bool box_within(const Box &inner, const Box &outer) {
  return inner.minx >= outer.minx && inner.maxx <= outer.maxx && inner.miny >= outer.miny && inner.maxy <= outer.maxy;
}

bool boxes_overlap(const Box &a, const Box &b) {
  return a.minx <= b.maxx && b.minx <= a.maxx && a.miny <= b.maxy && b.miny <= a.maxy;
}

Vec2 arc_start_point(const Arc &arc) { return point_on(arc, 0); }
Vec2 arc_end_point(const Arc &arc) { return point_on(arc, arc.sweep); }

bool arc_covers_angle(const Arc &arc, double angle) {
  if (arc.sweep >= kTwoPi) return true;
  // Turns the touch distance into an angle, which grows as the radius shrinks.
  double tolerance = arc.radius > 0 ? kEps / arc.radius : 0;
  double offset = normalize(angle - arc.start);
  // The second test catches angles just before the start, which normalize places close to 2 pi.
  return offset <= arc.sweep + tolerance || offset >= kTwoPi - tolerance;
}

Box arc_extent(const Arc &arc) {
  Box box;
  bool any = false;
  extend_box(box, any, arc_start_point(arc));
  extend_box(box, any, arc_end_point(arc));
  // Between its ends an arc is farthest out in x or y only at multiples of a quarter turn. A unit
  // arc from pi/4 through pi/2 has both ends at y 0.707, and the quadrant point raises the top to
  // 1.
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    double angle = quadrant * std::numbers::pi / 2;
    if (arc_covers_angle(arc, angle))
      extend_box(box, any, {arc.centre.x + arc.radius * std::cos(angle), arc.centre.y + arc.radius * std::sin(angle)});
  }
  return box;
}

bool segments_meet(const Segment &s, const Segment &t) {
  // These tests settle touching ends and overlaps along one line, so the signs below can be strict
  // and need only find true crossings.
  if (point_segment_distance(s.a, t) <= kEps || point_segment_distance(s.b, t) <= kEps ||
      point_segment_distance(t.a, s) <= kEps || point_segment_distance(t.b, s) <= kEps)
    return true;
  Vec2 d = s.b - s.a, e = t.b - t.a;
  double d1 = cross(e, s.a - t.a), d2 = cross(e, s.b - t.a);
  double d3 = cross(d, t.a - s.a), d4 = cross(d, t.b - s.a);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

bool segment_meets_arc(const Segment &s, const Arc &arc) {
  std::vector<double> offsets;
  arc_hit_offsets(arc, s, offsets);
  return !offsets.empty();
}

bool segment_touches_box(const Segment &s, const Box &box) {
  Box b = grown(box);
  // The part of the segment still inside runs from t0 to t1, and each side of the box narrows it.
  // Leaving kEps aside, (-1, 0.5) to (3, 0.5) against the unit box keeps 0.25 to 0.5.
  double t0 = 0, t1 = 1;
  double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
  const double ps[4] = {-dx, dx, -dy, dy};
  const double qs[4] = {s.a.x - b.minx, b.maxx - s.a.x, s.a.y - b.miny, b.maxy - s.a.y};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this side: the segment is either wholly beyond it or not limited by it. A
    // zero-length segment takes this branch for all four sides and becomes a point test.
    if (ps[i] == 0) {
      if (qs[i] < 0) return false;
      continue;
    }
    double r = qs[i] / ps[i];
    if (ps[i] < 0)
      t0 = std::max(t0, r);
    else
      t1 = std::min(t1, r);
    if (t0 > t1) return false;
  }
  return true;
}

bool arc_touches_box(const Arc &arc, const Box &box) {
  Box b = grown(box);
  // An arc wholly inside the box crosses no edge, so its ends are tested first. A circle drawn
  // around the box does not count, as only the curve matters.
  if (box_contains(b, arc_start_point(arc)) || box_contains(b, arc_end_point(arc))) return true;
  for (const Segment &e : box_edges(box))
    if (segment_meets_arc(e, arc)) return true;
  return false;
}

bool polygon_contains(const std::vector<Vec2> &polygon, Vec2 p) {
  if (polygon.empty()) return false;
  // The boundary is settled first, because the even-odd count below may go either way for a point
  // on an edge.
  for (size_t i = 0; i < polygon.size(); ++i)
    if (point_segment_distance(p, edge(polygon, i)) <= kEps) return true;
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    Vec2 a = polygon[i], b = polygon[j];
    // The half-open comparison counts a vertex shared by two edges consistently and rules out a
    // horizontal edge, so the division is never by zero.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// Split where the boundary meets the piece; each part between splits is then
// wholly inside or wholly outside, so its midpoint decides.
bool segment_inside_polygon(const Segment &s, const std::vector<Vec2> &polygon) {
  // Ends inside are not enough: in a U-shaped polygon a segment from one arm to the other has both
  // ends inside and its middle outside.
  if (!polygon_contains(polygon, s.a) || !polygon_contains(polygon, s.b)) return false;
  std::vector<double> params{0, 1};
  for (size_t i = 0; i < polygon.size(); ++i) segment_hit_params(s, edge(polygon, i), params);
  std::sort(params.begin(), params.end());
  for (size_t i = 1; i < params.size(); ++i)
    if (params[i] > params[i - 1] && !polygon_contains(polygon, point_on(s, (params[i] + params[i - 1]) / 2)))
      return false;
  return true;
}

bool arc_inside_polygon(const Arc &arc, const std::vector<Vec2> &polygon) {
  // The same splitting as for a segment, with angles from the arc's start as the parameter. A
  // circle that meets no edge is still tested at its start and half a turn on.
  std::vector<double> offsets{0, arc.sweep};
  for (size_t i = 0; i < polygon.size(); ++i) arc_hit_offsets(arc, edge(polygon, i), offsets);
  std::sort(offsets.begin(), offsets.end());
  if (!polygon_contains(polygon, point_on(arc, 0)) || !polygon_contains(polygon, point_on(arc, arc.sweep)))
    return false;
  for (size_t i = 1; i < offsets.size(); ++i)
    if (offsets[i] > offsets[i - 1] && !polygon_contains(polygon, point_on(arc, (offsets[i] + offsets[i - 1]) / 2)))
      return false;
  return true;
}

bool shape_extent(const Shape &shape, Box &out) {
  // Starting at false discards whatever `out` held; for an empty shape `out` is left unchanged.
  bool any = false;
  for (Vec2 p : shape.points) extend_box(out, any, p);
  for (const Segment &s : shape.segments) {
    extend_box(out, any, s.a);
    extend_box(out, any, s.b);
  }
  for (const Arc &arc : shape.arcs) {
    Box b = arc_extent(arc);
    extend_box(out, any, {b.minx, b.miny});
    extend_box(out, any, {b.maxx, b.maxy});
  }
  for (const auto &area : shape.areas)
    for (Vec2 p : area) extend_box(out, any, p);
  return any;
}

bool shape_inside_box(const Shape &shape, const Box &box) {
  Box extent;
  // The sides of the box run along the axes, so the shape is inside exactly when its extent is. An
  // empty shape is not inside.
  return shape_extent(shape, extent) && box_within(extent, grown(box));
}

bool shape_touches_box(const Shape &shape, const Box &box) {
  // Used for the points only. The segment and arc tests add the tolerance themselves, so passing
  // them this box would apply it twice.
  Box b = grown(box);
  for (Vec2 p : shape.points)
    if (box_contains(b, p)) return true;
  for (const Segment &s : shape.segments)
    if (segment_touches_box(s, box)) return true;
  for (const Arc &arc : shape.arcs)
    if (arc_touches_box(arc, box)) return true;
  for (const auto &area : shape.areas) {
    if (area.empty()) continue;
    for (size_t i = 0; i < area.size(); ++i)
      if (segment_touches_box(edge(area, i), box)) return true;
    // When the box lies wholly inside a filled area no outline edge reaches it, and one corner is
    // enough to tell.
    if (polygon_contains(area, {box.minx, box.miny})) return true;
  }
  return false;
}

bool shape_crosses_fence(const Shape &shape, const std::vector<Vec2> &fence) {
  if (fence.empty()) return false;
  std::vector<Segment> legs;
  for (size_t i = 0; i + 1 < fence.size(); ++i) legs.push_back({fence[i], fence[i + 1]});
  // A fence of one point becomes a zero-length leg, so it still finds what it touches.
  if (legs.empty()) legs.push_back({fence[0], fence[0]});
  for (const Segment &leg : legs) {
    for (Vec2 p : shape.points)
      if (point_segment_distance(p, leg) <= kEps) return true;
    for (const Segment &s : shape.segments)
      if (segments_meet(s, leg)) return true;
    for (const Arc &arc : shape.arcs)
      if (segment_meets_arc(leg, arc)) return true;
    // A leg wholly inside a filled area crosses no edge, so its start decides.
    for (const auto &area : shape.areas)
      if (!area.empty() && (polygon_edges_meet(area, leg) || polygon_contains(area, leg.a))) return true;
  }
  return false;
}

bool shape_touches_polygon(const Shape &shape, const std::vector<Vec2> &polygon) {
  if (polygon.empty()) return false;
  for (Vec2 p : shape.points)
    if (polygon_contains(polygon, p)) return true;
  for (const Segment &s : shape.segments)
    if (polygon_contains(polygon, s.a) || polygon_edges_meet(polygon, s)) return true;
  for (const Arc &arc : shape.arcs)
    if (polygon_contains(polygon, arc_start_point(arc)) || polygon_edges_meet(polygon, arc)) return true;
  for (const auto &area : shape.areas) {
    if (area.empty()) continue;
    for (size_t i = 0; i < area.size(); ++i) {
      Segment s = edge(area, i);
      if (polygon_contains(polygon, s.a) || polygon_edges_meet(polygon, s)) return true;
    }
    // Covers a polygon lying wholly inside the area, where neither outline meets the other.
    if (polygon_contains(area, polygon[0])) return true;
  }
  return false;
}

bool shape_inside_polygon(const Shape &shape, const std::vector<Vec2> &polygon) {
  // Without this check an empty shape would pass every loop below and count as inside.
  if (shape.empty() || polygon.empty()) return false;
  for (Vec2 p : shape.points)
    if (!polygon_contains(polygon, p)) return false;
  for (const Segment &s : shape.segments)
    if (!segment_inside_polygon(s, polygon)) return false;
  for (const Arc &arc : shape.arcs)
    if (!arc_inside_polygon(arc, polygon)) return false;
  // A filled area is judged by its outline alone, each edge split and tested like a plain segment.
  for (const auto &area : shape.areas)
    for (size_t i = 0; i < area.size(); ++i)
      if (!segment_inside_polygon(edge(area, i), polygon)) return false;
  return true;
}

}  // namespace host::geom

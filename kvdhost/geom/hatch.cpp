// HATCH groups read in their order with a cursor that never runs past the
// end, boundary edges flattened, and pattern lines cut by the loops' edges.
#include "kvdhost/geom/hatch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kvdhost/geom/curves.h"

namespace host::geom {
namespace {

// Turns a HATCH entity's groups into flattened loops and line families, then cuts those families
// into segments inside the loops. read_hatch passes one Cursor by reference through the path and
// edge readers; each consumes its own groups and leaves the cursor where the next reader begins,
// so the order of the take calls is the order of the format. hatch_pattern_segments works only on
// the finished Hatch: it steps each family across the loops' box, asks crossings where a row is
// inside, and lays the dashes over those stretches.
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr int kPolylinePath = 2;  // group 92 flag: the path is a polyline
constexpr int kEdgeLine = 1, kEdgeArc = 2, kEdgeEllipse = 3, kEdgeSpline = 4;
// At 128 pieces a turn a chord strays from its arc by about 0.0003 of the radius.
constexpr int kArcPiecesPerTurn = 128;
constexpr size_t kMaxPatternRows = 1 << 16;  // lines of one family across the boundary, at most
constexpr double kMinLineStep = 1e-9;        // a smaller distance between pattern lines draws nothing

// Reads groups in order; each take_* looks only at the group under the cursor.
struct Cursor {
  // Held by reference, so the groups must outlive the cursor.
  const std::vector<db::Group> &groups;
  size_t at = 0;

  bool done() const { return at >= groups.size(); }
  const db::Group *peek(int code) const {
    return at < groups.size() && groups[at].code == code ? &groups[at] : nullptr;
  }
  // On a false return neither the cursor nor `out` has changed, so a caller can try an optional
  // group and keep its default.
  bool take_int(int code, int64_t &out) {
    const db::Group *g = peek(code);
    if (!g || g->kind == db::ValueKind::String || g->kind == db::ValueKind::Point) return false;
    // Large reals are clamped before the cast, because converting a value outside int64_t's range
    // is undefined: 1e300 gives 1000000000.
    out = g->kind == db::ValueKind::Real ? static_cast<int64_t>(std::clamp(g->real, -1e9, 1e9)) : g->integer;
    ++at;
    return true;
  }
  bool take_real(int code, double &out) {
    const db::Group *g = peek(code);
    if (!g || g->kind == db::ValueKind::String || g->kind == db::ValueKind::Point) return false;
    out = g->kind == db::ValueKind::Real ? g->real : static_cast<double>(g->integer);
    ++at;
    // The cursor has already moved here: a non-finite number is consumed and stored although the
    // result is false, unlike a group of another code or kind.
    return std::isfinite(out);
  }
  bool take_point(int code, Vec2 &out) {
    const db::Group *g = peek(code);
    if (!g || g->kind != db::ValueKind::Point) return false;
    out = {g->point[0], g->point[1]};
    ++at;
    return std::isfinite(out.x) && std::isfinite(out.y);
  }
  // Moves to the next group with this code; false when there is none.
  bool seek(int code) {
    while (at < groups.size() && groups[at].code != code) ++at;
    // The search only goes forward. A miss leaves the cursor at the end, where later takes fail
    // too.
    return at < groups.size();
  }
  // A count no larger than what is left to read.
  size_t count(int64_t n) const {
    // Each counted item takes at least one group, so a larger count cannot be met: 1000000 with 12
    // groups left becomes 12, and a negative count becomes 0.
    return static_cast<size_t>(
        std::clamp<int64_t>(n, 0, static_cast<int64_t>(groups.size() - std::min(at, groups.size()))));
  }
};

void append_arc(std::vector<Vec2> &loop, Vec2 centre, double radius, double start, double end, bool ccw) {
  const double sweep = sweep_between(start, end);
  // A quarter turn gives 32 pieces and so 33 points, both ends included. The minimum of two keeps
  // a point between the ends of a very short arc.
  const int pieces = std::max(2, static_cast<int>(std::ceil(sweep / kTwoPi * kArcPiecesPerTurn)));
  for (int i = 0; i <= pieces; ++i) {
    // A clockwise edge keeps its angles mirrored: it runs from -start to -end.
    const double a = (start + sweep * i / pieces) * (ccw ? 1 : -1);
    loop.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
  }
}

// Fills `loop` only after every vertex has been read, so a failure here leaves it empty and
// read_hatch drops the path.
bool read_polyline_path(Cursor &c, std::vector<Vec2> &loop) {
  int64_t has_bulge = 0, closed = 0, n = 0;
  // 72 and 73 are taken only to step past them: a 42 after a vertex counts whatever 72 said.
  c.take_int(72, has_bulge);
  c.take_int(73, closed);
  if (!c.take_int(93, n)) return false;
  std::vector<Vec2> pts;
  std::vector<double> bulges;
  for (size_t i = 0, count = c.count(n); i < count; ++i) {
    Vec2 p;
    if (!c.take_point(10, p)) return false;
    // A vertex without a 42 gets bulge 0, a straight edge, which keeps `bulges` in step with
    // `pts`.
    double bulge = 0;
    c.take_real(42, bulge);
    pts.push_back(p);
    bulges.push_back(bulge);
  }
  for (size_t i = 0; i < pts.size(); ++i) {
    const Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
    loop.push_back(a);
    const double chord = std::hypot(b.x - a.x, b.y - a.y);
    // The path closes back to its first vertex whether or not it says so.
    if (bulges[i] == 0 || chord == 0) continue;
    // A bulge is the tangent of a quarter of the sweep. From (0, 0) to (2, 0) with bulge 1 the
    // sweep is pi, the radius 1 and the centre (1, 0), and the arc passes through (1, -1).
    const double sweep = 4 * std::atan(std::abs(bulges[i]));
    const double radius = chord / (2 * std::sin(sweep / 2));
    // Signed distance from the chord's middle to the centre, positive to the left of a to b. Past
    // half a turn the cosine turns negative and moves the centre to the other side.
    const double to_centre = radius * std::cos(sweep / 2) * (bulges[i] > 0 ? 1 : -1);
    const Vec2 centre{(a.x + b.x) / 2 - (b.y - a.y) / chord * to_centre,
                      (a.y + b.y) / 2 + (b.x - a.x) / chord * to_centre};
    const double from = std::atan2(a.y - centre.y, a.x - centre.x);
    const int pieces = std::max(2, static_cast<int>(std::ceil(sweep / kTwoPi * kArcPiecesPerTurn)));
    const double turn = bulges[i] > 0 ? sweep : -sweep;
    // Only inner points are added: `a` is already in the loop, and `b` is added as the next vertex
    // or is the loop's first point.
    for (int k = 1; k < pieces; ++k) {
      const double t = from + turn * k / pieces;
      loop.push_back({centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)});
    }
  }
  return true;
}

bool read_spline_edge(Cursor &c, std::vector<Vec2> &loop) {
  SplineDefinition s;
  int64_t degree = 3, rational = 0, periodic = 0, knots = 0, controls = 0, fits = 0;
  c.take_int(94, degree);
  c.take_int(73, rational);
  c.take_int(74, periodic);
  c.take_int(95, knots);
  c.take_int(96, controls);
  // Clamped before narrowing, so a huge degree cannot wrap into a plausible int.
  s.degree = static_cast<int>(std::clamp<int64_t>(degree, 0, 64));
  for (size_t i = 0, n = c.count(knots); i < n; ++i) {
    double k = 0;
    if (!c.take_real(40, k)) return false;
    s.knots.push_back(k);
  }
  for (size_t i = 0, n = c.count(controls); i < n; ++i) {
    Vec2 p;
    if (!c.take_point(10, p)) return false;
    s.control.push_back(p);
    double w = 0;
    if (c.take_real(42, w)) s.weights.push_back(w);
  }
  if (c.take_int(97, fits))
    for (size_t i = 0, n = c.count(fits); i < n; ++i) {
      Vec2 p;
      if (!c.take_point(11, p)) return false;
      s.fit.push_back(p);
    }
  // The tangents are not used, but they must be consumed or the next edge's 72 would not be under
  // the cursor.
  Vec2 tangent;
  c.take_point(12, tangent);
  c.take_point(13, tangent);
  for (double w : s.weights)
    if (!(w > 0)) s.weights.clear();
  const std::vector<Vec2> pts = spline_points(s);
  loop.insert(loop.end(), pts.begin(), pts.end());
  return true;
}

// Appends the edges in the order they are stored, so the outline relies on each edge starting
// where the last one ended. On failure the edges already read stay in `loop`.
bool read_edge_path(Cursor &c, std::vector<Vec2> &loop) {
  int64_t edges = 0;
  if (!c.take_int(93, edges)) return false;
  for (size_t i = 0, n = c.count(edges); i < n; ++i) {
    int64_t type = 0;
    if (!c.take_int(72, type)) return false;
    if (type == kEdgeLine) {
      Vec2 a, b;
      if (!c.take_point(10, a) || !c.take_point(11, b)) return false;
      // Both ends are added, so four lines of a square give eight points. The repeated corners
      // make zero-length edges, which crossings skips.
      loop.push_back(a);
      loop.push_back(b);
    } else if (type == kEdgeArc) {
      Vec2 centre;
      double radius = 0, start = 0, end = 0;
      int64_t ccw = 1;
      if (!c.take_point(10, centre) || !c.take_real(40, radius) || !c.take_real(50, start) || !c.take_real(51, end))
        return false;
      c.take_int(73, ccw);
      append_arc(loop, centre, radius, start, end, ccw != 0);
    } else if (type == kEdgeEllipse) {
      Vec2 centre, major;
      double ratio = 1, start = 0, end = 0;
      int64_t ccw = 1;
      if (!c.take_point(10, centre) || !c.take_point(11, major) || !c.take_real(40, ratio) || !c.take_real(50, start) ||
          !c.take_real(51, end))
        return false;
      c.take_int(73, ccw);
      const double sweep = sweep_between(start, end);
      // Clockwise edges negate both start and sweep, the same mirroring as in append_arc: 0 to
      // pi/2 runs from 0 to -pi/2.
      const std::vector<Vec2> pts = ccw ? elliptic_arc_points(centre, major, ratio, start, sweep)
                                        : elliptic_arc_points(centre, major, ratio, -start, -sweep);
      loop.insert(loop.end(), pts.begin(), pts.end());
    } else if (type == kEdgeSpline) {
      if (!read_spline_edge(c, loop)) return false;
    } else {
      // The length of an unknown edge type is not known either, so there is no way to step over it
      // to the next edge.
      return false;
    }
  }
  return true;
}

// The even-odd inside of the loops along the line p + t d: the parameters
// where it enters and leaves, in pairs.
void crossings(const Hatch &hatch, Vec2 p, Vec2 d, std::vector<double> &out) {
  out.clear();
  for (const auto &loop : hatch.loops)
    for (size_t i = 0; i < loop.size(); ++i) {
      const Vec2 a = loop[i], b = loop[(i + 1) % loop.size()];
      // Signed distances of the edge's ends from the line; half-open so a vertex counts once.
      const double sa = (a.x - p.x) * d.y - (a.y - p.y) * d.x, sb = (b.x - p.x) * d.y - (b.y - p.y) * d.x;
      // An end exactly on the line counts with the negative side, so an edge lying along the line
      // is skipped. Around a closed loop the side changes an even number of times, which is what
      // makes the pairs work.
      if ((sa > 0) == (sb > 0)) continue;
      // The ends are on different sides, so the divisor is not zero. With sa = 3 and sb = -1 the
      // crossing is at 0.75 of the edge.
      const double u = sa / (sa - sb);
      const Vec2 at{a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u};
      // `d` has unit length, so this is a distance along the line from `p`, in the same units as
      // the dashes.
      out.push_back((at.x - p.x) * d.x + (at.y - p.y) * d.y);
    }
  // Sorting mixes the loops' cuts, which leaves islands empty: an outer loop cut at 0 and 10 and
  // an island at 4 and 6 give the pairs 0 to 4 and 6 to 10.
  std::sort(out.begin(), out.end());
}

}  // namespace

Hatch read_hatch(const db::Entity &entity) {
  Hatch hatch;
  Cursor c{entity.groups()};
  int64_t solid = 0, paths = 0;
  // The seeks run in the order 70, 91, 78 and cannot go back; without a 70 the cursor is at the
  // end and the hatch comes back empty.
  if (c.seek(70)) c.take_int(70, solid);
  hatch.solid = solid == 1;
  if (!c.seek(91) || !c.take_int(91, paths)) return hatch;
  for (size_t i = 0, n = c.count(paths); i < n; ++i) {
    int64_t flags = 0;
    if (!c.take_int(92, flags)) return hatch;
    std::vector<Vec2> loop;
    const bool read = flags & kPolylinePath ? read_polyline_path(c, loop) : read_edge_path(c, loop);
    // Stored before the result is checked, so a path cut short still counts once it has three
    // points. Fewer than three enclose nothing.
    if (loop.size() >= 3) hatch.loops.push_back(std::move(loop));
    if (!read) return hatch;
    // The source objects the path was made from.
    int64_t sources = 0;
    // These references must be stepped over so that the next path's 92 is under the cursor.
    if (c.take_int(97, sources))
      for (size_t k = 0, m = c.count(sources); k < m && c.peek(330); ++k) ++c.at;
  }
  if (hatch.solid || !c.seek(78)) return hatch;
  int64_t lines = 0;
  c.take_int(78, lines);
  for (size_t i = 0, n = c.count(lines); i < n; ++i) {
    HatchLine line;
    int64_t dashes = 0;
    if (!c.take_real(53, line.angle) || !c.take_real(43, line.base.x) || !c.take_real(44, line.base.y) ||
        !c.take_real(45, line.offset.x) || !c.take_real(46, line.offset.y))
      break;
    c.take_int(79, dashes);
    // A family whose dash list breaks off is kept with the dashes read, but reading stops, since
    // the cursor is no longer at the next family's 53.
    bool whole = true;
    for (size_t k = 0, m = c.count(dashes); k < m; ++k) {
      double dash = 0;
      if (!c.take_real(49, dash)) {
        whole = false;
        break;
      }
      line.dashes.push_back(dash);
    }
    hatch.pattern.push_back(std::move(line));
    if (!whole) break;
  }
  return hatch;
}

double hatch_line_step(const Hatch &hatch) {
  double smallest = 0;
  for (const HatchLine &line : hatch.pattern) {
    // The part of the offset perpendicular to the lines: at angle 0 an offset of (5, 2) gives a
    // step of 2.
    const double step = std::abs(-line.offset.x * std::sin(line.angle) + line.offset.y * std::cos(line.angle));
    if (step > kMinLineStep && (smallest == 0 || step < smallest)) smallest = step;
  }
  return smallest;
}

// On a false return the pieces made so far remain in `out`.
bool hatch_pattern_segments(const Hatch &hatch, size_t limit, std::vector<Segment> &out) {
  Box box;
  bool any = false;
  for (const auto &loop : hatch.loops)
    for (Vec2 p : loop) extend_box(box, any, p);
  if (!any) return true;
  std::vector<double> cuts;
  size_t made = 0;
  for (const HatchLine &line : hatch.pattern) {
    const Vec2 d{std::cos(line.angle), std::sin(line.angle)}, n{-d.y, d.x};
    // The lines are base + k offset; only the part of the offset across them counts.
    const double step = line.offset.x * n.x + line.offset.y * n.y;
    // Written as a negation so that a NaN step is skipped as well.
    if (!(std::abs(step) > kMinLineStep)) continue;
    double lo = 1e300, hi = -1e300;
    for (Vec2 corner :
         {Vec2{box.minx, box.miny}, Vec2{box.maxx, box.miny}, Vec2{box.maxx, box.maxy}, Vec2{box.minx, box.maxy}}) {
      // The row number that would pass through this corner. A negative step reverses the order,
      // hence the min and max. With base (0, 0), angle 0, step 2 and a box from y 0 to 10, the
      // rows are 0 to 5.
      const double across = ((corner.x - line.base.x) * n.x + (corner.y - line.base.y) * n.y) / step;
      lo = std::min(lo, across), hi = std::max(hi, across);
    }
    if (hi - lo > static_cast<double>(kMaxPatternRows)) return false;
    double period = 0;
    bool inks = line.dashes.empty();
    for (double dash : line.dashes) period += std::abs(dash), inks = inks || dash >= 0;
    // A family made only of gaps would draw nothing.
    if (!inks) continue;
    for (auto k = static_cast<int64_t>(std::floor(lo)); k <= static_cast<int64_t>(std::ceil(hi)); ++k) {
      const Vec2 origin{line.base.x + line.offset.x * static_cast<double>(k),
                        line.base.y + line.offset.y * static_cast<double>(k)};
      crossings(hatch, origin, d, cuts);
      for (size_t i = 0; i + 1 < cuts.size(); i += 2) {
        const double from = cuts[i], to = cuts[i + 1];
        auto piece = [&](double a, double b) {
          if (made >= limit) return;
          out.push_back({{origin.x + d.x * a, origin.y + d.y * a}, {origin.x + d.x * b, origin.y + d.y * b}});
          ++made;
        };
        // Dashes that are all dots have period 0, and stepping by 0 would not end, so the stretch
        // is drawn solid.
        if (line.dashes.empty() || !(period > 0)) {
          piece(from, to);
          continue;
        }
        // Dashes start at the line's origin and repeat every period.
        double t = from - std::fmod(from, period);
        // fmod keeps the sign of `from`. With period 5, 7 gives t = 5, while -3 first gives 0,
        // which lies past `from`, and is moved back to -5.
        if (t > from) t -= period;
        for (; t < to && made < limit; t += period) {
          double at = t;
          for (double dash : line.dashes) {
            const double end = at + std::abs(dash);
            const double a = std::max(at, from), b = std::min(end, to);
            // A dash needs some length left after clipping, a dot becomes a zero-length piece, and
            // a gap gives nothing. Dashes 3, -2 over 7 to 11 give 7 to 8 and 10 to 11.
            if (dash > 0 ? b > a : dash == 0 && at >= from && at <= to) piece(a, b);
            at = end;
          }
        }
        if (made >= limit) return false;
      }
    }
  }
  return true;
}

}  // namespace host::geom

// Spline evaluation (de Boor, rational), a natural cubic through fit points,
// and elliptic arcs, each flattened to points.
#include "kvdhost/geom/curves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace host::geom {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kQuarterTurn = std::numbers::pi / 2;
constexpr double kWholeTurnSlack = 1e-6;  // radians: closer than this to a whole turn is one
constexpr int kMaxDegree = kMaxCurveDegree;
constexpr int kFitPiecesPerPoint = 24;
constexpr int kMaxSplits = 30;  // a Bezier piece is halved at most this deep; only pieces in view are

Vec2 vec(const db::Point &p) { return {p[0], p[1]}; }

// The knot span holding t: knots[span] <= t < knots[span + 1], within [degree, n).
size_t span_of(const std::vector<double> &knots, int degree, size_t n, double t) {
  if (t >= knots[n]) return n - 1;
  const auto it = std::upper_bound(knots.begin() + degree, knots.begin() + static_cast<long>(n) + 1, t);
  return std::clamp<size_t>(static_cast<size_t>(it - knots.begin()) - 1, static_cast<size_t>(degree), n - 1);
}

// A point with its weight multiplied in, as rational curves are computed.
struct Homogeneous {
  double x = 0, y = 0, w = 1;
};

Vec2 projected(const Homogeneous &h) {
  if (h.w == 0 || !std::isfinite(h.w)) return {h.x, h.y};
  return {h.x / h.w, h.y / h.w};
}

// The blossom of knot span k at one argument per level of de Boor's
// algorithm: the curve's point when all are equal, a Bezier control point of
// the span when they are its ends.
Homogeneous blossom(const SplineDefinition &s, size_t k, const double *args) {
  const int p = s.degree;
  Homogeneous h[kMaxDegree + 1];
  for (int j = 0; j <= p; ++j) {
    const size_t i = k - static_cast<size_t>(p) + static_cast<size_t>(j);
    const double weight = s.weights.empty() ? 1 : s.weights[i];
    h[j] = {s.control[i].x * weight, s.control[i].y * weight, weight};
  }
  for (int r = 1; r <= p; ++r)
    for (int j = p; j >= r; --j) {
      const size_t i = k - static_cast<size_t>(p) + static_cast<size_t>(j);
      const double left = s.knots[i], right = s.knots[i + static_cast<size_t>(p) + 1 - static_cast<size_t>(r)];
      const double a = right > left ? (args[r - 1] - left) / (right - left) : 0;
      h[j] = {(1 - a) * h[j - 1].x + a * h[j].x, (1 - a) * h[j - 1].y + a * h[j].y, (1 - a) * h[j - 1].w + a * h[j].w};
    }
  return h[p];
}

// De Boor at t.
Vec2 de_boor(const SplineDefinition &s, size_t n, double t) {
  double args[kMaxDegree];
  std::fill(args, args + kMaxDegree, t);
  return projected(blossom(s, span_of(s.knots, s.degree, n, t), args));
}

bool knots_usable(const SplineDefinition &s) {
  const size_t n = s.control.size();
  if (s.knots.size() != n + static_cast<size_t>(s.degree) + 1) return false;
  for (size_t i = 1; i < s.knots.size(); ++i)
    if (!(s.knots[i] >= s.knots[i - 1]) || !std::isfinite(s.knots[i])) return false;
  return s.knots[n] > s.knots[static_cast<size_t>(s.degree)];
}

std::vector<double> clamped_uniform_knots(size_t n, int degree) {
  std::vector<double> knots;
  for (int i = 0; i <= degree; ++i) knots.push_back(0);
  for (size_t i = 1; i + static_cast<size_t>(degree) < n; ++i) knots.push_back(static_cast<double>(i));
  for (int i = 0; i <= degree; ++i) knots.push_back(static_cast<double>(n - static_cast<size_t>(degree)));
  return knots;
}

// Knots and weights that agree with the control points.
SplineDefinition made_usable(SplineDefinition s) {
  if (!knots_usable(s)) s.knots = clamped_uniform_knots(s.control.size(), s.degree);
  if (!s.weights.empty() && s.weights.size() != s.control.size()) s.weights.clear();
  return s;
}

bool has_control_curve(const SplineDefinition &s) {
  return s.degree >= 1 && s.degree <= kMaxDegree && s.control.size() > static_cast<size_t>(s.degree);
}

std::vector<Vec2> through_control_points(const SplineDefinition &spline) {
  const SplineDefinition s = made_usable(spline);
  const size_t n = s.control.size();
  std::vector<Vec2> out;
  const auto p = static_cast<size_t>(s.degree);
  size_t spans = 0;
  for (size_t k = p; k < n; ++k) spans += s.knots[k + 1] > s.knots[k];
  const size_t per_span =
      std::clamp<size_t>(kMaxCurvePoints / std::max<size_t>(spans, 1), 1, static_cast<size_t>(kSplinePiecesPerSpan));
  for (size_t k = p; k < n; ++k) {
    const double a = s.knots[k], b = s.knots[k + 1];
    if (!(b > a)) continue;
    for (size_t i = 0; i < per_span; ++i) out.push_back(de_boor(s, n, a + (b - a) * static_cast<double>(i) / per_span));
  }
  out.push_back(de_boor(s, n, s.knots[n]));
  return out;
}

// Second derivatives of a natural cubic through values v at parameters t.
std::vector<double> natural_moments(const std::vector<double> &t, const std::vector<double> &v) {
  const size_t n = t.size();
  std::vector<double> m(n, 0), c(n, 0), d(n, 0);
  // Tridiagonal system for the inner moments, solved by elimination.
  for (size_t i = 1; i + 1 < n; ++i) {
    const double h0 = t[i] - t[i - 1], h1 = t[i + 1] - t[i];
    const double diag = 2 * (h0 + h1) - h0 * c[i - 1];
    const double rhs = 6 * ((v[i + 1] - v[i]) / h1 - (v[i] - v[i - 1]) / h0) - h0 * d[i - 1];
    c[i] = h1 / diag;
    d[i] = rhs / diag;
  }
  for (size_t i = n - 1; i-- > 1;) m[i] = d[i] - c[i] * m[i + 1];
  return m;
}

// A natural cubic through fit points, by chord length: the parameters and,
// per coordinate, the values and second derivatives there.
struct FitCurve {
  std::vector<double> t, xs, ys, mx, my;
};

// Repeated points dropped; false with fewer than three left (`pts` then holds them).
bool fit_curve(const std::vector<Vec2> &fit, std::vector<Vec2> &pts, FitCurve &c) {
  for (Vec2 p : fit)
    if (pts.empty() || std::hypot(p.x - pts.back().x, p.y - pts.back().y) > 0) pts.push_back(p);
  if (pts.size() < 3) return false;
  c.t = {0};
  for (size_t i = 1; i < pts.size(); ++i)
    c.t.push_back(c.t.back() + std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y));
  for (Vec2 p : pts) c.xs.push_back(p.x), c.ys.push_back(p.y);
  c.mx = natural_moments(c.t, c.xs);
  c.my = natural_moments(c.t, c.ys);
  return true;
}

std::vector<Vec2> through_fit_points(const std::vector<Vec2> &fit) {
  std::vector<Vec2> pts;
  FitCurve c;
  if (!fit_curve(fit, pts, c)) return pts;
  const auto &t = c.t;
  const size_t pieces = std::clamp<size_t>(kMaxCurvePoints / pts.size(), 1, static_cast<size_t>(kFitPiecesPerPoint));
  auto value = [&](const std::vector<double> &v, const std::vector<double> &m, size_t i, double u) {
    const double h = t[i + 1] - t[i], a = (t[i + 1] - u) / h, b = (u - t[i]) / h;
    return a * v[i] + b * v[i + 1] + ((a * a * a - a) * m[i] + (b * b * b - b) * m[i + 1]) * h * h / 6;
  };
  std::vector<Vec2> out;
  for (size_t i = 0; i + 1 < pts.size(); ++i)
    for (size_t k = 0; k < pieces; ++k) {
      const double u = t[i] + (t[i + 1] - t[i]) * static_cast<double>(k) / pieces;
      out.push_back({value(c.xs, c.mx, i, u), value(c.ys, c.my, i, u)});
    }
  out.push_back(pts.back());
  return out;
}

// The fit curve's pieces as cubic Beziers: the ends, and a third of each
// end's derivative along the piece.
BezierPieces fit_pieces(const std::vector<Vec2> &fit) {
  std::vector<Vec2> pts;
  FitCurve c;
  BezierPieces out;
  if (!fit_curve(fit, pts, c)) {
    for (Vec2 p : pts) out.points.push_back({p});
    if (out.points.size() < 2) out.points.clear();
    return out;
  }
  out.degree = 3;
  for (size_t i = 0; i + 1 < pts.size() && out.points.size() < kMaxCurvePoints; ++i) {
    const double h = c.t[i + 1] - c.t[i];
    auto slopes = [&](const std::vector<double> &v, const std::vector<double> &m) {
      const double chord = (v[i + 1] - v[i]) / h;
      return std::pair{chord - (2 * m[i] + m[i + 1]) * h / 6, chord + (m[i] + 2 * m[i + 1]) * h / 6};
    };
    const auto [x0, x1] = slopes(c.xs, c.mx);
    const auto [y0, y1] = slopes(c.ys, c.my);
    out.points.push_back({pts[i]});
    out.points.push_back({{pts[i].x + h / 3 * x0, pts[i].y + h / 3 * y0}});
    out.points.push_back({{pts[i + 1].x - h / 3 * x1, pts[i + 1].y - h / 3 * y1}});
    out.points.push_back({pts[i + 1]});
  }
  return out;
}

double distance_to_segment(Vec2 p, Vec2 a, Vec2 b) {
  const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
  double u = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
  u = std::clamp(u, 0.0, 1.0);
  return std::hypot(p.x - a.x - u * dx, p.y - a.y - u * dy);
}

}  // namespace

double sweep_between(double start, double end) {
  if (!std::isfinite(start) || !std::isfinite(end)) return kTwoPi;
  double sweep = std::fmod(end - start, kTwoPi);
  if (sweep < 0) sweep += kTwoPi;
  if (sweep < kWholeTurnSlack || sweep > kTwoPi - kWholeTurnSlack) return kTwoPi;
  return sweep;
}

std::vector<Vec2> spline_points(const SplineDefinition &spline) {
  if (has_control_curve(spline)) return through_control_points(spline);
  if (!spline.fit.empty()) return through_fit_points(spline.fit);
  return spline.control;
}

BezierPieces spline_pieces(const SplineDefinition &spline) {
  BezierPieces out;
  if (has_control_curve(spline)) {
    const SplineDefinition s = made_usable(spline);
    const size_t n = s.control.size();
    const auto p = static_cast<size_t>(s.degree);
    out.degree = s.degree;
    for (size_t k = p; k < n && out.points.size() + p < kMaxCurvePoints; ++k) {
      const double a = s.knots[k], b = s.knots[k + 1];
      if (!(b > a)) continue;
      double args[kMaxDegree];
      for (size_t i = 0; i <= p; ++i) {
        // Control point i: the blossom at p - i copies of the span's start and i of its end.
        std::fill(args, args + p, a);
        std::fill(args + p - i, args + p, b);
        const Homogeneous h = blossom(s, k, args);
        out.points.push_back({projected(h), h.w > 0 && std::isfinite(h.w) ? h.w : 1});
      }
    }
    return out;
  }
  if (!spline.fit.empty()) return fit_pieces(spline.fit);
  for (Vec2 p : spline.control) out.points.push_back({p});
  if (out.points.size() < 2) out.points.clear();
  // A polyline as lines: each piece its two ends.
  BezierPieces lines;
  for (size_t i = 1; i < out.points.size(); ++i) {
    lines.points.push_back(out.points[i - 1]);
    lines.points.push_back(out.points[i]);
  }
  return lines;
}

void flatten_piece(const WeightedPoint *points, int degree, double tolerance, const Box &clip,
                   std::vector<Segment> &out) {
  if (degree < 1 || degree > kMaxDegree) return;
  struct Piece {
    Homogeneous h[kMaxDegree + 1];
    int depth = 0;
  };
  // Depth first, the left half before the right: at most one right half waits per level.
  Piece stack[kMaxSplits + 2];
  int top = 0;
  for (int i = 0; i <= degree; ++i) {
    const WeightedPoint &p = points[i];
    stack[0].h[i] = {p.at.x * p.weight, p.at.y * p.weight, p.weight};
  }
  top = 1;
  while (top > 0) {
    const Piece piece = stack[--top];
    Vec2 q[kMaxDegree + 1];
    Box box{1e300, 1e300, -1e300, -1e300};
    bool finite = true;  // numbers too large for the arithmetic draw nothing
    for (int i = 0; i <= degree; ++i) {
      q[i] = projected(piece.h[i]);
      finite = finite && std::isfinite(q[i].x) && std::isfinite(q[i].y);
      box.minx = std::min(box.minx, q[i].x), box.maxx = std::max(box.maxx, q[i].x);
      box.miny = std::min(box.miny, q[i].y), box.maxy = std::max(box.maxy, q[i].y);
    }
    // The curve lies in its control points' hull: outside the clip, none of it shows.
    if (!finite) continue;
    if (box.maxx < clip.minx || box.minx > clip.maxx || box.maxy < clip.miny || box.miny > clip.maxy) continue;
    // Control points near the chord hold the curve near it, and it runs its whole length.
    bool flat = true;
    for (int i = 1; i < degree && piece.depth < kMaxSplits && flat; ++i)
      flat = distance_to_segment(q[i], q[0], q[degree]) <= tolerance;
    if (flat) {
      out.push_back({q[0], q[degree]});
      continue;
    }
    Piece left, right;
    Homogeneous h[kMaxDegree + 1];
    std::copy(piece.h, piece.h + degree + 1, h);
    left.h[0] = h[0];
    right.h[degree] = h[degree];
    for (int r = 1; r <= degree; ++r) {
      for (int j = 0; j + r <= degree; ++j)
        h[j] = {(h[j].x + h[j + 1].x) / 2, (h[j].y + h[j + 1].y) / 2, (h[j].w + h[j + 1].w) / 2};
      left.h[r] = h[0];
      right.h[degree - r] = h[degree - r];
    }
    left.depth = right.depth = piece.depth + 1;
    stack[top++] = right;
    stack[top++] = left;
  }
}

SplineDefinition spline_of(const db::Entity &spline) {
  SplineDefinition s;
  for (const db::Group &g : spline.groups()) {
    if (g.code == 71 && g.kind != db::ValueKind::String && g.kind != db::ValueKind::Point)
      s.degree = static_cast<int>(std::clamp<int64_t>(g.integer, 0, kMaxDegree + 1));
    else if (g.code == 40 && g.kind == db::ValueKind::Real)
      s.knots.push_back(g.real);
    else if (g.code == 41 && g.kind == db::ValueKind::Real)
      s.weights.push_back(g.real);
    else if (g.code == 10 && g.kind == db::ValueKind::Point)
      s.control.push_back(vec(g.point));
    else if (g.code == 11 && g.kind == db::ValueKind::Point)
      s.fit.push_back(vec(g.point));
  }
  for (double w : s.weights)
    if (!(w > 0) || !std::isfinite(w)) s.weights.clear();
  return s;
}

BezierPieces elliptic_arc_pieces(Vec2 centre, Vec2 major, double ratio, double start, double sweep) {
  BezierPieces out;
  out.degree = 2;
  if (!std::isfinite(start) || !std::isfinite(sweep) || std::abs(sweep) > kTwoPi + kWholeTurnSlack) return out;
  const Vec2 minor{-major.y * ratio, major.x * ratio};
  auto at = [&](double t, double reach) {
    return Vec2{centre.x + (major.x * std::cos(t) + minor.x * std::sin(t)) * reach,
                centre.y + (major.y * std::cos(t) + minor.y * std::sin(t)) * reach};
  };
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / kQuarterTurn - kWholeTurnSlack)));
  const double step = sweep / pieces, weight = std::cos(step / 2);
  // The middle control point is where the ends' tangents meet; its weight
  // makes the conic the circle's image.
  for (int i = 0; i < pieces; ++i) {
    const double from = start + step * i;
    out.points.push_back({at(from, 1), 1});
    out.points.push_back({at(from + step / 2, 1 / weight), weight});
    out.points.push_back({at(from + step, 1), 1});
  }
  return out;
}

BezierPieces ellipse_pieces(const db::Entity &ellipse) {
  auto real = [&](int code, double fallback) {
    const db::Group *g = ellipse.find(code);
    if (!g || g->kind == db::ValueKind::String || g->kind == db::ValueKind::Point) return fallback;
    return g->kind == db::ValueKind::Real ? g->real : static_cast<double>(g->integer);
  };
  auto point = [&](int code) {
    const db::Group *g = ellipse.find(code);
    return g && g->kind == db::ValueKind::Point ? vec(g->point) : Vec2{};
  };
  const Vec2 centre = point(10), major = point(11);
  const double start = real(41, 0), end = real(42, kTwoPi);
  const db::Group *extrusion = ellipse.find(210);
  const double nz = extrusion && extrusion->kind == db::ValueKind::Point && extrusion->point[2] < 0 ? -1 : 1;
  const double ratio = real(40, 1) * nz;
  for (double v : {centre.x, centre.y, major.x, major.y, ratio})
    if (!std::isfinite(v)) return {};
  return elliptic_arc_pieces(centre, major, ratio, start, sweep_between(start, end));
}

std::vector<Vec2> elliptic_arc_points(Vec2 centre, Vec2 major, double ratio, double start, double sweep) {
  const Vec2 minor{-major.y * ratio, major.x * ratio};
  const int pieces = std::max(4, static_cast<int>(std::ceil(std::abs(sweep) / kTwoPi * kEllipsePiecesPerTurn)));
  std::vector<Vec2> out;
  out.reserve(static_cast<size_t>(pieces) + 1);
  for (int i = 0; i <= pieces; ++i) {
    const double t = start + sweep * i / pieces;
    out.push_back({centre.x + major.x * std::cos(t) + minor.x * std::sin(t),
                   centre.y + major.y * std::cos(t) + minor.y * std::sin(t)});
  }
  return out;
}

}  // namespace host::geom

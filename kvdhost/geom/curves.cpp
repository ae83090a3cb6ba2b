// Spline evaluation (de Boor, rational), a natural cubic through fit points,
// and elliptic arcs, each flattened to points.
#include "kvdhost/geom/curves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace host::geom {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kWholeTurnSlack = 1e-6;  // radians: closer than this to a whole turn is one
constexpr int kMaxDegree = 11;            // higher degrees are not drawn as curves
constexpr int kFitPiecesPerPoint = 24;

Vec2 vec(const db::Point &p) { return {p[0], p[1]}; }

// The knot span holding t: knots[span] <= t < knots[span + 1], within [degree, n).
size_t span_of(const std::vector<double> &knots, int degree, size_t n, double t) {
  if (t >= knots[n]) return n - 1;
  const auto it = std::upper_bound(knots.begin() + degree, knots.begin() + static_cast<long>(n) + 1, t);
  return std::clamp<size_t>(static_cast<size_t>(it - knots.begin()) - 1, static_cast<size_t>(degree), n - 1);
}

// De Boor at t on homogeneous points (x w, y w, w).
Vec2 de_boor(const SplineDefinition &s, size_t n, double t) {
  const int p = s.degree;
  const size_t k = span_of(s.knots, p, n, t);
  double x[kMaxDegree + 1], y[kMaxDegree + 1], w[kMaxDegree + 1];
  for (int j = 0; j <= p; ++j) {
    const size_t i = k - static_cast<size_t>(p) + static_cast<size_t>(j);
    const double weight = s.weights.empty() ? 1 : s.weights[i];
    x[j] = s.control[i].x * weight, y[j] = s.control[i].y * weight, w[j] = weight;
  }
  for (int r = 1; r <= p; ++r)
    for (int j = p; j >= r; --j) {
      const size_t i = k - static_cast<size_t>(p) + static_cast<size_t>(j);
      const double left = s.knots[i], right = s.knots[i + static_cast<size_t>(p) + 1 - static_cast<size_t>(r)];
      const double a = right > left ? (t - left) / (right - left) : 0;
      x[j] = (1 - a) * x[j - 1] + a * x[j];
      y[j] = (1 - a) * y[j - 1] + a * y[j];
      w[j] = (1 - a) * w[j - 1] + a * w[j];
    }
  if (w[p] == 0 || !std::isfinite(w[p])) return {x[p], y[p]};
  return {x[p] / w[p], y[p] / w[p]};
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

std::vector<Vec2> through_control_points(SplineDefinition s) {
  const size_t n = s.control.size();
  if (!knots_usable(s)) s.knots = clamped_uniform_knots(n, s.degree);
  if (!s.weights.empty() && s.weights.size() != n) s.weights.clear();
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

std::vector<Vec2> through_fit_points(const std::vector<Vec2> &fit) {
  std::vector<Vec2> pts;
  for (Vec2 p : fit)
    if (pts.empty() || std::hypot(p.x - pts.back().x, p.y - pts.back().y) > 0) pts.push_back(p);
  if (pts.size() < 3) return pts;
  std::vector<double> t{0}, xs, ys;
  for (size_t i = 1; i < pts.size(); ++i)
    t.push_back(t.back() + std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y));
  for (Vec2 p : pts) xs.push_back(p.x), ys.push_back(p.y);
  const std::vector<double> mx = natural_moments(t, xs), my = natural_moments(t, ys);
  const size_t pieces = std::clamp<size_t>(kMaxCurvePoints / pts.size(), 1, static_cast<size_t>(kFitPiecesPerPoint));
  auto value = [&](const std::vector<double> &v, const std::vector<double> &m, size_t i, double u) {
    const double h = t[i + 1] - t[i], a = (t[i + 1] - u) / h, b = (u - t[i]) / h;
    return a * v[i] + b * v[i + 1] + ((a * a * a - a) * m[i] + (b * b * b - b) * m[i + 1]) * h * h / 6;
  };
  std::vector<Vec2> out;
  for (size_t i = 0; i + 1 < pts.size(); ++i)
    for (size_t k = 0; k < pieces; ++k) {
      const double u = t[i] + (t[i + 1] - t[i]) * static_cast<double>(k) / pieces;
      out.push_back({value(xs, mx, i, u), value(ys, my, i, u)});
    }
  out.push_back(pts.back());
  return out;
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
  const size_t n = spline.control.size();
  if (spline.degree >= 1 && spline.degree <= kMaxDegree && n > static_cast<size_t>(spline.degree))
    return through_control_points(spline);
  if (!spline.fit.empty()) return through_fit_points(spline.fit);
  return spline.control;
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

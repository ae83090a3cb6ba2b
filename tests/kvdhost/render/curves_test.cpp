// Ellipses, arcs and splines drawn as the curves they are: whole turns given
// a hair over 2 pi, any orientation, through blocks that scale and mirror.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "drawn.h"
#include "kvdhost/geom/curves.h"

namespace {

using rendertest::draw;
using rendertest::Vec2;

constexpr double kPi = std::numbers::pi;

// Points of the ellipse centred at c with major axis end m (relative) and ratio r, at parameter t.
Vec2 on_ellipse(Vec2 c, Vec2 m, double r, double t) {
  return {c.x + m.x * std::cos(t) - m.y * r * std::sin(t), c.y + m.y * std::cos(t) + m.x * r * std::sin(t)};
}

TEST(Curves, full_ellipse_a_hair_over_two_pi_is_drawn) {
  testdxf::Builder b;
  b.ellipse({0, 0}, {40, 0}, 0.5, 0, 6.28318530718);
  const auto d = draw(b, {0, 0}, 100);
  for (double t = 0; t < 2 * kPi; t += kPi / 8)
    EXPECT_TRUE(d->inked(on_ellipse({0, 0}, {40, 0}, 0.5, t))) << "parameter " << t;
}

TEST(Curves, arc_from_zero_to_a_hair_over_360_degrees_is_a_circle) {
  testdxf::Builder b;
  b.arc({0, 0}, 30, 0, 360.0000001);
  const auto d = draw(b, {0, 0}, 100);
  for (double a = 0; a < 2 * kPi; a += kPi / 8)
    EXPECT_TRUE(d->inked({30 * std::cos(a), 30 * std::sin(a)})) << "angle " << a;
}

TEST(Curves, sweep_between_takes_a_hair_from_a_whole_turn_as_a_whole_turn) {
  struct Case {
    double start, end, sweep;
  };
  const Case cases[] = {
      {0, 6.28318530718, 2 * kPi}, {0, 0, 2 * kPi},           {1, 1 + 2 * kPi + 1e-9, 2 * kPi},
      {0, kPi / 2, kPi / 2},       {kPi, kPi / 2, 1.5 * kPi}, {-kPi / 2, kPi / 2, kPi},
  };
  for (const Case &c : cases)
    EXPECT_NEAR(host::geom::sweep_between(c.start, c.end), c.sweep, 1e-9) << c.start << " " << c.end;
}

TEST(Curves, partial_ellipses_in_any_orientation_ink_their_own_quarter_only) {
  struct Case {
    Vec2 major;
    double ratio, start, end;
  };
  const Case cases[] = {
      {{40, 0}, 0.5, 0, kPi / 2},
      {{0, 40}, 0.3, kPi / 2, kPi},
      {{28.28, 28.28}, 0.6, kPi, 1.5 * kPi},
      {{-30, 20}, 0.4, 1.5 * kPi, 2 * kPi},
  };
  for (const Case &c : cases) {
    testdxf::Builder b;
    b.ellipse({0, 0}, {c.major.x, c.major.y, 0}, c.ratio, c.start, c.end);
    const auto d = draw(b, {0, 0}, 100);
    const double middle = (c.start + c.end) / 2, opposite = middle + kPi;
    EXPECT_TRUE(d->inked(on_ellipse({0, 0}, c.major, c.ratio, middle))) << c.major.x << "," << c.major.y;
    EXPECT_FALSE(d->inked(on_ellipse({0, 0}, c.major, c.ratio, opposite), 2)) << c.major.x << "," << c.major.y;
  }
}

TEST(Curves, ellipse_in_a_block_follows_non_uniform_scales_and_mirrors) {
  struct Case {
    double sx, sy, rotation;
  };
  const Case cases[] = {{2, 1, 0}, {-1, 1, 0}, {1, -2, 30}, {-1.5, 0.5, 90}};
  for (const Case &c : cases) {
    testdxf::Builder b;
    b.block("E").ellipse({0, 0}, {20, 0}, 0.5, 0, kPi);  // the upper half
    b.insert("E", {0, 0}).scale(c.sx, c.sy).rotation(c.rotation);
    const auto d = draw(b, {0, 0}, 120);
    const double turn = c.rotation * kPi / 180;
    for (double t = 0.2; t < kPi; t += 0.4) {
      const Vec2 local = on_ellipse({0, 0}, {20, 0}, 0.5, t);
      const Vec2 scaled{local.x * c.sx, local.y * c.sy};
      const Vec2 placed{scaled.x * std::cos(turn) - scaled.y * std::sin(turn),
                        scaled.x * std::sin(turn) + scaled.y * std::cos(turn)};
      EXPECT_TRUE(d->inked(placed)) << c.sx << " " << c.sy << " " << c.rotation << " at " << t;
      // The other half, which the block does not hold, stays empty.
      const Vec2 other{-placed.x, -placed.y};
      EXPECT_FALSE(d->inked(other, 1)) << c.sx << " " << c.sy << " " << c.rotation << " at " << t;
    }
  }
}

// A quadratic clamped B-spline with one span is the Bezier curve of its
// control points; its weights pull it as a rational Bezier.
TEST(Curves, spline_points_follow_de_boor_within_a_hair) {
  host::geom::SplineDefinition s;
  s.degree = 2;
  s.control = {{0, 0}, {50, 100}, {100, 0}};
  s.knots = {0, 0, 0, 1, 1, 1};
  s.weights = {1, 2, 1};
  const auto pts = host::geom::spline_points(s);
  ASSERT_GT(pts.size(), 10u);
  for (size_t i = 0; i < pts.size(); ++i) {
    // Closest parameter by x symmetry is not enough: check the implicit form
    // through the rational Bezier at the sample's own parameter.
    const double t = static_cast<double>(i) / (pts.size() - 1);
    const double b0 = (1 - t) * (1 - t), b1 = 2 * t * (1 - t) * 2, b2 = t * t, w = b0 + b1 + b2;
    EXPECT_NEAR(pts[i].x, (b1 * 50 + b2 * 100) / w, 1e-9);
    EXPECT_NEAR(pts[i].y, (b1 * 100) / w, 1e-9);
  }
}

TEST(Curves, spline_is_drawn_as_its_curve_not_its_control_polygon) {
  testdxf::Builder b;
  b.spline(3, {{-40, -20}, {-20, 30}, {20, 30}, {40, -20}});
  const auto d = draw(b, {0, 0}, 100);
  // The cubic Bezier's middle lies at y = (−20 + 3·30 + 3·30 − 20) / 8 = 17.5.
  EXPECT_TRUE(d->inked({0, 17.5}));
  EXPECT_FALSE(d->inked({0, 30}, 2));  // the control polygon's top edge
}

// Drawn for the view, not cut into a fixed number of pieces: zoomed in until
// the chord of a 1/32 piece of a knot span stands six pixels off the curve,
// the curve itself is still inked within a pixel, weights or none.
TEST(Curves, spline_zoomed_far_in_stays_within_a_pixel_of_its_curve) {
  struct Case {
    const char *what;
    std::vector<double> weights;
  };
  const Case cases[] = {{"plain", {1, 1, 1, 1}}, {"weighted", {1, 4, 0.5, 1}}};
  const Vec2 control[] = {{-40, -30}, {-20, 40}, {10, -40}, {40, 30}};
  constexpr int kPixels = 400;
  constexpr double kChordOff = 6;  // pixels between the old chord and the curve
  for (const Case &c : cases) {
    // One clamped span: the rational cubic Bezier of its control points.
    auto on_curve = [&](double t) {
      const double basis[] = {(1 - t) * (1 - t) * (1 - t), 3 * t * (1 - t) * (1 - t), 3 * t * t * (1 - t), t * t * t};
      double x = 0, y = 0, w = 0;
      for (int i = 0; i < 4; ++i) {
        x += basis[i] * c.weights[i] * control[i].x;
        y += basis[i] * c.weights[i] * control[i].y;
        w += basis[i] * c.weights[i];
      }
      return Vec2{x / w, y / w};
    };
    testdxf::Builder b;
    b.spline(3, {{-40, -30}, {-20, 40}, {10, -40}, {40, 30}}, {0, 0, 0, 0, 1, 1, 1, 1}, c.weights);
    for (double t : {1.0 / 64, 33.0 / 64, 63.0 / 64}) {
      const Vec2 at = on_curve(t), from = on_curve(t - 1.0 / 64), to = on_curve(t + 1.0 / 64);
      // How far the point lies from the chord between its piece's ends.
      const double dx = to.x - from.x, dy = to.y - from.y;
      const double u = std::clamp(((at.x - from.x) * dx + (at.y - from.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
      const double off = std::hypot(at.x - from.x - u * dx, at.y - from.y - u * dy);
      const auto d = draw(b, at, off * kPixels / kChordOff, kPixels);
      EXPECT_TRUE(d->inked(at, 1)) << c.what << " at parameter " << t;
    }
  }
}

// An ellipse too: zoomed in until the chord of a 1/256 turn stands six
// pixels off it, whole, partial, or mirrored by its extrusion.
TEST(Curves, ellipse_zoomed_far_in_stays_within_a_pixel_of_its_curve) {
  struct Case {
    const char *what;
    double start, end, extrusion_z;
  };
  const Case cases[] = {{"whole", 0, 2 * kPi, 1}, {"partial", 0.5, 5, 1}, {"mirrored", 0.5, 5, -1}};
  constexpr int kPixels = 400;
  constexpr double kChordOff = 6;
  constexpr double kStep = 2 * kPi / 256;
  for (const Case &c : cases) {
    testdxf::Builder b;
    b.ellipse({0, 0}, {40, 0}, 0.5, c.start, c.end).raw(210, 0.0).raw(220, 0.0).raw(230, c.extrusion_z);
    // A -z extrusion turns the minor axis over: the arc runs clockwise.
    auto on_ellipse = [&](double t) { return Vec2{40 * std::cos(t), 20 * std::sin(t) * c.extrusion_z}; };
    for (double t : {c.start + kStep / 2, c.start + kStep * 64.5, c.end - kStep / 2}) {
      const Vec2 at = on_ellipse(t), from = on_ellipse(t - kStep / 2), to = on_ellipse(t + kStep / 2);
      const double off = std::hypot(at.x - (from.x + to.x) / 2, at.y - (from.y + to.y) / 2);
      const auto d = draw(b, at, off * kPixels / kChordOff, kPixels);
      EXPECT_TRUE(d->inked(at, 1)) << c.what << " at parameter " << t;
    }
  }
}

// Flattening checked against the curve sampled finely: every sample lies
// within the tolerance of the segments, and a clip far away keeps none.
TEST(Curves, flattened_bezier_pieces_stay_within_the_tolerance_of_the_curve) {
  using host::geom::WeightedPoint;
  struct Case {
    const char *what;
    std::vector<WeightedPoint> points;
  };
  const Case cases[] = {
      {"line", {{{0, 0}, 1}, {{300, 100}, 1}}},
      {"quadratic arc", {{{0, 0}, 1}, {{150, 300}, 0.3}, {{300, 0}, 1}}},
      {"cubic with a loop", {{{0, 0}, 1}, {{400, 300}, 1}, {{-100, 300}, 1}, {{300, 0}, 1}}},
      {"weighted quintic",
       {{{0, 0}, 1}, {{50, 200}, 5}, {{100, -100}, 0.2}, {{200, 250}, 2}, {{250, 0}, 1}, {{300, 50}, 1}}},
  };
  constexpr double kTolerance = 0.25;
  for (const Case &c : cases) {
    const int degree = static_cast<int>(c.points.size()) - 1;
    std::vector<host::geom::Segment> segments;
    host::geom::flatten_piece(c.points.data(), degree, kTolerance, {-1e9, -1e9, 1e9, 1e9}, segments);
    ASSERT_FALSE(segments.empty()) << c.what;
    for (int k = 0; k <= 2000; ++k) {
      const double t = k / 2000.0;
      double x = 0, y = 0, w = 0, binomial = 1;
      for (int i = 0; i <= degree; ++i) {
        const double basis = binomial * std::pow(t, i) * std::pow(1 - t, degree - i) * c.points[i].weight;
        x += basis * c.points[i].at.x, y += basis * c.points[i].at.y, w += basis;
        binomial = binomial * (degree - i) / (i + 1);
      }
      double nearest = 1e300;
      for (const auto &s : segments) {
        const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y, length2 = dx * dx + dy * dy;
        const double u =
            length2 > 0 ? std::clamp(((x / w - s.a.x) * dx + (y / w - s.a.y) * dy) / length2, 0.0, 1.0) : 0;
        nearest = std::min(nearest, std::hypot(x / w - s.a.x - u * dx, y / w - s.a.y - u * dy));
      }
      EXPECT_LE(nearest, kTolerance + 1e-9) << c.what << " at parameter " << t;
    }
    segments.clear();
    host::geom::flatten_piece(c.points.data(), degree, kTolerance, {5000, 5000, 6000, 6000}, segments);
    EXPECT_TRUE(segments.empty()) << c.what;
  }
}

TEST(Curves, a_piece_whose_numbers_overflow_draws_nothing) {
  using host::geom::WeightedPoint;
  const WeightedPoint points[] = {{{0, 0}, 1}, {{1e300, 1e300}, 1e300}, {{10, 0}, 1}};
  std::vector<host::geom::Segment> segments;
  host::geom::flatten_piece(points, 2, 0.25, {-1e9, -1e9, 1e9, 1e9}, segments);
  EXPECT_TRUE(segments.empty());
}

TEST(Curves, spline_with_only_fit_points_passes_through_them) {
  testdxf::Builder b;
  const std::vector<testdxf::Pt> fit{{-40, 0}, {-20, 25}, {0, -10}, {20, 25}, {40, 0}};
  b.spline_through(fit);
  const auto d = draw(b, {0, 0}, 100);
  for (const auto &p : fit) EXPECT_TRUE(d->inked({p.x, p.y})) << p.x << "," << p.y;
  // Between the first two it bends above their chord, whose middle is (-30, 12.5).
  EXPECT_GT(d->ink_in({-30.5, 13.5}, {-29.5, 25}), 0);
  EXPECT_FALSE(d->inked({-30, 12.5}, 1));
}

TEST(Curves, malformed_splines_draw_what_they_can_and_never_fail) {
  struct Case {
    const char *what;
    int degree;
    std::vector<double> knots;
    std::vector<double> weights;
  };
  const Case cases[] = {
      {"too few knots", 3, {0, 1}, {}}, {"falling knots", 3, {0, 0, 0, 0, 2, 1, 1, 1}, {}},
      {"degree too high", 40, {}, {}},  {"zero weights", 3, {}, {0, 0, 0, 0}},
      {"degree zero", 0, {}, {}},
  };
  for (const Case &c : cases) {
    testdxf::Builder b;
    b.spline(std::clamp(c.degree, 0, 3), {{-40, 0}, {-10, 30}, {10, 30}, {40, 0}}, c.knots, c.weights)
        .raw(71, c.degree);
    const auto d = draw(b, {0, 0}, 100);
    EXPECT_TRUE(d->inked({-40, 0}, 2)) << c.what;
  }
}

}  // namespace

// Curves as the display and the extents draw them: splines (from control
// points, knots and weights, or through fit points) and elliptic arcs,
// flattened to points, and the sweep between two angles of a circle or an
// ellipse.
#pragma once

#include <vector>

#include "kvdhost/db/drawing.h"
#include "kvdhost/geom/geom.h"

namespace host::geom {

// Flattening limits: a curve is cut into at least this many pieces per turn
// or per knot span, and never more than kMaxCurvePoints points in all.
constexpr int kEllipsePiecesPerTurn = 256;
constexpr int kSplinePiecesPerSpan = 32;
constexpr size_t kMaxCurvePoints = 1 << 16;
constexpr int kMaxCurveDegree = 11;  // higher degrees are drawn through their control points

// The counter-clockwise sweep from `start` to `end` (radians), in (0, 2 pi]:
// equal angles, and angles a whole turn apart give or take a hair (an end of
// 6.28318530718 after a start of 0), make a whole turn.
double sweep_between(double start, double end);

// A spline's definition as its groups give it.
struct SplineDefinition {
  int degree = 3;
  std::vector<double> knots;
  std::vector<Vec2> control;
  std::vector<double> weights;  // empty, or one per control point
  std::vector<Vec2> fit;        // used when there are no usable control points
};

// Points along the spline: de Boor's evaluation when the control points,
// knots and degree agree (a clamped uniform knot vector is made when the
// knots are missing or wrong), else a curve through the fit points, else
// the control points themselves. Empty when there are no points at all.
std::vector<Vec2> spline_points(const SplineDefinition &spline);
// The definition of a SPLINE entity (71 degree, 40 knots, 41 weights, 10
// control and 11 fit points).
SplineDefinition spline_of(const db::Entity &spline);

// A control point of a rational Bezier piece.
struct WeightedPoint {
  Vec2 at;
  double weight = 1;
};
// A curve as Bezier pieces of one degree, each degree + 1 control points in
// turn: the exact curve, for the display to flatten to its own pixel size.
struct BezierPieces {
  int degree = 1;
  std::vector<WeightedPoint> points;
};

// The spline as Bezier pieces: each knot span of a control point spline
// (weights kept), cubic pieces through fit points, else its control points
// joined by lines; empty with fewer than two points.
BezierPieces spline_pieces(const SplineDefinition &spline);
// One piece (degree + 1 points, positive weights) as segments within
// `tolerance` of the curve both ways; the parts whose control points all lie
// outside `clip` are left out.
void flatten_piece(const WeightedPoint *points, int degree, double tolerance, const Box &clip,
                   std::vector<Segment> &out);

// An elliptic arc as rational quadratic pieces, exact, each at most a
// quarter turn: centre, major axis end (relative), minor to major ratio, from
// parameter `start` through `sweep` (negative: clockwise).
BezierPieces elliptic_arc_pieces(Vec2 centre, Vec2 major, double ratio, double start, double sweep);
// An ELLIPSE entity's arc (10 centre, 11 major axis end, 40 ratio, 41 and 42
// parameters; a -z extrusion mirrors it); empty when its numbers are not finite.
BezierPieces ellipse_pieces(const db::Entity &ellipse);

// Points along an elliptic arc: centre, major axis end (relative), minor to
// major ratio, from parameter `start` through `sweep` (negative: clockwise).
std::vector<Vec2> elliptic_arc_points(Vec2 centre, Vec2 major, double ratio, double start, double sweep);

}  // namespace host::geom

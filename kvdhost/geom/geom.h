// Entity geometry in world coordinates: the primitives an entity reduces to,
// its extent, and exact window, fence and polygon tests.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "kvdhost/db/drawing.h"

namespace host::geom {

// Distance within which a point counts as on a line, an edge or a curve.
constexpr double kTouchDistance = 1e-9;

// Text width per character as a multiple of height x width factor. Selection
// and picks take an SHX-like single-byte font and a square big font; the
// display sets half-width single-byte characters, as its Gothic font draws them.
constexpr double kSingleByteAdvance = 1.0;
constexpr double kDoubleByteAdvance = 1.0;
constexpr double kGothicSingleByteAdvance = 0.5;

struct Vec2 {
  double x = 0, y = 0;
};
using Box = db::Box;
struct Segment {
  Vec2 a, b;
};
struct Arc {  // counter-clockwise from `start` through `sweep` (0 < sweep <= 2 pi)
  Vec2 centre;
  double radius = 0, start = 0, sweep = 0;
};
// A plane transform: x' = a x + b y + e, y' = c x + d y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  Vec2 apply(Vec2 p) const { return {a * p.x + b * p.y + e, c * p.x + d * p.y + f}; }
  Vec2 direction(Vec2 v) const { return {a * v.x + b * v.y, c * v.x + d * v.y}; }
  Affine then(const Affine &m) const {  // this first, then m
    return {m.a * a + m.b * c, m.a * b + m.b * d,       m.c * a + m.d * c,
            m.c * b + m.d * d, m.a * e + m.b * f + m.e, m.c * e + m.d * f + m.f};
  }
  double det() const { return a * d - b * c; }
};

// What an entity covers, flattened to world space (an INSERT's block entities,
// nested blocks included, transformed; its attributes added).
struct Shape {
  std::vector<Vec2> points;  // a POINT, an empty block's insertion point
  std::vector<Segment> segments;
  std::vector<Arc> arcs;
  std::vector<std::vector<Vec2>> areas;  // filled closed outlines (SOLID, text boxes)
  bool empty() const { return points.empty() && segments.empty() && arcs.empty() && areas.empty(); }
};

// --- 2D primitives ----------------------------------------------------------
// The box with these two corners, in any order.
Box box_of(Vec2 a, Vec2 b);
// Grows the box to hold p; the first point (any false) makes the box.
void extend_box(Box &box, bool &any, Vec2 p);
// The point lies in the box, edges included.
bool box_contains(const Box &box, Vec2 p);
// The box `inner` lies in `outer`, edges included.
bool box_within(const Box &inner, const Box &outer);
// The two boxes share at least one point.
bool boxes_overlap(const Box &a, const Box &b);
// The arc's start and end points.
Vec2 arc_start_point(const Arc &arc);
Vec2 arc_end_point(const Arc &arc);
// The angle lies on the arc (within kTouchDistance along the curve).
bool arc_covers_angle(const Arc &arc, double angle);
// The smallest box around the arc (its ends and the quadrant points it passes).
Box arc_extent(const Arc &arc);
// The two segments share a point (within kTouchDistance).
bool segments_meet(const Segment &s, const Segment &t);
// The segment meets the arc's curve.
bool segment_meets_arc(const Segment &s, const Arc &arc);
// Some point of the segment lies in the box, edges included.
bool segment_touches_box(const Segment &s, const Box &box);
// Some point of the arc's curve lies in the box, edges included.
bool arc_touches_box(const Arc &arc, const Box &box);
// The point lies inside the closed polygon or on its boundary (even-odd rule).
bool polygon_contains(const std::vector<Vec2> &polygon, Vec2 p);
// The whole segment / arc lies inside the closed polygon (boundary included).
bool segment_inside_polygon(const Segment &s, const std::vector<Vec2> &polygon);
bool arc_inside_polygon(const Arc &arc, const std::vector<Vec2> &polygon);

// --- Entities ---------------------------------------------------------------
// Text width in characters, each weighted by its advance: %%d, %%p, %%c, %%%
// and %%nnn count as one, %%u and %%o as none.
double text_advance(std::string_view text, double single_byte = kSingleByteAdvance);

// The block a block reference shows (INSERT group 2, DIMENSION's picture),
// or nullptr when it is not defined.
const db::Block *referenced_block(const db::Drawing &drawing, const db::Entity &reference);
// Where an INSERT places its block: for each column and row of the insert,
// the transform from the block's coordinates to those the INSERT is written
// in (insertion point, scales, rotation, base point, its extrusion). Empty
// when the block is not defined.
std::vector<Affine> insert_placements(const db::Drawing &drawing, const db::Entity &insert);
// The box of a TEXT, ATTRIB or ATTDEF in the coordinates it is written in, as
// entity shapes give it (a point when it has no height or no text); the
// corners go from the start of the baseline along it, then up; single-byte
// characters `single_byte` x height wide.
Shape text_shape(const db::Entity &text, double single_byte = kSingleByteAdvance);

// The shape of drawing.entities[index] in world space; empty for types without
// geometry (and for ATTRIB, VERTEX and SEQEND, which belong to their owner).
// LINE, ARC, CIRCLE, LWPOLYLINE and POLYLINE (bulges as true arcs), SOLID,
// TRACE, 3DFACE, POINT, ELLIPSE, SPLINE and LEADER (through their points),
// TEXT, ATTDEF, MTEXT (a box), INSERT and DIMENSION (their block).
Shape entity_shape(const db::Drawing &drawing, int32_t index);
// The smallest box around the shape; false when the shape is empty.
bool shape_extent(const Shape &shape, Box &out);
// The extent of drawing.entities[index]'s shape; false when it has none.
bool entity_extent(const db::Drawing &drawing, int32_t index, Box &out);

// "W": the whole shape lies inside the box.
bool shape_inside_box(const Shape &shape, const Box &box);
// "C": some part of the shape lies inside the box or crosses its edge.
bool shape_touches_box(const Shape &shape, const Box &box);
// "F": the open polyline crosses or touches the shape.
bool shape_crosses_fence(const Shape &shape, const std::vector<Vec2> &fence);
// "CP": some part of the shape lies inside the closed polygon or crosses it.
bool shape_touches_polygon(const Shape &shape, const std::vector<Vec2> &polygon);
// "WP": the whole shape lies inside the closed polygon.
bool shape_inside_polygon(const Shape &shape, const std::vector<Vec2> &polygon);

}  // namespace host::geom

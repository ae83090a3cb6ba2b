// A HATCH as the display and the extents need it: its boundary paths
// flattened to closed loops, and its pattern lines, in the coordinates the
// hatch is written in; and the pattern's dashes clipped to the loops.
#pragma once

#include <vector>

#include "kvdhost/db/drawing.h"
#include "kvdhost/geom/geom.h"

namespace host::geom {

// One line family of a pattern (groups 53, 43/44, 45/46, 79 and 49), as the
// hatch stores it: already turned and scaled.
struct HatchLine {
  double angle = 0;            // radians
  Vec2 base, offset;           // a point on one line; the step to the next line
  std::vector<double> dashes;  // > 0 drawn, < 0 a gap, 0 a dot; empty: solid
};

struct Hatch {
  bool solid = false;                    // group 70 = 1
  std::vector<std::vector<Vec2>> loops;  // boundary paths (lines, arcs, elliptic arcs, splines, polylines with bulges)
  std::vector<HatchLine> pattern;
};

// The hatch's boundary and pattern. Malformed or truncated groups end the
// reading quietly with what was read so far.
Hatch read_hatch(const db::Entity &hatch);

// The smallest distance between two lines of the pattern; 0 without lines.
double hatch_line_step(const Hatch &hatch);

// The pattern's pieces inside the loops (even-odd: islands stay empty),
// appended to `out`; at most `limit` pieces. False when the limit cut it short.
bool hatch_pattern_segments(const Hatch &hatch, size_t limit, std::vector<Segment> &out);

}  // namespace host::geom

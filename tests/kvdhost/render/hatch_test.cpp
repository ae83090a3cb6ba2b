// HATCH: solid fills and pattern lines inside the boundary, islands left
// empty (even-odd), boundaries of every edge kind, and malformed groups read
// as far as they go.
#include <gtest/gtest.h>

#include "drawn.h"
#include "kvdhost/db/entity.h"
#include "kvdhost/geom/hatch.h"

namespace {

using rendertest::draw;
using testdxf::Pt;

const std::vector<Pt> kOuter{{-40, -40}, {40, -40}, {40, 40}, {-40, 40}};
const std::vector<Pt> kIsland{{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};

TEST(Hatch, solid_fill_inks_its_interior_and_leaves_its_island_empty) {
  testdxf::Builder b;
  b.hatch({kOuter, kIsland}).color(1);
  const auto d = draw(b, {0, 0}, 100);
  EXPECT_TRUE(d->inked({-30, -30}, 0));
  EXPECT_TRUE(d->inked({25, 30}, 0));
  EXPECT_FALSE(d->inked({0, 0}, 0));
  EXPECT_FALSE(d->inked({45, 45}, 0));
  // The ring between them is inked throughout.
  EXPECT_GT(d->ink_in({-38, -38}, {-12, 38}), 90 * 90);
}

TEST(Hatch, pattern_lines_lie_inside_the_boundary_and_outside_its_islands) {
  testdxf::Builder b;
  // Lines at 0 degrees every 4 units.
  b.hatch({kOuter, kIsland}, {{0, {0, 0}, {0, 4}, {}}});
  const auto d = draw(b, {0, 0}, 100);
  EXPECT_TRUE(d->inked({-30, 8}, 0));
  EXPECT_TRUE(d->inked({30, -16}, 0));
  EXPECT_FALSE(d->inked({-30, 10}, 0));          // between two lines
  EXPECT_EQ(d->ink_in({-8, -8}, {8, 8}), 0);     // the island
  EXPECT_EQ(d->ink_in({42, -48}, {48, 48}), 0);  // outside
}

TEST(Hatch, dashed_pattern_lines_leave_their_gaps) {
  testdxf::Builder b;
  // Dashes of 6 and gaps of 4 along x, starting at x = 0 on y = 0.
  b.hatch({kOuter}, {{0, {0, 0}, {0, 10}, {6, -4}}});
  const auto d = draw(b, {0, 0}, 100);
  EXPECT_TRUE(d->inked({3, 0}, 0));
  EXPECT_FALSE(d->inked({8, 0}, 0));
  EXPECT_TRUE(d->inked({13, 0}, 0));
  EXPECT_TRUE(d->inked({-7, 0}, 0));   // the dash from -10 to -4
  EXPECT_FALSE(d->inked({-2, 0}, 0));  // its gap
}

TEST(Hatch, turned_pattern_lines_run_at_their_angle) {
  testdxf::Builder b;
  b.hatch({kOuter}, {{45, {0, 0}, {-7.0710678, 7.0710678}, {}}});
  const auto d = draw(b, {0, 0}, 100);
  EXPECT_TRUE(d->inked({20, 20}, 1));
  EXPECT_TRUE(d->inked({-25, -25}, 1));
  EXPECT_FALSE(d->inked({5, -5}, 1));  // halfway to the next line
}

// Edge paths: line, arc (counter-clockwise and clockwise), elliptic arc and
// spline edges; each closes a region whose middle is filled.
TEST(Hatch, boundaries_of_arcs_elliptic_arcs_and_splines_are_filled) {
  testdxf::Builder b;
  auto &h = b.hatch_with_paths(true).color(3);
  h.raw(91, 1).raw(92, 1).raw(93, 4);
  // The lower half of a circle of radius 30 as an arc, back by a line...
  h.raw(72, 2).raw(10, 0.0).raw(20, 0.0).raw(40, 30.0).raw(50, 180.0).raw(51, 360.0).raw(73, 1);
  // ...up the right as an elliptic quarter, across the top as a spline, down by a line.
  h.raw(72, 3).raw(10, 0.0).raw(20, 0.0).raw(11, 30.0).raw(21, 0.0).raw(40, 1.0).raw(50, 0.0).raw(51, 90.0).raw(73, 1);
  h.raw(72, 4).raw(94, 2).raw(73, 0).raw(74, 0).raw(95, 6).raw(96, 3);
  for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) h.raw(40, k);
  h.raw(10, 0.0).raw(20, 30.0).raw(10, -30.0).raw(20, 30.0).raw(10, -30.0).raw(20, 0.0);
  h.raw(72, 1).raw(10, -30.0).raw(20, 0.0).raw(11, -30.0).raw(21, 0.0);
  h.raw(97, 0).raw(75, 0).raw(76, 1).raw(98, 0);
  const auto d = draw(b, {0, 0}, 100);
  EXPECT_TRUE(d->inked({0, -20}, 0));   // inside the lower half circle
  EXPECT_TRUE(d->inked({15, 15}, 0));   // inside the elliptic quarter
  EXPECT_TRUE(d->inked({-15, 15}, 0));  // under the spline
  EXPECT_FALSE(d->inked({0, -35}, 0));
  EXPECT_FALSE(d->inked({-28, 28}, 0));  // the spline cuts the corner off
}

TEST(Hatch, polyline_paths_with_bulges_bend_outwards) {
  testdxf::Builder b;
  auto &h = b.hatch_with_paths(true);
  // A 40 x 40 square whose right edge bulges out into a half circle.
  h.raw(91, 1).raw(92, 2).raw(72, 1).raw(73, 1).raw(93, 4);
  h.raw(10, -20.0).raw(20, -20.0).raw(10, 20.0).raw(20, -20.0).raw(42, 1.0);
  h.raw(10, 20.0).raw(20, 20.0).raw(10, -20.0).raw(20, 20.0);
  h.raw(97, 0).raw(75, 0).raw(76, 1).raw(98, 0);
  const auto d = draw(b, {0, 0}, 100);
  EXPECT_TRUE(d->inked({35, 0}, 0));
  EXPECT_FALSE(d->inked({35, 15}, 0));
}

TEST(Hatch, hatch_in_a_mirrored_block_fills_the_mirrored_place) {
  testdxf::Builder b;
  b.block("H").hatch({{{0, 0}, {30, 0}, {0, 30}}});
  b.insert("H", {0, 0}).scale(-1, 1);
  const auto d = draw(b, {0, 0}, 100);
  EXPECT_TRUE(d->inked({-5, 5}, 0));
  EXPECT_FALSE(d->inked({5, 5}, 0));
}

// Groups cut short or of the wrong kind end the reading; nothing fails.
TEST(Hatch, malformed_boundaries_are_read_as_far_as_they_go) {
  using host::db::Group;
  const std::vector<std::vector<Group>> cases{
      {Group::of_int(70, 1), Group::of_int(91, 1000000000)},
      {Group::of_int(70, 1), Group::of_int(91, 1), Group::of_int(92, 2), Group::of_int(93, 5)},
      {Group::of_int(70, 1), Group::of_int(91, 1), Group::of_int(92, 1), Group::of_int(93, 1), Group::of_int(72, 9)},
      {Group::of_int(70, 1), Group::of_int(91, 1), Group::of_int(92, 1), Group::of_int(93, 1), Group::of_int(72, 4),
       Group::of_int(94, 3), Group::of_int(95, 100000), Group::of_real(40, 0)},
      {Group::of_int(70, 0), Group::of_int(91, 0), Group::of_int(78, 70000), Group::of_real(53, 0)},
      {Group::of_int(70, 0), Group::of_int(91, 0), Group::of_int(78, 1), Group::of_real(53, 0), Group::of_real(43, 0),
       Group::of_real(44, 0), Group::of_real(45, 0), Group::of_real(46, 1e-300), Group::of_int(79, 1),
       Group::of_real(49, 1e-300)},
  };
  for (const auto &groups : cases) {
    host::db::Entity e;
    e.type = "HATCH";
    e.set_groups(groups);
    const host::geom::Hatch hatch = host::geom::read_hatch(e);
    std::vector<host::geom::Segment> pieces;
    host::geom::hatch_pattern_segments(hatch, 1000, pieces);
    EXPECT_LE(pieces.size(), 1000u);
  }
}

TEST(Hatch, a_pattern_too_fine_to_draw_line_by_line_is_filled) {
  testdxf::Builder b;
  b.hatch({kOuter}, {{0, {0, 0}, {0, 0.0001}, {}}});
  const auto d = draw(b, {0, 0}, 100);
  EXPECT_TRUE(d->inked({0, 0}, 0));
  EXPECT_TRUE(d->inked({30, 31}, 0));
}

}  // namespace

namespace {

TEST(Hatch, pattern_lines_closer_than_pixels_read_as_a_fill) {
  testdxf::Builder b;
  b.hatch({{{-100, -100}, {100, -100}, {100, 100}, {-100, 100}}}, {{0, {0, 0}, {0, 1}, {}}});
  // 1000 units on 400 pixels: the lines stand 0.4 pixels apart.
  const auto far = draw(b, {0, 0}, 1000);
  EXPECT_GT(far->ink_in({-90, -90}, {90, 90}), 70 * 70 * 9 / 10);
  // Close up they are lines again.
  const auto near = draw(b, {0, 0}, 20);
  EXPECT_TRUE(near->inked({0, 0}, 1));
  EXPECT_FALSE(near->inked({0, 0.5}, 0));
}

}  // namespace

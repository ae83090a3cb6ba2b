// Geometry: the 2D tests behind the selection modes, and entity extents
// (text boxes, bulges, block references) from small drawings.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kvdhost/dxf/dxf.h"
#include "kvdhost/geom/geom.h"
#include "tests/support/dxf_builder.h"

namespace {

using namespace host;
using geom::Arc;
using geom::Box;
using geom::Segment;
using geom::Vec2;

constexpr double kPi = std::numbers::pi;

// A parse failure is recorded but does not stop the test, so the checks that follow run on
// whatever was read. The builder is turned to text here, so entities have to be added before this
// call.
db::Drawing load(const testdxf::Builder &b) {
  db::Drawing d;
  std::string error;
  EXPECT_TRUE(dxf::parse_dxf(b.str(), "test.dxf", d, error)) << error;
  return d;
}

// The box starts zeroed, so a failed lookup of the extent reports the handle and still returns
// defined numbers to compare.
Box extent_of(const db::Drawing &d, const std::string &handle) {
  Box box{};
  EXPECT_TRUE(geom::entity_extent(d, d.find_handle(handle), box)) << handle;
  return box;
}

// Compares side by side, so a failure shows which edge is wrong. The tolerance absorbs the
// rounding of sines and cosines in rotated and curved shapes.
void expect_box(const Box &want, const Box &got, const std::string &what) {
  constexpr double kClose = 1e-6;
  EXPECT_NEAR(want.minx, got.minx, kClose) << what;
  EXPECT_NEAR(want.miny, got.miny, kClose) << what;
  EXPECT_NEAR(want.maxx, got.maxx, kClose) << what;
  EXPECT_NEAR(want.maxy, got.maxy, kClose) << what;
}

TEST(Geometry, segment_and_arc_against_a_box) {
  const Box window{0, 0, 10, 10};
  struct Case {
    const char *what;
    Segment s;
    bool touches;
  };
  // Touching counts, even at a single edge point. The diagonal is the case that a comparison of
  // bounding boxes gets wrong: its own box, 9 to 11.5 both ways, overlaps the window, but it runs
  // along x + y = 20.5 while the window's corner has the sum 20.
  const Case segments[] = {
      {"inside", {{1, 1}, {2, 2}}, true},
      {"crossing one edge", {{5, 5}, {15, 5}}, true},
      {"passing through", {{-5, 5}, {15, 5}}, true},
      {"ending on the edge", {{10, 5}, {15, 5}}, true},
      {"diagonal past a corner", {{9, 11.5}, {11.5, 9}}, false},
      {"outside", {{11, 0}, {11, 10}}, false},
      {"a point inside", {{3, 3}, {3, 3}}, true},
  };
  for (const Case &c : segments) EXPECT_EQ(c.touches, geom::segment_touches_box(c.s, window)) << c.what;

  // An arc whose chord stays outside the window while its curve enters it.
  Arc bow{{5, 20}, 12, kPi * 1.25, kPi * 0.5};
  // An arc is centre, radius, start angle and sweep in radians. This one runs from 225 to 315
  // degrees: its ends lie at y = 20 - 12 * sin 45, about 11.5, above the window's top at 10, while
  // its lowest point at 270 degrees is y = 8.
  Segment chord{geom::arc_start_point(bow), geom::arc_end_point(bow)};
  EXPECT_FALSE(geom::segment_touches_box(chord, window));
  EXPECT_TRUE(geom::arc_touches_box(bow, window));
  // The other half of that circle stays away from the window.
  Arc far{{5, 20}, 12, kPi * 0.25, kPi * 0.5};
  // From 45 to 135 degrees the curve stays between about y = 28.5 and y = 32.
  EXPECT_FALSE(geom::arc_touches_box(far, window));
  // A circle around the window touches nothing of it.
  EXPECT_FALSE(geom::arc_touches_box({{5, 5}, 20, 0, 2 * kPi}, window));
}

TEST(Geometry, arc_extent_takes_the_quadrant_points_it_passes) {
  // A quarter arc's box comes from its two ends alone, (10, 0) and (0, 10). The full circle below
  // needs all four quadrant points, since its start and end coincide.
  expect_box({0, 0, 10, 10}, geom::arc_extent({{0, 0}, 10, 0, kPi / 2}), "first quadrant");
  expect_box({-10, -10, 10, 10}, geom::arc_extent({{0, 0}, 10, 0, 2 * kPi}), "circle");
  // From 315 to 45 degrees: through angle 0, not through 180.
  double c = 10 * std::cos(kPi / 4);
  // Both ends have x = 7.07, so the right side of 10 can only come from the quadrant point at
  // angle 0, which the sweep reaches by passing 360 degrees.
  expect_box({c, -c, 10, c}, geom::arc_extent({{0, 0}, 10, kPi * 1.75, kPi / 2}), "across zero");
}

TEST(Geometry, concave_polygon_tests) {
  // A U shape: the notch between x 4..6 reaches down to y 2.
  const std::vector<Vec2> u{{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 2}, {4, 2}, {4, 10}, {0, 10}};
  // The first point is in the left arm and the second is in the notch. Both lie within the
  // polygon's bounding box, so only a true containment test tells them apart.
  EXPECT_TRUE(geom::polygon_contains(u, {2, 5}));
  EXPECT_FALSE(geom::polygon_contains(u, {5, 5}));
  EXPECT_TRUE(geom::polygon_contains(u, {5, 2}));  // on the boundary
  EXPECT_TRUE(geom::segment_inside_polygon({{1, 1}, {9, 1}}, u));
  EXPECT_FALSE(geom::segment_inside_polygon({{2, 5}, {8, 5}}, u));  // both ends in, crosses the notch
  EXPECT_TRUE(geom::segment_inside_polygon({{4, 2}, {6, 2}}, u));   // along the boundary
  // This circle spans y 0.5 to 1.5, between the bottom edge and the notch's floor at y = 2. With
  // radius 1.5 it spans -0.5 to 2.5 and leaves the polygon at both places.
  EXPECT_TRUE(geom::arc_inside_polygon({{5, 1}, 0.5, 0, 2 * kPi}, u));
  EXPECT_FALSE(geom::arc_inside_polygon({{5, 1}, 1.5, 0, 2 * kPi}, u));
}

TEST(Geometry, segments_meet_when_crossing_or_touching) {
  EXPECT_TRUE(geom::segments_meet({{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}));
  EXPECT_TRUE(geom::segments_meet({{0, 0}, {10, 0}}, {{10, 0}, {10, 5}}));   // end to end
  EXPECT_TRUE(geom::segments_meet({{0, 0}, {10, 0}}, {{5, 0}, {15, 0}}));    // overlapping
  EXPECT_FALSE(geom::segments_meet({{0, 0}, {10, 0}}, {{11, 0}, {15, 0}}));  // collinear apart
  // The second segment starts 0.01 above the first, so touching is not stretched by a tolerance of
  // that size.
  EXPECT_FALSE(geom::segments_meet({{0, 0}, {10, 0}}, {{5, 0.01}, {5, 5}}));
}

TEST(Geometry, text_advance_counts_characters_and_control_codes) {
  EXPECT_DOUBLE_EQ(2 * geom::kSingleByteAdvance, geom::text_advance("AB"));
  // The second byte of the double-byte character equals an ASCII backslash and must be taken as
  // part of that character, not counted by itself. The literal is split because a hex escape would
  // otherwise swallow the A.
  EXPECT_DOUBLE_EQ(geom::kSingleByteAdvance + geom::kDoubleByteAdvance, geom::text_advance("\x83\x5C"
                                                                                           "A"));
  // %%u only switches underlining and takes no room, while %%d draws one degree sign, so with the
  // C there are two characters.
  EXPECT_DOUBLE_EQ(2 * geom::kSingleByteAdvance, geom::text_advance("%%u%%dC"));
  // The three digits after %% name one character, so the code and the A make two advances.
  EXPECT_DOUBLE_EQ(2 * geom::kSingleByteAdvance, geom::text_advance("%%177A"));
}

// "AB" at height 2.5 is 5 wide; the box runs from the baseline up.
TEST(Geometry, text_box_follows_justification) {
  testdxf::Builder b;
  struct Case {
    const char *what;
    std::string handle;
    Box box;
  };
  std::vector<Case> cases;
  // Stores the handle next to the expected box, since the entities are read back only after the
  // whole drawing is built; the handle is what links a case to its parsed entity.
  auto add = [&](const char *what, testdxf::Ent &e, Box box) { cases.push_back({what, e.handle(), box}); };
  add("left baseline", b.text("AB", {10, 20}, 2.5), {10, 20, 15, 22.5});
  add("center", b.text("AB", {10, 20}, 2.5).justify(1, 0), {7.5, 20, 12.5, 22.5});
  add("right", b.text("AB", {10, 20}, 2.5).justify(2, 0), {5, 20, 10, 22.5});
  // Middle centres on both axes: 10 plus or minus 2.5 across and 20 plus or minus 1.25 up. The
  // centre case above moves the text only along the baseline.
  add("middle", b.text("AB", {10, 20}, 2.5).justify(4, 0), {7.5, 18.75, 12.5, 21.25});
  add("top left", b.text("AB", {10, 20}, 2.5).justify(0, 3), {10, 17.5, 15, 20});
  add("middle center", b.text("AB", {10, 20}, 2.5).justify(1, 2), {7.5, 18.75, 12.5, 21.25});
  // The text is 5 wide and its two points are 10 apart. Aligned scales both directions by 2,
  // giving height 5; fit, in the next case, stretches only the width and keeps 2.5.
  add("aligned keeps proportions", b.text("AB", {0, 0}, 2.5).justify(3, 0).align({10, 0}), {0, 0, 10, 5});
  add("fit keeps the height", b.text("AB", {0, 0}, 2.5).justify(5, 0).align({10, 0}), {0, 0, 10, 2.5});
  // A quarter turn sends the text's length up the y axis and its height towards negative x.
  add("rotated 90", b.text("AB", {0, 0}, 2.5).rotation(90), {-2.5, 0, 0, 5});
  add("width factor", b.text("AB", {0, 0}, 2.5).width(0.5), {0, 0, 2.5, 2.5});
  add("double-byte",
      b.text("\x93\x5F"
             "A",
             {0, 0}, 2),
      {0, 0, 2 * (geom::kDoubleByteAdvance + geom::kSingleByteAdvance), 2});
  db::Drawing d = load(b);
  // All cases share one parsed drawing, so each extent also has to be independent of its
  // neighbours.
  for (const Case &c : cases) expect_box(c.box, extent_of(d, c.handle), c.what);
}

TEST(Geometry, curves_and_polylines_have_exact_extents) {
  testdxf::Builder b;
  std::string arc = b.arc({0, 0}, 10, 0, 90).handle();
  std::string circle = b.circle({5, 5}, 2).handle();
  // A positive bulge of 1 is a half circle counter-clockwise: below this chord.
  std::string lw = b.lwpolyline({{0, 0}, {10, 0}}, {1}).handle();
  std::string closed = b.lwpolyline({{0, 0}, {10, 0}, {10, 5}}).closed().handle();
  std::string pl = b.polyline({{0, 0}, {3, 4}, {-2, 6}}).handle();
  std::string solid = b.solid({0, 0}, {4, 0}, {0, 3}, {4, 3}).handle();
  // The extrusion direction (0, 0, -1) turns the entity's x axis round and keeps its y axis, so
  // the arc of the first quadrant lands in the second.
  std::string mirrored = b.arc({0, 0}, 10, 0, 90).raw(210, "0").raw(220, "0").raw(230, "-1").handle();
  db::Drawing d = load(b);
  expect_box({0, 0, 10, 10}, extent_of(d, arc), "arc");
  expect_box({3, 3, 7, 7}, extent_of(d, circle), "circle");
  expect_box({0, -5, 10, 0}, extent_of(d, lw), "bulge");
  expect_box({0, 0, 10, 5}, extent_of(d, closed), "closed lwpolyline");
  expect_box({-2, 0, 3, 6}, extent_of(d, pl), "polyline through its vertices");
  expect_box({0, 0, 4, 3}, extent_of(d, solid), "solid");
  expect_box({-10, 0, 0, 10}, extent_of(d, mirrored), "arc seen from below");
}

TEST(Geometry, other_entity_types_have_extents) {
  testdxf::Builder b;
  std::string point = b.point({3, 4}).handle();
  // Group 11 is the end of the major axis relative to the centre, and 40 is the ratio of minor to
  // major: 10 * 0.5 gives the half height of 5. The parameters from 0 to 2 pi make it a whole
  // ellipse.
  std::string ellipse = b.entity("ELLIPSE")
                            .raw(100, "AcDbEllipse")
                            .raw(10, 0.0)
                            .raw(20, 0.0)
                            .raw(30, 0.0)
                            .raw(11, 10.0)
                            .raw(21, 0.0)
                            .raw(31, 0.0)
                            .raw(40, 0.5)
                            .raw(41, 0.0)
                            .raw(42, 2 * kPi)
                            .handle();
  // Attachment 1 is top left: the box hangs below the insertion point.
  std::string mtext = b.entity("MTEXT")
                          .raw(100, "AcDbMText")
                          .raw(10, 0.0)
                          .raw(20, 0.0)
                          .raw(30, 0.0)
                          .raw(40, 2.5)
                          .raw(71, 1)
                          .raw(1, "AB\\PC")
                          .handle();
  db::Drawing d = load(b);
  expect_box({3, 4, 3, 4}, extent_of(d, point), "point");
  expect_box({-10, -5, 10, 5}, extent_of(d, ellipse), "ellipse");
  // \P starts a second line, placed 5/3 of the text height below the first. The height is
  // therefore 2.5 * (1 + 5/3), about 6.67, and the width of 5 comes from the longer line, AB.
  expect_box({0, -2.5 * (1 + 5.0 / 3), 5, 0}, extent_of(d, mtext), "two-line mtext");
}

TEST(Geometry, insert_transforms_its_block) {
  testdxf::Builder b;
  b.block("DASH").line({0, 0}, {10, 0});
  // The base point is what lands on the insertion point, so an insert at the origin shifts this
  // line from 0..10 to -5..5.
  b.block("CENTRED", {5, 0}).line({0, 0}, {10, 0});
  b.block("QUARTER").arc({0, 0}, 1, 0, 90);
  b.block("INNER").line({0, 0}, {1, 0});
  // The inner line starts at (10, 0) and is turned upright, reaching (10, 1). When OUTER is
  // inserted at scale 2, both the offset and the length double, to (20, 0) and (20, 2).
  b.block("OUTER").insert("INNER", {10, 0}).rotation(90);
  b.block("EMPTY");
  b.block("TAGGED").line({0, 0}, {1, 0});
  struct Case {
    const char *what;
    std::string handle;
    Box box;
  };
  // A block with nothing to measure, or one that is not defined, still has an extent: the
  // insertion point alone. Mirroring puts the dash to the left of its insertion point, from 100
  // down to 90. In the attribute case the text reaches (5, 12.5) and widens the box beyond the
  // block's own line.
  const Case cases[] = {
      {"moved and scaled", b.insert("DASH", {100, 50}).scale(2, 2).handle(), {100, 50, 120, 50}},
      {"rotated", b.insert("DASH", {100, 50}).rotation(90).handle(), {100, 50, 100, 60}},
      {"mirrored", b.insert("DASH", {100, 50}).scale(-1, 1).handle(), {90, 50, 100, 50}},
      {"base point", b.insert("CENTRED", {0, 0}).handle(), {-5, 0, 5, 0}},
      {"arc mirrored", b.insert("QUARTER", {0, 0}).scale(-1, 1).handle(), {-1, 0, 0, 1}},
      {"arc rotated", b.insert("QUARTER", {0, 0}).rotation(180).handle(), {-1, -1, 0, 0}},
      {"nested", b.insert("OUTER", {0, 0}).scale(2, 2).handle(), {20, 0, 20, 2}},
      {"empty block", b.insert("EMPTY", {7, 8}).handle(), {7, 8, 7, 8}},
      {"attribute included", b.insert("TAGGED", {0, 0}).attrib("NO", "AB", {0, 10}, 2.5).handle(), {0, 0, 5, 12.5}},
      {"unknown block", b.insert("NOWHERE", {3, 4}).handle(), {3, 4, 3, 4}},
  };
  db::Drawing d = load(b);
  for (const Case &c : cases) expect_box(c.box, extent_of(d, c.handle), c.what);
}

TEST(Geometry, block_that_holds_itself_ends) {
  testdxf::Builder b;
  testdxf::Block &loop = b.block("LOOP");
  loop.line({0, 0}, {1, 0});
  // Following this reference once would widen the box to x = 2, and following it on would never
  // end. The expected box holds just the line, so the inner insert adds nothing.
  loop.insert("LOOP", {1, 0});
  std::string h = b.insert("LOOP", {0, 0}).handle();
  db::Drawing d = load(b);
  expect_box({0, 0, 1, 0}, extent_of(d, h), "self-reference skipped");
}

// A multiple insert places its block once per column and row; a hostile one
// of 32767 x 32767 cells is cut short.
TEST(Geometry, insert_placements_give_one_transform_per_cell) {
  testdxf::Builder b;
  b.block("CELL", {1, 0}).line({1, 0}, {2, 0});
  // Groups 70 and 71 are the columns and rows, 44 and 45 their spacing: 2 * 3 = 6 cells, 10 apart
  // across and 5 apart up.
  const std::string grid = b.insert("CELL", {100, 0}).raw(70, 2).raw(71, 3).raw(44, 10.0).raw(45, 5.0).handle();
  const std::string turned = b.insert("CELL", {0, 0}).rotation(90).scale(2, 2).handle();
  const std::string hostile = b.insert("CELL", {0, 0}).raw(70, 32767).raw(71, 32767).handle();
  db::Drawing d = load(b);
  const auto cells = geom::insert_placements(d, d.entities[d.find_handle(grid)]);
  ASSERT_EQ(cells.size(), 6u);
  // The last cell is the second column of the third row: 100 + 10 across and 2 * 5 up. The block's
  // base point is (1, 0), so applying the transform to it has to give that cell's insertion point.
  const Vec2 last = cells.back().apply({1, 0});  // the base point lands on the insertion point
  EXPECT_NEAR(last.x, 110, 1e-9);
  EXPECT_NEAR(last.y, 10, 1e-9);
  const auto one = geom::insert_placements(d, d.entities[d.find_handle(turned)]);
  ASSERT_EQ(one.size(), 1u);
  // Traces the order of the steps: (2, 0) less the base point is (1, 0), scaled by 2 it is (2, 0),
  // and turned by 90 degrees it is (0, 2).
  const Vec2 end = one[0].apply({2, 0});
  EXPECT_NEAR(end.x, 0, 1e-9);
  EXPECT_NEAR(end.y, 2, 1e-9);
  // Uncut, this grid would need over a billion transforms, one for each cell. The extent also has
  // to succeed on it, which the last check covers.
  EXPECT_LT(geom::insert_placements(d, d.entities[d.find_handle(hostile)]).size(), 100'000u);
  Box box;
  EXPECT_TRUE(geom::entity_extent(d, d.find_handle(hostile), box));
}

// A text's box starts at the baseline's start and runs along, then up.
TEST(Geometry, text_shape_gives_the_box_of_texts_and_attributes) {
  testdxf::Builder b;
  b.block("TAGGED").line({0, 0}, {1, 0});
  const std::string text = b.text("AB", {10, 20}, 2).rotation(90).handle();
  const testdxf::Ent &insert = b.insert("TAGGED", {0, 0}).attrib("NO", "\x93\x5F", {5, 5}, 4);
  const std::string empty = b.text("", {3, 4}, 2).handle();
  db::Drawing d = load(b);
  const geom::Shape box = geom::text_shape(d.entities[d.find_handle(text)]);
  ASSERT_EQ(box.areas.size(), 1u);
  // Corners go round the box: start of the baseline, its end, the corner above the end, and the
  // corner above the start.
  const auto &corners = box.areas[0];
  EXPECT_NEAR(corners[0].x, 10, 1e-9);
  EXPECT_NEAR(corners[1].y, 24, 1e-9);  // two characters of 2 along the rotated baseline
  EXPECT_NEAR(corners[3].x, 8, 1e-9);   // up is to the left
  const geom::Shape attribute = geom::text_shape(d.entities[d.find_handle(insert.attrib_handle("NO"))]);
  ASSERT_EQ(attribute.areas.size(), 1u);
  // Corner 2 is diagonally opposite the start. One double-byte character at height 4 is 4 wide, so
  // from (5, 5) it lies at (9, 9).
  EXPECT_NEAR(attribute.areas[0][2].x, 9, 1e-9);
  EXPECT_NEAR(attribute.areas[0][2].y, 9, 1e-9);
  const geom::Shape point = geom::text_shape(d.entities[d.find_handle(empty)]);
  // An empty text has no width, so its shape is a single point and not an area of zero size.
  EXPECT_TRUE(point.areas.empty());
  ASSERT_EQ(point.points.size(), 1u);
}

}  // namespace

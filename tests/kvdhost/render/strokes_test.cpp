// Lines as they are stroked: polyline widths filled, linetypes dashed at
// their scale; and the other entity kinds the display draws.
#include <gtest/gtest.h>

#include "drawn.h"

namespace {

using rendertest::draw;
using testdxf::Pt;

TEST(Strokes, polyline_widths_are_filled_bands) {
  struct Case {
    const char *what;
    bool lw;
  };
  for (const Case &c : {Case{"LWPOLYLINE", true}, Case{"POLYLINE", false}}) {
    testdxf::Builder b;
    auto &p = c.lw ? b.lwpolyline({{-40, 0}, {40, 0}}) : b.polyline({{-40, 0}, {40, 0}});
    // An LWPOLYLINE carries one constant width in group 43, a POLYLINE its default start and end
    // widths in 40 and 41. Equal values there must give the same band.
    if (c.lw)
      p.raw(43, 10.0);
    else
      p.raw(40, 10.0).raw(41, 10.0);
    const auto d = draw(b, {0, 0}, 100);
    // A width of 10 reaches 5 to either side of the line, so 4 is inside the band and 6 is
    // outside.
    EXPECT_TRUE(d->inked({0, 4}, 0)) << c.what;
    EXPECT_TRUE(d->inked({0, -4}, 0)) << c.what;
    EXPECT_FALSE(d->inked({0, 6}, 0)) << c.what;
    // The box is 60 by 8 units at four pixels a unit, 240 by 32 or 7680 pixels. More than nine
    // tenths of them, 6912, must be inked, which two outlines with an empty middle would not
    // reach.
    EXPECT_GT(d->ink_in({-30, -4}, {30, 4}), 60 * 4 * 8 * 4 * 9 / 10) << c.what;
  }
}

TEST(Strokes, a_wide_polyline_turning_a_corner_leaves_no_notch) {
  testdxf::Builder b;
  b.lwpolyline({{-30, -30}, {30, -30}, {30, 30}}).raw(43, 10.0);
  const auto d = draw(b, {0, 0}, 100);
  // The lower band ends at x = 30 and the upright one starts at y = -30, so (32, -32) lies in
  // neither and is inked only if the join is filled. The outer edges meet at (35, -35), which
  // leaves (37, -37) outside.
  EXPECT_TRUE(d->inked({32, -32}, 0));
  EXPECT_FALSE(d->inked({37, -37}, 0));
}

TEST(Strokes, a_tapering_width_narrows_along_the_segment) {
  testdxf::Builder b;
  // The POLYLINE's default widths: 20 at each segment's start, none at its end.
  b.polyline({{-40, 0}, {40, 0}}).raw(40, 20.0).raw(41, 0.0);
  const auto d = draw(b, {0, 0}, 100);
  // At x = -35 the line has run 5 of its 80 units, so the width is 18.75 and reaches 9.4 from the
  // middle, past 8. At x = 35 it is down to 1.25.
  EXPECT_TRUE(d->inked({-35, 8}, 0));
  EXPECT_FALSE(d->inked({35, 8}, 0));
}

TEST(Strokes, a_wide_bulge_is_a_filled_arc) {
  testdxf::Builder b;
  // A half circle of radius 30 above the x axis, 6 wide.
  b.lwpolyline({{30, 0}, {-30, 0}}, {1}).raw(43, 6.0);
  const auto d = draw(b, {0, 0}, 100);
  // The band runs from radius 27 to 33, so 30 and 32 are both in it. The centre stays empty
  // because the stroke is filled, not the half disc, and (0, -30) would be inked if the bulge
  // turned the wrong way.
  EXPECT_TRUE(d->inked({0, 30}, 0));
  EXPECT_TRUE(d->inked({0, 32}, 0));
  EXPECT_FALSE(d->inked({0, 0}, 0));
  EXPECT_FALSE(d->inked({0, -30}, 0));
}

TEST(Strokes, linetypes_dash_lines_at_their_scale) {
  struct Case {
    const char *what;
    double entity_scale, drawing_scale;
    double dash;  // drawn length, then as long a gap
  };
  // The dash is the defined 5 times both scales, so doubling either one gives 10.
  const Case cases[] = {{"as defined", 1, 1, 5}, {"entity scale", 2, 1, 10}, {"drawing scale", 1, 2, 10}};
  for (const Case &c : cases) {
    testdxf::Builder b;
    b.linetype("DASHED", {5, -5});
    b.header("$LTSCALE", 40, std::to_string(c.drawing_scale));
    b.line({0, 0}, {45, 0}).linetype("DASHED").raw(48, c.entity_scale);
    const auto d = draw(b, {20, 0}, 60);
    // The samples are the middles of the first dash, the first gap and the second dash: 2.5, 7.5
    // and 12.5 for a dash of 5.
    EXPECT_TRUE(d->inked({c.dash / 2, 0}, 0)) << c.what;
    EXPECT_FALSE(d->inked({c.dash * 1.5, 0}, 0)) << c.what;
    EXPECT_TRUE(d->inked({c.dash * 2.5, 0}, 0)) << c.what;
  }
}

TEST(Strokes, a_layer_linetype_dashes_its_bylayer_entities_and_dots_are_drawn) {
  testdxf::Builder b;
  // One period is 20 long: a dash from 0 to 10, a gap to 15, a dot of no length at 15 and a gap to
  // 20. The next dash then covers 25.
  b.linetype("DASHDOT", {10, -5, 0, -5});
  b.layer("CENTER", 7, "DASHDOT");
  b.line({0, 0}, {40, 0}).layer("CENTER");
  const auto d = draw(b, {20, 0}, 60);
  EXPECT_TRUE(d->inked({5, 0}, 0));
  EXPECT_FALSE(d->inked({12.5, 0}, 0));
  EXPECT_TRUE(d->inked({15, 0}, 1));  // the dot
  EXPECT_FALSE(d->inked({17.5, 0}, 0));
  EXPECT_TRUE(d->inked({25, 0}, 0));
}

TEST(Strokes, byblock_linetypes_in_a_block_take_the_linetype_of_the_reference) {
  struct Case {
    const char *what;
    const char *own;    // the INSERT's linetype ("" none)
    const char *layer;  // its layer's linetype
    bool dashed;
  };
  // A BYBLOCK line takes what the outermost reference resolves to: its own linetype, or its
  // layer's when it names none or says BYLAYER.
  const Case cases[] = {{"its own linetype", "DASHED", "CONTINUOUS", true},
                        {"its layer's linetype", "", "DASHED", true},
                        {"BYLAYER on a continuous layer", "BYLAYER", "CONTINUOUS", false}};
  for (const Case &c : cases) {
    testdxf::Builder b;
    b.linetype("DASHED", {5, -5});
    b.layer("HERE", 7, c.layer);
    auto &inner = b.block("INNER");
    inner.line({0, 0}, {45, 0}).linetype("BYBLOCK");
    // Through a nested reference that passes its own BYBLOCK linetype down.
    b.block("OUTER").insert("INNER", {0, 0}).linetype("BYBLOCK");
    auto &reference = b.insert("OUTER", {0, 0}).layer("HERE");
    // Without the call the INSERT names no linetype at all, which must act like BYLAYER.
    if (*c.own) reference.linetype(c.own);
    const auto d = draw(b, {20, 0}, 60);
    EXPECT_TRUE(d->inked({2.5, 0}, 0)) << c.what;
    // 7.5 is the middle of the first gap, so it is inked only when the line came out continuous.
    EXPECT_EQ(d->inked({7.5, 0}, 0), !c.dashed) << c.what;
    EXPECT_TRUE(d->inked({12.5, 0}, 0)) << c.what;
  }
}

TEST(Strokes, points_solids_traces_and_faces_are_drawn) {
  testdxf::Builder b;
  b.point({-40, 40});
  // The corners of a SOLID or TRACE go in a zigzag, the third above the first and the fourth above
  // the second. Joined in the order given they would make a bow tie.
  b.solid({-30, -30}, {-10, -30}, {-30, -10}, {-10, -10});
  b.entity("TRACE")
      .raw(10, 10.0)
      .raw(20, -30.0)
      .raw(11, 30.0)
      .raw(21, -30.0)
      .raw(12, 10.0)
      .raw(22, -10.0)
      .raw(13, 30.0)
      .raw(23, -10.0);
  // A 3DFACE gives its corners in order round the outline, unlike the two above, and only its
  // edges are drawn.
  b.entity("3DFACE")
      .raw(10, 10.0)
      .raw(20, 10.0)
      .raw(30, 5.0)
      .raw(11, 30.0)
      .raw(21, 10.0)
      .raw(31, 5.0)
      .raw(12, 30.0)
      .raw(22, 30.0)
      .raw(32, 5.0)
      .raw(13, 10.0)
      .raw(23, 30.0)
      .raw(33, 5.0);
  const auto d = draw(b, {0, 0}, 100);
  EXPECT_TRUE(d->inked({-40, 40}, 1));
  EXPECT_TRUE(d->inked({-20, -20}, 0));  // the solid's middle
  EXPECT_TRUE(d->inked({20, -20}, 0));   // the trace's middle
  EXPECT_TRUE(d->inked({20, 10}, 1));    // the face's edge, seen from above
  EXPECT_FALSE(d->inked({20, 20}, 1));   // its middle stays open
}

TEST(Strokes, a_face_hides_the_edges_its_flags_name) {
  testdxf::Builder b;
  // Flag 2: the edge from the second corner to the third is hidden.
  b.entity("3DFACE")
      .raw(10, -30.0)
      .raw(20, -30.0)
      .raw(11, 30.0)
      .raw(21, -30.0)
      .raw(12, 30.0)
      .raw(22, 30.0)
      .raw(13, -30.0)
      .raw(23, 30.0)
      .raw(70, 2);
  const auto d = draw(b, {0, 0}, 100);
  // The edges on either side of the hidden one must stay, so a flag that hid the wrong edge or the
  // whole face would show here.
  EXPECT_TRUE(d->inked({0, -30}, 1));
  EXPECT_FALSE(d->inked({30, 0}, 1));
  EXPECT_TRUE(d->inked({0, 30}, 1));
}

TEST(Strokes, a_leader_has_its_arrowhead_at_its_first_vertex) {
  testdxf::Builder b;
  b.header("$DIMASZ", 40, "10");
  // Group 71 turns the arrowhead on and 76 is the number of vertices, which follow as repeated 10
  // and 20 pairs.
  b.entity("LEADER").raw(71, 1).raw(76, 2).raw(10, -40.0).raw(20, 0.0).raw(10, 40.0).raw(20, 0.0);
  const auto d = draw(b, {0, 0}, 100);
  // The head runs 10 units from x = -40, as $DIMASZ says. At -33 it must have spread at least 1 to
  // either side, and by -20 only the thin line is left.
  EXPECT_TRUE(d->inked({-33, 1}, 0));     // inside the arrowhead, off the line
  EXPECT_FALSE(d->inked({-20, 1.5}, 0));  // beside the line past it
}

TEST(Strokes, leaders_and_dimensions_are_drawn) {
  testdxf::Builder b;
  // The DIMENSION names this block in group 2, and its picture comes from there: the line at y =
  // -30 is in no other entity.
  b.block("*D1").line({-30, -30}, {30, -30});
  b.entity("DIMENSION").raw(2, std::string("*D1")).raw(10, 0.0).raw(20, 0.0).raw(70, 0);
  b.entity("LEADER").raw(76, 3).raw(10, -30.0).raw(20, 30.0).raw(10, 0.0).raw(20, 30.0).raw(10, 0.0).raw(20, 10.0);
  const auto d = draw(b, {0, 0}, 100);
  EXPECT_TRUE(d->inked({0, -30}, 1));
  // One sample on each of the leader's two segments, so a leader that stopped at its second vertex
  // would fail.
  EXPECT_TRUE(d->inked({-15, 30}, 1));
  EXPECT_TRUE(d->inked({0, 20}, 1));
}

}  // namespace

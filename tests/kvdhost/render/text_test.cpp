// TEXT, ATTRIB and ATTDEF drawn at their height: capitals stand as tall as
// the height, widened by the width factor (their own or their style's),
// slanted by the oblique angle, placed by their justification.
#include <gtest/gtest.h>

#include <cmath>

#include "drawn.h"

namespace {

using rendertest::draw;
using rendertest::Vec2;

constexpr double kHeight = 20;
constexpr double kTolerance = 0.75;  // drawing units: three pixels at four pixels a unit

TEST(Text, capitals_stand_as_tall_as_the_text_height) {
  struct Case {
    const char *what;
    bool attribute;
  };
  for (const Case &c : {Case{"TEXT", false}, Case{"ATTRIB", true}}) {
    testdxf::Builder b;
    b.block("B").attdef("TAG", {0, 0}, kHeight);
    if (c.attribute)
      b.insert("B", {-40, 0}).attrib("TAG", "HEH", {-40, 0}, kHeight);
    else
      b.text("HEH", {-40, 0}, kHeight);
    const auto d = draw(b, {0, 0}, 100);
    Vec2 low, high;
    ASSERT_TRUE(d->ink_extent({-50, -50}, {50, 50}, low, high)) << c.what;
    EXPECT_NEAR(low.y, 0, kTolerance) << c.what;
    EXPECT_NEAR(high.y, kHeight, kTolerance) << c.what;
    EXPECT_NEAR(low.x, -40, 2 * kTolerance) << c.what;
  }
}

TEST(Text, constant_attdef_in_a_block_is_drawn_at_its_height_scaled_by_the_insert) {
  testdxf::Builder b;
  b.block("B").attdef("TAG", {0, 0}, 10, "HH").flags(2);
  b.insert("B", {-30, -10}).scale(2, 2);
  const auto d = draw(b, {0, 0}, 100);
  Vec2 low, high;
  ASSERT_TRUE(d->ink_extent({-50, -50}, {50, 50}, low, high));
  EXPECT_NEAR(high.y - low.y, 20, kTolerance);
}

double ink_width(const testdxf::Builder &b) {
  const auto d = draw(b, {0, 0}, 100);
  Vec2 low, high;
  if (!d->ink_extent({-50, -50}, {50, 50}, low, high)) return 0;
  return high.x - low.x;
}

TEST(Text, the_style_width_factor_widens_and_the_own_one_wins) {
  testdxf::Builder plain, wide, own;
  plain.text("HHH", {-45, 0}, 10);
  wide.text_style("WIDE", 2);
  wide.text("HHH", {-45, 0}, 10).style("WIDE");
  own.text_style("WIDE", 2);
  own.text("HHH", {-45, 0}, 10).style("WIDE").width(0.5);
  const double w = ink_width(plain);
  ASSERT_GT(w, 10);
  EXPECT_NEAR(ink_width(wide) / w, 2, 0.1);
  EXPECT_NEAR(ink_width(own) / w, 0.5, 0.1);
}

TEST(Text, the_style_oblique_angle_slants_the_capitals) {
  testdxf::Builder upright, slanted;
  upright.text("I", {0, 0}, kHeight);
  slanted.text_style("SLANT", 1, 30);
  slanted.text("I", {0, 0}, kHeight).style("SLANT");
  const auto u = draw(upright, {0, 0}, 100), s = draw(slanted, {0, 0}, 100);
  Vec2 ub_low, ub_high, ut_low, ut_high, sb_low, sb_high, st_low, st_high;
  // The stroke's foot and its top, each in a thin band.
  ASSERT_TRUE(u->ink_extent({-50, 1}, {50, 3}, ub_low, ub_high));
  ASSERT_TRUE(u->ink_extent({-50, 17}, {50, 19}, ut_low, ut_high));
  ASSERT_TRUE(s->ink_extent({-50, 1}, {50, 3}, sb_low, sb_high));
  ASSERT_TRUE(s->ink_extent({-50, 17}, {50, 19}, st_low, st_high));
  EXPECT_NEAR(ut_low.x - ub_low.x, 0, kTolerance);
  EXPECT_NEAR(st_low.x - sb_low.x, 16 * std::tan(30 * 3.14159265 / 180), 2 * kTolerance);
}

TEST(Text, justification_places_the_text_on_its_alignment_point) {
  struct Case {
    int horizontal, vertical;
    double left_of, right_of, below, above;  // how far the ink reaches from the point
  };
  // Right on the baseline: all ink to the left; centred in the middle: on both sides.
  const Case cases[] = {{2, 0, 1, 0, 0, 1}, {1, 2, 1, 1, 1, 1}, {0, 3, 0, 1, 1, 0}};
  for (const Case &c : cases) {
    testdxf::Builder b;
    b.text("HHHH", {0, 0}, kHeight).justify(c.horizontal, c.vertical);
    const auto d = draw(b, {0, 0}, 100);
    Vec2 low, high;
    ASSERT_TRUE(d->ink_extent({-50, -50}, {50, 50}, low, high));
    const std::string what = std::to_string(c.horizontal) + "," + std::to_string(c.vertical);
    EXPECT_EQ(low.x<-kTolerance, c.left_of> 0) << what;
    EXPECT_EQ(high.x > kTolerance, c.right_of > 0) << what;
    EXPECT_EQ(low.y<-kTolerance, c.below> 0) << what;
    EXPECT_EQ(high.y > kTolerance, c.above > 0) << what;
    EXPECT_NEAR(high.y - low.y, kHeight, kTolerance) << what;
  }
}

}  // namespace

// MTEXT: inline codes read into stretches, lines wrapped in the box, spaced,
// placed by the attachment point and turned by the direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "drawn.h"
#include "kvdhost/render/mtext.h"
#include "kvdhost/render/palette.h"

namespace {

using host::render::MtextStretch;
using host::render::read_mtext;
using rendertest::draw;
using rendertest::Vec2;

// Flattens the stretches into one string so a case can be compared at a glance: a stacked part
// follows its upper text after a bar, and a paragraph end shows as a pilcrow. "\S1/2;" thus
// becomes "1|2".
QString joined(const std::vector<MtextStretch> &stretches) {
  QString out;
  for (const auto &s : stretches) {
    out += s.text;
    if (s.stacked) out += u'|' + s.stacked_under;
    if (s.paragraph_end) out += u'¶';
  }
  return out;
}

// Covers the text that is left once the codes are taken out. Codes that only change the look
// vanish up to their semicolon, while an unreadable one such as "\U+zz" loses just its backslash
// and keeps the rest as text.
TEST(Mtext, inline_codes_become_stretches_and_characters) {
  struct Case {
    const char *value;
    const char16_t *shown;
  };
  const Case cases[] = {
      {"A\\PB", u"A¶B"},
      {"{\\fArial|b1;Bold} plain", u"Bold plain"},
      {"\\H2x;big\\H0.5x;small", u"bigsmall"},
      {"\\W2;wide\\Q15;slant\\C1;red\\c255;blue", u"wideslantredblue"},
      {"\\L under\\l \\O over\\o", u" under  over"},
      {"1\\S1/2;\\S3^4;", u"11|23|4"},
      {"\\\\ \\{ \\}", u"\\ { }"},
      {"%%d%%p%%c%%%", u"°±Ø%"},
      {"\\U+2460 \\U+zz", u"① U+zz"},
      {"a\\~b", u"a\u00A0b"},
      {"\\A1;\\pxi0;\\T1.2;x", u"x"},
  };
  for (const Case &c : cases) EXPECT_EQ(joined(read_mtext(c.value, 1, 1, 0)), QString::fromUtf16(c.shown)) << c.value;
}

// The base height here is 2. Inside the braces "\H3;" sets 3 outright, and the closing brace
// brings 2 back. The later "\H0.5x;" multiplies the current height, giving 2 x 0.5 = 1.
TEST(Mtext, looks_follow_the_codes_and_braces_restore_them) {
  const auto s = read_mtext("a{\\H3;\\C1;\\L b}c\\H0.5x;d", 2, 1, 0);
  // Must be an ASSERT, since the lines below index the stretches.
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].height, 2);
  EXPECT_EQ(s[1].height, 3);
  EXPECT_EQ(s[1].colour, host::render::aci_colour(1));
  EXPECT_TRUE(s[1].underline);
  EXPECT_EQ(s[2].height, 2);
  EXPECT_FALSE(s[2].colour.has_value());
  EXPECT_FALSE(s[2].underline);
  EXPECT_EQ(s[3].height, 1);
}

// The final "n" stands outside both braces, so it shows that neither the bold of the first font
// code nor the italic of the second leaks out.
TEST(Mtext, font_codes_keep_bold_and_italic_until_the_brace_closes) {
  const auto s = read_mtext("{\\fArial|b1|i0|c0|p34;B}{\\fArial|b0|i1;I}n", 1, 1, 0);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_TRUE(s[0].bold);
  EXPECT_FALSE(s[0].italic);
  EXPECT_FALSE(s[1].bold);
  EXPECT_TRUE(s[1].italic);
  EXPECT_FALSE(s[2].bold || s[2].italic);
}

// The bytes are 95 5C 5C 50. Read one byte at a time, the two 5C would pass for an escaped
// backslash and the P for a letter, and the paragraph break would be lost; the lead byte has to
// claim the one after it.
TEST(Mtext, code_page_932_text_keeps_a_trail_byte_that_is_a_backslash) {
  // 表 is 0x95 0x5C in code page 932.
  const auto s = read_mtext(testdxf::sjis("表\\P示"), 1, 1, 0);
  EXPECT_EQ(joined(s), QString::fromUtf16(u"表¶示"));
}

// The cases end in mid-code, carry numbers that are missing, negative, tiny or beyond a double's
// range, or stop after a lead byte. Reading must return, and any stretch it gives must have a
// height above zero; giving no stretches passes too.
TEST(Mtext, malformed_codes_never_fail) {
  const char *const cases[] = {"\\",
                               "\\H",
                               "\\Hx;",
                               "\\H1e400;a",
                               "\\S",
                               "\\S^",
                               "{{{{",
                               "}}}}",
                               "\\U+",
                               "\\M+1",
                               "\\M+1zzzz",
                               "%%",
                               "%%%",
                               "^",
                               "\\C;",
                               "\\W-1;a",
                               "\\H0.0000000001x;a",
                               "\x95"};
  for (const char *c : cases) {
    const auto s = read_mtext(c, 1, 1, 0);
    for (const auto &stretch : s) EXPECT_GT(stretch.height, 0) << c;
  }
}

// The line is as tall as its 30-high letter, which leaves 30 - 10 = 20 units for the 10-high one
// to move in: 0 at the bottom, half of it (10) in the middle, all of it (20) at the top. The
// out-of-range "\A7;" behaves as bottom.
TEST(Mtext, alignment_code_sets_a_lower_stretch_at_the_bottom_middle_or_top_of_its_line) {
  struct Case {
    const char *code;
    double raised;  // the small text's baseline above the large one's
  };
  const Case cases[] = {{"", 0}, {"\\A0;", 0}, {"\\A1;", 10}, {"\\A2;", 20}, {"\\A7;", 0}};
  for (const Case &c : cases) {
    testdxf::Builder b;
    b.mtext(std::string(c.code) + "{\\H30;H}H", {0, 0}, 10);
    // Used here for its loading; the check reads the laid-out positions, not pixels, which allows
    // a tolerance of 1e-9.
    const auto d = draw(b, {0, 0}, 100);
    const auto mtext = std::find_if(d->drawing.entities.begin(), d->drawing.entities.end(),
                                    [](const host::db::Entity &e) { return e.type == "MTEXT"; });
    ASSERT_NE(mtext, d->drawing.entities.end());
    const auto pieces = host::render::lay_out_mtext(*mtext, {});
    // Pieces come in text order: the 30-high letter first, then the 10-high one.
    ASSERT_EQ(pieces.size(), 2u) << c.code;
    EXPECT_NEAR(pieces[1].run.at.y - pieces[0].run.at.y, c.raised, 1e-9) << c.code;
  }
}

TEST(Mtext, a_box_width_wraps_the_words_into_lines) {
  testdxf::Builder unwrapped, wrapped;
  unwrapped.mtext("HH HH HH HH", {-45, 40}, 5);
  wrapped.mtext("HH HH HH HH", {-45, 40}, 5, 15);
  const auto u = draw(unwrapped, {0, 0}, 100), w = draw(wrapped, {0, 0}, 100);
  Vec2 ul, uh, wl, wh;
  ASSERT_TRUE(u->ink_extent({-50, -50}, {50, 50}, ul, uh));
  ASSERT_TRUE(w->ink_extent({-50, -50}, {50, 50}, wl, wh));
  // A pixel is 0.25 units here, so 0.75 allows three pixels of error.
  EXPECT_NEAR(uh.y - ul.y, 5, 0.75);  // one line
  EXPECT_LE(wh.x - wl.x, 15.5);       // within the box
  // Four lines: three line pitches of 5/3 the height below the first.
  EXPECT_NEAR(wh.y - wl.y, 5 + 3 * 5 * 5.0 / 3, 1);
}

// The group 44 factor of 2 doubles the pitch of 5/3 the height: 2 x 5 x 5/3 = 16.67. The second
// baseline is expected at 40 - 5 - 16.67 = 18.33.
TEST(Mtext, paragraphs_and_line_spacing_set_the_baselines) {
  testdxf::Builder b;
  b.mtext("H\\PH", {0, 40}, 5).raw(44, 2.0);
  const auto d = draw(b, {0, 0}, 100);
  Vec2 low, high;
  ASSERT_TRUE(d->ink_extent({-50, -50}, {50, 50}, low, high));
  EXPECT_NEAR(high.y, 40, 0.75);  // top-left: the capitals hang from the point
  EXPECT_NEAR(low.y, 40 - 5 - 2 * 5 * 5.0 / 3, 0.75);
}

// Point 1 is the top left corner, 5 the middle and 9 the bottom right. Ink counts as being on a
// side only beyond 0.75 units, three pixels, so a slight spill over the insertion point does not.
TEST(Mtext, attachment_points_place_the_box_around_the_insertion_point) {
  struct Case {
    int attachment;
    bool left_of, right_of, below, above;
  };
  const Case cases[] = {{1, false, true, true, false}, {5, true, true, true, true}, {9, true, false, false, true}};
  for (const Case &c : cases) {
    testdxf::Builder b;
    b.mtext("HHHH", {0, 0}, 10, 0, c.attachment);
    const auto d = draw(b, {0, 0}, 100);
    Vec2 low, high;
    ASSERT_TRUE(d->ink_extent({-50, -50}, {50, 50}, low, high)) << c.attachment;
    EXPECT_EQ(low.x < -0.75, c.left_of) << c.attachment;
    EXPECT_EQ(high.x > 0.75, c.right_of) << c.attachment;
    EXPECT_EQ(low.y < -0.75, c.below) << c.attachment;
    EXPECT_EQ(high.y > 0.75, c.above) << c.attachment;
  }
}

// With the direction along +y the axes swap: the capital height of 10 is measured across x, and
// the length of the text along y. Attachment 7, bottom left, makes the text start at y = -40.
TEST(Mtext, a_direction_vector_turns_the_text) {
  testdxf::Builder b;
  // Along +y: the text runs up from the point, its capitals to the left.
  b.mtext("HHHH", {0, -40}, 10, 0, 7).raw(11, 0.0).raw(21, 1.0).raw(31, 0.0);
  const auto d = draw(b, {0, 0}, 100);
  Vec2 low, high;
  ASSERT_TRUE(d->ink_extent({-50, -50}, {50, 50}, low, high));
  EXPECT_NEAR(high.x - low.x, 10, 0.75);
  EXPECT_GT(high.y - low.y, 20);
  EXPECT_NEAR(low.y, -40, 1.5);
}

// Counts exact matches only, so pixels blended with the background at the letters' edges are left
// out.
TEST(Mtext, inline_colour_draws_in_its_colour) {
  testdxf::Builder b;
  b.mtext("\\C1;HHHH", {-20, 10}, 20);
  const auto d = draw(b, {0, 0}, 100);
  int red = 0;
  for (int y = 0; y < d->image.height(); ++y)
    for (int x = 0; x < d->image.width(); ++x) red += d->image.pixel(x, y) == host::render::aci_colour(1);
  EXPECT_GT(red, 200);
}

}  // namespace

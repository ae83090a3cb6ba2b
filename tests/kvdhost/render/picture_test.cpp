// Pictures without a window: what was not drawn is named, a PDF or SVG is a
// plot on white, and a background can be given.
#include <gtest/gtest.h>

#include "drawn.h"
#include "kvdhost/render/palette.h"
#include "kvdhost/render/picture.h"

namespace {

using host::render::Look;
using host::render::picture_look;
using rendertest::draw;

// The MESH exists only inside block B, so the count has to reach what an inserted block contains,
// not just the top level. The line is drawn and therefore must not be listed.
TEST(Picture, types_it_cannot_draw_are_named_with_their_counts) {
  testdxf::Builder b;
  b.line({0, 0}, {10, 10});
  b.entity("ACAD_PROXY_ENTITY");
  b.entity("ACAD_PROXY_ENTITY");
  b.block("B").entity("MESH");
  b.insert("B", {0, 0});
  const auto d = draw(b, {0, 0}, 100);
  EXPECT_EQ(host::render::not_drawn_line(*d->scene), "not drawn: 2 ACAD_PROXY_ENTITY, 1 MESH");
}

TEST(Picture, a_drawing_of_drawn_types_names_nothing) {
  testdxf::Builder b;
  b.line({0, 0}, {10, 10});
  b.hatch({{{0, 0}, {5, 0}, {5, 5}}});
  b.ellipse({0, 0}, {5, 0}, 0.5);
  b.mtext("x", {0, 0}, 1);
  const auto d = draw(b, {0, 0}, 100);
  EXPECT_EQ(host::render::not_drawn_line(*d->scene), "");
}

TEST(Picture, plots_are_dark_ink_on_white_and_images_keep_the_window_look) {
  struct Case {
    const char *path;
    const char *background;
    QRgb paper;
    bool plot;
  };
  // The path's extension decides only while no background is given. A given one wins both ways:
  // white turns a.png into a plot, and black stops a.pdf from being one. "250" is read as a
  // palette index.
  const Case cases[] = {
      {"a.pdf", nullptr, 0xFFFFFFFF, true},
      {"a.svg", nullptr, 0xFFFFFFFF, true},
      {"a.png", nullptr, host::render::kBackground, false},
      {"a.png", "white", 0xFFFFFFFF, true},
      {"a.pdf", "#000000", 0xFF000000, false},
      {"a.png", "250", host::render::aci_colour(250), false},
  };
  for (const Case &c : cases) {
    // Left empty when the case names no background, which is how picture_look learns that the path
    // must decide.
    std::optional<QRgb> background;
    if (c.background) {
      QRgb colour = 0;
      ASSERT_TRUE(host::render::parse_background(c.background, colour)) << c.background;
      background = colour;
    }
    const Look look = picture_look(c.path, background);
    EXPECT_EQ(look.background, c.paper) << c.path;
    EXPECT_EQ(look.plot, c.plot) << c.path;
  }
  // An unknown word and an index past the palette must both be refused; 250 passed above, 256 does
  // not.
  QRgb colour = 0;
  EXPECT_FALSE(host::render::parse_background("nocolour", colour));
  EXPECT_FALSE(host::render::parse_background("256", colour));
}

TEST(Picture, white_lines_plot_black_on_white) {
  testdxf::Builder b;
  b.line({-40, 0}, {40, 0}).color(7);
  // Colour 7 is the one that shows white on a dark window, so on white paper it must turn black to
  // be seen.
  const auto d = draw(b, {0, 0}, 100, 400, picture_look("a.pdf", std::nullopt));
  EXPECT_EQ(d->at({0, 50}), 0xFFFFFFFFu);
  EXPECT_EQ(d->at({0, 0}), 0xFF000000u);
}

}  // namespace

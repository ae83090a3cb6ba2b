// Loading through the DXF reader, then the scene and the painter as the
// window uses them.
#include "drawn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kvdhost/dxf/dxf.h"

namespace rendertest {

// Goes through the same steps as the window: parse, index, scene, paint. The scene is built from
// both the drawing and the index, so the index comes first. A parse failure is recorded by
// EXPECT_TRUE, which does not stop the run, so the picture is still drawn from whatever was read.
std::unique_ptr<Drawn> draw(const testdxf::Builder &b, Vec2 centre, double size, int pixels,
                            const host::render::Look &look) {
  auto d = std::make_unique<Drawn>();
  std::string error;
  EXPECT_TRUE(host::dxf::parse_dxf(b.str(), "test.dxf", d->drawing, error)) << error;
  d->index = std::make_unique<host::select::SpatialIndex>(d->drawing);
  d->scene = std::make_unique<host::render::Scene>(d->drawing, *d->index);
  d->view.centre = centre;
  d->view.size = size;
  d->view.width = d->view.height = pixels;
  d->image = QImage(pixels, pixels, QImage::Format_RGB32);
  host::render::Renderer renderer;
  // Kept beside the image because the pixel queries below compare with this look's background; it
  // must be the look the renderer paints with.
  d->look = look;
  renderer.set_look(look);
  renderer.draw(d->image, *d->scene, *d->index, d->view, {});
  return d;
}

QRgb Drawn::at(Vec2 p) const {
  const Vec2 px = view.to_pixels().apply(p);
  // floor, not a plain cast: a point at -0.3 pixels becomes -1 and is rejected below, where a cast
  // would move it into column 0.
  const int x = static_cast<int>(std::floor(px.x)), y = static_cast<int>(std::floor(px.y));
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return look.background;
  return image.pixel(x, y);
}

bool Drawn::inked(Vec2 p, int radius) const {
  const Vec2 px = view.to_pixels().apply(p);
  const QRgb background = look.background;
  // Radius 0 looks at one pixel, radius 1 at a 3 x 3 square. Positions off the picture are
  // skipped.
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const int x = static_cast<int>(std::floor(px.x)) + dx, y = static_cast<int>(std::floor(px.y)) + dy;
      if (x >= 0 && y >= 0 && x < image.width() && y < image.height() && image.pixel(x, y) != background) return true;
    }
  return false;
}

int Drawn::ink_in(Vec2 low, Vec2 high) const {
  // Drawing y and picture rows run opposite ways, so each axis takes the smaller and larger of the
  // two corners again below.
  const Vec2 a = view.to_pixels().apply(low), b = view.to_pixels().apply(high);
  const QRgb background = look.background;
  int n = 0;
  for (int y = std::max(0, static_cast<int>(std::min(a.y, b.y))); y < std::min<int>(image.height(), std::max(a.y, b.y));
       ++y)
    for (int x = std::max(0, static_cast<int>(std::min(a.x, b.x)));
         x < std::min<int>(image.width(), std::max(a.x, b.x)); ++x)
      n += image.pixel(x, y) != background;
  return n;
}

bool Drawn::ink_extent(Vec2 low, Vec2 high, Vec2 &ink_low, Vec2 &ink_high) const {
  const Vec2 a = view.to_pixels().apply(low), b = view.to_pixels().apply(high);
  const QRgb background = look.background;
  // Starts inside out, so the first inked pixel sets all four bounds, and x1 still at -1 means no
  // ink was found. The output points are then left untouched.
  int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
  for (int y = std::max(0, static_cast<int>(std::min(a.y, b.y))); y < std::min<int>(image.height(), std::max(a.y, b.y));
       ++y)
    for (int x = std::max(0, static_cast<int>(std::min(a.x, b.x)));
         x < std::min<int>(image.width(), std::max(a.x, b.x)); ++x)
      if (image.pixel(x, y) != background)
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  if (x1 < 0) return false;
  // The + 1 reaches the far edge of the last pixel, so a single inked pixel measures one pixel
  // across: 0.25 units when 100 units cover 400 pixels.
  const Vec2 p = view.to_world(QPointF(x0, y1 + 1)), q = view.to_world(QPointF(x1 + 1, y0));
  ink_low = p, ink_high = q;
  return true;
}

}  // namespace rendertest

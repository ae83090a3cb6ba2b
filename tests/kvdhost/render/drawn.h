// A drawing built in code, loaded, drawn offscreen for a view, and asked
// about its pixels in drawing coordinates.
#pragma once

#include <QImage>

#include <memory>
#include <string>

#include "kvdhost/db/drawing.h"
#include "kvdhost/render/painter.h"
#include "kvdhost/render/scene.h"
#include "kvdhost/select/spatial_index.h"
#include "support/dxf_builder.h"

namespace rendertest {

using host::geom::Vec2;

struct Drawn {
  host::db::Drawing drawing;
  std::unique_ptr<host::select::SpatialIndex> index;
  std::unique_ptr<host::render::Scene> scene;
  host::render::View view;
  host::render::Look look;  // its background is what counts as no ink
  QImage image;

  // Some pixel within `radius` pixels of the point differs from the background.
  bool inked(Vec2 at, int radius = 1) const;
  // Pixels that differ from the background inside the box (drawing coordinates).
  int ink_in(Vec2 low, Vec2 high) const;
  // The rows and columns of the picture that hold ink, as drawing coordinates:
  // the lowest and highest y, and x, inked inside the box.
  bool ink_extent(Vec2 low, Vec2 high, Vec2 &ink_low, Vec2 &ink_high) const;
  // The pixel at a drawing point.
  QRgb at(Vec2 p) const;
};

// Loads the builder's drawing and draws it centred on `centre`, `size` units
// high, on a square picture of `pixels` a side.
std::unique_ptr<Drawn> draw(const testdxf::Builder &b, Vec2 centre, double size, int pixels = 400,
                            const host::render::Look &look = {});

}  // namespace rendertest

// Drawing a scene for a view: what the spatial index finds in view (or every
// item, when most of the drawing is in view), entities smaller than a pixel
// as one pixel, lines gathered by colour and drawn together, then texts,
// highlights and temporary vectors.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPointF>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "kvdhost/geom/geom.h"
#include "kvdhost/render/palette.h"
#include "kvdhost/render/scene.h"
#include "kvdhost/select/spatial_index.h"

namespace host::render {

// What is shown: VIEWCTR and VIEWSIZE (the height shown, in drawing units)
// on a picture of width x height pixels.
struct View {
  geom::Vec2 centre;
  double size = 1;
  int width = 1, height = 1;

  double scale() const { return height / size; }  // pixels per drawing unit
  // Drawing coordinates to pixels (y down) and back.
  geom::Affine to_pixels() const;
  geom::Vec2 to_world(QPointF pixel) const;
  // The part of the drawing in view.
  geom::Box world_box() const;
};

// The view that shows the whole box on a picture of this size, with a margin.
View view_around(const geom::Box &box, int width, int height);

// What is drawn over the drawing.
struct Overlay {
  struct Vector {  // a temporary vector: standard colour, dashed when highlighted
    geom::Vec2 from, to;
    int colour = 0;
    bool highlight = false;
  };
  const std::set<int32_t> *highlighted = nullptr;  // entities drawn dashed and brighter
  std::vector<Vector> vectors;
};

// How much a frame drew, for the benchmark and the tests.
struct FrameCount {
  size_t items = 0;      // items looked at
  size_t dots = 0;       // of them, drawn as a pixel
  size_t lines = 0;      // line segments drawn
  size_t texts = 0;      // texts drawn as characters
  size_t fills = 0;      // outlines filled
  size_t instances = 0;  // block placements drawn through
};

// How a frame looks: the window's dark background, or a plot's paper.
struct Look {
  QRgb background = kBackground;
  bool plot = false;     // dark ink: white drawn black, light colours darkened
  bool weights = false;  // lines as wide as their line weights
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  void set_look(const Look &look) { look_ = look; }
  // Draws the scene into `image` (of the view's size), background first.
  FrameCount draw(QImage &image, const Scene &scene, const select::SpatialIndex &index, const View &view,
                  const Overlay &overlay);
  // The same on any paint device (a PDF page): smaller entities are drawn as
  // points instead of being set pixel by pixel.
  FrameCount draw(QPainter &painter, const Scene &scene, const select::SpatialIndex &index, const View &view,
                  const Overlay &overlay);

 private:
  struct Frame;
  FrameCount draw_on(QPainter &painter, QImage *image, const Scene &scene, const select::SpatialIndex &index,
                     const View &view, const Overlay &overlay);
  struct Batches;
  std::unique_ptr<Batches> batches_;  // kept between frames for their memory
  Look look_;
};

}  // namespace host::render

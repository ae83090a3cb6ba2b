// The frame: a scan over the items in view that sets the pixels of tiny
// ones at once and gathers the rest into batches by colour, then the
// batches drawn with few painter calls, texts last.
#include "kvdhost/render/painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "kvdhost/geom/curves.h"
#include "kvdhost/render/palette.h"
#include "kvdhost/render/shown_text.h"
#include "kvdhost/render/text_font.h"
#include "kvdhost/render/text_place.h"

namespace host::render {
namespace {

// Draws one frame in two stages. Frame::items walks the scene's items, goes down through their
// parts and nested blocks with a transform to pixels, and either sets pixels directly or fills
// Batches; draw_on then paints fills, lines, points, texts and the overlay, in that order. Pixels
// are set directly when drawing into a QImage, which has to happen before the painter opens on it;
// on a caller's painter they wait in a batch. Batches outlives the frame, so it is cleared at the
// start of the next, while measured texts are kept.
constexpr double kLinearShare = 0.25;      // with more of the drawing in view, every item is looked at in turn
constexpr double kDotBelow = 1.0;          // pixels: an item or placement smaller than this is one pixel
constexpr double kGreekBelow = 3.0;        // pixels: a text lower than this is a line through its box
constexpr double kGreekHeight = 0.4;       // where that line runs, as a share of the text's height
constexpr double kArcTolerance = 0.25;     // pixels between a drawn arc and the true curve
constexpr int kMaxArcSteps = 720;          // line segments of one arc at most
constexpr int kMaxFontPixels = 256;        // larger texts are this size scaled up
constexpr size_t kMaxInstances = 1 << 22;  // placements drawn through in one frame; the rest are pixels
constexpr size_t kMaxMeasuredTexts = 1 << 16;
constexpr double kViewMargin = 1.05;                   // view_around leaves this much room
// A weight of 25 comes to 25 * 96 / 2540, about 0.94 pixels.
constexpr double kPixelsPerHundredthMm = 96 / 2540.0;  // line weights on a page of 96 dots per inch
constexpr double kLightest = 0.8;                      // on paper, a colour brighter than this is darkened to it
constexpr double kDenseBelow = 2.0;                    // pixels between pattern lines: closer, the hatch is filled
constexpr double kSmallFill = 3.0;                     // pixels: a smaller fill sets its box's pixels at once

// What a block's parts inherit from the references that show them.
struct Context {
  QRgb reference_colour;
  QRgb reference_layer_colour;
  bool reference_layer_shown;
};

// The context holds finished colours: instance() resolves a reference's paints against the context
// around it, so nested references need no walk upwards.
QRgb resolve(const Paint &paint, const Context &context) {
  switch (paint.from) {
    case ColourFrom::Reference: return context.reference_colour;
    case ColourFrom::ReferenceLayer: return context.reference_layer_colour;
    case ColourFrom::Own: break;
  }
  return paint.colour;
}

// A colour as a plot inks it: white is black, and light colours darker.
QRgb plot_ink(QRgb colour) {
  if ((colour & 0xFFFFFF) == (aci_colour(kWhite) & 0xFFFFFF)) return 0xFF000000;
  const QColor c(colour);
  const double light = (0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue()) / 255;
  if (light <= kLightest) return colour;
  // One factor for the three channels keeps the hue. Yellow (255, 255, 0) has a lightness of
  // 0.886, so k is about 0.903 and the result is (230, 230, 0).
  const double k = kLightest / light;
  return qRgb(static_cast<int>(c.red() * k), static_cast<int>(c.green() * k), static_cast<int>(c.blue() * k));
}

}  // namespace

// World y grows upwards and pixel y downwards, hence the negative scale. The centre lands on the
// middle of the picture. to_world is the reverse of this, so change the two together.
geom::Affine View::to_pixels() const {
  const double s = scale();
  return {s, 0, 0, -s, width / 2.0 - centre.x * s, height / 2.0 + centre.y * s};
}

geom::Vec2 View::to_world(QPointF pixel) const {
  const double s = scale();
  return {centre.x + (pixel.x() - width / 2.0) / s, centre.y - (pixel.y() - height / 2.0) / s};
}

geom::Box View::world_box() const {
  const double half_w = width / 2.0 / scale(), half_h = size / 2;
  return {centre.x - half_w, centre.y - half_h, centre.x + half_w, centre.y + half_h};
}

// Takes the larger of the box's height and the height its width calls for. A box of 200 by 50 in a
// picture of 800 by 400 has an aspect of 2, so the size is 200 / 2 * 1.05 = 105. A box without
// extent gets size 1 instead of 0.
View view_around(const geom::Box &box, int width, int height) {
  View v;
  v.width = std::max(1, width);
  v.height = std::max(1, height);
  v.centre = {(box.minx + box.maxx) / 2, (box.miny + box.maxy) / 2};
  const double aspect = static_cast<double>(v.width) / v.height;
  v.size = std::max(box.maxy - box.miny, (box.maxx - box.minx) / aspect) * kViewMargin;
  if (!(v.size > 0)) v.size = 1;
  return v;
}

// What one frame gathers before it draws.
struct Renderer::Batches {
  struct Lines {
    QRgb colour;
    bool dashed;
    int weight;  // hundredths of a millimetre; 0 the thinnest
    std::vector<QLineF> lines;
  };
  struct Fill {
    QRgb colour;
    QPolygonF outline;
    bool joins_next;  // filled with the next outline, even-odd
  };
  struct Text {
    uint32_t run;
    QTransform place;  // the text's own pixels (baseline along x) to the picture's
    int pixels;        // font size
    QRgb colour;
  };
  struct Measured {
    // value and laid_out are copies that measure() compares, to notice that an index now stands
    // for another text.
    std::string value;
    QString laid_out;
    ShownText shown;
    double advance = 0;  // the shown text's width in ems
  };
  std::vector<Lines> lines;
  std::vector<Fill> fills;
  std::vector<std::pair<QRgb, QPointF>> points;  // pixels set through the painter
  std::vector<Text> texts;
  std::vector<int32_t> candidates;
  std::vector<geom::Segment> flattened;             // one curve piece's lines
  std::unordered_map<uint32_t, Measured> measured;  // by text run

  void clear() {
    // Measures are dropped only between frames: a frame keeps references to them.
    if (measured.size() > kMaxMeasuredTexts) measured.clear();
    // The batches themselves stay, with their memory, so later frames with the same colours
    // allocate less; draw_on passes over the empty ones.
    for (auto &l : lines) l.lines.clear();
    fills.clear();
    points.clear();
    texts.clear();
    candidates.clear();
  }
  // Adding a batch can move the others in memory, so a reference handed out earlier may dangle.
  // Frame::lines replaces its stored pointer whenever it calls this.
  std::vector<QLineF> &lines_of(QRgb colour, bool dashed, int weight) {
    for (auto &l : lines)
      if (l.colour == colour && l.dashed == dashed && l.weight == weight) return l.lines;
    lines.push_back({colour, dashed, weight, {}});
    return lines.back().lines;
  }
};

struct Renderer::Frame {
  Batches &b;
  const Scene &scene;
  const View &view;
  const Look &look;
  QImage *image;  // pixels set directly, or nullptr
  uchar *bits = nullptr;
  qsizetype bytes_per_line = 0;
  FrameCount count;
  std::vector<QLineF> *last_lines = nullptr;  // most lines come in runs of one colour
  QRgb last_colour = 0;
  bool last_dashed = false;
  int last_weight = 0;
  int weight = 0;  // of the part being drawn

  QRgb ink(QRgb colour) const { return look.plot ? plot_ink(colour) : colour; }

  // Takes the colour as shown on screen and inks it here, so callers must not ink it first.
  void dot(QPointF p, QRgb colour) {
    ++count.dots;
    colour = ink(colour);
    // floor and not a plain cast: -0.3 must become -1 and fall outside, where a cast would give
    // column 0.
    const int x = static_cast<int>(std::floor(p.x())), y = static_cast<int>(std::floor(p.y()));
    if (x < 0 || y < 0 || x >= view.width || y >= view.height) return;
    if (bits) {
      // Four bytes are written per pixel, so the image must have a 32-bit format; the bounds check
      // above keeps the write inside it.
      reinterpret_cast<QRgb *>(bits + y * bytes_per_line)[x] = colour;
      return;
    }
    b.points.emplace_back(colour, QPointF(x + 0.5, y + 0.5));
  }

  std::vector<QLineF> &lines(QRgb colour, bool dashed) {
    if (!last_lines || colour != last_colour || dashed != last_dashed || weight != last_weight) {
      last_lines = &b.lines_of(colour, dashed, weight);
      last_colour = colour;
      last_dashed = dashed;
      last_weight = weight;
    }
    return *last_lines;
  }

  void line(const geom::Affine &m, geom::Vec2 a, geom::Vec2 c, QRgb colour, bool dashed) {
    const geom::Vec2 p = m.apply(a), q = m.apply(c);
    lines(colour, dashed).emplace_back(p.x, p.y, q.x, q.y);
    ++count.lines;
  }

  void arc(const geom::Affine &m, const geom::Arc &a, QRgb colour, bool dashed) {
    const double radius = a.radius * std::sqrt(std::abs(m.det()));
    if (radius * a.sweep < kDotBelow) {
      dot(QPointF(m.apply(a.centre).x, m.apply(a.centre).y), colour);
      return;
    }
    // A chord over the angle t strays from the circle by radius * (1 - cos(t / 2)); solving that
    // for the tolerance gives the step. With a radius of 100 pixels it is about 0.141, so a full
    // circle takes 45 lines. The bound of -1 keeps acos within its domain.
    const double step = 2 * std::acos(std::max(-1.0, 1 - kArcTolerance / radius));
    const int steps = std::clamp(static_cast<int>(std::ceil(a.sweep / std::max(step, 1e-9))), 1, kMaxArcSteps);
    const double turn = a.sweep / steps, c = std::cos(turn), s = std::sin(turn);
    double dx = std::cos(a.start), dy = std::sin(a.start);
    geom::Vec2 previous = m.apply({a.centre.x + a.radius * dx, a.centre.y + a.radius * dy});
    std::vector<QLineF> &out = lines(colour, dashed);
    for (int i = 0; i < steps; ++i) {
      // Turns the direction by one step without calling sin and cos again; both new values need
      // the old pair, so dx and dy are replaced afterwards.
      const double nx = dx * c - dy * s, ny = dx * s + dy * c;
      dx = nx, dy = ny;
      // The point is found on the true circle and then transformed, so an uneven scale draws the
      // right ellipse.
      const geom::Vec2 next = m.apply({a.centre.x + a.radius * dx, a.centre.y + a.radius * dy});
      out.emplace_back(previous.x, previous.y, next.x, next.y);
      previous = next;
    }
    count.lines += static_cast<size_t>(steps);
  }

  // Flattened for this view: each piece to within kArcTolerance pixels, the parts out of view left out.
  void curve(const geom::Affine &m, const CurvePiece &piece, QRgb colour, bool dashed) {
    geom::WeightedPoint on_screen[geom::kMaxCurveDegree + 1];
    if (piece.degree < 1 || piece.degree > geom::kMaxCurveDegree) return;
    for (int i = 0; i <= piece.degree; ++i) {
      const geom::WeightedPoint &p = scene.curve_points()[piece.first + static_cast<uint32_t>(i)];
      // The points are transformed before flattening so that the tolerance counts in pixels; an
      // affine transform leaves the weights as they are.
      on_screen[i] = {m.apply(p.at), p.weight};
    }
    const geom::Box clip{-1, -1, view.width + 1.0, view.height + 1.0};
    b.flattened.clear();
    geom::flatten_piece(on_screen, piece.degree, kArcTolerance, clip, b.flattened);
    std::vector<QLineF> &out = lines(colour, dashed);
    for (const geom::Segment &s : b.flattened) out.emplace_back(s.a.x, s.a.y, s.b.x, s.b.y);
    count.lines += b.flattened.size();
  }

  void text(uint32_t index, const geom::Affine &m, QRgb colour, bool dashed) {
    const TextRun &run = scene.texts()[index];
    const double h = std::hypot(run.up.x, run.up.y);
    if (!(h > 0)) return;
    const geom::Vec2 unit_along{run.along.x / h, run.along.y / h}, unit_up{run.up.x / h, run.up.y / h};
    const geom::Vec2 up_px = m.direction(run.up);
    if (std::hypot(up_px.x, up_px.y) < kGreekBelow) {
      // Too small to read: a line through its box, or a pixel.
      const double w = estimated_width(run);
      const geom::Vec2 start =
          m.apply({run.at.x - unit_along.x * w * run.align_x, run.at.y - unit_along.y * w * run.align_x});
      const geom::Vec2 along = m.direction({unit_along.x * w, unit_along.y * w});
      if (std::hypot(along.x, along.y) < kDotBelow) {
        dot(QPointF(start.x, start.y), colour);
        return;
      }
      const QPointF from(start.x + up_px.x * kGreekHeight, start.y + up_px.y * kGreekHeight);
      lines(colour, dashed).emplace_back(from, from + QPointF(along.x, along.y));
      ++count.lines;
      return;
    }
    const Batches::Measured &shown = measure(index, run);
    // A text with nothing to show has no advance, and x_scale below divides by it.
    if (shown.advance <= 0) return;
    const double cap = capital_share();
    double width = shown.advance * h / cap * run.width_factor, height = h;
    if (run.fit > 0) {
      // Has to come before width is replaced, as it needs the natural width. With a natural width
      // of 20, a fit of 10 and a height of 4, the height becomes 2.
      if (run.fit_height) height *= run.fit / width;
      width = run.fit;
    }
    double drop = 0;  // from the alignment point down to the baseline, in heights
    switch (run.vertical) {
      case TextRun::Baseline: break;
      case TextRun::Bottom: drop = -descent_share() / cap; break;
      case TextRun::Middle: drop = 0.5; break;
      case TextRun::Top: drop = 1; break;
    }
    // From the alignment point the text starts back along its line by align_x of its width and
    // down by drop heights, 0.5 of one for Middle.
    const geom::Vec2 origin = m.apply({run.at.x - unit_along.x * width * run.align_x - unit_up.x * height * drop,
                                       run.at.y - unit_along.y * width * run.align_x - unit_up.y * height * drop});
    const geom::Vec2 across = m.direction({unit_along.x * width, unit_along.y * width});
    const geom::Vec2 rise =
        m.direction({(unit_up.x + unit_along.x * run.slant) * height, (unit_up.y + unit_along.y * run.slant) * height});
    const geom::Vec2 upright = m.direction({unit_up.x * height, unit_up.y * height});
    // Sized from the upright vector, since slanting lengthens the other one and would give too
    // large a font. Beyond kMaxFontPixels the transform does the rest of the enlarging.
    const int pixels =
        std::clamp(static_cast<int>(std::lround(std::hypot(upright.x, upright.y) / cap)), 1, kMaxFontPixels);
    // The shown text's own pixels, baseline along x and y down, onto the drawing.
    const double x_scale = 1 / (shown.advance * pixels), y_scale = 1 / (cap * pixels);
    const QTransform place(across.x * x_scale, across.y * x_scale, -rise.x * y_scale, -rise.y * y_scale, origin.x,
                           origin.y);
    b.texts.push_back({index, place, pixels, ink(colour)});
    ++count.texts;
  }

  // The reference stays good while further texts are measured, because an unordered_map does not
  // move its elements when it grows. A stored measure is reused only if both texts match.
  const Batches::Measured &measure(uint32_t index, const TextRun &run) {
    auto it = b.measured.find(index);
    if (it != b.measured.end() && it->second.value == run.value && it->second.laid_out == run.laid_out)
      return it->second;
    Batches::Measured m;
    m.value = run.value;
    m.laid_out = run.laid_out;
    // Runs made by lay_out_mtext leave value unset and bring finished text in one look; runs with
    // a value go through shown_text.
    if (run.value.empty())
      m.shown.spans.push_back({run.laid_out, run.underline, run.overline, run.bold, run.italic});
    else
      m.shown = shown_text(run.value);
    for (const auto &span : m.shown.spans) m.advance += advance_in_ems(span.text);
    return b.measured[index] = std::move(m);
  }

  // A fill a few pixels across: its box's pixels, set at once; false when larger.
  bool small_fill(const geom::Affine &m, const Area &area, QRgb colour) {
    // Writes through bits, so the caller must check that it is set. Starting from inverted
    // extremes, the first corner sets all four.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (uint32_t v = area.first; v < area.first + area.count; ++v) {
      const geom::Vec2 at = m.apply(scene.area_corners()[v]);
      x0 = std::min(x0, at.x), y0 = std::min(y0, at.y), x1 = std::max(x1, at.x), y1 = std::max(y1, at.y);
    }
    if (x1 - x0 >= kSmallFill || y1 - y0 >= kSmallFill) return false;
    const QRgb ink_colour = ink(colour);
    // The ranges are cut to the picture, which keeps the raw writes below inside the image.
    for (int y = std::max(0, static_cast<int>(std::floor(y0))); y <= std::min(view.height - 1, static_cast<int>(y1));
         ++y)
      for (int x = std::max(0, static_cast<int>(std::floor(x0))); x <= std::min(view.width - 1, static_cast<int>(x1));
           ++x)
        reinterpret_cast<QRgb *>(bits + y * bytes_per_line)[x] = ink_colour;
    ++count.fills;
    return true;
  }

  void parts(uint32_t first, uint32_t part_count, const geom::Affine &m, const Context &context, bool lit) {
    for (uint32_t p = first; p < first + part_count; ++p) {
      const Part &part = scene.parts()[p];
      if (part.paint.on_reference_layer && !context.reference_layer_shown) continue;
      if (part.role != Part::Plain) {
        // The distance between pattern lines in pixels decides whether the lines or the fill are
        // drawn: a step of 5 at scale 0.25 is 1.25 pixels, so the fill is drawn and the lines are
        // skipped.
        const bool dense = part.pattern_step * std::sqrt(std::abs(m.det())) < kDenseBelow;
        if ((part.role == Part::PatternFill) != dense) continue;
      }
      QRgb colour = resolve(part.paint, context);
      // Done after resolving, so that inherited colours are highlighted too; lit also makes the
      // lines dashed.
      if (lit) colour = highlight_colour(colour);
      // Set anew for each part, because a nested block leaves the weight of its own last part
      // behind.
      weight = look.weights ? part.paint.weight : 0;
      const uint32_t end = part.first + part.count;
      switch (part.kind) {
        case Part::Segments:
          for (uint32_t k = part.first; k < end; ++k)
            line(m, scene.segments()[k].a, scene.segments()[k].b, colour, lit);
          break;
        case Part::Arcs:
          for (uint32_t k = part.first; k < end; ++k) arc(m, scene.arcs()[k], colour, lit);
          break;
        case Part::Curves:
          for (uint32_t k = part.first; k < end; ++k) curve(m, scene.curves()[k], colour, lit);
          break;
        case Part::Points:
          for (uint32_t k = part.first; k < end; ++k) {
            const geom::Vec2 at = m.apply(scene.points()[k]);
            dot(QPointF(at.x, at.y), colour);
          }
          break;
        case Part::Areas:
          for (uint32_t k = part.first; k < end; ++k) {
            const Area &area = scene.areas()[k];
            // An outline joined to a neighbour must wait for the even-odd fill, as a hole set on
            // its own would be painted solid.
            if (bits && !area.joins_next && (k == part.first || !scene.areas()[k - 1].joins_next) &&
                small_fill(m, area, colour))
              continue;
            QPolygonF outline;
            for (uint32_t v = area.first; v < area.first + area.count; ++v) {
              const geom::Vec2 at = m.apply(scene.area_corners()[v]);
              outline << QPointF(at.x, at.y);
            }
            b.fills.push_back({ink(colour), std::move(outline), area.joins_next});
            ++count.fills;
          }
          break;
        case Part::Texts:
          for (uint32_t k = part.first; k < end; ++k) text(k, m, colour, lit);
          break;
        case Part::Instances:
          for (uint32_t k = part.first; k < end; ++k) instance(scene.instances()[k], m, context, lit);
          break;
      }
    }
  }

  void instance(const Instance &in, const geom::Affine &outer, const Context &context, bool lit) {
    const BlockParts &block = scene.blocks()[in.block];
    if (!block.has_box) return;
    const geom::Affine m = in.place.then(outer);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    const geom::Box &bb = block.box;
    // The four corners are needed, as a rotated reference can turn any of them into an extreme.
    for (geom::Vec2 corner : {geom::Vec2{bb.minx, bb.miny}, geom::Vec2{bb.maxx, bb.miny}, geom::Vec2{bb.maxx, bb.maxy},
                              geom::Vec2{bb.minx, bb.maxy}}) {
      const geom::Vec2 p = m.apply(corner);
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    if (x1 < 0 || y1 < 0 || x0 > view.width || y0 > view.height) return;
    // Resolved against the outer context here, so the parts inside see final colours. A reference
    // on layer zero is shown or hidden with the layer of the reference around it.
    const Context inner{resolve(in.colour, context), resolve(in.layer_colour, context),
                        in.on_layer_zero ? context.reference_layer_shown : !in.layer_off};
    // Too small or past the frame's budget, the block is one pixel at the middle of its box. The
    // count covers nested references as well, which bounds the work of blocks that multiply
    // through nesting.
    if (std::max(x1 - x0, y1 - y0) < kDotBelow || count.instances >= kMaxInstances) {
      if (block.part_count == 0 || (block.dot.on_reference_layer && !inner.reference_layer_shown)) return;
      const QRgb colour = resolve(block.dot, inner);
      dot(QPointF((x0 + x1) / 2, (y0 + y1) / 2), lit ? highlight_colour(colour) : colour);
      return;
    }
    ++count.instances;
    parts(block.first_part, block.part_count, m, inner, lit);
  }

  void items(const select::SpatialIndex &index, const std::set<int32_t> *highlighted) {
    const geom::Box seen = view.world_box();
    const auto &all = scene.items();
    // Zoomed in, only what the spatial index finds in view is looked at.
    geom::Box whole;
    // With a scene of 100 by 100, a view covering 40 by 50 of it shows 2000, below a quarter of
    // 10000, and goes through the index. A scene without area gives 0 >= 0 and is scanned in full.
    const bool most_in_view =
        !scene.extent(whole) ||
        std::max(0.0, std::min(seen.maxx, whole.maxx) - std::max(seen.minx, whole.minx)) *
                std::max(0.0, std::min(seen.maxy, whole.maxy) - std::max(seen.miny, whole.miny)) >=
            kLinearShare * (whole.maxx - whole.minx) * (whole.maxy - whole.miny);
    if (!most_in_view) {
      index.query_box(seen, b.candidates);
      // The index's order is replaced by the scene's, so both ways of looking draw overlapping
      // items in the same order.
      std::sort(b.candidates.begin(), b.candidates.end());
    }
    const geom::Affine m = view.to_pixels();
    // Items outside a block have no reference to inherit from, so paints that ask for one come out
    // white and on a visible layer.
    const Context top{aci_colour(kWhite), aci_colour(kWhite), true};
    const bool any_lit = highlighted && !highlighted->empty();
    const size_t n = most_in_view ? all.size() : b.candidates.size();
    for (size_t k = 0; k < n; ++k) {
      const auto i = most_in_view ? static_cast<int32_t>(k) : b.candidates[k];
      if (static_cast<size_t>(i) >= all.size()) continue;
      const Item &item = all[i];
      if (!item.shown) continue;
      const double x0 = m.a * item.box.minx + m.e, x1 = m.a * item.box.maxx + m.e;
      // m.d is negative, so the box's upper edge gives the smaller pixel row. Two corners are
      // enough since the view does not rotate.
      const double y0 = m.d * item.box.maxy + m.f, y1 = m.d * item.box.miny + m.f;
      if (x1 < 0 || y1 < 0 || x0 > view.width || y0 > view.height) continue;
      ++count.items;
      const bool lit = any_lit && highlighted->count(i);
      if (x1 - x0 < kDotBelow && y1 - y0 < kDotBelow) {
        dot(QPointF((x0 + x1) / 2, (y0 + y1) / 2), lit ? highlight_colour(item.dot) : item.dot);
        continue;
      }
      parts(item.first_part, item.part_count, m, top, lit);
    }
  }
};

Renderer::Renderer() : batches_(std::make_unique<Batches>()) {}
// Batches is complete here, which the unique_ptr member needs to delete it.
Renderer::~Renderer() = default;

FrameCount Renderer::draw(QImage &image, const Scene &scene, const select::SpatialIndex &index, const View &view,
                          const Overlay &overlay) {
  image.fill(look_.background);
  QPainter painter;
  return draw_on(painter, &image, scene, index, view, overlay);
}

FrameCount Renderer::draw(QPainter &painter, const Scene &scene, const select::SpatialIndex &index, const View &view,
                          const Overlay &overlay) {
  painter.fillRect(QRectF(0, 0, view.width, view.height), QColor(look_.background));
  return draw_on(painter, nullptr, scene, index, view, overlay);
}

FrameCount Renderer::draw_on(QPainter &painter, QImage *image, const Scene &scene, const select::SpatialIndex &index,
                             const View &view, const Overlay &overlay) {
  Batches &b = *batches_;
  b.clear();
  Frame frame{b, scene, view, look_, image};
  if (image) {
    // bits() gives the image its own copy of shared pixels, so it must come before the first
    // write, and the pointer is not used once the painter is open.
    frame.bits = image->bits();
    frame.bytes_per_line = image->bytesPerLine();
  }
  frame.items(index, overlay.highlighted);
  // The pixels are set; now the painter draws the rest over them.
  if (image) painter.begin(image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  QPainterPath joined;  // outlines filled together
  joined.setFillRule(Qt::OddEvenFill);
  for (const auto &fill : b.fills) {
    // Outlines pile up in joined until one that does not join the next, which closes the group and
    // gives its colour. An outer edge followed by its hole is filled in one go, and even-odd
    // leaves the hole open.
    if (fill.joins_next || !joined.isEmpty()) {
      joined.addPolygon(fill.outline);
      joined.closeSubpath();
      if (fill.joins_next) continue;
      painter.fillPath(joined, QColor(fill.colour));
      joined = QPainterPath();
      joined.setFillRule(Qt::OddEvenFill);
      continue;
    }
    painter.setBrush(QColor(fill.colour));
    painter.drawPolygon(fill.outline);
  }
  painter.setBrush(Qt::NoBrush);
  QPen pen;
  pen.setWidth(0);
  pen.setCosmetic(true);
  for (const auto &batch : b.lines) {
    if (batch.lines.empty()) continue;
    // Lines are batched by their screen colour and inked here; dots, fills and texts were inked as
    // they were gathered.
    pen.setColor(QColor(frame.ink(batch.colour)));
    pen.setStyle(batch.dashed ? Qt::DashLine : Qt::SolidLine);
    pen.setWidthF(batch.weight * kPixelsPerHundredthMm);
    painter.setPen(pen);
    painter.drawLines(batch.lines.data(), static_cast<int>(batch.lines.size()));
  }
  pen.setStyle(Qt::SolidLine);
  pen.setWidth(0);
  // Filled only when drawing on a caller's painter, where dot() has no bits to write to.
  for (const auto &[colour, at] : b.points) {
    pen.setColor(QColor(colour));
    painter.setPen(pen);
    painter.drawPoint(at);
  }
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  const double lift = capital_lift();
  for (const auto &t : b.texts) {
    const Batches::Measured &shown = b.measured[t.run];
    QFont font = text_font(t.pixels);
    painter.setTransform(t.place);
    painter.setPen(QColor(t.colour));
    qreal x = 0;
    for (const auto &span : shown.shown.spans) {
      font.setUnderline(span.underline);
      font.setOverline(span.overline);
      font.setBold(span.bold);
      font.setItalic(span.italic);
      painter.setFont(font);
      painter.drawText(QPointF(x, lift * t.pixels), span.text);
      // The spans follow one another in the font's own pixels; t.place carries them to the
      // picture. Measured after bold and italic are set, as these can change the width.
      x += QFontMetricsF(font).horizontalAdvance(span.text);
    }
  }
  // The overlay is drawn in picture pixels, so the last text's transform has to go first.
  painter.resetTransform();
  const geom::Affine m = view.to_pixels();
  for (const auto &v : overlay.vectors) {
    pen.setColor(QColor(frame.ink(aci_colour(v.colour))));
    pen.setStyle(v.highlight ? Qt::DashLine : Qt::SolidLine);
    painter.setPen(pen);
    const geom::Vec2 p = m.apply(v.from), q = m.apply(v.to);
    painter.drawLine(QPointF(p.x, p.y), QPointF(q.x, q.y));
  }
  // A caller's painter is left open, since it was not begun here.
  if (image) painter.end();
  return frame.count;
}

}  // namespace host::render

// The display against an outside drawing of the same file: python3-ezdxf's
// drawing add-on (matplotlib) draws each drawing on white, ours draws it as
// a plot, and the two pictures' ink must agree (F1 after a small dilation)
// above a threshold set per drawing.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "drawn.h"
#include "kvdhost/render/picture.h"
#include "support/outside_check.h"

namespace {

// Side of both pictures. The ink maps are indexed with it as y * kPixels + x, and the script
// receives it through the list file, so the two sides cannot differ in size.
constexpr int kPixels = 400;
// 2 pixels are half a drawing unit at the 100 units each case shows.
constexpr int kDilation = 2;    // pixels either way the two pictures may differ
// Close to white's 255, so thin lines softened at their edges still count.
constexpr int kInkBelow = 230;  // grey level: darker is ink

// Draws every drawing named in a list file ("dxf png centre-x centre-y size
// pixels" a line) in one process: the imports are the slow part.
constexpr const char *kOutsideDrawing = R"PY(
import sys, matplotlib
matplotlib.use('agg')
import matplotlib.pyplot as plt
import ezdxf
from ezdxf.addons.drawing import RenderContext, Frontend
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
from ezdxf.addons.drawing.properties import LayoutProperties
dpi = 100
for line in open(sys.argv[1]):
    path, out, cx, cy, size, pixels = line.split()
    cx, cy, size, pixels = float(cx), float(cy), float(size), int(pixels)
    try:
        doc = ezdxf.readfile(path)
        msp = doc.modelspace()
        fig = plt.figure(figsize=(pixels / dpi, pixels / dpi), dpi=dpi)
        ax = fig.add_axes((0, 0, 1, 1))
        props = LayoutProperties.from_layout(msp)
        props.set_colors('#ffffff')
        Frontend(RenderContext(doc), MatplotlibBackend(ax)).draw_layout(msp, finalize=True, layout_properties=props)
        fig.set_size_inches(pixels / dpi, pixels / dpi)
        ax.set_position((0, 0, 1, 1))
        ax.set_aspect('auto')
        ax.set_xlim(cx - size / 2, cx + size / 2)
        ax.set_ylim(cy - size / 2, cy + size / 2)
        fig.savefig(out, dpi=dpi, facecolor='#ffffff')
        plt.close(fig)
        print('ok', path)
    except Exception as e:
        print('failed', path, repr(e))
)PY";

// The shell prints "yes" only if both imports succeed, because of the &&.
bool have_matplotlib() {
  return testsupport::run_command("/usr/bin/python3 -c 'import ezdxf, matplotlib' 2>&1 && echo yes").find("yes") !=
         std::string::npos;
}

// Expects a picture of at least kPixels by kPixels on white; the caller checks the outside one's
// size first. Going by grey makes coloured lines ink as well: pure red has a qGray of 87, well
// under the limit.
std::vector<bool> ink_of(const QImage &image) {
  std::vector<bool> ink(static_cast<size_t>(kPixels * kPixels));
  for (int y = 0; y < kPixels; ++y)
    for (int x = 0; x < kPixels; ++x) ink[static_cast<size_t>(y * kPixels + x)] = qGray(image.pixel(x, y)) < kInkBelow;
  return ink;
}

// How much of `a`'s ink lies within the dilation of `b`'s.
double covered(const std::vector<bool> &a, const std::vector<bool> &b) {
  // Not symmetric: it asks about a's ink only, so the caller runs it both ways round to catch
  // extra ink as well as missing ink.
  size_t total = 0, near = 0;
  for (int y = 0; y < kPixels; ++y)
    for (int x = 0; x < kPixels; ++x) {
      if (!a[static_cast<size_t>(y * kPixels + x)]) continue;
      ++total;
      bool found = false;
      // Searches a 5 x 5 square around the pixel and stops at the first hit.
      for (int dy = -kDilation; dy <= kDilation && !found; ++dy)
        for (int dx = -kDilation; dx <= kDilation && !found; ++dx) {
          const int u = x + dx, v = y + dy;
          // The bounds come first, since && then keeps an index off the picture from being read.
          found = u >= 0 && v >= 0 && u < kPixels && v < kPixels && b[static_cast<size_t>(v * kPixels + u)];
        }
      near += found;
    }
  // A picture without ink scores 0 instead of dividing by zero, so a blank picture on either side
  // fails its case.
  return total == 0 ? 0 : static_cast<double>(near) / static_cast<double>(total);
}

// One drawing to compare: make fills a fresh builder, and threshold is the lowest F1 that passes.
// The name appears only in the report and in failure messages.
struct Case {
  const char *name;
  std::function<void(testdxf::Builder &)> make;
  double threshold;
};

// The corners of a TRACE, SOLID or 3DFACE as raw groups (10..13, z on 30..33).
testdxf::Ent &corners(testdxf::Ent &e, std::initializer_list<testdxf::Pt> points) {
  // The point's number is the last digit of its codes: the third point writes 12, 22 and 32.
  // Callers give four points, in the order the entity wants them: a TRACE crosses over between the
  // second and third, a 3DFACE runs round its edge.
  int code = 10;
  for (const testdxf::Pt &p : points) e.raw(code, p.x).raw(code + 10, p.y).raw(code + 20, p.z), ++code;
  return e;
}

// One of each kind of line work, for the block cases.
void every_kind(testdxf::Space &s) {
  // Everything lies within about 32 units of the block's origin, so that most of it stays in the
  // 100-unit view after the inserts scale and turn it.
  s.line({-25, -25}, {25, -20});
  s.arc({-12, 12}, 8, 20, 200);
  s.circle({14, 14}, 5);
  s.ellipse({0, 0}, {18, 4}, 0.4, 0.5, 4.0);
  s.lwpolyline({{-25, -10}, {-8, -10}, {2, -2}}, {0.6, -0.4, 0}).raw(43, 1.5);
  // Five control points of degree 3 need 5 + 3 + 1 = 9 knots, and one weight each.
  s.spline(3, {{-25, 22}, {-12, 30}, {0, 16}, {12, 28}, {25, 20}}, {0, 0, 0, 0, 0.3, 1, 1, 1, 1}, {1, 2, 0.7, 1.5, 1});
  s.spline_through({{-25, -30}, {-10, -24}, {4, -32}, {22, -26}});
  s.hatch({{{8, -14}, {22, -14}, {22, 0}, {8, 0}}, {{11, -11}, {19, -11}, {19, -3}, {11, -3}}});
  corners(s.entity("TRACE").raw(100, std::string("AcDbTrace")), {{-25, 2}, {-18, 2}, {-25, 6}, {-18, 8}});
  // Two of the corners are raised to z = 3; seen from above the outline is still a 10 x 6
  // rectangle.
  corners(s.entity("3DFACE").raw(100, std::string("AcDbFace")), {{-4, 4}, {6, 4, 3}, {6, 10, 3}, {-4, 10}});
  s.point({0, 26});
}

// Texts, a patterned hatch, a dash-dot line, a leader and a dimension, for
// the block cases.
void every_note(testdxf::Builder &b, testdxf::Space &s) {
  // The linetype is added to the drawing while the entities go into the space, which is why both
  // are passed in. One repeat is 6 + 2 + 0 + 2 = 10 units, the 0 being a dot.
  b.linetype("DASHDOT", {6, -2, 0, -2});
  s.text("NOTE", {-25, 18}, 8).width(0.8).raw(51, 15.0);
  s.mtext("TWO\\PLINES", {5, 28}, 5, 0, 1).raw(50, 10.0);
  // The offset (-2.1213, 2.1213) is 3 long and square to 45 degrees, so the lines stand 3 units
  // apart.
  s.hatch({{{-25, -25}, {0, -25}, {0, 0}, {-25, 0}}, {{-18, -18}, {-7, -18}, {-7, -7}, {-18, -7}}},
          {{45, {0, 0}, {-2.1213, 2.1213}, {}}});
  s.line({5, -25}, {28, 5}).linetype("DASHDOT");
  auto &leader = s.entity("LEADER").raw(100, std::string("AcDbLeader")).raw(3, std::string("Standard"));
  // Group 71 at 0 leaves the arrowhead off; group 76 has to match the number of points written
  // below.
  leader.raw(71, 0).raw(72, 0).raw(73, 3).raw(74, 1).raw(75, 0).raw(40, 0.0).raw(41, 0.0).raw(76, 3);
  for (testdxf::Pt p : {testdxf::Pt{5, 0}, {15, 12}, {28, 12}}) leader.raw(10, p.x).raw(20, p.y).raw(30, 0.0);
}

// A POLYLINE vertex with its widths and bulge.
void vertex(testdxf::Builder &b, testdxf::Pt at, double start_width, double end_width, double bulge) {
  // Belongs after a POLYLINE and before its SEQEND. Widths and bulge describe the segment that
  // starts at this vertex.
  b.entity("VERTEX")
      .raw(100, std::string("AcDbVertex"))
      .raw(100, std::string("AcDb2dVertex"))
      .raw(10, at.x)
      .raw(20, at.y)
      .raw(30, 0.0)
      .raw(40, start_width)
      .raw(41, end_width)
      .raw(42, bulge)
      .raw(70, 0);
}

// Works in two passes. The first builds and saves every drawing and lists them for a single run of
// the script; the second draws the same builders here and compares each pair of pictures. Both
// sides show 100 units centred on the origin, 4 pixels to a unit.
TEST(OutsideDrawing, the_display_and_ezdxfs_drawing_ink_the_same_places) {
  if (!have_matplotlib()) GTEST_SKIP() << "python3-ezdxf or python3-matplotlib is not installed";
  constexpr double kPi = std::numbers::pi;
  const Case cases[] = {
      {"ellipses",
       [](testdxf::Builder &b) {
         b.ellipse({0, 0}, {40, 0}, 0.5, 0, 6.28318530718);
         // A half ellipse on a slanted axis: (20, 20) is 28.3 long, and the ratio of 0.3 makes the
         // short half-axis 8.5.
         b.ellipse({0, 0}, {20, 20}, 0.3, 0, kPi);
       },
       0.97},
      {"whole arc",
       [](testdxf::Builder &b) {
         // The sweep is a hair over a full turn. Reduced modulo 360 it would shrink to almost
         // nothing, where a whole circle is wanted.
         b.arc({0, 0}, 35, 0, 360.0000001);
       },
       0.97},
      {"spline",
       [](testdxf::Builder &b) {
         b.spline(3, {{-40, -30}, {-20, 40}, {10, -40}, {40, 30}});
       },
       0.97},
      {"solid hatch with an island",
       [](testdxf::Builder &b) {
         b.hatch({{{-40, -40}, {40, -40}, {40, 40}, {-40, 40}}, {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}});
       },
       0.97},
      {"pattern hatch",
       [](testdxf::Builder &b) {
         // The offset is 5 units long, 20 pixels between lines, so a line out of place cannot hide
         // in the 2-pixel dilation.
         b.hatch({{{-40, -40}, {40, -40}, {40, 40}, {-40, 40}}}, {{45, {0, 0}, {-3.5355, 3.5355}, {}}});
       },
       0.97},
      {"wide polyline",
       [](testdxf::Builder &b) {
         // 6 units make a band 24 pixels wide, so the corner joins weigh in the result too.
         b.lwpolyline({{-40, -30}, {30, -30}, {30, 30}}).raw(43, 6.0);
       },
       0.97},
      // A block of curves inserted turned, stretched and mirrored.
      {"block turned scaled mirrored",
       [](testdxf::Builder &b) {
         auto &block = b.block("CURVES");
         block.ellipse({0, 0}, {15, 0}, 0.5, 0, kPi);
         block.arc({10, 10}, 8, 30, 250);
         block.line({-15, -15}, {15, -5});
         // Scaling comes before the turn. The unequal factors make an ellipse of the arc, and the
         // negative one reverses its direction.
         b.insert("CURVES", {0, 0}).scale(-1.5, 1).rotation(30);
       },
       0.97},
      {"solid and face from above",
       [](testdxf::Builder &b) {
         // SOLID corners cross over: the third lies above the first and the fourth above the
         // second. Taken in order round the edge they would give a bow tie instead of a square.
         b.solid({-40, -40}, {-10, -40}, {-40, -10}, {-10, -10});
         // The face slopes from z = 0 to z = 5 along x, yet from above it must show as a flat 30 x
         // 30 outline.
         b.entity("3DFACE")
             .raw(10, 0.0)
             .raw(20, 0.0)
             .raw(30, 0.0)
             .raw(11, 30.0)
             .raw(21, 0.0)
             .raw(31, 5.0)
             .raw(12, 30.0)
             .raw(22, 30.0)
             .raw(32, 5.0)
             .raw(13, 0.0)
             .raw(23, 30.0)
             .raw(33, 0.0);
       },
       0.97},
      {"dashed line",
       [](testdxf::Builder &b) {
         b.linetype("DASHED", {6, -3});
         b.line({-40, 0}, {40, 20}).linetype("DASHED");
       },
       0.97},
      // Wrapped at its box: the same lines; the outside font is wider.
      {"mtext wrapped",
       [](testdxf::Builder &b) {
         // The fourth argument is the box width, 50, which the three words have to be broken to
         // fit.
         b.mtext("HEH HEH HEH", {-40, 30}, 8, 50);
       },
       0.57},
      // The same capital height and baseline; the outside font is wider.
      {"text",
       [](testdxf::Builder &b) {
         b.text("HEH", {-40, -10}, 20);
       },
       0.49},
      {"point",
       [](testdxf::Builder &b) {
         for (double x : {-30.0, -10.0, 10.0, 30.0}) b.point({x, x / 2});
       },
       0.97},
      {"trace",
       [](testdxf::Builder &b) {
         corners(b.entity("TRACE").raw(100, std::string("AcDbTrace")), {{-40, -20}, {30, -30}, {-40, 0}, {30, 20}});
       },
       0.97},
      {"leader with arrow",
       [](testdxf::Builder &b) {
         // Sets the arrow's length to 5 units; group 71 at 1 below turns the arrow on.
         b.header("$DIMASZ", 40, "5");
         auto &leader = b.entity("LEADER").raw(100, std::string("AcDbLeader")).raw(3, std::string("Standard"));
         leader.raw(71, 1).raw(72, 0).raw(73, 3).raw(74, 1).raw(75, 0).raw(40, 0.0).raw(41, 0.0).raw(76, 3);
         for (testdxf::Pt p : {testdxf::Pt{-30, -30}, {0, 20}, {35, 20}}) leader.raw(10, p.x).raw(20, p.y).raw(30, 0.0);
       },
       0.97},
      // Its picture is the block it names, as every DIMENSION carries one.
      {"dimension through its block",
       [](testdxf::Builder &b) {
         // The DIMENSION below finds this block by the same name in its group 2, so the two names
         // must stay alike.
         auto &picture = b.block("*D1");
         picture.line({-30, -20}, {-30, 12});
         picture.line({30, -20}, {30, 12});
         picture.line({-30, 10}, {30, 10});
         // The last two corners coincide, which turns the SOLID into a triangular arrowhead with
         // its tip on the extension line.
         picture.solid({-30, 10}, {-25, 11}, {-25, 9}, {-25, 9});
         picture.solid({30, 10}, {25, 11}, {25, 9}, {25, 9});
         picture.text("60", {-4, 12}, 5);
         b.entity("DIMENSION")
             .raw(100, std::string("AcDbDimension"))
             .raw(2, std::string("*D1"))
             .raw(10, 30.0)
             .raw(20, 10.0)
             .raw(30, 0.0)
             .raw(11, 0.0)
             .raw(21, 14.0)
             .raw(31, 0.0)
             .raw(70, 32)
             .raw(3, std::string("Standard"))
             .raw(100, std::string("AcDbAlignedDimension"))
             .raw(13, -30.0)
             .raw(23, -20.0)
             .raw(33, 0.0)
             .raw(14, 30.0)
             .raw(24, -20.0)
             .raw(34, 0.0);
       },
       0.93},
      {"polylines with widths and bulges",
       [](testdxf::Builder &b) {
         // A bulge is the tangent of a quarter of the arc's angle: 0.5 gives about 106 degrees
         // counter-clockwise, -0.8 about 155 degrees the other way. Across the first chord of 30
         // the arc stands 0.5 x 15 = 7.5 units off.
         b.lwpolyline({{-40, 30}, {-10, 30}, {10, 40}, {40, 30}}, {0.5, -0.8, 0, 0}).raw(43, 2.0);
         b.entity("POLYLINE")
             .raw(100, std::string("AcDb2dPolyline"))
             .raw(66, 1)
             .raw(10, 0.0)
             .raw(20, 0.0)
             .raw(30, 0.0)
             .raw(70, 0)
             .raw(40, 1.0)
             .raw(41, 1.0);
         // This segment tapers from 1 to 5 units wide while it bends, and the next one starts at
         // 4, so the width jumps at the vertex.
         vertex(b, {-40, -30}, 1, 5, 0.6);
         vertex(b, {0, -30}, 4, 0.5, 0);
         vertex(b, {20, 0}, 2, 2, -0.5);
         vertex(b, {40, -20}, 1, 1, 0);
         // Closes the run of vertices that group 66 announced.
         b.entity("SEQEND");
       },
       0.97},
      {"spline with knots and weights",
       [](testdxf::Builder &b) {
         // Six control points of degree 3 take 10 knots. The inner ones at 0.2 and 0.7 are
         // unevenly spaced, and the weights differ, so ignoring either would move the curve.
         b.spline(3, {{-40, -30}, {-30, 30}, {-10, -35}, {5, 40}, {25, -20}, {40, 35}},
                  {0, 0, 0, 0, 0.2, 0.7, 1, 1, 1, 1}, {1, 3, 0.5, 2, 1, 1});
       },
       0.97},
      {"spline through fit points",
       [](testdxf::Builder &b) {
         // Fit points fix where the curve passes but not its path between them, and the threshold
         // is lower than for the splines given by control points.
         b.spline_through({{-40, -20}, {-20, 30}, {0, -10}, {20, 25}, {40, -30}});
       },
       0.83},
      // Lines, an arc, an elliptic arc and a spline around a bulged polyline island.
      {"hatch of every edge kind",
       [](testdxf::Builder &b) {
         // The four edges must meet end to end: the line reaches (40, -40), the arc goes on to
         // (40, 0), the elliptic arc crosses over to (-40, 0), and the spline comes back to (-40,
         // -40). The arc bulges to x = 60, past the edge of the view at 50.
         auto &h = b.hatch_with_paths(true);
         h.raw(91, 2).raw(92, 1).raw(93, 4);
         h.raw(72, 1).raw(10, -40.0).raw(20, -40.0).raw(11, 40.0).raw(21, -40.0);
         h.raw(72, 2).raw(10, 40.0).raw(20, -20.0).raw(40, 20.0).raw(50, 270.0).raw(51, 90.0).raw(73, 1);
         h.raw(72, 3).raw(10, 0.0).raw(20, 0.0).raw(11, 40.0).raw(21, 0.0).raw(40, 0.6).raw(50, 0.0).raw(51, 180.0);
         h.raw(73, 1);
         h.raw(72, 4).raw(94, 3).raw(73, 0).raw(74, 0).raw(95, 8).raw(96, 4);
         // Four knots at each end clamp the cubic, so it starts and ends exactly on its outer
         // control points and closes the path.
         for (double k : {0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0}) h.raw(40, k);
         for (testdxf::Pt p : {testdxf::Pt{-40, 0}, {-55, -10}, {-25, -30}, {-40, -40}}) h.raw(10, p.x).raw(20, p.y);
         h.raw(97, 0);
         // The island is a polyline path: 72 says that bulges follow, 73 that it is closed. The
         // 0.5 bulges on its 30-unit edges push them out by 7.5, to y = -32.5 below and y = 2.5
         // above.
         h.raw(92, 2).raw(72, 1).raw(73, 1).raw(93, 4);
         for (auto [x, y, bulge] :
              {std::tuple{-15.0, -25.0, 0.5}, {15.0, -25.0, 0.0}, {15.0, -5.0, 0.5}, {-15.0, -5.0, 0.0}})
           h.raw(10, x).raw(20, y).raw(42, bulge);
         h.raw(97, 0);
         h.raw(75, 0).raw(76, 1).raw(98, 0);
       },
       0.97},
      {"pattern hatch with an island",
       [](testdxf::Builder &b) {
         // Two families of lines cross here, both 5 units apart: unbroken ones at 45 degrees, and
         // ones at 135 degrees with dashes of 4 and gaps of 2.
         b.hatch({{{-40, -40}, {40, -40}, {40, 40}, {-40, 40}}, {{-15, -15}, {15, -15}, {15, 15}, {-15, 15}}},
                 {{45, {0, 0}, {-3.5355, 3.5355}, {}}, {135, {0, 0}, {-3.5355, -3.5355}, {4, -2}}});
       },
       0.97},
      {"dot dash linetype scaled",
       [](testdxf::Builder &b) {
         // Halves the linetype below: 12, 4, 0, 4 is drawn as 6, 2, 0, 2, a repeat of 10 units
         // instead of 20.
         b.header("$LTSCALE", 40, "0.5");
         b.linetype("DASHDOT", {12, -4, 0, -4});
         b.line({-40, -35}, {40, -10}).linetype("DASHDOT");
         b.circle({0, 15}, 25).linetype("DASHDOT");
       },
       0.96},
      // Each text carries the style's width factor and oblique angle itself:
      // the outside drawing takes neither from the style.
      {"text with a narrow slanted style",
       [](testdxf::Builder &b) {
         b.text_style("SLANT", 0.7, 20);
         b.text("SLANT", {-40, 20}, 12).style("SLANT").width(0.7).raw(51, 20.0);
         auto &tag = b.block("TAG");
         tag.attdef("NAME", {0, 0}, 10).style("SLANT").width(0.7);
         tag.line({0, -3}, {40, -3});
         b.insert("TAG", {-40, -20}).attrib("NAME", "CR1");
       },
       0.69},
      {"mtext codes",
       [](testdxf::Builder &b) {
         // The first height code makes 1.5 x 7 = 10.5 and ends with its brace, while the colour
         // and width codes stand outside braces and carry on into the text after them.
         b.mtext("{\\H1.5x;Big} \\C1;red\\P\\W0.7;narrow {\\LUnder\\l} \\OOver\\o\\P\\S1^2; %%d%%p%%c 45", {-45, 40}, 7,
                 90);
       },
       0.60},
      {"mtext attached turned",
       [](testdxf::Builder &b) {
         // Attachment 5 puts the middle of the box on the insertion point, so the text turns by 30
         // degrees about its own centre.
         b.mtext("TURNED\\PTEXT", {0, 0}, 9, 0, 5).raw(50, 30.0);
       },
       0.59},
      {"block of every kind turned",
       [](testdxf::Builder &b) {
         every_kind(b.block("KINDS"));
         b.insert("KINDS", {0, 0}).scale(1.2, 1.2).rotation(30);
       },
       0.97},
      {"block of every kind stretched",
       [](testdxf::Builder &b) {
         every_kind(b.block("KINDS"));
         // Unequal factors make ellipses of circles: the one of radius 5 becomes 7.5 by 3 before
         // the turn.
         b.insert("KINDS", {0, 0}).scale(1.5, 0.6).rotation(20);
       },
       0.97},
      {"block of every kind mirrored",
       [](testdxf::Builder &b) {
         every_kind(b.block("KINDS"));
         // Mirroring at equal size leaves circles round but reverses the sense of arcs and bulges.
         b.insert("KINDS", {0, 0}).scale(-1.3, 1.3).rotation(15);
       },
       0.97},
      {"byblock linetype through an insert",
       [](testdxf::Builder &b) {
         b.linetype("DASHDOT", {8, -3, 0, -3});
         auto &shapes = b.block("BYBLOCK LINES");
         shapes.line({-35, -25}, {35, -25}).linetype("BYBLOCK");
         shapes.circle({0, 5}, 22).linetype("BYBLOCK");
         // Neither shape has a dash pattern of its own: BYBLOCK takes the one set on this insert.
         b.insert("BYBLOCK LINES", {0, 0}).rotation(20).linetype("DASHDOT");
       },
       0.83},
      {"block of notes turned",
       [](testdxf::Builder &b) {
         every_note(b, b.block("NOTES"));
         b.insert("NOTES", {0, 0}).scale(1.3, 1.3).rotation(30);
       },
       0.67},
      {"block of notes stretched",
       [](testdxf::Builder &b) {
         every_note(b, b.block("NOTES"));
         b.insert("NOTES", {0, 0}).scale(1.6, 0.8).rotation(20);
       },
       0.63},
      {"block of notes mirrored",
       [](testdxf::Builder &b) {
         every_note(b, b.block("NOTES"));
         b.insert("NOTES", {0, 0}).scale(-1.3, 1.3).rotation(15);
       },
       0.66},
  };
  // Every drawing first, then one outside run over all of them.
  const size_t n = std::size(cases);
  // Kept until the second pass, which draws the builders again by index; that index also ties each
  // one to its case and its files.
  std::vector<std::unique_ptr<testdxf::Builder>> built;
  std::string list;
  for (size_t i = 0; i < n; ++i) {
    built.push_back(std::make_unique<testdxf::Builder>());
    cases[i].make(*built.back());
    const std::string stem = testsupport::temp_path("outside_drawing_" + std::to_string(i));
    ASSERT_TRUE(built.back()->save(stem + ".dxf"));
    // The script splits the line at white space into exactly six fields, so the paths may not
    // contain blanks. The 0 0 100 has to match the centre and size given to draw below.
    list += stem + ".dxf " + stem + ".png 0 0 100 " + std::to_string(kPixels) + "\n";
  }
  const std::string list_path = testsupport::temp_path("outside_drawing.txt");
  if (FILE *f = std::fopen(list_path.c_str(), "w")) {
    std::fputs(list.c_str(), f);
    std::fclose(f);
  }
  // Holds a line per drawing, "ok" or "failed" with the exception, and is shown when a picture
  // turns out to be missing.
  const std::string said = testsupport::run_python(kOutsideDrawing, list_path);
  std::printf("%-40s %6s %9s %6s %9s\n", "case", "F1", "precision", "recall", "threshold");
  for (size_t i = 0; i < n; ++i) {
    const Case &c = cases[i];
    const std::string stem = testsupport::temp_path("outside_drawing_" + std::to_string(i));
    // A file that is missing or unreadable gives a null image of size 0 x 0. The check then fails
    // for this case alone and the rest still run.
    QImage theirs(QString::fromStdString(stem + ".png"));
    EXPECT_EQ(theirs.size(), QSize(kPixels, kPixels)) << c.name << ": " << said;
    if (theirs.size() == QSize(kPixels, kPixels)) {
      const auto ours =
          rendertest::draw(*built[i], {0, 0}, 100, kPixels, host::render::picture_look("a.png", 0xFFFFFFFF));
      // The outside picture is brought to the same pixel format as ours before its ink is read.
      const std::vector<bool> a = ink_of(ours->image), t = ink_of(theirs.convertToFormat(QImage::Format_RGB32));
      // Precision falls when we draw something they do not, recall when we leave out something
      // they draw.
      const double precision = covered(a, t), recall = covered(t, a);
      // The harmonic mean stays near the worse of the two: precision 1 with recall 0.5 gives
      // 0.667. With no agreement at all it is set to 0, avoiding 0 / 0.
      const double f1 = precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0;
      EXPECT_GE(f1, c.threshold) << c.name << ": precision " << precision << ", recall " << recall;
      // Printed for passing cases too, so it shows how far each one stands above its threshold.
      std::printf("%-40s %6.3f %9.3f %6.3f %9.2f\n", c.name, f1, precision, recall, c.threshold);
    }
    std::remove((stem + ".dxf").c_str());
    std::remove((stem + ".png").c_str());
  }
  std::remove(list_path.c_str());
}

}  // namespace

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
#include <numbers>
#include <vector>

#include "drawn.h"
#include "kvdhost/render/picture.h"
#include "support/outside_check.h"

namespace {

constexpr int kPixels = 400;
constexpr int kDilation = 2;    // pixels either way the two pictures may differ
constexpr int kInkBelow = 230;  // grey level: darker is ink

constexpr const char *kOutsideDrawing = R"PY(
import sys, matplotlib
matplotlib.use('agg')
import matplotlib.pyplot as plt
import ezdxf
from ezdxf.addons.drawing import RenderContext, Frontend
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
from ezdxf.addons.drawing.properties import LayoutProperties
path, out = sys.argv[1], sys.argv[2]
cx, cy, size = map(float, sys.argv[3:6])
pixels = int(sys.argv[6])
dpi = 100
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
print('ok')
)PY";

bool have_matplotlib() {
  return testsupport::run_command("/usr/bin/python3 -c 'import ezdxf, matplotlib' 2>&1 && echo yes").find("yes") !=
         std::string::npos;
}

std::vector<bool> ink_of(const QImage &image) {
  std::vector<bool> ink(static_cast<size_t>(kPixels * kPixels));
  for (int y = 0; y < kPixels; ++y)
    for (int x = 0; x < kPixels; ++x) ink[static_cast<size_t>(y * kPixels + x)] = qGray(image.pixel(x, y)) < kInkBelow;
  return ink;
}

// How much of `a`'s ink lies within the dilation of `b`'s.
double covered(const std::vector<bool> &a, const std::vector<bool> &b) {
  size_t total = 0, near = 0;
  for (int y = 0; y < kPixels; ++y)
    for (int x = 0; x < kPixels; ++x) {
      if (!a[static_cast<size_t>(y * kPixels + x)]) continue;
      ++total;
      bool found = false;
      for (int dy = -kDilation; dy <= kDilation && !found; ++dy)
        for (int dx = -kDilation; dx <= kDilation && !found; ++dx) {
          const int u = x + dx, v = y + dy;
          found = u >= 0 && v >= 0 && u < kPixels && v < kPixels && b[static_cast<size_t>(v * kPixels + u)];
        }
      near += found;
    }
  return total == 0 ? 0 : static_cast<double>(near) / static_cast<double>(total);
}

struct Case {
  const char *name;
  std::function<void(testdxf::Builder &)> make;
  double threshold;
};

TEST(OutsideDrawing, the_display_and_ezdxfs_drawing_ink_the_same_places) {
  if (!have_matplotlib()) GTEST_SKIP() << "python3-ezdxf or python3-matplotlib is not installed";
  constexpr double kPi = std::numbers::pi;
  const Case cases[] = {
      {"ellipses",
       [](testdxf::Builder &b) {
         b.ellipse({0, 0}, {40, 0}, 0.5, 0, 6.28318530718);
         b.ellipse({0, 0}, {20, 20}, 0.3, 0, kPi);
       },
       0.9},
      {"whole arc",
       [](testdxf::Builder &b) {
         b.arc({0, 0}, 35, 0, 360.0000001);
       },
       0.9},
      {"spline",
       [](testdxf::Builder &b) {
         b.spline(3, {{-40, -30}, {-20, 40}, {10, -40}, {40, 30}});
       },
       0.85},
      {"solid hatch with an island",
       [](testdxf::Builder &b) {
         b.hatch({{{-40, -40}, {40, -40}, {40, 40}, {-40, 40}}, {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}});
       },
       0.95},
      {"pattern hatch",
       [](testdxf::Builder &b) {
         b.hatch({{{-40, -40}, {40, -40}, {40, 40}, {-40, 40}}}, {{45, {0, 0}, {-3.5355, 3.5355}, {}}});
       },
       0.8},
      {"wide polyline",
       [](testdxf::Builder &b) {
         b.lwpolyline({{-40, -30}, {30, -30}, {30, 30}}).raw(43, 6.0);
       },
       0.85},
      // A block of curves inserted turned, stretched and mirrored.
      {"block turned scaled mirrored",
       [](testdxf::Builder &b) {
         auto &block = b.block("CURVES");
         block.ellipse({0, 0}, {15, 0}, 0.5, 0, kPi);
         block.arc({10, 10}, 8, 30, 250);
         block.line({-15, -15}, {15, -5});
         b.insert("CURVES", {0, 0}).scale(-1.5, 1).rotation(30);
       },
       0.95},
      {"solid and face from above",
       [](testdxf::Builder &b) {
         b.solid({-40, -40}, {-10, -40}, {-40, -10}, {-10, -10});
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
       0.9},
      {"dashed line",
       [](testdxf::Builder &b) {
         b.linetype("DASHED", {6, -3});
         b.line({-40, 0}, {40, 20}).linetype("DASHED");
       },
       0.9},
      // Wrapped at its box: the same lines; the outside font is wider.
      {"mtext wrapped",
       [](testdxf::Builder &b) {
         b.mtext("HEH HEH HEH", {-40, 30}, 8, 50);
       },
       0.4},
      // The same capital height and baseline; the outside font is wider.
      {"text",
       [](testdxf::Builder &b) {
         b.text("HEH", {-40, -10}, 20);
       },
       0.45},
  };
  for (const Case &c : cases) {
    testdxf::Builder b;
    c.make(b);
    const std::string dxf = testsupport::temp_path("outside_drawing.dxf");
    const std::string png = testsupport::temp_path("outside_drawing.png");
    ASSERT_TRUE(b.save(dxf));
    const std::string said =
        testsupport::run_python(kOutsideDrawing, dxf + " " + png + " 0 0 100 " + std::to_string(kPixels));
    ASSERT_NE(said.find("ok"), std::string::npos) << c.name << ": " << said;
    QImage theirs(QString::fromStdString(png));
    ASSERT_EQ(theirs.size(), QSize(kPixels, kPixels)) << c.name;
    const auto ours = rendertest::draw(b, {0, 0}, 100, kPixels, host::render::picture_look("a.png", 0xFFFFFFFF));
    const std::vector<bool> a = ink_of(ours->image), t = ink_of(theirs.convertToFormat(QImage::Format_RGB32));
    const double precision = covered(a, t), recall = covered(t, a);
    const double f1 = precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0;
    EXPECT_GE(f1, c.threshold) << c.name << ": precision " << precision << ", recall " << recall;
    std::printf("%-30s F1 %.3f (precision %.3f, recall %.3f, threshold %.2f)\n", c.name, f1, precision, recall,
                c.threshold);
    std::remove(dxf.c_str());
    std::remove(png.c_str());
  }
}

}  // namespace

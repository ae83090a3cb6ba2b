// Frames per second of the display on the sample drawing scaled up to
// 1,000,000 entities, offscreen at 1280 x 800: the whole drawing in view,
// and zoomed in to one sheet near its middle. Each sheet of the sample is
// given fills and texts first (a solid and a patterned hatch with an island,
// an MTEXT note, a column of TEXTs). Every frame draws the drawing afresh.
// The times to read the drawing and to make its index and scene are
// reported once.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "bench/kvdhost/scaled_sample.h"
#include "kvdhost/dxf/dxf.h"
#include "kvdhost/render/painter.h"
#include "kvdhost/render/scene.h"
#include "kvdhost/select/selection.h"

namespace {

using namespace host;
using Clock = std::chrono::steady_clock;

constexpr size_t kEntities = 1'000'000;
constexpr int kWidth = 1280, kHeight = 800;
constexpr double kSheetWidth = 420, kSheetHeight = 297;  // the sample's first sheet, from its origin
constexpr double kSheetMargin = 1.05;
constexpr double kSheetPitch = 500;  // the sample's sheets stand this far apart along x
constexpr int kSheets = 6;
constexpr int kTextsPerSheet = 8;

void pair(std::string &out, int code, const std::string &value) {
  out += std::to_string(code) + "\r\n" + value + "\r\n";
}
void pair(std::string &out, int code, double value) { pair(out, code, std::to_string(value)); }

// The hatch's polyline loop: a rectangle.
void loop(std::string &out, double x0, double y0, double x1, double y1) {
  pair(out, 92, "2"), pair(out, 72, "0"), pair(out, 73, "1"), pair(out, 93, "4");
  for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) pair(out, 10, x), pair(out, 20, y);
  pair(out, 97, "0");
}

// The fills and texts each sheet is given, as DXF entities with handles of their own.
std::string fills_and_texts() {
  std::string out;
  int handle = 0xF0000;
  auto head = [&](const char *type) {
    pair(out, 0, type);
    char h[16];
    std::snprintf(h, sizeof h, "%X", handle++);
    pair(out, 5, h);
    pair(out, 8, "0");
  };
  for (int k = 0; k < kSheets; ++k) {
    const double x = k * kSheetPitch;
    head("HATCH");
    pair(out, 62, "8"), pair(out, 10, 0.0), pair(out, 20, 0.0), pair(out, 2, "SOLID"), pair(out, 70, "1");
    pair(out, 71, "0"), pair(out, 91, "1");
    loop(out, x + 300, 5, x + 410, 40);
    pair(out, 75, "0"), pair(out, 76, "1"), pair(out, 98, "0");
    head("HATCH");
    pair(out, 62, "5"), pair(out, 10, 0.0), pair(out, 20, 0.0), pair(out, 2, "ANSI31"), pair(out, 70, "0");
    pair(out, 71, "0"), pair(out, 91, "2");
    loop(out, x + 20, 20, x + 120, 80);
    loop(out, x + 50, 40, x + 80, 60);
    pair(out, 75, "0"), pair(out, 76, "1"), pair(out, 52, "0"), pair(out, 41, "1"), pair(out, 77, "0");
    pair(out, 78, "1"), pair(out, 53, "45"), pair(out, 43, "0"), pair(out, 44, "0"), pair(out, 45, "-2.5");
    pair(out, 46, "2.5"), pair(out, 79, "0"), pair(out, 98, "0");
    head("MTEXT");
    pair(out, 10, x + 200), pair(out, 20, 120.0), pair(out, 40, "3.5"), pair(out, 41, "100"), pair(out, 71, "1");
    pair(out, 1,
         "{\\LNOTES}\\PThe wiring follows the sequence of the relays drawn on this sheet; "
         "\\C1;wire numbers\\C256; are given per sheet.\\PAll terminals M3.5.");
    for (int t = 0; t < kTextsPerSheet; ++t) {
      head("TEXT");
      pair(out, 10, x + 300), pair(out, 20, 60.0 + t * 6), pair(out, 40, "3.5");
      pair(out, 1, "TB1-" + std::to_string(t + 1) + " 24V DC");
    }
  }
  return out;
}

// The sample with the fills and texts added to its ENTITIES section.
std::string with_fills_and_texts(std::string sample) {
  const size_t entities = sample.find("ENTITIES");
  const size_t end = entities == std::string::npos ? entities : sample.find("ENDSEC", entities);
  if (end == std::string::npos) return sample;
  const size_t line = sample.rfind("  0", end);
  sample.insert(line == std::string::npos ? end : line, fills_and_texts());
  return sample;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Big {
  bench::ScaledSample sample;
  db::Drawing drawing;
  std::unique_ptr<select::SelectionEngine> engine;
  std::unique_ptr<render::Scene> scene;
  double read_seconds = 0, index_seconds = 0, scene_seconds = 0;
};

Big &big() {
  static std::unique_ptr<Big> made;
  if (made) return *made;
  made = std::make_unique<Big>();
  std::ifstream in(EXAMPLES_DIR "/sample.dxf", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  made->sample = bench::scale_up(with_fills_and_texts(text.str()), kEntities);
  std::string error;
  auto start = Clock::now();
  if (!dxf::parse_dxf(made->sample.dxf, "scaled.dxf", made->drawing, error)) {
    std::fprintf(stderr, "render_bench: %s\n", error.c_str());
    std::exit(1);
  }
  made->read_seconds = seconds_since(start);
  start = Clock::now();
  made->engine = std::make_unique<select::SelectionEngine>(made->drawing);
  made->index_seconds = seconds_since(start);
  start = Clock::now();
  made->scene = std::make_unique<render::Scene>(made->drawing, made->engine->index());
  made->scene_seconds = seconds_since(start);
  return *made;
}

void report(benchmark::State &state, const Big &b, const render::FrameCount &count) {
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["entities"] = static_cast<double>(b.sample.entities);
  state.counters["items"] = static_cast<double>(count.items);
  state.counters["pixels"] = static_cast<double>(count.dots);
  state.counters["lines"] = static_cast<double>(count.lines);
  state.counters["texts"] = static_cast<double>(count.texts);
  state.counters["fills"] = static_cast<double>(count.fills);
  state.counters["read_s"] = b.read_seconds;
  state.counters["index_s"] = b.index_seconds;
  state.counters["scene_s"] = b.scene_seconds;
}

void frames(benchmark::State &state, const render::View &view) {
  Big &b = big();
  render::Renderer renderer;
  QImage image(view.width, view.height, QImage::Format_RGB32);
  const std::set<int32_t> none;
  render::Overlay overlay;
  overlay.highlighted = &none;
  render::FrameCount count;
  for (auto _ : state) {
    count = renderer.draw(image, *b.scene, b.engine->index(), view, overlay);
    benchmark::DoNotOptimize(image.constBits());
  }
  report(state, b, count);
}

void BM_render_full_extent(benchmark::State &state) {
  Big &b = big();
  geom::Box whole;
  b.scene->extent(whole);
  frames(state, render::view_around(whole, kWidth, kHeight));
}

void BM_render_one_sheet(benchmark::State &state) {
  Big &b = big();
  // The first sheet of a copy in the middle of the grid.
  const size_t copy = b.sample.copies / 2 + b.sample.columns / 2;
  const double x = (copy % b.sample.columns) * b.sample.cell_width;
  const double y = (copy / b.sample.columns) * b.sample.cell_height;
  render::View view;
  view.width = kWidth;
  view.height = kHeight;
  view.centre = {x + kSheetWidth / 2, y + kSheetHeight / 2};
  view.size = kSheetHeight * kSheetMargin;
  frames(state, view);
}

BENCHMARK(BM_render_full_extent)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_render_one_sheet)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

int main(int argc, char **argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Frames per second of the display on the sample drawing scaled up to
// 1,000,000 entities, offscreen at 1280 x 800: the whole drawing in view,
// and zoomed in to one sheet near its middle. Every frame draws the drawing
// afresh. The times to read the drawing and to make its index and scene are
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
  made->sample = bench::scale_up(text.str(), kEntities);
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

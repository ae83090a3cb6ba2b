// Tracing a ladder network of 10,000 lines and 2,000 junction blocks through
// the host and the add-on, inside drawings of 10,000 and 1,000,000 other
// entities: the trace's selections must cost by what they find, not by the drawing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "kvdhost/app/host.h"
#include "kvdhost/dxf/dxf.h"
#include "kvdhost/lisp/value.h"
#include "support/recording_host.h"

namespace {

using namespace host;

constexpr int kRungs = 1000;      // each with a junction at either rail: 2,000 blocks
constexpr int kLinesPerRung = 8;  // rails 2 x 1,000 segments + 8,000 rung lines = 10,000
constexpr double kPitch = 10;     // between rungs, and the length of a rung line
constexpr double kRungLength = kLinesPerRung * kPitch;
constexpr double kJunctionRadius = 1;
constexpr double kClearance = 1;  // other entities keep this far from every wire
constexpr double kOtherLength = 0.2;
constexpr int kGetLineAllCode = 12;  // "sds_get_line_all" in the add-on's function table
constexpr const char *kJunctionBlock = "KOUTEN";

struct Scene {
  int64_t others = -1;
  std::unique_ptr<testhost::RecordingHost> host;
  app::Application *app = nullptr;
  int32_t start = -1;  // the left rail's lowest segment
};

class DrawingMaker {
 public:
  explicit DrawingMaker(db::Drawing &d) : d_(d) {}

  int32_t add(const std::string &type, std::vector<db::Group> groups, db::Space space = db::Space::Model) {
    db::Entity e;
    e.type = type;
    char handle[24];
    std::snprintf(handle, sizeof handle, "%llX", static_cast<unsigned long long>(next_handle_++));
    e.handle = handle;
    e.groups_to_change().push_back(db::Group::of_string(5, e.handle));
    e.groups_to_change().push_back(db::Group::of_string(8, "0"));
    for (auto &g : groups) e.groups_to_change().push_back(std::move(g));
    e.space = space;
    if (space == db::Space::Block) e.block = 0;
    d_.entities.push_back(std::move(e));
    return static_cast<int32_t>(d_.entities.size() - 1);
  }
  int32_t line(double x1, double y1, double x2, double y2) {
    return add("LINE", {db::Group::of_point(10, {x1, y1, 0}), db::Group::of_point(11, {x2, y2, 0})});
  }

 private:
  db::Drawing &d_;
  uint64_t next_handle_ = 0x100;
};

// The ladder: two rails of kRungs segments, rungs of kLinesPerRung lines, a
// junction block at each end of each rung; then `others` short lines inside
// the ladder's cells, clear of every wire.
int32_t build_drawing(db::Drawing &d, int64_t others) {
  DrawingMaker m(d);
  db::Block junction;
  junction.name = kJunctionBlock;
  junction.entities.push_back(
      m.add("CIRCLE", {db::Group::of_point(10, {0, 0, 0}), db::Group::of_real(40, kJunctionRadius)}, db::Space::Block));
  d.blocks.push_back(junction);
  d.block_index[kJunctionBlock] = 0;
  d.first_model = static_cast<int32_t>(d.entities.size());
  d.entities.reserve(d.entities.size() + 12000 + static_cast<size_t>(others));

  int32_t start = -1;
  for (double x : {0.0, kRungLength})
    for (int k = 0; k < kRungs; ++k) {
      const int32_t segment = m.line(x, k * kPitch, x, (k + 1) * kPitch);
      if (start < 0) start = segment;
    }
  for (int k = 0; k < kRungs; ++k)
    for (int i = 0; i < kLinesPerRung; ++i) m.line(i * kPitch, k * kPitch, (i + 1) * kPitch, k * kPitch);
  for (double x : {0.0, kRungLength})
    for (int k = 0; k < kRungs; ++k)
      m.add("INSERT", {db::Group::of_string(2, kJunctionBlock), db::Group::of_point(10, {x, k * kPitch, 0})});

  // Spread over the cells in a fixed pseudo-random pattern.
  const double inner_width = kRungLength - 2 * kClearance - kOtherLength;
  const double inner_height = kPitch - 2 * kClearance;
  uint64_t seed = 12345;
  auto next_unit = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed >> 11) / static_cast<double>(1ULL << 53);
  };
  for (int64_t i = 0; i < others; ++i) {
    const int64_t cell = i % kRungs;
    const double x = kClearance + next_unit() * inner_width;
    const double y = static_cast<double>(cell) * kPitch + kClearance + next_unit() * inner_height;
    m.line(x, y, x + kOtherLength, y);
  }
  d.loaded_count = static_cast<int32_t>(d.entities.size());
  return start;
}

// One scene at a time: the host is process-wide.
Scene &scene(int64_t others) {
  static Scene current;
  if (current.others == others) return current;
  current = Scene{};
  current.host = std::make_unique<testhost::RecordingHost>();
  db::Drawing d = dxf::new_drawing();
  d.entities.clear();
  d.blocks.clear();
  d.block_index.clear();
  d.handle_index.clear();
  d.layout.clear();
  current.start = build_drawing(d, others);
  current.host->drawing() = std::move(d);
  current.host->selection().rebuild();
  std::string error;
  if (!current.host->load_application(KVDUT_PATH, error)) {
    std::fprintf(stderr, "wires_bench: %s\n", error.c_str());
    return current;
  }
  current.app = current.host->applications().back().get();
  current.others = others;
  return current;
}

void trace_ladder(benchmark::State &state) {
  Scene &s = scene(state.range(0));
  if (!s.app) {
    state.SkipWithError("the add-on did not load");
    return;
  }
  const lisp::Args args{s.host->entity_value(s.start)};
  const uint64_t before = s.host->selections_made;
  size_t lines = 0;
  for (auto _ : state) {
    lisp::Value result;
    s.host->invoke(*s.app, kGetLineAllCode, args, result);
    lines = lisp::list_items(result).size();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["selections"] = static_cast<double>(s.host->selections_made - before) / runs;
}

BENCHMARK(trace_ladder)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

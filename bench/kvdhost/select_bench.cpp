// Selection queries over ladder-like drawings of 10,000 to 1,000,000 LINEs:
// a 0.002-wide crossing window at a junction and a 10-unit fence.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

#include "kvdhost/select/selection.h"

namespace {

using namespace host;

constexpr double kCell = 10;  // wire pitch of the ladder grid
constexpr double kWindowHalf = 0.001;
constexpr int kQueryPlaces = 64;  // queries move around the drawing, not one hot spot

struct Ladder {
  db::Drawing drawing;
  std::unique_ptr<select::SelectionEngine> engine;
  int64_t columns = 0, rows = 0;
};

// A grid of short segments: each cell has its lower wire and its left rung.
Ladder &ladder(int64_t lines) {
  static std::map<int64_t, std::unique_ptr<Ladder>> built;
  auto &slot = built[lines];
  if (slot) return *slot;
  slot = std::make_unique<Ladder>();
  Ladder &l = *slot;
  l.columns = 1;
  while (l.columns * l.columns * 2 < lines) ++l.columns;
  l.rows = (lines + 2 * l.columns - 1) / (2 * l.columns);
  l.drawing.entities.reserve(static_cast<size_t>(lines));
  char handle[32];
  for (int64_t i = 0; i < lines; ++i) {
    int64_t cell = i / 2, row = cell / l.columns, col = cell % l.columns;
    double x = col * kCell, y = row * kCell;
    db::Entity e;
    e.type = "LINE";
    std::snprintf(handle, sizeof handle, "%llX", static_cast<unsigned long long>(i + 0x100));
    e.handle = handle;
    e.groups_to_change().push_back(db::Group::of_string(5, e.handle));
    e.groups_to_change().push_back(db::Group::of_string(8, "0"));
    e.groups_to_change().push_back(db::Group::of_point(10, {x, y, 0}));
    e.groups_to_change().push_back(
        db::Group::of_point(11, i % 2 ? db::Point{x, y + kCell, 0} : db::Point{x + kCell, y, 0}));
    l.drawing.entities.push_back(std::move(e));
  }
  l.drawing.loaded_count = static_cast<int32_t>(lines);
  l.engine = std::make_unique<select::SelectionEngine>(l.drawing);
  l.engine->index().size();  // built now, not inside the first timed query
  return l;
}

// A junction inside the drawing for query number k.
geom::Vec2 place(const Ladder &l, int k) {
  int64_t col = 1 + (k * 7919) % (l.columns - 2);
  int64_t row = 1 + (k * 104729) % (l.rows - 2);
  return {static_cast<double>(col) * kCell, static_cast<double>(row) * kCell};
}

// Runs one selection per iteration at a different place of the ladder and
// counts what it found.
template <typename Query>
void run_queries(benchmark::State &state, Query query) {
  Ladder &l = ladder(state.range(0));
  std::vector<int32_t> out;
  std::string error;
  int k = 0;
  size_t found = 0;
  for (auto _ : state) {
    query(*l.engine, place(l, k++ % kQueryPlaces), out, error);
    found += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void crossing_window(benchmark::State &state) {
  run_queries(state,
              [](const select::SelectionEngine &engine, geom::Vec2 p, std::vector<int32_t> &out, std::string &error) {
                engine.select("C", {{p.x - kWindowHalf, p.y - kWindowHalf}, {p.x + kWindowHalf, p.y + kWindowHalf}}, {},
                              out, error);
              });
}

// A 10-unit fence across a cell, crossing its rung and the next one's wires.
void fence(benchmark::State &state) {
  run_queries(state,
              [](const select::SelectionEngine &engine, geom::Vec2 p, std::vector<int32_t> &out, std::string &error) {
                engine.select("F", {{p.x - 4, p.y + 3}, {p.x + 4, p.y + 9}}, {}, out, error);
              });
}

BENCHMARK(crossing_window)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(fence)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace

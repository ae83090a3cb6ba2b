// The wire-number audit of kvdut/lisp/wirecheck.lsp through the host and the
// loaded add-on, on generated drawing sets of 50 and 200 sheets with 100
// numbered wires each (5,000 and 20,000 wires): its time must grow no faster
// than the wires.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/host_scene.h"
#include "kvdhost/app/host.h"
#include "support/dxf_builder.h"
#include "support/recording_host.h"

namespace {

using namespace host;

constexpr int kWiresPerSheet = 100;  // 5 columns of 20 rows
constexpr int kColumns = 5;
constexpr double kSheetStep = 1000;  // sheets side by side, 800 x 600 each
constexpr double kColumnStep = 150;  // a wire is two lines of 50, its number on the first
constexpr double kRowStep = 29;      // past the 25-high number of the wire below
const std::string kWireCheck = LISP_DIR "/wirecheck.lsp";

// Sheets E-1 ... in sets of 100, each wire numbered sheet * 100 + its place.
std::string build_drawing(int sheets) {
  testdxf::Builder b;
  b.layer("SENBAN");
  auto &frame = b.block("ZUWAKU_A1");
  frame.attdef("SIZE", {5, 5});
  frame.attdef("DWGNO", {700, 10});
  for (int s = 0; s < sheets; ++s) {
    const std::string number = std::string(s < 100 ? "E-" : "F-") + std::to_string(s % 100 + 1);
    b.insert("ZUWAKU_A1", {s * kSheetStep, 0}).attrib("SIZE", "800,600").attrib("DWGNO", number);
    for (int k = 0; k < kWiresPerSheet; ++k) {
      const double x = s * kSheetStep + 20 + (k % kColumns) * kColumnStep, y = 10 + (k / kColumns) * kRowStep;
      b.line({x, y}, {x + 50, y});
      b.line({x + 50, y}, {x + 100, y});
      b.text(std::to_string((s % 100 + 1) * 100 + k + 1), {x + 25, y}, 25).layer("SENBAN").justify(1, 1);
    }
  }
  return b.str();
}

struct Scene {
  int sheets = -1;
  std::unique_ptr<testhost::RecordingHost> host;
  app::Application *app = nullptr;
};

// One scene at a time: the host is process-wide.
Scene &scene(int sheets) {
  static Scene current;
  if (current.sheets == sheets) return current;
  current = Scene{};
  current.host = std::make_unique<testhost::RecordingHost>();
  current.app = benchscene::open_with_addon(*current.host, "wire_audit_bench", build_drawing(sheets));
  std::string error;
  if (current.app && !current.host->run_script(kWireCheck, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    current.app = nullptr;
  }
  if (current.app) current.sheets = sheets;
  return current;
}

void wire_audit(benchmark::State &state) {
  const int sheets = static_cast<int>(state.range(0));
  Scene &s = scene(sheets);
  if (!s.app) {
    state.SkipWithError("the drawing, the add-on or wirecheck.lsp did not load");
    return;
  }
  const std::string report = "/tmp/wire_audit_bench_" + std::to_string(getpid()) + ".csv";
  std::string printed;
  for (auto _ : state) {
    s.host->clear_transcript();
    s.host->run_input("(kvd_wire_audit \"" + report + "\")");
    printed = s.host->transcript();
  }
  std::remove(report.c_str());
  // The audit must have found every wire and no fault.
  const std::string expected = "Wire audit: " + std::to_string(sheets * kWiresPerSheet) + " wires, 0 faults";
  if (printed.find(expected) == std::string::npos) state.SkipWithError(("unexpected result: " + printed).c_str());
  const double wires = static_cast<double>(sheets) * kWiresPerSheet;
  state.counters["wires"] = wires;
  state.counters["per_wire"] =
      benchmark::Counter(wires, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetComplexityN(static_cast<int64_t>(wires));
}

BENCHMARK(wire_audit)->Arg(50)->Arg(200)->Unit(benchmark::kSecond)->Iterations(1)->Complexity(benchmark::oN);

}  // namespace

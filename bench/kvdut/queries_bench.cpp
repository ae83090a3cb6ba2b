// The device queries through the host and the loaded add-on on a generated
// drawing set of 200 sheets and 2,000 to 20,000 devices: "sds_get_sqcnt_in_all"
// and "sds_get_sqtype2" must cost in proportion to the devices.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/host_scene.h"
#include "kvdhost/app/host.h"
#include "kvdhost/lisp/value.h"
#include "support/dxf_builder.h"

namespace {

using namespace host;

constexpr int kSheets = 200;  // E-1 .. E-100, then F-1 .. F-100
constexpr int kSheetsPerSet = 100;
constexpr int kColumns = 10;        // devices on a sheet: rows of ten
constexpr double kSheetStep = 500;  // sheets side by side, 420 x 297 each
constexpr double kDeviceStep = 30;
constexpr int kGetSqtype2Code = 5;     // "sds_get_sqtype2" in the add-on's function table
constexpr int kGetSqcntInAllCode = 7;  // "sds_get_sqcnt_in_all"
const char *const kKinds[] = {"KVDCR0001", "KVDPL0001", "KVDPB0001", "KVDRY0001"};

struct Scene {
  int64_t devices = -1;
  std::unique_ptr<app::Host> host;
  app::Application *app = nullptr;
  std::string last_in_set_e;  // the name of set E's last device in drawing order
};

// Sheets first, then the devices sheet by sheet, named in turn by NAME0, by
// NAME1 and NAME2, and by RYNAME.
std::string build_drawing(int64_t devices, std::string &last_in_set_e) {
  testdxf::Builder b;
  auto &frame = b.block("ZUWAKU_A3");
  frame.attdef("SIZE", {5, 5});
  frame.attdef("DWGNO", {260, 10});
  for (const char *kind : kKinds) b.block(kind).circle({0, 0}, 5);
  for (int s = 0; s < kSheets; ++s) {
    const std::string number = (s < kSheetsPerSet ? "E-" : "F-") + std::to_string(s % kSheetsPerSet + 1);
    b.insert("ZUWAKU_A3", {s * kSheetStep, 0}).attrib("SIZE", "420,297").attrib("DWGNO", number);
  }
  const int64_t per_sheet = devices / kSheets;
  for (int64_t i = 0; i < devices; ++i) {
    const int64_t sheet = i / per_sheet, slot = i % per_sheet;
    const testdxf::Pt at = {sheet * kSheetStep + 20 + (slot % kColumns) * kDeviceStep,
                            20 + static_cast<double>(slot / kColumns) * kDeviceStep};
    auto &device = b.insert(kKinds[i % 4], at);
    const std::string n = std::to_string(i);
    switch (i % 3) {
      case 0: device.attrib("NAME0", "K" + n); break;
      case 1: device.attrib("NAME1", "CR").attrib("NAME2", n); break;
      default: device.attrib("RYNAME", "R" + n); break;
    }
    device.attrib("TYPE", "T" + n);
    if (sheet < kSheetsPerSet) last_in_set_e = i % 3 == 0 ? "K" + n : i % 3 == 1 ? "CR" + n : "R" + n;
  }
  return b.str();
}

// One scene at a time: the host is process-wide.
Scene &scene(int64_t devices) {
  static Scene current;
  if (current.devices == devices) return current;
  current = Scene{};
  current.host = std::make_unique<app::Host>();
  current.app =
      benchscene::open_with_addon(*current.host, "queries_bench", build_drawing(devices, current.last_in_set_e));
  if (!current.app) return current;
  current.devices = devices;
  return current;
}

void sqcnt_in_all(benchmark::State &state) {
  Scene &s = scene(state.range(0));
  if (!s.app) {
    state.SkipWithError("the drawing or the add-on did not load");
    return;
  }
  const lisp::Args args{lisp::make_str("KVDCR*"), lisp::make_str("KVDPL*"), lisp::make_str("KVDPB*"),
                        lisp::make_str("KVDRY*"), lisp::make_str("*"),      lisp::make_str("E")};
  size_t listed = 0;
  lisp::Value warm;
  s.host->invoke(*s.app, kGetSqcntInAllCode, args, warm);  // the entities it reads decoded before timing
  for (auto _ : state) {
    lisp::Value result;
    s.host->invoke(*s.app, kGetSqcntInAllCode, args, result);
    listed = 0;
    for (const auto &category : lisp::list_items(result)) listed += lisp::list_items(category).size();
  }
  state.counters["listed"] = static_cast<double>(listed);
  state.SetComplexityN(state.range(0));
}

// The worst case: the wanted device is the last of set E in drawing order.
void sqtype2(benchmark::State &state) {
  Scene &s = scene(state.range(0));
  if (!s.app) {
    state.SkipWithError("the drawing or the add-on did not load");
    return;
  }
  const lisp::Args args{lisp::make_str("KVD*"), lisp::make_str(s.last_in_set_e), lisp::make_str("E-1")};
  bool found = false;
  lisp::Value warm;
  s.host->invoke(*s.app, kGetSqtype2Code, args, warm);  // the entities it reads decoded before timing
  for (auto _ : state) {
    lisp::Value result;
    s.host->invoke(*s.app, kGetSqtype2Code, args, result);
    found = lisp::is_type(result, lisp::Type::Str) && !result->s.empty();
  }
  state.counters["found"] = found ? 1 : 0;
  state.SetComplexityN(state.range(0));
}

BENCHMARK(sqcnt_in_all)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(sqtype2)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

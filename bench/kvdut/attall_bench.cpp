// Opening AttAll on generated drawings of 5,000 and 50,000 devices on 50 and
// 500 sheets: the list building (every device's name, data and drawing
// number) and the sort, without a display. The cost must grow as n log n:
// a device's sheet is found through the frame index, never by trying every
// sheet, so ten times the devices on ten times the sheets costs about ten
// times as much, not a hundred. The whole dialog through the host (the grid
// filled, shown offscreen and cancelled) is measured beside it.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/support/host_scene.h"
#include "kvdhost/app/host.h"
#include "kvdhost/gui/gui.h"
#include "kvdut/devices/device_list.h"
#include "support/dxf_builder.h"
#include "support/recording_host.h"
#include "ui/picture.h"

namespace {

using namespace host;

constexpr int kDevicesPerSheet = 100;  // ten rows of ten on each sheet
constexpr int kSheetsPerRow = 10;      // sheets side by side, rows of them upwards
constexpr double kSheetStep = 500;     // 420 x 297 sheets with room between them
constexpr double kDeviceStep = 30;
const char *const kBlocks[] = {"KVDCR0001", "KVDPL0001", "KVDPB0001", "KVDRY0001"};
const char *const kDataTags[] = {"CMT1", "CMT2", "CNT", "TYPE", "VOLT", "MAKER"};

struct Scene {
  int64_t devices = -1;
  std::unique_ptr<testhost::RecordingHost> host;
  app::Application *app = nullptr;  // the add-on, loaded for the whole dialog
};

// Sheets first, then each sheet's devices, named in turn by NAME0, by NAME1
// and NAME2 and by RYNAME, each with its six data attributes; names are
// numbered against the drawing order, so that the sort has work to do.
std::string build_drawing(int64_t devices) {
  testdxf::Builder b;
  auto &frame = b.block("ZUWAKU_A3");
  frame.attdef("SIZE", {5, 5});
  frame.attdef("DWGNO", {260, 10});
  for (const char *block : kBlocks) b.block(block).circle({0, 0}, 5);
  const int64_t sheets = devices / kDevicesPerSheet;
  for (int64_t s = 0; s < sheets; ++s) {
    const double x = static_cast<double>(s % kSheetsPerRow) * kSheetStep;
    const double y = static_cast<double>(s / kSheetsPerRow) * kSheetStep;
    b.insert("ZUWAKU_A3", {x, y}).attrib("SIZE", "420,297").attrib("DWGNO", "E-" + std::to_string(s + 1));
  }
  for (int64_t i = 0; i < devices; ++i) {
    const int64_t sheet = i / kDevicesPerSheet, slot = i % kDevicesPerSheet;
    const testdxf::Pt at = {static_cast<double>(sheet % kSheetsPerRow) * kSheetStep + 20 + (slot % 10) * kDeviceStep,
                            static_cast<double>(sheet / kSheetsPerRow) * kSheetStep + 20 + (slot / 10) * kDeviceStep};
    auto &device = b.insert(kBlocks[i % 4], at);
    const std::string n = std::to_string((i * 7919) % devices);
    switch (i % 3) {
      case 0: device.attrib("NAME0", "K" + n); break;
      case 1: device.attrib("NAME1", "CR").attrib("NAME2", n); break;
      default: device.attrib("RYNAME", "R" + n); break;
    }
    for (const char *tag : kDataTags) device.attrib(tag, std::string(tag) + n);
  }
  return b.str();
}

// One scene at a time: the host is process-wide.
Scene &scene(int64_t devices) {
  static Scene current;
  if (current.devices == devices) return current;
  current = Scene{};
  current.host = std::make_unique<testhost::RecordingHost>();
  current.app = benchscene::open_with_addon(*current.host, "attall_bench", build_drawing(devices));
  if (!current.app) return current;
  current.devices = devices;
  return current;
}

void open_attall(benchmark::State &state) {
  Scene &s = scene(state.range(0));
  if (s.devices < 0) {
    state.SkipWithError("the drawing did not load");
    return;
  }
  size_t listed = 0, numbered = 0;
  for (auto _ : state) {
    DeviceListing listing;
    read_device_list(nullptr, listing);
    sort_device_rows(listing.rows);
    listed = listing.rows.size();
    numbered = 0;
    for (const DeviceRow &row : listing.rows) numbered += !row.cells[kDrawingNumberColumn].empty();
    benchmark::DoNotOptimize(listing);
  }
  state.counters["listed"] = static_cast<double>(listed);
  state.counters["with_sheet"] = static_cast<double>(numbered);
  state.counters["sheets"] = static_cast<double>(state.range(0) / kDevicesPerSheet);
  state.SetComplexityN(state.range(0));
}

// "c:attall" through the host and the loaded add-on, on the offscreen
// platform, where the host answers the dialog with Cancel once it is shown.
void open_attall_dialog(benchmark::State &state) {
  static int argc = 1;
  static char name[] = "attall_bench";
  static char *argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ui::quiet_platform_notices();
  static QApplication application(argc, argv);
  Scene &s = scene(state.range(0));
  if (!s.app) {
    state.SkipWithError("the drawing or the add-on did not load");
    return;
  }
  host::gui::ModalAnswerer answerer(*s.host);
  constexpr int kCAttallCode = 6;  // "c:attall" in the add-on's function table
  for (auto _ : state) {
    lisp::Value result;
    s.host->invoke(*s.app, kCAttallCode, {}, result);
  }
  s.host->clear_transcript();
  state.SetComplexityN(state.range(0));
}

BENCHMARK(open_attall)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
BENCHMARK(open_attall_dialog)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

}  // namespace

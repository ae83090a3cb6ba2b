// How fast drawings load and save: a generated R2000 drawing of 100,000 LINEs
// and 2,000 attributed INSERTs, parsed from memory and written back.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "kvdhost/dxf/dxf.h"

namespace {

// Builds a drawing's text in memory and times three operations on it: parsing it, writing it back
// untouched, and writing it back with every entity marked as modified. The text is generated once,
// and all three benchmarks share it. Both write benchmarks parse before their timed loop, so their
// figures cover write_dxf alone. Throughput is reported against the size of the source text.
constexpr int kLines = 100000;
constexpr int kInserts = 2000;

struct Text {
  std::string s;
  // Appends one group as two CR LF lines, with the code right-aligned in three columns: g(5, "20")
  // gives "  5", then "20".
  void g(int code, const std::string &value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3d\r\n", code);
    s += buf;
    s += value;
    s += "\r\n";
  }
  void r(int code, double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    g(code, buf);
  }
  std::string hex(unsigned h) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", h);
    return buf;
  }
};

std::string generated_drawing() {
  Text t;
  unsigned handle = 0x100;
  t.g(0, "SECTION");
  t.g(2, "HEADER");
  t.g(9, "$ACADVER");
  t.g(1, "AC1015");
  t.g(9, "$DWGCODEPAGE");
  t.g(3, "ANSI_932");
  t.g(9, "$HANDSEED");
  // The seed has to lie above every handle handed out below. Lines take 0x100 to 0x1879F and
  // inserts four handles each, so the last one used is 0x1A6DF.
  t.g(5, t.hex(0x100000));
  t.g(0, "ENDSEC");
  t.g(0, "SECTION");
  t.g(2, "BLOCKS");
  t.g(0, "BLOCK");
  t.g(5, "20");
  t.g(100, "AcDbEntity");
  t.g(8, "0");
  t.g(100, "AcDbBlockBegin");
  t.g(2, "KVDCR");
  t.g(70, "2");
  t.r(10, 0);
  t.r(20, 0);
  t.r(30, 0);
  t.g(3, "KVDCR");
  t.g(0, "ENDBLK");
  t.g(5, "21");
  t.g(100, "AcDbEntity");
  t.g(8, "0");
  t.g(100, "AcDbBlockEnd");
  t.g(0, "ENDSEC");
  t.g(0, "SECTION");
  t.g(2, "ENTITIES");
  for (int i = 0; i < kLines; ++i) {
    t.g(0, "LINE");
    t.g(5, t.hex(handle++));
    t.g(330, "1F");
    t.g(100, "AcDbEntity");
    t.g(8, "SENBAN");
    t.g(100, "AcDbLine");
    // Each line is horizontal and 10 units long: i = 3 runs from (1.5, 0.75) to (11.5, 0.75).
    t.r(10, i * 0.5);
    t.r(20, i * 0.25);
    t.r(30, 0);
    t.r(11, i * 0.5 + 10);
    t.r(21, i * 0.25);
    t.r(31, 0);
  }
  for (int i = 0; i < kInserts; ++i) {
    // Taken before the handle advances, because the ATTRIBs and the SEQEND name their INSERT as
    // owner. The first insert is 187A0, its attributes 187A1 and 187A2, its SEQEND 187A3.
    std::string owner = t.hex(handle);
    t.g(0, "INSERT");
    t.g(5, t.hex(handle++));
    t.g(330, "1F");
    t.g(100, "AcDbEntity");
    t.g(8, "0");
    t.g(100, "AcDbBlockReference");
    t.g(66, "     1");
    // Must match the name of the block defined in the BLOCKS section.
    t.g(2, "KVDCR");
    t.r(10, i);
    t.r(20, i);
    t.r(30, 0);
    for (const char *tag : {"NAME0", "NAME1"}) {
      t.g(0, "ATTRIB");
      t.g(5, t.hex(handle++));
      t.g(330, owner);
      t.g(100, "AcDbEntity");
      t.g(8, "0");
      t.g(100, "AcDbText");
      t.r(10, i);
      t.r(20, i + 5);
      t.r(30, 0);
      t.r(40, 2.5);
      t.g(1, "CR" + std::to_string(i));
      t.g(100, "AcDbAttribute");
      t.g(2, tag);
      t.g(70, "     0");
    }
    t.g(0, "SEQEND");
    t.g(5, t.hex(handle++));
    t.g(330, owner);
    t.g(100, "AcDbEntity");
    t.g(8, "0");
  }
  t.g(0, "ENDSEC");
  t.g(0, "EOF");
  return t.s;
}

const std::string &drawing_text() {
  // Built on the first call, which each benchmark makes before its timed loop, so generation is
  // never measured.
  static const std::string text = generated_drawing();
  return text;
}

void load_drawing(benchmark::State &state) {
  const std::string &text = drawing_text();
  for (auto _ : state) {
    // Declared inside the loop, so every iteration parses into an empty drawing and its
    // destruction is timed too.
    host::db::Drawing d;
    std::string error;
    if (!host::dxf::parse_dxf(text, "bench.dxf", d, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(d.entities.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(load_drawing)->Unit(benchmark::kMillisecond);

void write_unmodified_drawing(benchmark::State &state) {
  host::db::Drawing d;
  std::string error;
  host::dxf::parse_dxf(drawing_text(), "bench.dxf", d, error);
  for (auto _ : state) benchmark::DoNotOptimize(host::dxf::write_dxf(d));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(d.source().size()));
}
BENCHMARK(write_unmodified_drawing)->Unit(benchmark::kMillisecond);

void write_modified_drawing(benchmark::State &state) {
  host::db::Drawing d;
  std::string error;
  host::dxf::parse_dxf(drawing_text(), "bench.dxf", d, error);
  // As an edit would: an entity's groups are read before it is changed.
  for (host::db::Entity &e : d.entities) {
    // Runs ahead of the timed loop, which keeps the cost of reading groups out of the result.
    e.groups();
    e.modified = true;
  }
  for (auto _ : state) benchmark::DoNotOptimize(host::dxf::write_dxf(d));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(d.source().size()));
}
BENCHMARK(write_modified_drawing)->Unit(benchmark::kMillisecond);

}  // namespace

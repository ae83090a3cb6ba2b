// Writes the fuzz targets' drawings: fuzz/support/fixture.dxf, the drawing
// the host-level targets run over, and the seed drawings of fuzz/corpus/dxf/
// (each version and encoding, blocks, attributes, polylines, escapes).
// Run by hand from the repository's root when they change.
#include <cstdio>
#include <string>

#include "support/dxf_builder.h"

namespace {

using testdxf::Builder;
using testdxf::sjis;

// Every entity kind the host interprets, once or twice.
void draw_everything(Builder &b) {
  b.layer("SENBAN", 3);
  b.layer("DEVICE", 1);
  auto &relay = b.block("KVDCR0001");
  relay.circle({0, 0}, 5);
  relay.line({-10, 0}, {-5, 0});
  relay.attdef("NAME1", {-4, 7}, 3);
  relay.attdef("TYPE", {-4, -10}, 2);
  auto &frame = b.block("ZUWAKU_A4");
  frame.lwpolyline({{0, 0}, {297, 0}, {297, 210}, {0, 210}}).closed();
  frame.attdef("DWGNO", {260, 10}, 5);
  b.block("KOUTEN").circle({0, 0}, 1);

  b.insert("ZUWAKU_A4", {0, 0}).attrib("DWGNO", "E-101-1");
  b.line({20, 150}, {60, 150});
  b.insert("KVDCR0001", {70, 150}).layer("DEVICE").attrib("NAME1", "CR").attrib("TYPE", sjis("リレー"));
  // Scale and rotation are set on an insert so that block contents have to be transformed: the
  // circle of radius 1 comes out with radius 2.
  b.insert("KOUTEN", {40, 150}).scale(2, 2).rotation(30);
  b.text("101", {30, 152}, 3).layer("SENBAN").justify(1, 1).align({30, 152});
  b.text(sjis("制御回路"), {10, 10}, 5).rotation(90).width(0.8);
  b.arc({100, 100}, 10, 0, 90);
  b.circle({150, 100}, 7.5).color(1);
  b.lwpolyline({{0, 50}, {10, 50}, {10, 60}}, {0.5, 0, 0});
  b.polyline({{50, 50}, {60, 50}, {60, 60}}).closed();
  // SOLID corners run in zigzag order, so these four make a unit square; listed around the edge
  // they would make a bow tie.
  b.solid({0, 0}, {1, 0}, {0, 1}, {1, 1});
  b.point({5, 5});
  b.line({0, 0}, {1, 1}).paper();
}

// Binary mode keeps line ends and double-byte text exactly as built. A file that cannot be opened
// is reported and skipped, and main carries on with the next one.
void write(const std::string &path, const std::string &text) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    return;
  }
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

void write(const std::string &path, const Builder &b) { write(path, b.str()); }

}  // namespace

int main() {
  Builder fixture;
  draw_everything(fixture);
  write("fuzz/support/fixture.dxf", fixture);

  const std::string corpus = "fuzz/corpus/dxf/";
  // Each entry changes the options while the drawing stays the same, so the seeds differ in
  // version, line ends or declared code page and not in content.
  const struct {
    const char *name;
    testdxf::Options options;
  } versions[] = {
      {"r12.dxf", {testdxf::Version::R12}},
      {"r2000.dxf", {testdxf::Version::R2000}},
      {"r2018_utf8.dxf", {testdxf::Version::R2018}},
      {"r2000_lf.dxf", {testdxf::Version::R2000, false}},
      {"r2000_ansi1252.dxf", {testdxf::Version::R2000, true, "ANSI_1252"}},
  };
  for (const auto &v : versions) {
    // A new Builder for each entry, because draw_everything adds its layers and blocks from
    // scratch.
    Builder b(v.options);
    draw_everything(b);
    write(corpus + v.name, b);
  }
  Builder escapes;
  // The escapes stand for "A", a line feed and a backslash. That backslash is followed by
  // "U+0042", so a reader that decoded its own result again would wrongly get "B".
  escapes.text("\\U+0041\\U+000A\\U+005CU+0042", {0, 0}, 1);
  // In Shift JIS the last character is 95 5C: its second byte equals a backslash but opens no
  // escape.
  escapes.text(sjis("漢字\\U+20AC表"), {0, 5}, 1);
  // Written by raw group codes: 10 and 20 place the text, 1 holds it with \P as a paragraph break,
  // and 50 turns it.
  escapes.entity("MTEXT").raw(10, 0.0).raw(20, 0.0).raw(1, "a\\Pb").raw(50, 45.0);
  write(corpus + "escapes.dxf", escapes);
  // The smallest seed: an end marker with no section before it.
  write(corpus + "minimal.dxf", "  0\nEOF\n");
  // One line from (0,0) to (1,1) with no header, tables or blocks, so a reader has to manage
  // without them.
  write(corpus + "entities_only.dxf",
        "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n  0\nENDSEC\n  0\nEOF\n");
  return 0;
}

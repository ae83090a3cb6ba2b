// Writes examples/sample.dxf: a small sequence drawing (R2000, code page 932,
// CR LF) with a drawing frame, attributed devices and a wire.
#include <cstdio>
#include <string>

#include "support/dxf_builder.h"

namespace {

using testdxf::sjis;

void define_blocks(testdxf::Builder &b) {
  auto &frame = b.block("ZUWAKU_A3");
  frame.lwpolyline({{0, 0}, {420, 0}, {420, 297}, {0, 297}}).closed();
  frame.line({250, 0}, {250, 30});
  frame.attdef("SIZE", {5, 5}, 2.5, "420,297");
  frame.attdef("DWGNO", {260, 10}, 5);
  frame.attdef("TITLE", {260, 20}, 5);

  auto &relay = b.block("KVDCR0001");
  relay.circle({0, 0}, 5);
  relay.line({-10, 0}, {-5, 0});
  relay.line({5, 0}, {10, 0});
  relay.attdef("NAME1", {-4, 7}, 3);
  relay.attdef("NAME2", {0, 7}, 3);
  relay.attdef("TYPE", {-4, -10}, 2);
  relay.attdef("CMT1", {-4, -13}, 2);

  auto &lamp = b.block("KVDPL0001");
  lamp.circle({0, 0}, 5);
  lamp.line({-3.5, -3.5}, {3.5, 3.5});
  lamp.line({-3.5, 3.5}, {3.5, -3.5});
  lamp.attdef("NAME0", {-4, 7}, 3);
  lamp.attdef("TYPE", {-4, -10}, 2);
  lamp.attdef("COLOR", {-4, -13}, 2);

  auto &button = b.block("KVDPB0001");
  button.line({-10, 0}, {-3, 0});
  button.line({3, 0}, {10, 0});
  button.line({-3, 0}, {3, 3});
  button.attdef("NAME0", {-4, 7}, 3);
  button.attdef("TYPE", {-4, -10}, 2);

  auto &junction = b.block("KOUTEN");
  junction.circle({0, 0}, 1);
}

void draw_sheet(testdxf::Builder &b) {
  b.insert("ZUWAKU_A3", {0, 0})
      .layer("ZUWAKU")
      .attrib("SIZE", "420,297")
      .attrib("DWGNO", "E-101-1")
      .attrib("TITLE", sjis("制御回路 1"));

  // One rung: push button, relay coil, and a lamp on the relay's contact.
  b.line({20, 250}, {60, 250});
  b.insert("KVDPB0001", {70, 250}).layer("DEVICE").attrib("NAME0", "PB1").attrib("TYPE", "AR22PR");
  b.line({80, 250}, {140, 250});
  b.insert("KOUTEN", {110, 250});
  b.insert("KVDCR0001", {150, 250})
      .layer("DEVICE")
      .attrib("NAME1", "CR")
      .attrib("NAME2", "1")
      .attrib("TYPE", "MY4N")
      .attrib("CMT1", sjis("運転指令"));
  b.line({160, 250}, {220, 250});
  b.line({110, 250}, {110, 200});
  b.line({110, 200}, {140, 200});
  b.insert("KVDPL0001", {150, 200})
      .layer("DEVICE")
      .attrib("NAME0", "PL1")
      .attrib("TYPE", "AR22F0L")
      .attrib("COLOR", sjis("赤"));
  b.line({160, 200}, {220, 200});
  b.text("101", {95, 252}, 3).layer("SENBAN");
}

}  // namespace

int main(int argc, char **argv) {
  const std::string path = argc > 1 ? argv[1] : "examples/sample.dxf";
  testdxf::Builder b;
  b.layer("ZUWAKU", 3).layer("DEVICE", 2).layer("SENBAN", 4);
  define_blocks(b);
  draw_sheet(b);
  if (!b.save(path)) {
    std::fprintf(stderr, "make_sample: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}

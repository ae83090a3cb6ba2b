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

// Drawing set E (sheets E-101-1, E-101-2, E-102) and a sheet F-201 of
// another set, with devices named by NAME0, by NAME1 and NAME2 and by RYNAME.
void draw_drawing_set(testdxf::Builder &b) {
  auto &relay = b.block("KVDRY0001");
  relay.lwpolyline({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}).closed();
  relay.attdef("RYNAME", {-4, 7}, 3);
  relay.attdef("TYPE", {-4, -10}, 2);
  auto &limit = b.block("KVDLS0001");
  limit.line({-10, 0}, {-3, 0});
  limit.line({3, 0}, {10, 0});
  limit.line({-3, 0}, {3, -3});
  limit.attdef("NAME0", {-4, 7}, 3);
  limit.attdef("TYPE", {-4, -10}, 2);

  const auto frame = [&](double x, const char *number, const char *title) {
    b.insert("ZUWAKU_A3", {x, 0})
        .layer("ZUWAKU")
        .attrib("SIZE", "420,297")
        .attrib("DWGNO", number)
        .attrib("TITLE", sjis(title));
  };
  const auto cr = [&](double x, double y, const char *number, const char *type) {
    b.insert("KVDCR0001", {x, y}).layer("DEVICE").attrib("NAME1", "CR").attrib("NAME2", number).attrib("TYPE", type);
  };
  const auto named = [&](const char *block, double x, double y, const char *name, const char *type) {
    b.insert(block, {x, y}).layer("DEVICE").attrib("NAME0", name).attrib("TYPE", type);
  };

  frame(500, "E-101-2", "制御回路 2");
  b.insert("KVDRY0001", {570, 250}).layer("DEVICE").attrib("RYNAME", "R1").attrib("TYPE", "MY2");
  named("KVDPB0001", 650, 250, "PB2", "AR22PR");
  cr(730, 250, "2", "MY4N-D2");
  b.insert("KVDPL0001", {810, 250})
      .layer("DEVICE")
      .attrib("NAME0", "PL2")
      .attrib("TYPE", "AR22F0L")
      .attrib("COLOR", sjis("緑"));

  frame(1000, "E-102", "制御回路 3");
  b.insert("KVDRY0001", {1070, 250}).layer("DEVICE").attrib("RYNAME", "TM1").attrib("TYPE", "H3Y-2");
  named("KVDLS0001", 1150, 250, "LS1", "D4V");
  cr(1230, 250, "3", "MY4N");

  frame(1500, "F-201", "盤外回路");
  cr(1570, 250, "1", "G2R");
  named("KVDPL0001", 1650, 250, "PL1", "AR22F0L-Y");
}

// Two wires in the free lower part of sheet E-101-1. Wire 201: a chain with
// a hop-over arc and a T-junction, its number text and wire-end blocks.
// Wire 202 crosses it twice without junctions and has no number yet.
void draw_wires(testdxf::Builder &b) {
  b.block("SQWRFM").lwpolyline({{-3, -2}, {0, 0}, {-3, 2}}).closed();
  b.block("SQWRTO").lwpolyline({{0, -2}, {3, 0}, {0, 2}}).closed();

  b.insert("SQWRFM", {40, 160});
  b.line({40, 160}, {120, 160});
  b.line({120, 160}, {200, 160});
  b.arc({210, 160}, 10, 180, 360);
  b.line({220, 160}, {300, 160});
  b.insert("SQWRTO", {300, 160});
  b.insert("KOUTEN", {160, 160});
  b.line({160, 160}, {160, 110});
  b.line({160, 110}, {300, 110});
  b.insert("SQWRTO", {300, 110});
  b.text("201", {80, 160}, 5).layer("SENBAN").justify(1, 1);

  b.insert("SQWRFM", {260, 190});
  b.line({260, 190}, {260, 140});
  b.line({260, 140}, {260, 80});
  b.insert("SQWRTO", {260, 80});
}

}  // namespace

int main(int argc, char **argv) {
  const std::string path = argc > 1 ? argv[1] : "examples/sample.dxf";
  testdxf::Builder b;
  b.layer("ZUWAKU", 3).layer("DEVICE", 2).layer("SENBAN", 4);
  define_blocks(b);
  draw_sheet(b);
  draw_drawing_set(b);
  draw_wires(b);
  if (!b.save(path)) {
    std::fprintf(stderr, "make_sample: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}

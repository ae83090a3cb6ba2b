// Writes examples/sample.dxf: a small sequence drawing set (R2000, code page
// 932, CR LF) with drawing frames, attributed devices and wires.
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <string>

#include "support/dxf_builder.h"

namespace {

using testdxf::sjis;

// The attributes every device block carries besides its name: comments,
// contacts (a lamp's colour), part number, specification and maker.
constexpr const char *kDataTags[] = {"CMT1", "CMT2", "CNT", "TYPE", "VOLT", "MAKER"};

// A device block: its symbol is drawn by `draw`, its name attributes above
// it and the data attributes below.
template <typename Draw>
void define_device(testdxf::Builder &b, const char *name, std::initializer_list<const char *> name_tags, Draw draw) {
  auto &block = b.block(name);
  draw(block);
  double x = -4;
  for (const char *tag : name_tags) {
    block.attdef(tag, {x, 7}, 3);
    x += 4;
  }
  double y = -10;
  for (const char *tag : kDataTags) {
    block.attdef(tag, {-4, y}, 2);
    y -= 3;
  }
}

void define_blocks(testdxf::Builder &b) {
  auto &frame = b.block("ZUWAKU_A3");
  frame.lwpolyline({{0, 0}, {420, 0}, {420, 297}, {0, 297}}).closed();
  frame.line({250, 0}, {250, 30});
  frame.attdef("SIZE", {5, 5}, 2.5, "420,297");
  frame.attdef("DWGNO", {260, 10}, 5);
  frame.attdef("TITLE", {260, 20}, 5);

  const auto coil = [](testdxf::Block &block) {
    block.circle({0, 0}, 5);
    block.line({-10, 0}, {-5, 0});
    block.line({5, 0}, {10, 0});
  };
  const auto push_button = [](testdxf::Block &block) {
    block.line({-10, 0}, {-3, 0});
    block.line({3, 0}, {10, 0});
    block.line({-3, 0}, {3, 3});
  };
  define_device(b, "KVDCR0001", {"NAME1", "NAME2"}, coil);
  define_device(b, "KVDMC0001", {"NAME1", "NAME2"}, [](testdxf::Block &block) {
    block.lwpolyline({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}).closed();
    block.line({-10, 0}, {-5, 0});
    block.line({5, 0}, {10, 0});
  });
  define_device(b, "KVDTH0001", {"NAME1", "NAME2"}, [](testdxf::Block &block) {
    block.lwpolyline({{-5, -3}, {5, -3}, {5, 3}, {-5, 3}}).closed();
    block.line({-3, 0}, {3, 0});
  });
  define_device(b, "KVDPL0001", {"NAME0"}, [](testdxf::Block &block) {
    block.circle({0, 0}, 5);
    block.line({-3.5, -3.5}, {3.5, 3.5});
    block.line({-3.5, 3.5}, {3.5, -3.5});
  });
  define_device(b, "KVDPB0001", {"NAME0"}, push_button);
  define_device(b, "KVDSS0001", {"NAME0"}, [](testdxf::Block &block) {
    block.line({-10, 0}, {-3, 0});
    block.line({3, 0}, {10, 0});
    block.line({-3, 0}, {3, 4});
    block.line({0, 2}, {0, 6});
  });
  define_device(b, "KVDBZ0001", {"NAME0"}, [](testdxf::Block &block) {
    block.arc({0, 0}, 5, 0, 180);
    block.line({-5, 0}, {5, 0});
  });
  define_device(b, "KVDCB0001", {"NAME0"}, [](testdxf::Block &block) {
    block.line({0, -10}, {0, -3});
    block.line({0, 3}, {0, 10});
    block.line({0, -3}, {4, 3});
  });

  auto &junction = b.block("KOUTEN");
  junction.circle({0, 0}, 1);
}

// A device's data, in the order of kDataTags; "" leaves an attribute empty.
struct Data {
  const char *comment1, *comment2, *contacts, *type, *spec, *maker;
};

testdxf::Ent &with_data(testdxf::Ent &device, const Data &d) {
  const char *values[] = {d.comment1, d.comment2, d.contacts, d.type, d.spec, d.maker};
  for (size_t i = 0; i < std::size(kDataTags); ++i) device.attrib(kDataTags[i], sjis(values[i]));
  return device;
}

// A device named by NAME0 (or RYNAME), or by NAME1 and NAME2.
void named(testdxf::Builder &b, const char *block, testdxf::Pt at, const char *name, const Data &d,
           const char *name_tag = "NAME0") {
  with_data(b.insert(block, at).layer("DEVICE").attrib(name_tag, name), d);
}
void numbered(testdxf::Builder &b, const char *block, testdxf::Pt at, const char *name1, const char *name2,
              const Data &d) {
  with_data(b.insert(block, at).layer("DEVICE").attrib("NAME1", name1).attrib("NAME2", name2), d);
}

void frame(testdxf::Builder &b, double x, const char *number, const char *title) {
  b.insert("ZUWAKU_A3", {x, 0})
      .layer("ZUWAKU")
      .attrib("SIZE", "420,297")
      .attrib("DWGNO", number)
      .attrib("TITLE", sjis(title));
}

void draw_sheet(testdxf::Builder &b) {
  frame(b, 0, "E-101-1", "制御回路 1");

  // One rung: push button, relay coil, and a lamp on the relay's contact.
  b.line({20, 250}, {60, 250});
  named(b, "KVDPB0001", {70, 250}, "PB1", {"運転", "押釦", "1a", "AR22PR", "", "富士電機"});
  b.line({80, 250}, {140, 250});
  b.insert("KOUTEN", {110, 250});
  numbered(b, "KVDCR0001", {150, 250}, "CR", "1", {"運転指令", "補助リレー", "4c", "MY4N", "DC24V", "オムロン"});
  b.line({160, 250}, {220, 250});
  b.line({110, 250}, {110, 200});
  b.line({110, 200}, {140, 200});
  named(b, "KVDPL0001", {150, 200}, "PL1", {"運転表示", "", "赤", "AR22F0L", "AC100V", "富士電機"});
  b.line({160, 200}, {220, 200});
  b.text("101", {95, 252}, 3).layer("SENBAN");
}

// Drawing set E (sheets E-101-1, E-101-2, E-102, E-103) and a sheet F-201 of
// another set, with devices named by NAME0, by NAME1 and NAME2 and by
// RYNAME, and a spare push button outside every sheet.
void draw_drawing_set(testdxf::Builder &b) {
  define_device(b, "KVDRY0001", {"RYNAME"}, [](testdxf::Block &block) {
    block.lwpolyline({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}).closed();
  });
  define_device(b, "KVDLS0001", {"NAME0"}, [](testdxf::Block &block) {
    block.line({-10, 0}, {-3, 0});
    block.line({3, 0}, {10, 0});
    block.line({-3, 0}, {3, -3});
  });

  frame(b, 500, "E-101-2", "制御回路 2");
  named(b, "KVDRY0001", {570, 250}, "R1", {"インターロック", "", "2c", "MY2", "DC24V", "オムロン"}, "RYNAME");
  named(b, "KVDPB0001", {650, 250}, "PB2", {"停止", "押釦", "1b", "AR22PR", "", "富士電機"});
  numbered(b, "KVDCR0001", {730, 250}, "CR", "2", {"停止保持", "", "4c", "MY4N-D2", "DC24V", "オムロン"});
  named(b, "KVDPL0001", {810, 250}, "PL2", {"停止表示", "", "緑", "AR22F0L", "AC100V", "富士電機"});
  numbered(b, "KVDMC0001", {570, 200}, "MC", "1", {"ポンプ", "主回路", "3a1b", "SC-E1", "AC200V", "富士電機"});
  numbered(b, "KVDTH0001", {650, 200}, "THR", "1", {"ポンプ過負荷", "", "1a1b", "TR-0N/3", "2.8-4.2A", "富士電機"});
  named(b, "KVDSS0001", {730, 200}, "SS1", {"手動/自動", "切替", "2a", "AR22PS-220", "", "富士電機"});
  named(b, "KVDBZ0001", {810, 200}, "BZ1", {"警報", "", "", "UCB2-24", "DC24V", "パトライト"});

  frame(b, 1000, "E-102", "制御回路 3");
  named(b, "KVDRY0001", {1070, 250}, "TM1", {"起動遅延", "5秒", "2c", "H3Y-2", "AC100V", "オムロン"}, "RYNAME");
  named(b, "KVDLS0001", {1150, 250}, "LS1", {"原点", "", "1a1b", "D4V", "", "オムロン"});
  numbered(b, "KVDCR0001", {1230, 250}, "CR", "3", {"異常保持", "", "4c", "MY4N", "DC24V", "オムロン"});
  named(b, "KVDPB0001", {1070, 200}, "PB3", {"非常停止", "", "1b", "AR22V2R", "", "富士電機"});
  named(b, "KVDPL0001", {1150, 200}, "PL3", {"故障表示", "", "橙", "AR22F0L", "AC100V", "富士電機"});
  numbered(b, "KVDCR0001", {1230, 200}, "CR", "4", {"故障保持", "", "4c", "MY4N", "DC24V", "オムロン"});

  frame(b, 1500, "F-201", "盤外回路");
  numbered(b, "KVDCR0001", {1570, 250}, "CR", "1", {"盤外中継", "", "1a", "G2R", "DC24V", "オムロン"});
  named(b, "KVDPL0001", {1650, 250}, "PL1", {"外部表示", "", "黄", "AR22F0L-Y", "AC100V", "富士電機"});

  frame(b, 2000, "E-103", "主回路");
  named(b, "KVDCB0001", {2070, 250}, "MCCB1", {"主幹", "", "3P", "BW100EAG", "50A", "富士電機"});
  numbered(b, "KVDMC0001", {2150, 250}, "MC", "2", {"ファン", "主回路", "3a", "SC-03", "AC200V", "富士電機"});
  numbered(b, "KVDTH0001", {2230, 250}, "THR", "2", {"ファン過負荷", "", "1a1b", "TR-0N/3", "1.4-2.2A", "富士電機"});
  named(b, "KVDPL0001", {2070, 200}, "PL4", {"電源表示", "", "白", "AR22F0L", "AC100V", "富士電機"});
  named(b, "KVDPL0001", {2150, 200}, "PL5", {"ファン運転", "", "赤", "AR22F0L", "AC100V", "富士電機"});
  numbered(b, "KVDCR0001", {2230, 200}, "CR", "5", {"ファン運転指令", "", "4c", "MY4N", "DC24V", "オムロン"});

  named(b, "KVDPB0001", {2600, 150}, "PB9", {"予備", "", "1a", "AR22PR", "", "富士電機"});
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

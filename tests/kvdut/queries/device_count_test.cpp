// "sds_get_sqcnt_in_all" through the command line: four categories of the
// devices of a drawing set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvdut/drawing/session_drawing.h"

namespace {

using testdrawing::OpenDrawing;
using testdrawing::printed_name;
using testhost::Session;

// Sheets are 420 wide, which leaves a gap of 80 to the next one: a point on a sheet's right edge
// cannot fall inside its neighbour.
constexpr double kSheetStep = 500;

void define_blocks(testdxf::Builder &b) {
  auto &frame = b.block("ZUWAKU_A3");
  frame.attdef("SIZE", {5, 5});
  frame.attdef("DWGNO", {260, 10});
  // KVDXX0001 matches none of the four device patterns most cases use, so it shows that a device
  // without a category is left out.
  for (const char *name : {"KVDCR0001", "KVDPL0001", "KVDPB0001", "KVDLS0001", "KVDXX0001"})
    b.block(name).circle({0, 0}, 5);
}

void sheet(testdxf::Builder &b, int slot, const std::string &number) {
  b.insert("ZUWAKU_A3", {slot * kSheetStep, 0}).attrib("SIZE", "420,297").attrib("DWGNO", number);
}

// x counts from the left edge of the slot's sheet, and the default y of 100 lies well within its
// height of 297. The handle is returned because expected results are written as entity names.
std::string device(testdxf::Builder &b, const char *block, const char *name, int slot, double x, double y = 100) {
  return b.insert(block, {slot * kSheetStep + x, y}).attrib("RYNAME", name).handle();
}

// The printed list of four lists of entity names.
std::string printed(const std::vector<std::vector<std::string>> &categories) {
  // Builds the text as LISP prints it: an empty category appears as nil, so four empty ones give
  // "(nil nil nil nil)".
  std::string out = "(";
  for (size_t c = 0; c < categories.size(); ++c) {
    if (c) out += " ";
    if (categories[c].empty()) {
      out += "nil";
      continue;
    }
    out += "(";
    for (size_t i = 0; i < categories[c].size(); ++i) out += (i ? " " : "") + printed_name(categories[c][i]);
    out += ")";
  }
  return out + ")\n";
}

// Slots: 0 E-101, 1 E-2, 2 E101, 3 EX-1, 4 F-1, and E-3 lying over E-101.
struct DrawingSet {
  // The order of the calls in the constructor is the order of the entities in the drawing, and the
  // expected lists rely on it.
  testdxf::Builder b;
  std::string cr_e2, cr_e101, pl_e101, pb_e2, ls_e101, xx_e101, cr_e101x, k1_f1, cr_border, cr_e101b, pl_ex1;
  DrawingSet() {
    define_blocks(b);
    sheet(b, 0, "E-101");
    sheet(b, 1, "E-2");
    sheet(b, 2, "E101");
    sheet(b, 3, "EX-1");
    sheet(b, 4, "F-1");
    // Slot 0 now lies inside two frames of set E. Its devices must still be listed once.
    sheet(b, 0, "E-3");
    cr_e2 = device(b, "KVDCR0001", "K1", 1, 100);  // drawn before the E-101 devices
    cr_e101 = device(b, "KVDCR0001", "K1", 0, 100);
    pl_e101 = device(b, "KVDPL0001", "PL1", 0, 150);
    pb_e2 = device(b, "KVDPB0001", "PB1", 1, 150);
    ls_e101 = device(b, "KVDLS0001", "LS1", 0, 200);
    xx_e101 = device(b, "KVDXX0001", "XX1", 0, 250);
    cr_e101x = device(b, "KVDCR0001", "K1", 2, 100);
    pl_ex1 = device(b, "KVDPL0001", "PL9", 3, 100);
    k1_f1 = device(b, "KVDCR0001", "K1", 4, 100);
    // Containment is strict, so neither this device nor K2 below appears in any expected list,
    // even where the name pattern is "*".
    cr_border = device(b, "KVDCR0001", "K7", 0, 420);      // on the right edge of E-101 and E-3
    cr_e101b = device(b, "KVDCR0001", "K2", 0, 300, 297);  // on the top edge
  }
};

TEST(DeviceCount, lists_the_devices_of_the_set_by_category_in_selection_order) {
  DrawingSet fx;
  Session s;
  OpenDrawing d(s, fx.b, "sqcnt.dxf");
  // A prefix selects the frames whose number starts with it and a dash: "E" takes E-101, E-2 and
  // E-3 but not E101 or EX-1, and "E1" takes none. Arguments that are not strings are skipped, and
  // strings after the sixth are ignored, as the last row shows.
  const struct {
    const char *arguments;
    std::vector<std::vector<std::string>> categories;
  } cases[] = {
      {R"("KVDCR*" "KVDPL*" "KVDPB*" "KVDLS*" "*" "E")",
       {{fx.cr_e2, fx.cr_e101}, {fx.pl_e101}, {fx.pb_e2}, {fx.ls_e101}}},
      {R"("KVDCR*" "KVDPL*" "KVDPB*" "KVDLS*" "K1" "E")", {{fx.cr_e2, fx.cr_e101}, {}, {}, {}}},
      {R"("KVDCR*" "KVDPL*" "KVDPB*" "KVDLS*" "K1" "F")", {{fx.k1_f1}, {}, {}, {}}},
      {R"("KVDCR*" "KVDPL*" "KVDPB*" "KVDLS*" "K1" "E1")", {{}, {}, {}, {}}},
      {R"("KVDCR*" "KVDPL*" "KVDPB*" "KVDLS*" "PL#" "EX")", {{}, {fx.pl_ex1}, {}, {}}},
      // Pattern 1 empty: only pattern 0 is selected.
      {R"("KVDCR*" "" "KVD*" "KVD*" "*" "E")", {{fx.cr_e2, fx.cr_e101}, {}, {}, {}}},
      // The first matching pattern decides.
      {R"("KVDCR*,KVDPL*" "KVDPB*" "KVD*" "KVDCR*" "*" "E")",
       {{fx.cr_e2, fx.cr_e101, fx.pl_e101}, {fx.pb_e2}, {fx.ls_e101, fx.xx_e101}, {}}},
      {R"("KVDCR*" "KVDPL*" "KVDPB*" "KVDLS*" "K[12]" "E")", {{fx.cr_e2, fx.cr_e101}, {}, {}, {}}},
      {R"("KVDCR*" "KVDPL*" "KVDPB*" "KVDLS*" "*" "G")", {{}, {}, {}, {}}},
      {R"(1 "KVDCR*" 2.0 "KVDPL*" "KVDPB*" "KVDLS*" "K1" "E" "ignored")", {{fx.cr_e2, fx.cr_e101}, {}, {}, {}}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(s.run(std::string("(sds_get_sqcnt_in_all ") + c.arguments + ")"), printed(c.categories)) << c.arguments;
}

// The first call passes six arguments, but the last is a number, so it has five strings. The
// result is a plain nil, unlike the list of four nils for a search that finds nothing.
TEST(DeviceCount, fewer_than_six_strings_give_nil_without_selecting) {
  DrawingSet fx;
  Session s;
  OpenDrawing d(s, fx.b, "sqcnt_short.dxf");
  // Read after the drawing is open, so that a selection made while opening it would not count
  // against the queries.
  const uint64_t before = s.host.selections_made;
  EXPECT_EQ(s.run(R"((sds_get_sqcnt_in_all "KVDCR*" "KVDPL*" "KVDPB*" "KVDLS*" "K1" 5))"), "nil\n");
  EXPECT_EQ(s.run("(sds_get_sqcnt_in_all)"), "nil\n");
  EXPECT_EQ(s.host.selections_made, before);
}

// The device matches the first pattern and the name pattern, and the prefix is empty; what it
// lacks is a frame to lie in.
TEST(DeviceCount, drawing_without_frames_gives_four_empty_lists) {
  testdxf::Builder b;
  define_blocks(b);
  device(b, "KVDCR0001", "K1", 0, 100);
  Session s;
  OpenDrawing d(s, b, "sqcnt_no_frames.dxf");
  EXPECT_EQ(s.run(R"((sds_get_sqcnt_in_all "KVD*" "" "" "" "*" ""))"), "(nil nil nil nil)\n");
}

TEST(DeviceCount, prefix_too_long_for_its_key_matches_no_frame) {
  // 126 bytes is the longest prefix that still works: with the dash its key takes 127 bytes,
  // exactly what is left of the frame's number after the cut.
  const std::string prefix(126, 'E');
  testdxf::Builder b;
  define_blocks(b);
  // Read back cut to 127 bytes: the prefix and a dash.
  b.insert("ZUWAKU_A3", {0, 0}).attrib("SIZE", "420,297").attrib("DWGNO", prefix + "-1");
  const std::string k1 = device(b, "KVDCR0001", "K1", 0, 100);
  Session s;
  OpenDrawing d(s, b, "sqcnt_long.dxf");
  const auto count = [&](const std::string &p) {
    return s.run("(sds_get_sqcnt_in_all \"KVD*\" \"\" \"\" \"\" \"*\" \"" + p + "\")");
  };
  EXPECT_EQ(count(prefix), printed({{k1}, {}, {}, {}}));
  EXPECT_EQ(count(prefix + "E"), "(nil nil nil nil)\n");  // its key would need 128 bytes
  // A prefix of 226 bytes must not be shortened to fit, since its first 126 bytes would match the
  // frame.
  EXPECT_EQ(count(prefix + std::string(100, 'E')), "(nil nil nil nil)\n");
}

}  // namespace

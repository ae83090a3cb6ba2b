// "sds_get_sqname" and the three type queries through the command line, over
// drawing sets built in code.
#include <gtest/gtest.h>

#include <string>

#include "kvdut/drawing/session_drawing.h"

namespace {

using testdrawing::OpenDrawing;
using testdxf::sjis;
using testhost::Session;

constexpr double kSheetStep = 500;  // sheets side by side, 420 x 297 each

void define_blocks(testdxf::Builder &b) {
  auto &frame = b.block("ZUWAKU_A3");
  frame.attdef("SIZE", {5, 5});
  frame.attdef("DWGNO", {260, 10});
  for (const char *name : {"KVDCR0001", "KVDPL0001", "KVDRY0001"}) {
    auto &device = b.block(name);
    device.circle({0, 0}, 5);
  }
}

// A sheet numbered `number` at slot `slot`; its devices go at (slot * step + x, y).
void sheet(testdxf::Builder &b, int slot, const std::string &number) {
  b.insert("ZUWAKU_A3", {slot * kSheetStep, 0}).attrib("SIZE", "420,297").attrib("DWGNO", number);
}

testdxf::Ent &device(testdxf::Builder &b, const char *block, int slot, double x, double y) {
  return b.insert(block, {slot * kSheetStep + x, y});
}

// The three type functions called with the same arguments.
const char *const kTypeFunctions[] = {"sds_get_sqtype", "sds_get_sqtype1", "sds_get_sqtype2"};

std::string call(Session &s, const std::string &function, const std::string &arguments) {
  return s.run("(" + function + " " + arguments + ")");
}

TEST(DeviceNameQuery, returns_the_composed_name_of_the_first_entity_argument) {
  testdxf::Builder b;
  define_blocks(b);
  const std::string parts =
      b.insert("KVDCR0001", {0, 0}).attrib("NAME1", "CR").attrib("NAME2", "1").attrib("TYPE", "MY4").handle();
  const std::string whole = b.insert("KVDRY0001", {50, 0}).attrib("RYNAME", sjis("電磁K1")).handle();
  const std::string bare = b.insert("KVDPL0001", {100, 0}).handle();
  Session s;
  OpenDrawing d(s, b, "sqname.dxf");
  const struct {
    std::string input, printed;
  } cases[] = {
      {"(sds_get_sqname (handent \"" + parts + "\"))", "\"CR1\"\n"},
      {"(sds_get_sqname (handent \"" + whole + "\"))", "\"電磁K1\"\n"},
      {"(sds_get_sqname (handent \"" + bare + "\"))", "\"\"\n"},
      {"(sds_get_sqname \"K1\" 5 (handent \"" + whole + "\") (handent \"" + parts + "\"))", "\"電磁K1\"\n"},
      {"(sds_get_sqname \"K1\")", "\"\"\n"},
      {"(sds_get_sqname)", "\"\"\n"},
  };
  for (const auto &c : cases) EXPECT_EQ(s.run(c.input), c.printed) << c.input;
}

// Sheets E-101, E-102, F-101, -5 and E- with devices named by NAME0, by NAME1
// and NAME2, and by RYNAME.
struct DrawingSet {
  testdxf::Builder b;
  DrawingSet() {
    define_blocks(b);
    sheet(b, 0, "E-101");
    sheet(b, 1, "E-102");
    sheet(b, 2, "F-101");
    sheet(b, 3, "-5");
    sheet(b, 4, "E-");
    device(b, "KVDPL0001", 0, 100, 100).attrib("NAME0", "PL1").attrib("TYPE", "AR22");
    device(b, "KVDCR0001", 1, 100, 100).attrib("NAME1", "CR").attrib("NAME2", "2").attrib("TYPE", "MY4");
    device(b, "KVDRY0001", 2, 100, 100).attrib("RYNAME", "F1").attrib("TYPE", "FTYPE");
    device(b, "KVDRY0001", 3, 100, 100).attrib("RYNAME", "M5").attrib("TYPE", "MINUS");
    device(b, "KVDRY0001", 4, 100, 100).attrib("RYNAME", "D1").attrib("TYPE", "DASH");
    device(b, "KVDRY0001", 1, 200, 100).attrib("RYNAME", "NT");  // no TYPE
    device(b, "KVDRY0001", 0, 0, 100).attrib("RYNAME", "EDGE").attrib("TYPE", "ONEDGE");
    device(b, "KVDRY0001", 4, 300, 150).attrib("RYNAME", sjis("継電器")).attrib("TYPE", sjis("形式"));
  }
};

TEST(TypeQueries, find_the_type_on_the_sheets_of_the_drawing_set) {
  DrawingSet fx;
  Session s;
  OpenDrawing d(s, fx.b, "sqtype.dxf");
  const struct {
    const char *arguments, *printed;
  } cases[] = {
      {R"("KVD*" "PL1" "E-102")", "\"AR22\"\n"},
      {R"("KVD*" "CR2" "E-102-3")", "\"MY4\"\n"},  // key E-
      {R"("KVDCR*" "CR2" "E-1")", "\"MY4\"\n"},
      {R"("KVDPL*" "CR2" "E-1")", "\"\"\n"},   // block pattern excludes it
      {R"("KVD*" "cr2" "E-1")", "\"\"\n"},     // names compared with case
      {R"("KVD*" "F1" "E-102-3")", "\"\"\n"},  // not in the set
      {R"("KVD*" "F1" "F-9")", "\"FTYPE\"\n"},
      {R"("KVD*" "M5" "-5")", "\"MINUS\"\n"},  // leading dash does not cut
      {R"("KVD*" "M5" "-")", "\"MINUS\"\n"},   // "-" begins "-5"
      {R"("KVD*" "M5" "E-")", "\"\"\n"},
      {R"("KVD*" "D1" "E-")", "\"DASH\"\n"},  // trailing dash: its own key
      {R"("KVD*" "D1" "E-9")", "\"DASH\"\n"},
      {R"("KVD*" "PL1" "E")", "\"AR22\"\n"},  // no dash: the whole number
      {R"("KVD*" "PL1" "")", "\"AR22\"\n"},   // empty: every frame
      {R"("KVD*" "NT" "E-1")", "\"\"\n"},     // found, no TYPE
      {R"("KVD*" "継電器" "E-")", "\"形式\"\n"},
      {R"("KVD*" "NOSUCH" "E-1")", "\"\"\n"},
      {R"(1 "KVD*" 2.5 "PL1" (handent "0") "E-101" "ignored")", "\"AR22\"\n"},  // others skipped
  };
  for (const char *function : kTypeFunctions)
    for (const auto &c : cases) EXPECT_EQ(call(s, function, c.arguments), c.printed) << function << " " << c.arguments;
}

TEST(TypeQueries, fewer_than_three_strings_give_the_empty_string_without_selecting) {
  DrawingSet fx;
  Session s;
  OpenDrawing d(s, fx.b, "sqtype_short.dxf");
  const uint64_t before = s.host.selections_made;
  for (const char *function : kTypeFunctions) {
    EXPECT_EQ(call(s, function, R"("KVD*" "PL1" 5)"), "\"\"\n") << function;
    EXPECT_EQ(call(s, function, ""), "\"\"\n") << function;
  }
  EXPECT_EQ(s.host.selections_made, before);
}

TEST(TypeQueries, device_on_a_frame_border_is_on_no_sheet_by_location) {
  DrawingSet fx;
  Session s;
  OpenDrawing d(s, fx.b, "border.dxf");
  // Inserted on sheet E-101's left edge: outside by location; its circle also
  // leaves the window, so the window search misses it too.
  for (const char *function : kTypeFunctions)
    EXPECT_EQ(call(s, function, R"("KVD*" "EDGE" "E-1")"), "\"\"\n") << function;
}

TEST(TypeQueries, only_the_first_match_counts) {
  // Frame E-102 comes first in the drawing; the K1 on E-101 comes first.
  testdxf::Builder b;
  define_blocks(b);
  sheet(b, 1, "E-102");
  sheet(b, 0, "E-101");
  device(b, "KVDRY0001", 0, 100, 100).attrib("RYNAME", "K1").attrib("TYPE", "ON-101");
  device(b, "KVDRY0001", 1, 100, 100).attrib("RYNAME", "K1").attrib("TYPE", "ON-102");
  device(b, "KVDRY0001", 0, 200, 100).attrib("RYNAME", "K2");  // no TYPE
  device(b, "KVDRY0001", 1, 200, 100).attrib("RYNAME", "K2").attrib("TYPE", "LATER");
  device(b, "KVDRY0001", 0, 300, 100).attrib("RYNAME", "K3");  // no TYPE
  device(b, "KVDRY0001", 0, 300, 200).attrib("RYNAME", "K3").attrib("TYPE", "SAMESHEET");
  Session s;
  OpenDrawing d(s, b, "first_match.dxf");
  EXPECT_EQ(call(s, "sds_get_sqtype", R"("KVD*" "K1" "E-1")"), "\"ON-102\"\n");  // first frame
  EXPECT_EQ(call(s, "sds_get_sqtype1", R"("KVD*" "K1" "E-1")"), "\"ON-102\"\n");
  EXPECT_EQ(call(s, "sds_get_sqtype2", R"("KVD*" "K1" "E-1")"), "\"ON-101\"\n");  // first device
  EXPECT_EQ(call(s, "sds_get_sqtype2", R"("KVD*" "K2" "E-1")"), "\"\"\n");
  for (const char *function : kTypeFunctions)
    EXPECT_EQ(call(s, function, R"("KVD*" "K3" "E-1")"), "\"\"\n") << function;
}

TEST(TypeQueries, sheets_past_the_hundredth_are_searched_by_every_function) {
  testdxf::Builder b;
  define_blocks(b);
  for (int i = 0; i < 101; ++i) sheet(b, i, "E-" + std::to_string(i));
  device(b, "KVDRY0001", 100, 100, 100).attrib("RYNAME", "LAST").attrib("TYPE", "T101");
  Session s;
  OpenDrawing d(s, b, "many_sheets.dxf");
  for (const char *function : kTypeFunctions)
    EXPECT_EQ(call(s, function, R"("KVD*" "LAST" "E-100")"), "\"T101\"\n") << function;
}

TEST(TypeQueries, arguments_longer_than_127_bytes_are_cut_between_characters) {
  std::string kanji;
  for (int i = 0; i < 80; ++i) kanji += "漢";
  testdxf::Builder b;
  define_blocks(b);
  sheet(b, 0, "E-1");
  const testdxf::Pt at = {100, 100};
  constexpr double kTiny = 0.05;  // long texts stay inside the sheet's window
  device(b, "KVDRY0001", 0, at.x, at.y)
      .attrib("RYNAME", sjis("a" + kanji), at, kTiny)
      .attrib("TYPE", std::string(300, 'T'), at, kTiny);
  Session s;
  OpenDrawing d(s, b, "long_arguments.dxf");
  // The device's name and the argument are cut alike: "a" and 63 characters.
  const std::string type = "\"" + std::string(127, 'T') + "\"\n";
  const std::string cut = kanji.substr(0, 63 * std::string("漢").size());
  const struct {
    std::string name, printed;
  } cases[] = {
      {"a" + kanji, type}, {"a" + cut, type}, {kanji, "\"\"\n"},  // 126 bytes after the cut: another name
  };
  for (const char *function : kTypeFunctions)
    for (const auto &c : cases)
      EXPECT_EQ(call(s, function, "\"KVD*\" \"" + c.name + "\" \"E-" + std::string(200, '1') + "\""), c.printed)
          << function << " " << c.name.size();
}

}  // namespace

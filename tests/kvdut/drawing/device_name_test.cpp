// Composing device names from NAME0, NAME1, NAME2 and RYNAME.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kvdut/drawing/device_name.h"
#include "kvdut/drawing/session_drawing.h"

namespace {

using testdrawing::entity_by_handle;
using testdrawing::OpenDrawing;
using testdrawing::repeat;
using testdxf::sjis;
using testhost::Session;

// `result` depends on part 0 alone: RTNORM when NAME0 or RYNAME was met, even with an empty value,
// otherwise RTERROR. `name` is checked in both cases, since parts 1 and 2 are still joined on
// RTERROR, as in "X1".
struct Case {
  const char *what;
  std::vector<std::pair<std::string, std::string>> attributes;  // in drawing order
  std::string name;
  int result;
};

// The order of the attributes decides the outcome. RYNAME met first gives the name and ends the
// walk, so a later NAME1 is ignored; after NAME0 it only replaces part 0 and NAME1 is still added,
// giving "BC". In the first cut case 126 bytes are used, and the one byte left can't hold a
// two-byte kana.
TEST(DeviceName, composes_the_name_from_the_attributes_found) {
  const Case cases[] = {
      {"three parts", {{"NAME0", "K"}, {"NAME1", "A"}, {"NAME2", "1"}}, "KA1", RTNORM},
      {"whole", {{"RYNAME", "K1"}}, "K1", RTNORM},
      {"parts 1 and 2 only", {{"NAME1", "X"}, {"NAME2", "1"}}, "X1", RTERROR},
      {"no name tags", {{"TYPE", "MY4"}}, "", RTERROR},
      {"lower-case tag", {{"name0", "K"}}, "", RTERROR},
      {"RYNAME after NAME0 replaces part 0", {{"NAME0", "A"}, {"RYNAME", "B"}, {"NAME1", "C"}}, "BC", RTNORM},
      {"RYNAME first ends the walk", {{"RYNAME", "R"}, {"NAME1", "X"}}, "R", RTNORM},
      {"all three parts end the walk",
       {{"NAME0", "N"}, {"NAME1", "X"}, {"NAME2", "Y"}, {"RYNAME", "R"}},
       "NXY",
       RTNORM},
      {"empty NAME0 still counts", {{"NAME0", ""}, {"NAME2", "2"}}, "2", RTNORM},
      {"composed name cut between characters",
       {{"NAME0", sjis(repeat("あ", 63))}, {"NAME1", sjis("いう")}},
       sjis(repeat("あ", 63)),
       RTNORM},
      {"composed name cut at 127 bytes",
       {{"NAME0", std::string(100, 'a')}, {"NAME1", std::string(100, 'b')}},
       std::string(100, 'a') + std::string(27, 'b'),
       RTNORM},
  };
  testdxf::Builder b;
  b.block("KVDX");
  std::vector<std::string> handles;
  double x = 0;
  for (const Case &c : cases) {
    auto &insert = b.insert("KVDX", {x += 50, 0});
    for (const auto &[tag, value] : c.attributes) insert.attrib(tag, value);
    handles.push_back(insert.handle());
  }
  Session s;
  OpenDrawing d(s, b, "device_names.dxf");
  for (size_t i = 0; i < std::size(cases); ++i) {
    sds_name e;
    ASSERT_TRUE(entity_by_handle(handles[i], e));
    // Unlike get_attrib_value, this function clears its output: "junk" must be gone even where
    // RTERROR comes with an empty name.
    char name[kTextSize] = "junk";
    EXPECT_EQ(get_device_name(e, name), cases[i].result) << cases[i].what;
    EXPECT_EQ(std::string(name), cases[i].name) << cases[i].what;
  }
}

TEST(DeviceName, parts_are_emptied_first_and_filled_separately) {
  testdxf::Builder b;
  b.block("KVDX");
  // NAME2 is stored before NAME1, so the parts must be sorted by tag and not by the order met.
  // With no NAME0 the result is RTERROR, yet the parts found are still delivered.
  const std::string h = b.insert("KVDX", {0, 0}).attrib("NAME2", "1").attrib("NAME1", "CR").handle();
  Session s;
  OpenDrawing d(s, b, "parts.dxf");
  sds_name e;
  ASSERT_TRUE(entity_by_handle(h, e));
  char p0[kTextSize] = "junk", p1[kTextSize] = "junk", p2[kTextSize] = "junk";
  EXPECT_EQ(get_device_name_parts(e, p0, p1, p2), RTERROR);
  EXPECT_STREQ(p0, "");
  EXPECT_STREQ(p1, "CR");
  EXPECT_STREQ(p2, "1");
}

}  // namespace

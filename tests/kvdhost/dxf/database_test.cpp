// The database a parsed drawing fills: drawing order, blocks, header,
// handles, joined points and angles in radians.
#include <gtest/gtest.h>

#include <cmath>

#include "kvdhost/dxf/dxf.h"
#include "tests/support/dxf_builder.h"

namespace {

using host::db::Drawing;
using host::db::Space;
using host::db::ValueKind;

// Each test builds DXF text, with testdxf::Builder or by hand, parses it and checks the fields of
// the resulting Drawing. Entities sit in one list, block contents first, so first_model marks
// where the drawn part begins and plain indexes serve as references between tests' steps. Several
// tests then edit entities in place, set modified and pass the drawing through write_dxf,
// sometimes parsing the output again. A failed parse is recorded without stopping the test, so
// later checks then run on whatever the Drawing holds.
Drawing parse(const std::string &text) {
  Drawing d;
  std::string error;
  EXPECT_TRUE(host::dxf::parse_dxf(text, "test.dxf", d, error)) << error;
  return d;
}

// Walks the drawing the way callers do: -1 asks for the first entity, each index asks for the one
// after it, and a negative result ends the walk.
std::vector<std::string> types_in_order(const Drawing &d) {
  std::vector<std::string> out;
  for (int32_t i = d.next_in_order(-1); i >= 0; i = d.next_in_order(i))
    out.push_back(d.entities[static_cast<size_t>(i)].type);
  return out;
}

// Indexes 0 and 1 are the block's CIRCLE and ATTDEF, and 2 to 7 are LINE, TEXT, INSERT, ATTRIB,
// SEQEND and the paper CIRCLE. The builder adds the SEQEND itself because the insert has an
// attribute.
TEST(Database, block_entities_come_first_then_entities_in_file_order) {
  testdxf::Builder b;
  b.line({0, 0}, {10, 0});
  testdxf::Block &blk = b.block("KVDCR", {5, 6});
  blk.circle({0, 0}, 2);
  blk.attdef("NAME0", {0, 3});
  b.text("A", {0, 0}, 2.5);
  b.insert("KVDCR", {100, 0}).attrib("NAME0", "CR1");
  b.circle({1, 1}, 1).paper();
  Drawing d = parse(b.str());

  ASSERT_EQ(d.entities.size(), 8u);
  EXPECT_EQ(d.first_model, 2);
  EXPECT_EQ(d.loaded_count, 8);
  EXPECT_EQ(d.entities[0].space, Space::Block);
  EXPECT_EQ(d.entities[1].type, "ATTDEF");
  // The walk starts at first_model, so the block's CIRCLE and ATTDEF are absent, while attributes,
  // SEQEND and paper space entities are included.
  EXPECT_EQ(types_in_order(d), (std::vector<std::string>{"LINE", "TEXT", "INSERT", "ATTRIB", "SEQEND", "CIRCLE"}));
  EXPECT_EQ(d.entities.back().space, Space::Paper);

  // Block names match without regard to case, and a base point given as x and y gets z 0.
  const host::db::Block *block = d.find_block("kvdcr");
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->base, (host::db::Point{5, 6, 0}));
  EXPECT_EQ(block->entities, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(d.find_block("NONE"), nullptr);
}

// The text is written by hand to put ENTITIES before BLOCKS. LINE is read first yet ends up at
// index 1, because the block's CIRCLE takes index 0, and the handle lookup must follow that shift.
TEST(Database, blocks_after_entities_still_come_first) {
  const std::string text =
      "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  5\n30\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n"
      "  0\nENDSEC\n  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nB\n 70\n0\n 10\n0\n 20\n0\n"
      "  0\nCIRCLE\n  5\n31\n  8\n0\n 10\n0\n 20\n0\n 40\n1\n  0\nENDBLK\n  8\n0\n  0\nENDSEC\n  0\nEOF\n";
  Drawing d = parse(text);
  ASSERT_EQ(d.entities.size(), 2u);
  EXPECT_EQ(d.entities[0].type, "CIRCLE");
  EXPECT_EQ(d.first_model, 1);
  EXPECT_EQ(d.find_handle("30"), 1);
  EXPECT_EQ(d.blocks[0].entities, (std::vector<int32_t>{0}));
  // List order differs from file order here, so an unmodified drawing has to be written in the
  // order of its source text, not of its entities.
  EXPECT_EQ(host::dxf::write_dxf(d), text);
  // Assigning through find() does not mark the entity, so the test sets modified itself to have
  // the new end point written.
  d.entities[1].modified = true;
  d.entities[1].find(11)->point = {2, 0, 0};
  Drawing back = parse(host::dxf::write_dxf(d));
  EXPECT_EQ(back.entities[1].find(11)->point, (host::db::Point{2, 0, 0}));
  EXPECT_EQ(back.entities[0].type, "CIRCLE");
}

TEST(Database, last_in_order_skips_attributes_and_deleted_entities) {
  testdxf::Builder b;
  b.line({0, 0}, {10, 0});
  b.block("B");
  std::string insert = b.insert("B", {0, 0}).attrib("T", "V").handle();
  b.circle({0, 0}, 1);
  Drawing d = parse(b.str());
  int32_t last = d.last_in_order();
  ASSERT_GE(last, 0);
  EXPECT_EQ(d.entities[static_cast<size_t>(last)].type, "CIRCLE");
  d.entities[static_cast<size_t>(last)].deleted = true;
  EXPECT_EQ(d.last_in_order(), d.find_handle(insert));
  // Unlike last_in_order, next_in_order does stop at attributes and SEQEND, so the step is taken
  // from index 3, the SEQEND. Deleted entities keep their index and are passed over.
  EXPECT_EQ(d.next_in_order(d.find_handle(insert) + 2), -1);  // past SEQEND only the deleted CIRCLE
}

TEST(Database, handles_are_found_case_insensitively_and_new_ones_follow_the_seed) {
  testdxf::Builder b;
  std::string h = b.line({0, 0}, {1, 0}).handle();
  Drawing d = parse(b.str());
  std::string lower = h;
  // The cast matters because tolower is undefined for negative values other than EOF, which a
  // plain char can hold.
  for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(d.find_handle(lower), d.first_model);
  EXPECT_EQ(d.find_handle("FFFFF"), -1);

  uint64_t seed = d.next_handle;
  // make_handle turns next_handle into hexadecimal text. It only reserves the handle; find_handle
  // can return it once append has added an entity that carries it.
  std::string made = d.make_handle();
  EXPECT_EQ(std::stoull(made, nullptr, 16), seed);
  host::db::Entity e;
  e.type = "LINE";
  e.handle = made;
  int32_t index = d.append(e);
  EXPECT_EQ(d.find_handle(made), index);
  EXPECT_EQ(d.last_in_order(), index);
}

TEST(Database, a_seed_below_used_handles_never_yields_a_duplicate) {
  testdxf::Builder b;
  std::string h = b.line({0, 0}, {1, 0}).handle();
  Drawing d = parse(b.str());
  // Handles are hexadecimal text, so base 16 is needed. Pointing the seed at the LINE's own handle
  // imitates a file whose seed is too low, and make_handle must step past it.
  d.next_handle = std::stoull(h, nullptr, 16);
  EXPECT_NE(d.make_handle(), h);
}

// Variables are stored without the leading $, each as a list of groups.
TEST(Database, header_variables_and_model_space_owner_are_read) {
  testdxf::Builder b;
  b.header("$CLAYER", 8, "SENBAN").header("$INSBASE", 10, "1.5");
  Drawing d = parse(b.str());
  EXPECT_EQ(d.acadver, "AC1015");
  EXPECT_EQ(d.codepage, "ANSI_932");
  ASSERT_EQ(d.header.count("CLAYER"), 1u);
  EXPECT_EQ(d.header["CLAYER"][0].text, "SENBAN");
  ASSERT_EQ(d.header["ACADVER"].size(), 1u);
  EXPECT_EQ(d.header["ACADVER"][0].text, "AC1015");
  ASSERT_EQ(d.header["INSBASE"].size(), 1u);
  EXPECT_EQ(d.header["INSBASE"][0].kind, ValueKind::Real);  // an x without y stays a real
  EXPECT_FALSE(d.model_space_owner.empty());
  EXPECT_TRUE(d.has_subclasses());
}

// R12 entities carry neither 100 markers nor 330 owners, so there is no owner from which a model
// space could be learned.
TEST(Database, r12_drawings_have_no_subclasses) {
  testdxf::Builder b({.version = testdxf::Version::R12});
  b.line({0, 0}, {1, 0});
  Drawing d = parse(b.str());
  EXPECT_EQ(d.acadver, "AC1009");
  EXPECT_FALSE(d.has_subclasses());
  EXPECT_TRUE(d.model_space_owner.empty());
}

// The codes 11, 21 and 31 become one group filed under 11, which is why find(21) returns null. A
// vertex with only x and y is still a Point, with has_z false.
TEST(Database, points_are_joined_and_remember_a_missing_z) {
  testdxf::Builder b;
  b.line({1, 2, 3}, {4, 5, 6});
  b.lwpolyline({{0, 0}, {10, 0}, {10, 5}});
  Drawing d = parse(b.str());
  const host::db::Entity &line = d.entities[0];
  ASSERT_NE(line.find(11), nullptr);
  EXPECT_EQ(line.find(11)->kind, ValueKind::Point);
  EXPECT_EQ(line.find(11)->point, (host::db::Point{4, 5, 6}));
  EXPECT_TRUE(line.find(11)->has_z);
  EXPECT_EQ(line.find(21), nullptr);

  const host::db::Entity &pline = d.entities[1];
  int vertices = 0;
  // Vertices repeat code 10, so they are counted by walking the groups rather than with find,
  // which yields a single group.
  for (const host::db::Group &g : pline.groups())
    if (g.code == 10) {
      ++vertices;
      EXPECT_FALSE(g.has_z);
    }
  EXPECT_EQ(vertices, 3);
  EXPECT_EQ(pline.find(90)->integer, 3);
}

// Group 50 of 30 degrees is held as pi/6 and 270 degrees in group 51 as 3*pi/2. Code that edits an
// angle must therefore supply radians.
TEST(Database, angles_are_radians_inside_and_degrees_in_the_file) {
  testdxf::Builder b;
  b.arc({0, 0}, 5, 30, 270);
  b.text("A", {0, 0}, 2.5).rotation(90);
  Drawing d = parse(b.str());
  EXPECT_DOUBLE_EQ(d.entities[0].find(50)->real, M_PI / 6);
  EXPECT_DOUBLE_EQ(d.entities[0].find(51)->real, 3 * M_PI / 2);
  EXPECT_DOUBLE_EQ(d.entities[1].find(50)->real, M_PI / 2);
  EXPECT_EQ(d.entities[0].find(40)->real, 5.0);  // not an angle

  // Marking both entities makes the writer format them from their groups, so the conversion back
  // to degrees is really exercised. The result must read 30.0 although pi/6 has no exact binary
  // value.
  d.entities[0].modified = true;
  d.entities[1].modified = true;
  std::string text = host::dxf::write_dxf(d);
  EXPECT_NE(text.find(" 50\r\n30.0\r\n 51\r\n270.0\r\n"), std::string::npos);
  EXPECT_NE(text.find(" 50\r\n90.0\r\n"), std::string::npos);
}

// value_kind judges by the code alone. The parser may still settle on another kind, as with the
// lone x of $INSBASE, which stays Real although 10 maps to Point.
TEST(Database, group_codes_take_the_published_value_kinds) {
  struct Case {
    int code;
    ValueKind kind;
  };
  // Neighbouring ranges can differ, as 210 is a Point and 220 a Real, and a code outside the known
  // ranges, such as 5000, falls back to String.
  const Case cases[] = {
      {0, ValueKind::String},   {8, ValueKind::String},    {10, ValueKind::Point},    {38, ValueKind::Real},
      {50, ValueKind::Real},    {62, ValueKind::Int16},    {90, ValueKind::Int32},    {100, ValueKind::String},
      {105, ValueKind::String}, {110, ValueKind::Point},   {140, ValueKind::Real},    {160, ValueKind::Int64},
      {170, ValueKind::Int16},  {210, ValueKind::Point},   {220, ValueKind::Real},    {280, ValueKind::Int16},
      {290, ValueKind::Int16},  {330, ValueKind::String},  {370, ValueKind::Int16},   {390, ValueKind::String},
      {400, ValueKind::Int16},  {410, ValueKind::String},  {420, ValueKind::Int32},   {430, ValueKind::String},
      {440, ValueKind::Int32},  {450, ValueKind::Int32},   {460, ValueKind::Real},    {470, ValueKind::String},
      {999, ValueKind::String}, {1000, ValueKind::String}, {1010, ValueKind::Point},  {1040, ValueKind::Real},
      {1070, ValueKind::Int16}, {1071, ValueKind::Int32},  {5000, ValueKind::String},
  };
  for (const Case &c : cases) EXPECT_EQ(host::db::value_kind(c.code), c.kind) << c.code;
  EXPECT_TRUE(host::db::is_angle_code(50));
  EXPECT_TRUE(host::db::is_angle_code(58));
  EXPECT_FALSE(host::db::is_angle_code(59));
}

// Model space exists as a block even with no entities, and the drawing carries its own source
// text, so writing it untouched returns that text.
TEST(Database, new_drawing_is_an_empty_r2000_drawing_with_a_model_space) {
  Drawing d = host::dxf::new_drawing();
  EXPECT_EQ(d.acadver, "AC1015");
  EXPECT_EQ(d.codepage, "ANSI_932");
  EXPECT_TRUE(d.entities.empty());
  EXPECT_FALSE(d.model_space_owner.empty());
  EXPECT_EQ(d.header["CLAYER"][0].text, "0");
  EXPECT_NE(d.find_block("*Model_Space"), nullptr);
  EXPECT_EQ(host::dxf::write_dxf(d), d.source());
}

}  // namespace

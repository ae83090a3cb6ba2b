// Entity lists: the defaults entget lists, entmod's replacement and the
// layout entmake gives new entities for each drawing version.
#include <gtest/gtest.h>

#include <cmath>

#include "kvdhost/db/entity_list.h"
#include "kvdhost/dxf/dxf.h"
#include "tests/support/dxf_builder.h"

namespace {

using host::db::Drawing;
using host::db::Entity;
using host::db::Group;

// Checks the three operations on group lists: entity_view lists an entity's groups with defaults
// filled in, apply_groups puts an edited list back, and make_entity builds a new entity from a
// caller's list. Most checks reduce a group list to a string of codes and compare it with the
// expected layout, once with subclass markers and once for R12 without them. Values are then
// checked separately, and several tests write the drawing and parse it again to show that the
// result survives a round trip. A made entity joins the drawing only through append.
Drawing parse(const std::string &text) {
  Drawing d;
  std::string error;
  EXPECT_TRUE(host::dxf::parse_dxf(text, "test.dxf", d, error)) << error;
  return d;
}

// The list as "code" or "code=marker" words, for comparing layouts at a glance.
std::string layout(const std::vector<Group> &groups) {
  std::string out;
  for (const Group &g : groups) {
    if (!out.empty()) out += ' ';
    out += std::to_string(g.code);
    if (g.code == 100) out += "=" + g.text;
  }
  return out;
}

// Returns the first match as a reference into d, so d must outlive it. With no match it records a
// failure and falls back to the first entity, which needs a list that is not empty.
const Entity &by_type(const Drawing &d, std::string_view type) {
  for (const Entity &e : d.entities)
    if (e.type == type) return e;
  ADD_FAILURE() << "no " << type;
  return d.entities.front();
}

// The stored TEXT has no 62, 50, 41, 72 or 73. The view adds 62 after the layer, 50, 41 and 72 in
// the first AcDbText part and 73 in the second, so an edited value already stands where it must be
// written.
TEST(EntityView, defaults_are_listed_inside_the_subclass_they_belong_to) {
  testdxf::Builder b;
  b.block("B").attdef("TAG", {0, 0});
  b.line({0, 0}, {1, 0});
  b.text("A", {0, 0}, 2.5);
  b.insert("B", {0, 0}).attrib("TAG", "V");
  Drawing d = parse(b.str());

  EXPECT_EQ(layout(host::db::entity_view(by_type(d, "LINE"))), "5 330 100=AcDbEntity 8 62 100=AcDbLine 10 11");
  EXPECT_EQ(layout(host::db::entity_view(by_type(d, "TEXT"))),
            "5 330 100=AcDbEntity 8 62 100=AcDbText 10 40 1 50 41 72 100=AcDbText 73");
  EXPECT_EQ(layout(host::db::entity_view(by_type(d, "INSERT"))),
            "5 330 100=AcDbEntity 8 62 100=AcDbBlockReference 66 2 10 41 42 43 50");
  EXPECT_EQ(layout(host::db::entity_view(by_type(d, "ATTRIB"))),
            "5 330 100=AcDbEntity 8 62 100=AcDbText 10 40 1 50 41 72 100=AcDbAttribute 2 70 74");

  // Counting along the TEXT layout from 0, index 4 is 62, 9 is 50 and 10 is 41. Colour 256 means
  // by layer, rotation defaults to 0 and the width factor to 1.
  std::vector<Group> text = host::db::entity_view(by_type(d, "TEXT"));
  EXPECT_EQ(text[4].integer, 256);
  EXPECT_EQ(text[9].real, 0.0);
  EXPECT_EQ(text[10].real, 1.0);
}

// Without markers the neighbouring groups decide the place, so the text defaults follow group 1.
// The colour was set to 3, and 62 is listed once rather than joined by a default.
TEST(EntityView, r12_defaults_follow_the_groups_they_belong_with) {
  testdxf::Builder b({.version = testdxf::Version::R12});
  b.text("A", {0, 0}, 2.5).color(3);
  Drawing d = parse(b.str());
  EXPECT_EQ(layout(host::db::entity_view(d.entities[0])), "5 8 62 10 40 1 50 41 72 73");
}

// Applying an unedited view drops the added defaults again, leaving the stored groups as they
// were. The entity still counts as modified, because apply_groups does not check whether anything
// changed.
TEST(EntityView, listed_defaults_are_not_written_back_unless_changed) {
  testdxf::Builder b;
  b.text("A", {0, 0}, 2.5);
  std::string text = b.str();
  Drawing d = parse(text);
  Entity &e = d.entities[0];
  std::vector<Group> groups = host::db::entity_view(e);
  std::string error;
  ASSERT_TRUE(host::db::apply_groups(e, groups, error)) << error;
  EXPECT_EQ(layout(e.groups()), "5 330 100=AcDbEntity 8 100=AcDbText 10 40 1 100=AcDbText");
  EXPECT_TRUE(e.modified);
  EXPECT_EQ(host::dxf::write_dxf(d), text);  // written from groups, the same text

  groups = host::db::entity_view(e);
  // Colour 1 and rotation pi/2 differ from their defaults, so 62 and 50 are now kept. The
  // untouched 41, 72 and 73 are dropped as before.
  for (Group &g : groups)
    if (g.code == 62)
      g.integer = 1;
    else if (g.code == 50)
      g.real = M_PI / 2;
  ASSERT_TRUE(host::db::apply_groups(e, groups, error)) << error;
  EXPECT_EQ(layout(e.groups()), "5 330 100=AcDbEntity 8 62 100=AcDbText 10 40 1 50 100=AcDbText");
  Drawing back = parse(host::dxf::write_dxf(d));
  EXPECT_EQ(back.entities[0].find(62)->integer, 1);
  EXPECT_DOUBLE_EQ(back.entities[0].find(50)->real, M_PI / 2);
}

// A handle identifies the entity to the rest of the drawing, so a list that changes group 5 is
// refused as a whole and leaves the entity unmarked.
TEST(EntityView, apply_groups_refuses_a_changed_handle) {
  testdxf::Builder b;
  b.line({0, 0}, {1, 0});
  Drawing d = parse(b.str());
  Entity &e = d.entities[0];
  std::vector<Group> groups = host::db::entity_view(e);
  // Group 5 comes first in the view, so index 0 is the handle.
  groups[0].text = "FFFF";
  std::string error;
  EXPECT_FALSE(host::db::apply_groups(e, groups, error));
  EXPECT_NE(error.find("handle"), std::string::npos);
  EXPECT_FALSE(e.modified);

  groups.erase(groups.begin());  // a list without 5 keeps the handle
  ASSERT_TRUE(host::db::apply_groups(e, groups, error)) << error;
  // The missing handle is put back at the front, not at the end.
  EXPECT_EQ(e.groups()[0].code, 5);
}

// One input list with the layout expected from it in each format. The input groups need not be in
// file order.
struct MakeCase {
  const char *type;
  std::vector<Group> groups;
  const char *layout_r2000;
  const char *layout_r12;
};

// make_entity sorts the caller's groups into place: for an ARC the radius 40 goes under AcDbCircle
// and the angles 50 and 51 under AcDbArc. It also adds what was left out, such as 90 for
// LWPOLYLINE, 13 for SOLID and 70 for ATTRIB. In LWPOLYLINE the 42 stays behind the vertex it
// followed.
TEST(MakeEntity, each_type_gets_its_subclasses_and_groups_in_place) {
  const MakeCase cases[] = {
      {"LINE",
       {Group::of_point(10, {0, 0, 0}), Group::of_point(11, {1, 0, 0}), Group::of_int(62, 1)},
       "5 330 100=AcDbEntity 8 62 100=AcDbLine 10 11",
       "5 8 62 10 11"},
      {"CIRCLE",
       {Group::of_point(10, {0, 0, 0}), Group::of_real(40, 1)},
       "5 330 100=AcDbEntity 8 100=AcDbCircle 10 40",
       "5 8 10 40"},
      {"ARC",
       {Group::of_point(10, {0, 0, 0}), Group::of_real(40, 1), Group::of_real(50, 0), Group::of_real(51, 1)},
       "5 330 100=AcDbEntity 8 100=AcDbCircle 10 40 100=AcDbArc 50 51",
       "5 8 10 40 50 51"},
      {"TEXT",
       {Group::of_point(10, {0, 0, 0}), Group::of_real(40, 2.5), Group::of_string(1, "X"), Group::of_int(72, 1),
        Group::of_int(73, 2), Group::of_point(11, {0, 0, 0}), Group::of_string(8, "L")},
       "5 330 100=AcDbEntity 8 100=AcDbText 10 40 1 72 11 100=AcDbText 73",
       "5 8 10 40 1 72 11 73"},
      {"ATTRIB",
       {Group::of_point(10, {0, 0, 0}), Group::of_real(40, 2.5), Group::of_string(1, "V"), Group::of_string(2, "TAG"),
        Group::of_int(73, 0), Group::of_int(74, 1), Group::of_int(72, 1)},
       "5 330 100=AcDbEntity 8 100=AcDbText 10 40 1 72 100=AcDbAttribute 2 73 74 70",
       "5 8 10 40 1 72 2 73 74 70"},
      {"INSERT",
       {Group::of_string(2, "B"), Group::of_point(10, {0, 0, 0}), Group::of_real(41, 2)},
       "5 330 100=AcDbEntity 8 100=AcDbBlockReference 2 10 41",
       "5 8 2 10 41"},
      {"LWPOLYLINE",
       {Group::of_int(70, 1), Group::of_point(10, {0, 0, 0}), Group::of_real(42, 0.5), Group::of_point(10, {1, 0, 0})},
       "5 330 100=AcDbEntity 8 100=AcDbPolyline 90 70 10 42 10",
       "5 8 90 70 10 42 10"},
      {"POINT", {Group::of_point(10, {0, 0, 0})}, "5 330 100=AcDbEntity 8 100=AcDbPoint 10", "5 8 10"},
      {"SOLID",
       {Group::of_point(10, {0, 0, 0}), Group::of_point(11, {1, 0, 0}), Group::of_point(12, {0, 1, 0})},
       "5 330 100=AcDbEntity 8 100=AcDbTrace 10 11 12 13",
       "5 8 10 11 12 13"},
      {"SEQEND", {}, "5 330 100=AcDbEntity 8", "5 8"},
  };
  for (bool modern : {true, false}) {
    testdxf::Builder b({.version = modern ? testdxf::Version::R2000 : testdxf::Version::R12});
    // The INSERT case names block B, and an insert of an undefined block is refused.
    b.block("B");
    Drawing d = parse(b.str());
    for (const MakeCase &c : cases) {
      Entity e;
      std::string error;
      ASSERT_TRUE(host::db::make_entity(d, c.type, c.groups, "CUR", e, error)) << c.type << ": " << error;
      EXPECT_EQ(layout(e.groups()), modern ? c.layout_r2000 : c.layout_r12) << c.type;
      EXPECT_EQ(e.type, c.type);
      EXPECT_EQ(e.groups()[0].text, e.handle);
      // The layer argument is used only when the list has no group 8. The TEXT case supplies L
      // itself, so it keeps L while the others get CUR.
      EXPECT_EQ(e.find(8)->text, std::string(c.type) == "TEXT" ? "L" : "CUR") << c.type;
      d.append(e);
    }
    // What was made reads back as made.
    Drawing back = parse(host::dxf::write_dxf(d));
    EXPECT_EQ(back.entities.size(), d.entities.size());
    const Entity &pline = by_type(back, "LWPOLYLINE");
    // The caller gave no 90; the value 2 comes from counting the two group 10 vertices. These were
    // passed with a z of 0, which must not appear in the file for this type.
    EXPECT_EQ(pline.find(90)->integer, 2);
    EXPECT_FALSE(pline.find(10)->has_z);
  }
}

// Each entity is appended before the next is made. The ATTRIB and SEQEND lists say nothing of
// their insert, so make_entity can find the owner for 330 only in the drawing.
TEST(MakeEntity, attributes_and_seqend_belong_to_their_insert) {
  testdxf::Builder b;
  b.block("B").attdef("TAG", {0, 0});
  Drawing d = parse(b.str());
  std::string error;
  Entity insert, attrib, seqend;
  ASSERT_TRUE(host::db::make_entity(d, "INSERT",
                                    {Group::of_int(66, 1), Group::of_string(2, "b"), Group::of_point(10, {0, 0, 0})},
                                    "0", insert, error));
  d.append(insert);
  ASSERT_TRUE(host::db::make_entity(
      d, "ATTRIB",
      {Group::of_point(10, {0, 0, 0}), Group::of_real(40, 1), Group::of_string(1, "V"), Group::of_string(2, "TAG")},
      "0", attrib, error));
  d.append(attrib);
  ASSERT_TRUE(host::db::make_entity(d, "SEQEND", {}, "0", seqend, error));
  d.append(seqend);
  EXPECT_EQ(attrib.find(330)->text, insert.handle);
  EXPECT_EQ(seqend.find(330)->text, insert.handle);
  // The three appended entities count as one for last_in_order, which answers with the insert and
  // not the SEQEND.
  EXPECT_EQ(d.entities[static_cast<size_t>(d.last_in_order())].handle, insert.handle);
}

// Each message must name what was wrong: the missing group, the undefined block or the unsupported
// type.
TEST(MakeEntity, missing_groups_and_unknown_types_are_refused) {
  Drawing d = host::dxf::new_drawing();
  struct Case {
    const char *type;
    std::vector<Group> groups;
    const char *message;
  };
  const Case cases[] = {
      {"LINE", {Group::of_point(10, {0, 0, 0})}, "group 11"},
      {"CIRCLE", {Group::of_point(10, {0, 0, 0})}, "group 40"},
      {"ARC", {Group::of_point(10, {0, 0, 0}), Group::of_real(40, 1), Group::of_real(50, 0)}, "group 51"},
      {"TEXT", {Group::of_point(10, {0, 0, 0}), Group::of_real(40, 1)}, "group 1"},
      {"INSERT", {Group::of_string(2, "NOSUCH"), Group::of_point(10, {0, 0, 0})}, "not defined"},
      {"INSERT", {Group::of_point(10, {0, 0, 0})}, "group 2"},
      {"SPLINE", {}, "SPLINE"},
  };
  // The seed is compared at the end because a handle may be taken only after every check has
  // passed; otherwise failed calls would leave gaps in the numbering.
  uint64_t seed = d.next_handle;
  for (const Case &c : cases) {
    Entity e;
    std::string error;
    EXPECT_FALSE(host::db::make_entity(d, c.type, c.groups, "0", e, error)) << c.type;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.type << ": " << error;
  }
  EXPECT_EQ(d.next_handle, seed);  // refusals use no handles
}

}  // namespace

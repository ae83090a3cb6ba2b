// Selection modes, filters, the index kept current through edits, and
// selection sets, over small drawings built in code.
#include <gtest/gtest.h>

#include "kvdhost/db/entity_list.h"
#include "kvdhost/dxf/dxf.h"
#include "kvdhost/select/selection.h"
#include "tests/support/dxf_builder.h"

namespace {

using namespace host;
using db::Group;
using geom::Vec2;
using select::SelectionEngine;

// Entities keep the order in which they were added to the builder, which the expected lists below
// depend on. A failed parse is reported, and the test goes on with what was read.
db::Drawing load(const testdxf::Builder &b) {
  db::Drawing d;
  std::string error;
  EXPECT_TRUE(dxf::parse_dxf(b.str(), "test.dxf", d, error)) << error;
  return d;
}

// The handles of a selection, in the order it gave them.
std::vector<std::string> select_handles(const db::Drawing &d, const SelectionEngine &engine, std::string_view mode,
                                        const std::vector<Vec2> &points, const std::vector<Group> &filter = {}) {
  // The engine answers with indexes into the drawing's entity list. Turning them into handles ties
  // the results to the entities named while building, and keeping the order lets the callers check
  // it.
  std::vector<int32_t> out;
  std::string error;
  EXPECT_TRUE(engine.select(mode, points, filter, out, error)) << error;
  std::vector<std::string> handles;
  for (int32_t i : out) handles.push_back(d.entities[i].handle);
  return handles;
}

// Group code -4 marks an operator or a grouping bracket in a filter list, in contrast to the
// groups that hold a value to compare.
Group op(const char *text) { return Group::of_string(-4, text); }

// The expected handles are compared as a sequence, so a right set of entities in the wrong order
// fails.
struct ModeCase {
  const char *what;
  const char *mode;
  std::vector<Vec2> points;
  std::vector<std::string> expected;
};

// One engine answers all the cases in turn, so a query must not disturb the index for the next
// one.
void run_cases(const db::Drawing &d, const std::vector<ModeCase> &cases) {
  SelectionEngine engine(d);
  for (const ModeCase &c : cases) EXPECT_EQ(c.expected, select_handles(d, engine, c.mode, c.points)) << c.what;
}

TEST(SelectionModes, window_takes_whole_entities_crossing_takes_touching_ones) {
  testdxf::Builder b;
  std::string inside = b.line({1, 1}, {4, 1}).handle();
  std::string crossing = b.line({5, 5}, {15, 5}).handle();
  // The chord of this arc (y = 11.5) stays above the window; its curve dips to y = 8.
  std::string bow = b.arc({5, 20}, 12, 225, 315).handle();
  std::string away = b.arc({5, 20}, 12, 45, 135).handle();
  // Goes round the first window without meeting it, since its nearest point is still outside. A
  // crossing window must not pick it up merely because its extent covers the window.
  std::string circle_around = b.circle({5, 5}, 20).handle();
  // It lies wholly inside the first window, yet no case expects it: selection by geometry leaves
  // paper space out.
  std::string paper = b.line({2, 2}, {3, 3}).paper().handle();
  db::Drawing d = load(b);
  // Mode letters work in either case, and any two opposite corners give the same window. The small
  // window from (4, 7.5) to (6, 8.5) holds only the arc's lowest point, (5, 8), so it finds the
  // arc by its curve. The last window reaches beyond the circle, which spans -15 to 25, and the
  // upper arc, which tops out at y = 32.
  run_cases(d,
            {
                {"window", "W", {{0, 0}, {10, 10}}, {inside}},
                {"corners in any order", "w", {{10, 0}, {0, 10}}, {inside}},
                {"crossing", "C", {{0, 0}, {10, 10}}, {inside, crossing, bow}},
                {"crossing only the arc's curve", "C", {{4, 7.5}, {6, 8.5}}, {bow}},
                {"window around everything", "W", {{-20, -20}, {40, 40}}, {inside, crossing, bow, away, circle_around}},
            });
}

TEST(SelectionModes, narrow_crossing_window_at_a_line_end) {
  testdxf::Builder b;
  std::string wire = b.line({0, 0}, {10, 0}).handle();
  std::string branch = b.line({10, 0}, {10, 10}).handle();
  // Starts 0.05 to the right of the junction, so a window widened by some pick tolerance could
  // catch it by mistake.
  std::string near = b.line({10.05, 0}, {20, 0}).handle();
  db::Drawing d = load(b);
  // The windows are used at their exact size. The one at the junction ends at x = 10.001 and must
  // miss the line that starts at 10.05, while both lines that share the end at (10, 0) are found.
  // The gap between 10 and 10.05 gives nothing.
  run_cases(d, {
                   {"0.002 window at the junction", "C", {{9.999, -0.001}, {10.001, 0.001}}, {wire, branch}},
                   {"0.002 window at the near end", "C", {{10.049, -0.001}, {10.051, 0.001}}, {near}},
                   {"window between them", "C", {{10.01, -0.001}, {10.04, 0.001}}, {}},
               });
}

TEST(SelectionModes, fence_finds_text_and_junction_blocks_it_crosses) {
  testdxf::Builder b;
  b.block("DKOUTEN").circle({0, 0}, 0.5);
  std::string label = b.text("R12", {0, 5}, 2.5).handle();  // box 0..7.5 x 5..7.5
  // The circle of radius 0.5 spans y 5.5 to 6.5, so a fence at y = 6 meets it only if the block's
  // contents are placed, not just its name known.
  std::string junction = b.insert("DKOUTEN", {20, 6}).handle();
  // Scaled by 4 and rotated: the circle (radius 2) sits 40 units up the block's x axis.
  b.block("OFFSET").circle({10, 0}, 0.5);
  // The circle's centre at (10, 0) becomes 40 units up after scaling and turning: -34 + 40 puts it
  // at y = 6, on the first fence.
  std::string turned = b.insert("OFFSET", {40, -34}).scale(4, 4).rotation(90).handle();
  b.insert("DKOUTEN", {20, 9});  // above every fence below
  std::string wire = b.line({0, 0}, {60, 0}).handle();
  db::Drawing d = load(b);
  // The fence is open and is followed leg by leg. The second one comes down through the label,
  // runs along y = 1 above the wire and stops at (20, 3), short of the junction, whose lowest
  // point is y = 5.5. The third only touches the wire with its end, which is enough. The fourth
  // passes above the label and left of both junctions.
  run_cases(d,
            {
                {"fence through text, junction and turned block", "F", {{-1, 6}, {50, 6}}, {label, junction, turned}},
                {"fence of three points", "F", {{5, 20}, {5, 1}, {20, 1}, {20, 3}}, {label}},
                {"fence ending on a wire", "F", {{30, 10}, {30, 0}}, {wire}},
                {"fence passing between", "F", {{8, 8}, {18, 8}}, {}},
            });
}

TEST(SelectionModes, polygons_select_what_is_inside_or_crossing) {
  testdxf::Builder b;
  std::string text = b.text("KM1", {10, 10}, 2.5).handle();  // box 10..17.5 x 10..12.5
  std::string edge = b.line({0, 15}, {30, 15}).handle();
  std::string outside = b.text("KM2", {40, 10}, 2.5).handle();
  db::Drawing d = load(b);
  // At y = 10 the diamond reaches from x = 2.5 to 27.5, so the whole text box fits in it. The edge
  // line passes through at y = 15 with both ends outside.
  const std::vector<Vec2> diamond{{15, 0}, {30, 12}, {15, 24}, {0, 12}};
  // A text counts as a filled box. The window polygon that ends at x = 16 cuts off the part up to
  // 17.5 and so refuses the text. The small triangle meets no side of the box but lies within it,
  // and still selects the text as crossing.
  run_cases(d, {
                   {"crossing polygon", "CP", diamond, {text, edge}},
                   {"window polygon", "WP", diamond, {text}},
                   {"window polygon too small for the text", "WP", {{10, 9}, {16, 9}, {16, 13}, {10, 13}}, {}},
                   {"crossing polygon inside the text", "CP", {{11, 11}, {12, 11}, {12, 12}}, {text}},
               });
}

TEST(SelectionModes, only_model_space_is_selected_by_geometry_and_x_takes_paper_too) {
  testdxf::Builder b;
  b.block("TAGGED").line({0, 0}, {1, 0});
  std::string model = b.line({0, 0}, {1, 1}).handle();
  std::string paper = b.line({0, 0}, {1, 1}).paper().handle();
  std::string ins = b.insert("TAGGED", {0, 0}).attrib("NO", "1", {0, 0}, 1).handle();
  std::string poly = b.polyline({{0, 0}, {1, 0}}).handle();
  db::Drawing d = load(b);
  SelectionEngine engine(d);
  // X takes both spaces in drawing order. The attribute and the polyline's vertices do not appear
  // separately; their INSERT and POLYLINE stand for them.
  EXPECT_EQ((std::vector<std::string>{model, paper, ins, poly}), select_handles(d, engine, "X", {}));
  EXPECT_EQ((std::vector<std::string>{model, ins, poly}), select_handles(d, engine, "C", {{-1, -1}, {2, 2}}));
}

TEST(SelectionModes, bad_mode_or_point_count_is_refused) {
  testdxf::Builder b;
  b.line({0, 0}, {1, 1});
  db::Drawing d = load(b);
  SelectionEngine engine(d);
  struct Case {
    const char *mode;
    std::vector<Vec2> points;
  };
  // One unknown mode, then point counts that do not fit: W and C take exactly two corners, a fence
  // needs at least two points and a polygon at least three.
  const Case cases[] = {
      {"Q", {}}, {"W", {{0, 0}}}, {"C", {{0, 0}, {1, 1}, {2, 2}}}, {"F", {{0, 0}}}, {"CP", {{0, 0}, {1, 1}}}};
  for (const Case &c : cases) {
    // The list starts with an entry so that the check for emptiness proves a refused call clears
    // earlier results.
    std::vector<int32_t> out{7};
    std::string error;
    EXPECT_FALSE(engine.select(c.mode, c.points, {}, out, error)) << c.mode;
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(error.empty());
  }
}

TEST(SelectionFilters, or_of_two_and_groups_selects_senban_texts_and_named_blocks) {
  testdxf::Builder b;
  b.layer("SENBAN").layer("OTHER");
  for (const char *name : {"KVDSQWRTO1", "KVDTB01", "KVDTB02", "KVDTB03", "SQWRFM"}) b.block(name).circle({0, 0}, 1);
  std::string centred = b.text("R1", {0, 0}, 2.5).layer("SENBAN").justify(1, 1).handle();
  // This text and the next are near misses: here group 73 is 0 instead of 1, and the next has the
  // right justification on the wrong layer.
  b.text("R2", {0, 10}, 2.5).layer("SENBAN").justify(1, 0);
  b.text("R3", {0, 20}, 2.5).layer("OTHER").justify(1, 1);
  // The layer name differs from the filter's only in case and has to match.
  std::string lower_layer = b.text("R4", {0, 30}, 2.5).layer("senban").justify(1, 1).handle();
  std::string to = b.insert("KVDSQWRTO1", {10, 0}).handle();
  std::string tb1 = b.insert("KVDTB01", {20, 0}).handle();
  std::string tb2 = b.insert("KVDTB02", {30, 0}).handle();
  // The name fits none of the three patterns: it lacks SQWR and ends in neither 1 nor 2.
  b.insert("KVDTB03", {40, 0});
  std::string fm = b.insert("SQWRFM", {50, 0}).handle();
  b.line({0, 0}, {50, 0}).layer("SENBAN");
  db::Drawing d = load(b);
  SelectionEngine engine(d);
  // Tests inside an AND must all hold, and the OR takes an entity that passes either group. The
  // commas in group 2 separate alternative patterns, and a star can stand for no characters, so
  // *SQWR* also takes SQWRFM. The line on the right layer fails both groups by its type.
  const std::vector<Group> filter{op("<OR"),
                                  op("<AND"),
                                  Group::of_string(0, "TEXT"),
                                  Group::of_string(8, "SENBAN"),
                                  Group::of_int(72, 1),
                                  Group::of_int(73, 1),
                                  op("AND>"),
                                  op("<AND"),
                                  Group::of_string(0, "INSERT"),
                                  Group::of_string(2, "*SQWR*,KVDTB*1,KVDTB*2"),
                                  op("AND>"),
                                  op("OR>")};
  EXPECT_EQ((std::vector<std::string>{centred, lower_layer, to, tb1, tb2, fm}),
            select_handles(d, engine, "X", {}, filter));
  // The same filter over a window keeps drawing order too.
  EXPECT_EQ((std::vector<std::string>{centred, to, tb1}), select_handles(d, engine, "C", {{-5, -5}, {25, 5}}, filter));
}

TEST(SelectionFilters, relational_tests_and_groupings) {
  testdxf::Builder b;
  // The three texts differ in height, position and colour so that each comparison splits them
  // differently. The two polylines have no text height, which shows how a test treats an entity
  // that lacks the group.
  std::string small = b.text("A", {0, 0}, 1).handle();
  std::string big = b.text("B", {10, 0}, 3).color(1).handle();
  std::string high = b.text("C", {10, 10}, 2.5).handle();
  std::string closed = b.lwpolyline({{0, 0}, {1, 0}, {1, 1}}).closed().handle();
  std::string open_pl = b.lwpolyline({{0, 0}, {1, 0}}).handle();
  db::Drawing d = load(b);
  SelectionEngine engine(d);
  struct Case {
    const char *what;
    std::vector<Group> filter;
    std::vector<std::string> expected;
  };
  // An operator applies to the one group after it, and groups without one are compared for
  // equality. A missing colour is read as 256 and a missing space flag as 0, but an entity without
  // a height fails even the any-value test. Where a code repeats, one fitting value is enough:
  // vertex (1, 0) passes x > 0.5 and y < 0.5 for both polylines.
  const Case cases[] = {
      {"height at least 2.5", {op(">="), Group::of_real(40, 2.5)}, {big, high}},
      {"height equal within the fuzz", {Group::of_real(40, 2.5 + select::kRealFuzz / 2)}, {high}},
      {"height less than 2.5", {op("<"), Group::of_real(40, 2.5)}, {small}},
      {"not equal", {Group::of_string(0, "TEXT"), op("/="), Group::of_real(40, 1)}, {big, high}},
      {"point per coordinate", {op(">,>,*"), Group::of_point(10, {5, 5, 0})}, {high}},
      {"point per coordinate on a polyline's vertices",
       {op(">,<,*"), Group::of_point(10, {0.5, 0.5, 0})},
       {big, closed, open_pl}},
      {"bylayer colour where the file has none", {Group::of_int(62, 256)}, {small, high, closed, open_pl}},
      {"red", {Group::of_int(62, 1)}, {big}},
      {"bit set", {Group::of_string(0, "LWPOLYLINE"), op("&"), Group::of_int(70, 1)}, {closed}},
      {"all bits set", {op("&="), Group::of_int(70, 1)}, {closed}},
      {"any value", {op("*"), Group::of_real(40, 0)}, {small, big, high}},
      {"not", {op("<NOT"), Group::of_string(0, "TEXT"), op("NOT>")}, {closed, open_pl}},
      {"xor", {op("<XOR"), Group::of_string(0, "TEXT"), Group::of_int(62, 1), op("XOR>")}, {small, high}},
      {"nested",
       {op("<OR"), op("<AND"), Group::of_string(0, "text"), op("<NOT"), Group::of_real(40, 1), op("NOT>"), op("AND>"),
        Group::of_string(0, "LW*"), op("OR>")},
       {big, high, closed, open_pl}},
      {"model space", {Group::of_int(67, 0), Group::of_string(0, "TEXT")}, {small, big, high}},
      {"text value with case", {Group::of_string(1, "a")}, {}},
  };
  // XOR drops the red text because both of its tests hold, and the polylines because neither does.
  // Case is ignored for the type name but counts for a text's value, so a lower-case a does not
  // find A.
  for (const Case &c : cases) EXPECT_EQ(c.expected, select_handles(d, engine, "X", {}, c.filter)) << c.what;
}

TEST(SelectionFilters, malformed_filter_selects_nothing_with_an_error) {
  testdxf::Builder b;
  b.text("A", {0, 0}, 1);
  db::Drawing d = load(b);
  SelectionEngine engine(d);
  // A test that is valid and matches the drawing's one text, so each refusal below comes from how
  // the filter is put together.
  const Group text = Group::of_string(0, "TEXT");
  struct Case {
    const char *what;
    std::vector<Group> filter;
  };
  // The brackets must pair up by name. XOR takes exactly two operands, NOT exactly one, and AND at
  // least one. An operator needs a plain group right after it, with a value of a suitable kind:
  // ordering is refused on strings, comma lists on anything but points, and bit tests on reals.
  const Case cases[] = {
      {"unclosed", {op("<AND"), text}},
      {"close without open", {text, op("AND>")}},
      {"mismatched close", {op("<AND"), text, op("OR>")}},
      {"unknown operator", {op("=>"), Group::of_real(40, 1)}},
      {"unknown grouping", {op("<NAND"), text, op("NAND>")}},
      {"xor of one", {op("<XOR"), text, op("XOR>")}},
      {"xor of three", {op("<XOR"), text, text, text, op("XOR>")}},
      {"not of two", {op("<NOT"), text, text, op("NOT>")}},
      {"not of none", {op("<NOT"), op("NOT>")}},
      {"empty and", {op("<AND"), op("AND>")}},
      {"operator at the end", {text, op("=")}},
      {"operator before a grouping", {op("="), op("<AND"), text, op("AND>")}},
      {"ordering on a string", {op("<"), text}},
      {"per-coordinate on a real", {op(">,<"), Group::of_real(40, 1)}},
      {"bitwise on a real", {op("&"), Group::of_real(40, 1)}},
      {"-4 without a string", {Group::of_int(-4, 1)}},
  };
  for (const Case &c : cases) {
    // Starts filled so that a filter refused halfway cannot leave an old or partial selection
    // behind.
    std::vector<int32_t> out{1};
    std::string error;
    EXPECT_FALSE(engine.select("X", {}, c.filter, out, error)) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

// Parsing and matching recurse per grouping: 100,000 of them overflowed the stack.
TEST(SelectionFilters, groupings_nested_too_deep_are_refused_not_a_stack_overflow) {
  testdxf::Builder b;
  b.text("A", {0, 0}, 1);
  db::Drawing d = load(b);
  SelectionEngine engine(d);
  // Builds depth opening brackets, one test and as many closing ones. An OR of a single operand is
  // valid, so the depth is all that can make this filter fail.
  auto nested = [](int depth) {
    std::vector<Group> filter(static_cast<size_t>(depth), op("<OR"));
    filter.push_back(Group::of_string(0, "TEXT"));
    filter.insert(filter.end(), static_cast<size_t>(depth), op("OR>"));
    return filter;
  };
  std::vector<int32_t> out;
  std::string error;
  // The limit itself is still allowed, and the test at the innermost level still decides the
  // result: the one text is found.
  EXPECT_TRUE(engine.select("X", {}, nested(host::select::kMaxFilterNesting), out, error)) << error;
  EXPECT_EQ(out.size(), 1u);
  // One level above the limit checks the boundary, and the large depth checks that parsing stops
  // before the recursion grows with the input. The message is checked too, so a refusal for
  // another reason does not pass.
  for (int depth : {host::select::kMaxFilterNesting + 1, 100000}) {
    EXPECT_FALSE(engine.select("X", {}, nested(depth), out, error)) << depth;
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
  }
}

TEST(SpatialIndex, kept_current_after_modify_make_and_delete) {
  testdxf::Builder b;
  b.block("TAGGED").line({0, 0}, {1, 0});
  std::string first = b.line({0, 0}, {10, 0}).handle();
  std::string moved = b.line({0, 5}, {10, 5}).handle();
  std::string ins = b.insert("TAGGED", {0, 20}).attrib("NO", "AB", {0, 22}, 1).handle();
  std::string last = b.line({0, 10}, {10, 10}).handle();
  db::Drawing d = load(b);
  SelectionEngine engine(d);
  std::string error;

  // Modify: the line moves far away.
  int32_t m = d.find_handle(moved);
  // The groups are an editable copy. Changing them has no effect on the entity until apply_groups
  // writes them back.
  std::vector<Group> groups = db::entity_view(d.entities[m]);
  for (Group &g : groups) {
    if (g.code == 10) g.point = {100, 100, 0};
    if (g.code == 11) g.point = {110, 100, 0};
  }
  ASSERT_TRUE(db::apply_groups(d.entities[m], groups, error)) << error;
  // The engine has to be told after the entity has its new values, since it gets only the index
  // and reads the rest from the drawing. Without the call, the index would still hold the old
  // place. The two checks below cover both sides: gone from the old window, found in the new one.
  engine.entity_changed(m);
  EXPECT_EQ((std::vector<std::string>{first, last}), select_handles(d, engine, "C", {{-1, -1}, {11, 11}}));
  EXPECT_EQ((std::vector<std::string>{moved}), select_handles(d, engine, "W", {{99, 99}, {111, 101}}));

  // Make: a new line is found and listed after the older ones.
  db::Entity made;
  ASSERT_TRUE(
      db::make_entity(d, "LINE", {Group::of_point(10, {5, -1, 0}), Group::of_point(11, {5, 11, 0})}, "0", made, error))
      << error;
  // The entity is moved into the drawing, so from here on it is reached through its index and no
  // longer through made. The same notification that reports a change also brings a new entity into
  // the index.
  int32_t n = d.append(std::move(made));
  engine.entity_changed(n);
  EXPECT_EQ((std::vector<std::string>{first, last, d.entities[n].handle}),
            select_handles(d, engine, "C", {{-1, -1}, {11, 11}}));

  // Delete: gone from every mode.
  d.entities[d.find_handle(first)].deleted = true;
  // Deleting only sets a flag, so the entity keeps its slot and the other indexes, such as n, stay
  // valid.
  engine.entity_changed(d.find_handle(first));
  EXPECT_EQ((std::vector<std::string>{last, d.entities[n].handle}),
            select_handles(d, engine, "C", {{-1, -1}, {11, 11}}));
  // The fence crosses y = 0 at x = 1, where only the deleted line ran.
  EXPECT_EQ(0u, select_handles(d, engine, "F", {{1, -1}, {1, 1}}).size());

  // An attribute moved away takes its INSERT's extent with it.
  int32_t attrib = d.find_handle(ins) + 1;
  // The code above relies on an attribute following its INSERT directly in the entity list; this
  // stops the test if that does not hold.
  ASSERT_EQ("ATTRIB", d.entities[attrib].type);
  groups = db::entity_view(d.entities[attrib]);
  // Both the insertion point and the alignment point are moved, so the text ends up in the new
  // place whichever of the two positions it.
  for (Group &g : groups)
    if (g.code == 10 || g.code == 11) g.point = {200, 200, 0};
  ASSERT_TRUE(db::apply_groups(d.entities[attrib], groups, error)) << error;
  // Only the attribute is reported, yet the selection has to return the INSERT, so the engine must
  // pass the change on to the entity that owns it.
  engine.entity_changed(attrib);
  EXPECT_EQ((std::vector<std::string>{ins}), select_handles(d, engine, "C", {{199, 199}, {201, 201}}));
}

TEST(SelectionSets, sets_keep_order_refuse_duplicates_and_freed_ids) {
  select::SelectionSets sets;
  int64_t a = sets.create();
  EXPECT_EQ(0, sets.length(a));
  EXPECT_TRUE(sets.add(a, 7));
  EXPECT_TRUE(sets.add(a, 3));
  // Adding a member twice succeeds without moving or repeating it; false is kept for sets that do
  // not exist.
  EXPECT_TRUE(sets.add(a, 7));  // already a member: unchanged
  EXPECT_TRUE(sets.add(a, 5));
  EXPECT_EQ((std::vector<int32_t>{7, 3, 5}), *sets.members(a));
  EXPECT_TRUE(sets.remove(a, 3));
  EXPECT_FALSE(sets.remove(a, 3));
  int32_t member = -1;
  // Removing 3 closed the gap, so position 1 now holds 5 and position 2 is past the end.
  EXPECT_TRUE(sets.member_at(a, 1, member));
  EXPECT_EQ(5, member);
  EXPECT_FALSE(sets.member_at(a, 2, member));
  EXPECT_FALSE(sets.member_at(a, -1, member));
  EXPECT_TRUE(sets.contains(a, 7));
  EXPECT_FALSE(sets.contains(a, 3));

  // A set made from a list drops repeats the same way and keeps the first occurrence.
  int64_t b = sets.create({4, 4, 2});
  EXPECT_EQ((std::vector<int32_t>{4, 2}), *sets.members(b));
  EXPECT_TRUE(sets.free(a));
  EXPECT_FALSE(sets.free(a));
  EXPECT_FALSE(sets.exists(a));
  // A freed set answers -1, which tells it apart from an empty one with length 0.
  EXPECT_EQ(-1, sets.length(a));
  EXPECT_FALSE(sets.add(a, 1));
  EXPECT_EQ(nullptr, sets.members(a));
  int64_t c = sets.create();
  // A freed id is not handed out again by the next create, so an old id cannot quietly refer to
  // the new set.
  EXPECT_NE(a, c);
  EXPECT_NE(b, c);
  // The freed set no longer counts; the two made after it remain.
  EXPECT_EQ(2u, sets.count());
}

}  // namespace

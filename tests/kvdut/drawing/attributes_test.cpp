// Group readers and the attribute walk, called directly over drawings built in code.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "kvdut/drawing/attributes.h"
#include "kvdut/drawing/groups.h"
#include "kvdut/drawing/session_drawing.h"

namespace {

using testdrawing::entity_by_handle;
using testdrawing::OpenDrawing;
using testdrawing::repeat;
using testdxf::sjis;
using testhost::Session;

// An absent group is no error to these readers: the point reader returns RTNORM either way and the
// output keeps what the caller put there. A caller that needs a default has to store it before the
// call, as each check here does.
TEST(GroupReaders, read_the_first_group_and_leave_the_output_when_it_is_absent) {
  testdxf::Builder b;
  const std::string line = b.line({0, 0}, {30, 40}).layer("SENBAN").handle();
  Session s;
  OpenDrawing d(s, b, "groups.dxf");
  sds_name e;
  ASSERT_TRUE(entity_by_handle(line, e));

  // The builder gets two coordinates, yet all three are expected back: starting from -1 shows that
  // z is really written, as 0, and not just left alone.
  sds_point end = {-1, -1, -1};
  EXPECT_EQ(get_group_point(e, 11, end), RTNORM);
  EXPECT_EQ(std::vector<double>(end, end + 3), (std::vector<double>{30, 40, 0}));
  // A LINE has no group 12, so 7, 8, 9 must survive although the result is RTNORM; the return
  // value alone can't tell a caller whether the group was found.
  sds_point kept = {7, 8, 9};
  EXPECT_EQ(get_group_point(e, 12, kept), RTNORM);
  EXPECT_EQ(std::vector<double>(kept, kept + 3), (std::vector<double>{7, 8, 9}));

  // Group -1 is the entity's own name, so reading it must give back e itself. Group -2 is absent
  // from a LINE, and both halves of the name must then stay 5 and 6.
  sds_name self = {0, 0}, untouched = {5, 6};
  get_group_ename(e, -1, self);
  EXPECT_TRUE(self[0] == e[0] && self[1] == e[1]);
  get_group_ename(e, -2, untouched);
  EXPECT_TRUE(untouched[0] == 5 && untouched[1] == 6);

  // Group 8 is the layer, which a LINE has; group 1 is text, which it lacks. Both buffers start as
  // "keep", so the first must be overwritten and the second must not.
  char layer[kTextSize] = "keep", text[kTextSize] = "keep";
  get_group_string(e, 8, layer);
  get_group_string(e, 1, text);
  EXPECT_STREQ(layer, "SENBAN");
  EXPECT_STREQ(text, "keep");

  // A name that belongs to no entity of the drawing is treated like an absent group: RTNORM, with
  // kept still holding the 7 from above.
  const sds_name unknown = {1, 999999};
  EXPECT_EQ(get_group_point(unknown, 10, kept), RTNORM);
  EXPECT_EQ(kept[0], 7);
}

// In Shift-JIS each of these kana takes two bytes, so a cut at a fixed byte count could leave half
// a character at the end. The reader must drop the whole character instead.
TEST(GroupReaders, long_text_is_cut_between_characters) {
  testdxf::Builder b;
  // These texts are 200 and 201 bytes long. The leading "a" shifts every kana by one byte, so the
  // same buffer limit falls inside a character in one text and between two characters in the
  // other.
  const std::string all_double = b.text(sjis(repeat("あ", 100)), {0, 0}, 3).handle();
  const std::string odd_start = b.text(sjis("a" + repeat("あ", 100)), {0, 10}, 3).handle();
  Session s;
  OpenDrawing d(s, b, "long_text.dxf");
  // With a capacity of 4, three bytes are left beside the terminator: the first kana takes two,
  // the second would need a fourth byte, so one kana is expected.
  const struct {
    const std::string &handle;
    size_t capacity;
    std::string expected;
  } cases[] = {
      {all_double, kTextSize, sjis(repeat("あ", 63))},       // 126 bytes: the 64th would be split
      {odd_start, kTextSize, sjis("a" + repeat("あ", 63))},  // 127 bytes
      {all_double, 4, sjis("あ")},
  };
  for (const auto &c : cases) {
    sds_name e;
    ASSERT_TRUE(entity_by_handle(c.handle, e));
    char out[kTextSize] = "";
    get_group_string(e, 1, out, c.capacity);
    EXPECT_EQ(std::string(out), c.expected) << c.handle << " " << c.capacity;
  }
}

// Three inserts in a row, and their order matters: `first` has a repeated tag, tags differing only
// in case and an empty value, `bare` has no attributes, and `next` has a tag found nowhere else. A
// walk that ran on past its own insert would show up as ONLYNEXT or NEXT.
struct Devices {
  testdxf::Builder b;
  std::string first, bare, next;
  Devices() {
    b.block("KVDX");
    auto &f = b.insert("KVDX", {0, 0})
                  .attrib("NAME0", "K1")
                  .attrib("TYPE", "T1")
                  .attrib("name0", "lower")
                  .attrib("TYPE", "T2")
                  .attrib("EMPTY", "");
    first = f.handle();
    bare = b.insert("KVDX", {50, 0}).handle();  // no group 66, no attributes
    next = b.insert("KVDX", {100, 0}).attrib("TYPE", "NEXT").attrib("ONLYNEXT", "N").handle();
  }
};

// Collects what the walk offers. The visitor returns false to ask for the next pair, so the list
// holds the complete walk, duplicates and empty values included.
std::vector<std::pair<std::string, std::string>> pairs_of(const sds_name block) {
  std::vector<std::pair<std::string, std::string>> pairs;
  walk_attributes(block, [&](const AttributePair &p) {
    pairs.emplace_back(p.tag, p.value);
    return false;
  });
  return pairs;
}

TEST(AttributeWalk, offers_pairs_in_order_and_ends_at_the_first_seqend) {
  Devices fx;
  Session s;
  OpenDrawing d(s, fx.b, "walk.dxf");
  sds_name first, bare;
  ASSERT_TRUE(entity_by_handle(fx.first, first) && entity_by_handle(fx.bare, bare));
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(pairs_of(first),
            (std::vector<P>{{"NAME0", "K1"}, {"TYPE", "T1"}, {"name0", "lower"}, {"TYPE", "T2"}, {"EMPTY", ""}}));
  EXPECT_TRUE(pairs_of(bare).empty());

  // Returning true stops the walk. The visitor does so on the second of five pairs, so the count
  // must stay at 2.
  int offered = 0;
  walk_attributes(first, [&](const AttributePair &) { return ++offered == 2; });
  EXPECT_EQ(offered, 2);
}

TEST(AttributeWalk, get_attrib_value_reads_the_first_exact_tag_or_leaves_the_buffer) {
  Devices fx;
  Session s;
  OpenDrawing d(s, fx.b, "get_attrib.dxf");
  const struct {
    const std::string &block;
    const char *tag, *expected;
  } cases[] = {
      {fx.first, "TYPE", "T1"},                                                                   // first of two
      {fx.first, "NAME0", "K1"},  {fx.first, "name0", "lower"},    {fx.first, "Name0", "unset"},  // case counts
      {fx.first, "EMPTY", ""},    {fx.first, "ONLYNEXT", "unset"},  // the next block's attributes are never seen
      {fx.bare, "TYPE", "unset"},                                   // no group 66: nothing is walked
  };
  for (const auto &c : cases) {
    sds_name e;
    ASSERT_TRUE(entity_by_handle(c.block, e));
    // The buffer is preset anew for each case. "unset" tells a missing tag from one with an empty
    // value, which the RTNORM result does not: EMPTY gives "", ONLYNEXT leaves "unset".
    char out[kTextSize] = "unset";
    EXPECT_EQ(get_attrib_value(e, c.tag, out), RTNORM);
    EXPECT_STREQ(out, c.expected) << c.block << " " << c.tag;
  }
}

// Several tags in one walk read what get_attrib_value reads for each.
TEST(AttributeWalk, get_attrib_values_reads_each_tag_as_get_attrib_value_does) {
  Devices fx;
  Session s;
  OpenDrawing d(s, fx.b, "get_attribs.dxf");
  // TYPE is asked for twice, at both ends of the list, and both outputs must get T1: a tag already
  // matched for one output may not be skipped for another.
  const char *tags[] = {"TYPE", "NAME0", "name0", "Name0", "EMPTY", "ONLYNEXT", "TYPE"};
  constexpr size_t kCount = std::size(tags);
  for (const std::string &block : {fx.first, fx.bare}) {
    sds_name e;
    ASSERT_TRUE(entity_by_handle(block, e));
    char values[kCount][kTextSize];
    char *outputs[kCount];
    for (size_t i = 0; i < kCount; ++i) {
      std::strcpy(values[i], "unset");
      outputs[i] = values[i];
    }
    EXPECT_EQ(get_attrib_values(e, tags, outputs, kCount), RTNORM);
    // The single-tag reader supplies the expected value, so the two functions are held to the same
    // rules on case, first match and missing tags.
    for (size_t i = 0; i < kCount; ++i) {
      char one[kTextSize] = "unset";
      get_attrib_value(e, tags[i], one);
      EXPECT_STREQ(values[i], one) << block << " " << tags[i];
    }
  }
}

TEST(AttributeWalk, attributes_flag_zero_means_no_attributes) {
  Devices fx;
  Session s;
  OpenDrawing d(s, fx.b, "flag_zero.dxf");
  // The variable e stays set in the session, so the next expression can use it to replace group
  // 66. Reading the group back first makes sure the checks below run on a changed insert.
  s.run("(setq e (handent \"" + fx.first + "\"))");
  s.run("(entmod (subst '(66 . 0) (assoc 66 (entget e)) (entget e)))");
  ASSERT_EQ(s.run("(cdr (assoc 66 (entget e)))"), "0\n");
  sds_name e;
  ASSERT_TRUE(entity_by_handle(fx.first, e));
  char out[kTextSize] = "unset";
  get_attrib_value(e, "NAME0", out);
  EXPECT_STREQ(out, "unset");
  // With nothing to walk the two functions differ: the reader leaves its buffer alone, while the
  // writer reports RTERROR because it found no attribute to change.
  EXPECT_EQ(set_attrib_value(e, "NAME0", "K9"), RTERROR);
}

TEST(AttributeWalk, set_attrib_value_changes_the_first_match_only) {
  Devices fx;
  Session s;
  OpenDrawing d(s, fx.b, "set_attrib.dxf");
  sds_name first, bare, next;
  ASSERT_TRUE(entity_by_handle(fx.first, first) && entity_by_handle(fx.bare, bare) && entity_by_handle(fx.next, next));
  EXPECT_EQ(set_attrib_value(first, "TYPE", "NEW"), RTNORM);
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(pairs_of(first),
            (std::vector<P>{{"NAME0", "K1"}, {"TYPE", "NEW"}, {"name0", "lower"}, {"TYPE", "T2"}, {"EMPTY", ""}}));
  // The host sees the change.
  EXPECT_EQ(s.run("(cdr (assoc 1 (entget (entnext (entnext (handent \"" + fx.first + "\"))))))"), "\"NEW\"\n");

  // Each of these must fail without writing: a tag that only the following insert has, a tag in
  // the wrong case, and an insert with no attributes. The last check shows that `next` kept its
  // values.
  EXPECT_EQ(set_attrib_value(first, "ONLYNEXT", "X"), RTERROR);
  EXPECT_EQ(set_attrib_value(first, "type", "X"), RTERROR);
  EXPECT_EQ(set_attrib_value(bare, "TYPE", "X"), RTERROR);
  EXPECT_EQ(pairs_of(next), (std::vector<P>{{"TYPE", "NEXT"}, {"ONLYNEXT", "N"}}));
}

TEST(AttributeWalk, set_attrib_value_cuts_a_long_text_between_characters) {
  Devices fx;
  Session s;
  OpenDrawing d(s, fx.b, "set_long.dxf");
  sds_name first;
  ASSERT_TRUE(entity_by_handle(fx.first, first));
  // 80 characters are 160 bytes, of which 63 characters, or 126 bytes, come back. The result is
  // still RTNORM, so the caller isn't told that the text was shortened.
  EXPECT_EQ(set_attrib_value(first, "EMPTY", sjis(repeat("漢", 80)).c_str()), RTNORM);
  char out[kTextSize] = "";
  get_attrib_value(first, "EMPTY", out);
  EXPECT_EQ(std::string(out), sjis(repeat("漢", 63)));
}

}  // namespace

// "c:getline" and "sds_get_senban_ename" over small wire drawings built in code.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "kvdut/wires/wire_session.h"

namespace {

using testwires::names;
using testwires::WireSession;

// The entity's colour as printed, without the line break that ends the
// command's last unfinished line.
std::string colour_of(WireSession &w, const std::string &handle) {
  std::string out = w.run("(cdr (assoc 62 (entget (handent \"" + handle + "\"))))");
  // An output of nothing but line breaks would make the search return npos and substr throw, so
  // the helper relies on the command printing a value.
  return out.substr(out.find_first_not_of('\n'));
}

TEST(WireGetline, colours_the_picked_wire_red_and_a_second_run_finds_only_the_pick) {
  testdxf::Builder b;
  const auto a = b.line({0, 0}, {10, 0}).handle();
  const auto c = b.line({10, 0}, {20, 0}).handle();
  const auto other = b.line({0, 50}, {10, 50}).handle();
  WireSession w(b, "getline.dxf");
  // The pick has to be queued before the command runs, as the command asks for the entity itself.
  w.s.host.pick_answers = {a};
  const std::string first = w.run("GETLINE");
  // The elapsed time differs from run to run, so only its form with six decimals is matched. The
  // pattern ends at the count because the command leaves its last line without a line break.
  EXPECT_TRUE(std::regex_search(first, std::regex("LINE : " + a + "\n\n\\d+\\.\\d{6}\nline=2$"))) << first;
  EXPECT_EQ(colour_of(w, a), "1\n");
  EXPECT_EQ(colour_of(w, c), "1\n");
  // 256 is the colour number for BYLAYER, so the line that is not connected keeps its colour.
  EXPECT_EQ(colour_of(w, other), "256\n");

  // Red lines are no longer BYLAYER: the walk does not step onto them.
  w.s.host.pick_answers = {a};
  // The picked line is still counted though it is red by now, because the start is kept whatever
  // its colour. Its neighbour was turned red by the first run and drops out.
  const std::string second = w.run("GETLINE");
  EXPECT_TRUE(std::regex_search(second, std::regex("\nline=1$"))) << second;
}

TEST(WireGetline, a_cancelled_pick_prints_a_count_of_zero_and_no_time) {
  testdxf::Builder b;
  b.line({0, 0}, {10, 0});
  WireSession w(b, "getline_cancel.dxf");
  w.s.host.pick_answers = {"none"};
  const std::string out = w.run("(c:getline)");
  // The pattern leaves no room between the pick and the count, so a printed time would make it
  // fail.
  EXPECT_TRUE(std::regex_search(out, std::regex("LINE : none\n\nline=0$"))) << out;
}

// A horizontal or vertical wire line and one wire-number text near it.
struct TextCase {
  const char *name;
  testdxf::Pt from, to;  // the line
  // Which side of the line the text covers follows from this point and the rotation together.
  // Turned by 180 degrees at (50, 25), a text of height 25 hangs down to y = 0 and so stands on
  // the line.
  testdxf::Pt text_at;   // bottom centre of the text
  double rotation_degrees;
  bool found;
};

// The search reaches half the given height from the line, 12.5 for 25.0, so a text starting at 13
// is missed. The rotation may differ from the line's by half a turn, but 0.1 degree is already too
// much.
const TextCase kTextCases[] = {
    {"text on a left-to-right line", {0, 0}, {100, 0}, {50, 0}, 0, true},
    {"upside-down text", {0, 0}, {100, 0}, {50, 25}, 180, true},
    {"text on a right-to-left line", {100, 0}, {0, 0}, {50, 0}, 0, true},
    {"text 0.1 degree off the line", {0, 0}, {100, 0}, {50, 0}, 0.1, false},
    {"text across the line", {0, 0}, {100, 0}, {50, 0}, 90, false},
    {"text on a vertical line, to its left", {0, 0}, {0, 100}, {0, 50}, 90, true},
    {"text on a line drawn top to bottom", {0, 100}, {0, 0}, {0, 50}, 90, true},
    {"text beyond half a height above the line", {0, 0}, {100, 0}, {50, 13}, 0, false},
};

TEST(WireSenban, finds_a_text_standing_on_the_wire_either_way_up) {
  for (const TextCase &c : kTextCases) {
    testdxf::Builder b;
    b.layer("SENBAN");
    const auto line = b.line(c.from, c.to).handle();
    const auto text = b.text("R1", c.text_at, 25).layer("SENBAN").justify(1, 1).rotation(c.rotation_degrees).handle();
    WireSession w(b, "senban.dxf");
    const std::string expected = c.found ? testdrawing::printed_name(text) + "\n" : "nil\n";
    EXPECT_EQ(w.run("(sds_get_senban_ename (handent \"" + line + "\") 25.0)"), expected) << c.name;
  }
}

TEST(WireSenban, only_centred_bottom_texts_on_layer_senban_count) {
  testdxf::Builder b;
  b.layer("SENBAN");
  const auto line = b.line({0, 0}, {100, 0}).handle();
  // Each of the three texts fails on one point only: this one on its layer, the next on its
  // horizontal alignment, and the last on having no alignment set.
  b.text("R1", {50, 0}, 25).layer("0").justify(1, 1);
  b.text("R2", {50, 0}, 25).layer("SENBAN").justify(2, 1);
  b.text("R3", {50, 0}, 25).layer("SENBAN");
  WireSession w(b, "senban_filter.dxf");
  EXPECT_EQ(w.run("(sds_get_senban_ename (handent \"" + line + "\") 25.0)"), "nil\n");
}

TEST(WireSenban, arguments_are_one_name_and_one_real_in_either_order) {
  testdxf::Builder b;
  b.layer("SENBAN");
  const auto lone = b.line({0, 500}, {100, 500}).handle();
  const auto line = b.line({0, 0}, {100, 0}).handle();
  // Its box starts 20 above the line: a fence at half of 25 misses it, at half of 50 not.
  const auto high = b.text("R7", {50, 20}, 25).layer("SENBAN").justify(1, 1).handle();
  WireSession w(b, "senban_args.dxf");
  // The text stands above the line called e, and the line called l has none near it. An answer of
  // nil can therefore come from the wrong line, from too small a height or from refused arguments.
  const std::string e = "(handent \"" + line + "\")", l = "(handent \"" + lone + "\")";
  const struct {
    std::string args, expected;
  } cases[] = {
      {e, "nil\n"},  // one argument counted
      {e + " 50.0", testdrawing::printed_name(high) + "\n"},
      {"50.0 " + e, testdrawing::printed_name(high) + "\n"},
      {e + " 25.0", "nil\n"},
      {l + " " + e, "nil\n"},                                          // two names: the last, at 25.0
      {"50.0 " + l + " " + e, "nil\n"},                                // three counted
      {"50.0 30.0", "nil\n"},                                          // no name
      {e + " \"x\" 50 50.0", testdrawing::printed_name(high) + "\n"},  // others skipped
  };
  for (const auto &c : cases) EXPECT_EQ(w.run("(sds_get_senban_ename " + c.args + ")"), c.expected) << c.args;
}

TEST(WireSenban, the_text_of_the_last_line_in_trace_order_wins) {
  testdxf::Builder b;
  b.layer("SENBAN");
  const auto a = b.line({0, 0}, {100, 0}).handle();
  b.line({100, 0}, {200, 0});
  // Both lines of the wire carry a text, and the trace starts at this one. R2 is expected because
  // the result of a later line replaces that of an earlier one.
  b.text("R1", {50, 0}, 25).layer("SENBAN").justify(1, 1);
  const auto second = b.text("R2", {150, 0}, 25).layer("SENBAN").justify(1, 1).handle();
  WireSession w(b, "senban_last.dxf");
  EXPECT_EQ(w.run("(sds_get_senban_ename (handent \"" + a + "\") 25.0)"), testdrawing::printed_name(second) + "\n");
}

}  // namespace

// Tracing a wire's lines through end-to-end contact and junction blocks, as
// "sds_get_line_all" reports them, over small drawings built in code.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kvdut/wires/wire_session.h"

namespace {

using testwires::names;
using testwires::WireSession;

// A drawing, the handle traced from, and the handles expected in trace order.
struct Network {
  std::string start;
  // The first handle here is the start itself, since the start heads its own trace. The order
  // matters as much as the membership, because the printed list is compared as one string.
  std::vector<std::string> expected;
};

struct Case {
  const char *name;
  // Draws into an empty builder and returns the handles it was given, so no case has to know
  // handle values in advance. Entities a case leaves unnamed are the ones that must stay out of
  // the result.
  std::function<Network(testdxf::Builder &)> draw;
};

const Case kCases[] = {
    {"a lone line is its own wire",
     [](testdxf::Builder &b) {
       const auto a = b.line({0, 0}, {10, 0}).handle();
       b.line({50, 50}, {60, 50});
       return Network{a, {a}};
     }},
    {"a line of explicit colour is never walked onto",
     [](testdxf::Builder &b) {
       const auto a = b.line({0, 0}, {10, 0}).handle();
       // This line shares the end point (10, 0) with the first, so its colour is the only thing
       // that keeps it out.
       b.line({10, 0}, {20, 0}).color(3);
       return Network{a, {a}};
     }},
    {"a start line of explicit colour is still in the result",
     [](testdxf::Builder &b) {
       b.line({0, 0}, {10, 0});
       // The neighbour at (10, 0) has no colour of its own, yet it is not expected: a red start is
       // reported but not extended.
       const auto red = b.line({10, 0}, {20, 0}).color(1).handle();
       return Network{red, {red}};
     }},
    {"lines crossing without a junction are not connected",
     [](testdxf::Builder &b) {
       const auto a = b.line({0, 0}, {10, 0}).handle();
       // The lines meet at (5, 0), which is an inner point of both, so neither has an end there.
       b.line({5, -5}, {5, 5});
       return Network{a, {a}};
     }},
    {"a line ending on another without a junction is not connected",
     [](testdxf::Builder &b) {
       b.line({0, 0}, {10, 0});
       // The stem's end lies on the other line but not on one of its ends. The T cases below add a
       // junction block to the same geometry.
       const auto stem = b.line({5, 0}, {5, 10}).handle();
       return Network{stem, {stem}};
     }},
    {"a T with a junction is joined from the through line",
     [](testdxf::Builder &b) {
       testwires::define_junction(b);
       const auto a = b.line({0, 0}, {10, 0}).handle();
       const auto stem = b.line({5, 0}, {5, 10}).handle();
       // The insertion point (5, 0) is the stem's end and the middle of the through line, so the
       // block supplies the contact that the ends alone do not.
       b.insert("KOUTEN", {5, 0});
       return Network{a, {a, stem}};
     }},
    {"a T with a junction is joined from the stem",
     [](testdxf::Builder &b) {
       testwires::define_junction(b);
       const auto a = b.line({0, 0}, {10, 0}).handle();
       const auto stem = b.line({5, 0}, {5, 10}).handle();
       b.insert("KOUTEN", {5, 0});
       return Network{stem, {stem, a}};
     }},
    {"a junction picks up no line of explicit colour",
     [](testdxf::Builder &b) {
       testwires::define_junction(b);
       const auto a = b.line({0, 0}, {10, 0}).handle();
       b.line({5, 0}, {5, 10}).color(2);
       b.insert("KOUTEN", {5, 0});
       return Network{a, {a}};
     }},
    {"line, arc, line gives both lines and no arc",
     [](testdxf::Builder &b) {
       const auto a = b.line({0, 0}, {10, 0}).handle();
       const auto c = b.line({20, 0}, {30, 0}).handle();
       // Centre (15, 0) and radius 5 from 180 to 360 degrees put the arc's ends at (10, 0) and
       // (20, 0), exactly on the facing ends of the two lines. The arc bridges the gap but is not
       // reported.
       b.arc({15, 0}, 5, 180, 360);
       return Network{a, {a, c}};
     }},
    {"an arc listed before the continuing line is not crossed back",
     [](testdxf::Builder &b) {
       const auto a = b.line({0, 0}, {10, 0}).handle();
       // Drawn between the two lines, the arc comes before the continuing line in drawing order,
       // unlike in the case above. The result must be the same in spite of it.
       b.arc({15, 0}, 5, 180, 360);
       const auto c = b.line({20, 0}, {30, 0}).handle();
       return Network{a, {a, c}};
     }},
    {"the same chain traced from its far line",
     [](testdxf::Builder &b) {
       const auto a = b.line({0, 0}, {10, 0}).handle();
       b.arc({15, 0}, 5, 180, 360);
       const auto c = b.line({20, 0}, {30, 0}).handle();
       return Network{c, {c, a}};
     }},
    {"an arc picked as the start is kept and walked from both ends",
     [](testdxf::Builder &b) {
       const auto a = b.line({0, 0}, {10, 0}).handle();
       // Only here is the arc's handle kept, because it is the start. Both of its ends are
       // followed: (10, 0) leads to the left line and (20, 0) to the right one.
       const auto arc = b.arc({15, 0}, 5, 180, 360).handle();
       const auto c = b.line({20, 0}, {30, 0}).handle();
       return Network{arc, {arc, a, c}};
     }},
    {"ends 0.05 apart are not connected",
     [](testdxf::Builder &b) {
       const auto a = b.line({0, 0}, {10, 0}).handle();
       b.line({10.05, 0}, {20, 0});
       return Network{a, {a}};
     }},
    {"a line overshooting the end by 0.05 is connected",
     [](testdxf::Builder &b) {
       const auto a = b.line({0, 0}, {10, 0}).handle();
       // The overlap runs from 9.95 to 10, so the first line's end lies on this line. In the case
       // above the same 0.05 is a gap, and nothing covers the end.
       const auto over = b.line({9.95, 0}, {20, 0}).handle();
       return Network{a, {a, over}};
     }},
    {"a closed loop of four lines gives each line once",
     [](testdxf::Builder &b) {
       const auto a = b.line({0, 0}, {10, 0}).handle();
       const auto r = b.line({10, 0}, {10, 10}).handle();
       const auto t = b.line({10, 10}, {0, 10}).handle();
       const auto l = b.line({0, 10}, {0, 0}).handle();
       // Both neighbours of the start touch one of its ends, but the expected order goes round by
       // (0, 0) first: left, top, right. The right line closes the loop at (10, 0) and must not
       // lead to the start a second time.
       return Network{a, {a, l, t, r}};
     }},
    {"where two untraced lines meet only the first in drawing order is followed",
     [](testdxf::Builder &b) {
       const auto a = b.line({0, 0}, {10, 0}).handle();
       const auto up = b.line({10, 0}, {10, 10}).handle();
       // This line also begins at (10, 0) but is drawn after the upright one, so it is left out
       // altogether, not merely listed later.
       b.line({10, 0}, {20, 0});
       return Network{a, {a, up}};
     }},
    {"junctions reached in a later pass join their lines",
     [](testdxf::Builder &b) {
       testwires::define_junction(b);
       const auto a = b.line({0, 0}, {20, 0}).handle();
       const auto b1 = b.line({10, 0}, {10, 20}).handle();
       const auto c = b.line({0, 20}, {20, 20}).handle();
       const auto d = b.line({5, 20}, {5, 40}).handle();
       // The junctions form a chain. The one at (10, 0) ties the start to the upright, (10, 20)
       // ties the upright to the upper line, and (5, 20) ties that line to the last one. None of
       // the later ones touches the start, so a single look at the junctions would stop too early.
       b.insert("KOUTEN", {10, 0});
       b.insert("KOUTEN", {10, 20});
       b.insert("KOUTEN", {5, 20});
       return Network{a, {a, b1, c, d}};
     }},
};

TEST(WireNetwork, traces_lines_by_end_contact_and_junctions) {
  for (const Case &c : kCases) {
    testdxf::Builder b;
    // The drawing must be filled before the session below is made from it, and a new builder for
    // each case keeps one case's lines out of the next.
    const Network n = c.draw(b);
    WireSession w(b, "network.dxf");
    EXPECT_EQ(w.line_all(n.start), names(n.expected)) << c.name;
  }
}

TEST(WireNetwork, get_line_all_without_an_entity_name_is_nil) {
  testdxf::Builder b;
  const auto a = b.line({0, 0}, {10, 0}).handle();
  WireSession w(b, "line_all_args.dxf");
  EXPECT_EQ(w.run("(sds_get_line_all)"), "nil\n");
  EXPECT_EQ(w.run("(sds_get_line_all \"30\")"), "nil\n");
  // A string and an integer ahead of the entity name do not disturb the call, while the string
  // alone in the call above gives nil.
  EXPECT_EQ(w.run("(sds_get_line_all \"x\" 1 (handent \"" + a + "\"))"), names({a}));
}

TEST(WireNetwork, a_deleted_start_gives_nil) {
  testdxf::Builder b;
  const auto a = b.line({0, 0}, {10, 0}).handle();
  WireSession w(b, "line_all_deleted.dxf");
  // The symbol e still holds the entity name after the deletion, so the call below receives a name
  // whose entity is gone, not a missing argument.
  w.run("(setq e (handent \"" + a + "\"))(entdel e)");
  EXPECT_EQ(w.run("(sds_get_line_all e)"), "nil\n");
}

}  // namespace

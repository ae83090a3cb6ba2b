// The host's selection, pick, geometry, display and command operations as an
// application calls them, and their LISP built-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include "support/dxf_builder.h"
#include "support/host_session.h"
#include "support/recording_host.h"
#include "tests/support/outside_check.h"

namespace {

// A host over a drawing built in code, with no application.
struct Fixture {
  testhost::RecordingHost host;
  std::string path;
  // gtest's ASSERT macros cannot be used in a constructor, so a drawing that fails to open is
  // recorded as a failure but the test goes on.
  explicit Fixture(const testdxf::Builder &b) {
    path = testsupport::temp_path("selection_ops.dxf");
    std::ofstream(path, std::ios::binary) << b.str();
    std::string error;
    EXPECT_TRUE(host.open_drawing(path, error)) << error;
  }
  ~Fixture() { std::remove(path.c_str()); }
  // Returns only what this input printed, since the transcript is emptied first. The host works in
  // code page 932, so the text is converted on the way in and back to UTF-8 on the way out.
  std::string run(std::string_view input) {
    host.clear_transcript();
    host.run_input(testhost::cp932(input));
    return testhost::utf8(host.transcript());
  }
  // The second number of an entity name is the entity's index in the drawing. e must name an
  // entity of this host's drawing, not a selection set, or the index means nothing here.
  std::string handle_of(const sds_name e) { return host.drawing().entities[e[1]].handle; }
};

TEST(SelectionOps, ssget_window_and_crossing_list_members_in_drawing_order) {
  testdxf::Builder b;
  const std::string inside = b.line({1, 1}, {2, 2}).handle();
  const std::string crossing = b.line({5, 5}, {20, 5}).handle();
  b.line({50, 50}, {60, 60});
  Fixture f(b);
  // The box runs from 0 to 10 both ways. The first line lies inside it, the second leaves it at x
  // = 10, and the third starts at 50 and never touches it. "C" therefore selects two, and "W",
  // which wants whole entities, selects one.
  const sds_point p1 = {0, 0, 0}, p2 = {10, 10, 0};
  sds_name ss, e;
  int32_t n = 0;
  ASSERT_EQ(sds_ssget("C", p1, p2, nullptr, ss), RTNORM);
  ASSERT_EQ(sds_sslength(ss, &n), RTNORM);
  ASSERT_EQ(n, 2);
  ASSERT_EQ(sds_ssname(ss, 0, e), RTNORM);
  EXPECT_EQ(f.handle_of(e), inside);
  ASSERT_EQ(sds_ssname(ss, 1, e), RTNORM);
  EXPECT_EQ(f.handle_of(e), crossing);
  // Positions count from 0, so 2 is just past the end of a set of two.
  EXPECT_EQ(sds_ssname(ss, 2, e), RTERROR);
  EXPECT_EQ(sds_ssfree(ss), RTNORM);
  EXPECT_EQ(sds_sslength(ss, &n), RTERROR);  // a freed set is refused
  EXPECT_EQ(sds_ssfree(ss), RTERROR);

  ASSERT_EQ(sds_ssget("W", p1, p2, nullptr, ss), RTNORM);
  sds_sslength(ss, &n);
  EXPECT_EQ(n, 1);
  sds_ssfree(ss);
  const sds_point far1 = {100, 100, 0}, far2 = {200, 200, 0};
  EXPECT_EQ(sds_ssget("W", far1, far2, nullptr, ss), RTERROR);  // nothing selected
}

TEST(SelectionOps, fence_takes_an_rtpoint_chain_and_filters_come_as_result_buffers) {
  testdxf::Builder b;
  b.layer("SENBAN");
  b.line({0, 0}, {0, 10});
  const std::string text = b.text("R1", {4, 2}, 2).layer("SENBAN").handle();
  b.line({10, 0}, {10, 10});
  Fixture f(b);
  // The fence runs along y = 3 from x = -1 to x = 20, so it meets the lines at x = 0 and x = 10 as
  // well as the text. The filter on type and layer is what leaves the text alone in the set.
  const sds_point a = {-1, 3, 0}, c = {20, 3, 0};
  struct resbuf *fence = sds_buildlist(RTPOINT, a, RTPOINT, c, 0);
  struct resbuf *filter = sds_buildlist(RTDXF0, "TEXT", 8, "SENBAN", 0);
  sds_name ss, e;
  int32_t n = 0;
  ASSERT_EQ(sds_ssget("F", fence, nullptr, filter, ss), RTNORM);
  sds_sslength(ss, &n);
  ASSERT_EQ(n, 1);
  sds_ssname(ss, 0, e);
  EXPECT_EQ(f.handle_of(e), text);
  sds_ssfree(ss);
  struct resbuf *bad = sds_buildlist(-4, "<OR", 8, "SENBAN", 0);  // unbalanced
  EXPECT_EQ(sds_ssget("X", nullptr, nullptr, bad, ss), RTERROR);
  sds_relrb(bad);
  sds_relrb(filter);
  sds_relrb(fence);
}

TEST(SelectionOps, ssadd_builds_sets_without_duplicates_in_order_of_addition) {
  testdxf::Builder b;
  b.line({0, 0}, {1, 0});
  b.line({0, 1}, {1, 1});
  Fixture f(b);
  sds_name first, second, set, result, e;
  ASSERT_EQ(sds_entnext(nullptr, first), RTNORM);
  ASSERT_EQ(sds_entnext(first, second), RTNORM);
  // With neither an entity nor a set given, a new empty set is made. n starts at -1 so that the 0
  // checked below must have been written by sds_sslength.
  ASSERT_EQ(sds_ssadd(nullptr, nullptr, set), RTNORM);
  int32_t n = -1;
  sds_sslength(set, &n);
  EXPECT_EQ(n, 0);
  // The additions are second, first, second. The repeat is ignored and does not move the member,
  // so the set has two members with second still at position 0. The counts are read through set,
  // which shows that sds_ssadd changes the set it is given.
  sds_ssadd(second, set, result);
  sds_ssadd(first, set, result);
  sds_ssadd(second, set, result);
  sds_sslength(set, &n);
  EXPECT_EQ(n, 2);
  sds_ssname(set, 0, e);
  EXPECT_EQ(e[1], second[1]);
  EXPECT_EQ(sds_ssmemb(first, set), RTNORM);
  sds_ssfree(set);
  EXPECT_EQ(sds_ssmemb(first, set), RTERROR);
  // Adding the same entity to s again leaves the length at 1. ssdel then works on that same s and
  // empties it, and an empty set still has a length, 0.
  EXPECT_EQ(f.run("(setq s (ssadd (entnext)))(sslength (ssadd (entnext) s))"), "<Selection set: 2>\n1\n");
  EXPECT_EQ(f.run("(sslength (ssdel (entnext) s))"), "0\n");
  EXPECT_EQ(f.run("(sslength (ssget \"X\" '((0 . \"LINE\"))))"), "2\n");
  EXPECT_EQ(f.run("(ssget \"X\" '((0 . \"ARC\")))"), "nil\n");
}

TEST(SelectionOps, picks_and_interactive_selections_take_queued_answers_or_cancel) {
  testdxf::Builder b;
  const std::string h1 = b.line({0, 0}, {1, 0}).handle();
  const std::string h2 = b.circle({5, 5}, 1).handle();
  Fixture f(b);
  sds_name e, ss;
  sds_point at;
  EXPECT_EQ(sds_entsel("Pick: ", e, at), RTCAN);  // no answer: cancelled, never blocks
  // Answers are used up in order, one for each request. The handle answers the first sds_entsel,
  // and "none" makes the second one a cancel.
  f.host.pick_answers = {h2, "none"};
  ASSERT_EQ(sds_entsel("Pick: ", e, at), RTNORM);
  EXPECT_EQ(f.handle_of(e), h2);
  EXPECT_EQ(at[0], 5);
  EXPECT_EQ(sds_entsel(nullptr, e, at), RTCAN);

  EXPECT_EQ(sds_ssget(nullptr, nullptr, nullptr, nullptr, ss), RTCAN);
  // The first answer names the circle before the line, yet the set must follow the drawing. "all"
  // meets the LINE filter and keeps h1. The window from -1,-1 to 2,2 holds the line but not the
  // circle, which starts at x = 4. "none" is left for the cancelled call after the loop.
  f.host.select_answers = {h2 + "," + h1, "all", "W -1,-1 2,2", "none"};
  const struct {
    const char *filter;
    std::vector<std::string> handles;
  } cases[] = {{nullptr, {h1, h2}}, {"LINE", {h1}}, {nullptr, {h1}}};
  for (const auto &c : cases) {
    struct resbuf *filter = c.filter ? sds_buildlist(RTDXF0, c.filter, 0) : nullptr;
    ASSERT_EQ(sds_ssget(nullptr, nullptr, nullptr, filter, ss), RTNORM);
    sds_relrb(filter);
    int32_t n = 0;
    sds_sslength(ss, &n);
    std::vector<std::string> got;
    for (int32_t i = 0; i < n; ++i) {
      sds_ssname(ss, i, e);
      got.push_back(f.handle_of(e));
    }
    EXPECT_EQ(got, c.handles);
    sds_ssfree(ss);
  }
  EXPECT_EQ(sds_ssget(nullptr, nullptr, nullptr, nullptr, ss), RTCAN);
}

// Interactive answers used to come back in the order given, and handles of
// sub-entities and block contents were taken though no pick can give them.
TEST(SelectionOps, interactive_selection_is_in_drawing_order_and_refuses_what_no_pick_gives) {
  testdxf::Builder b;
  const std::string in_block = b.block("KVDCR").line({0, 0}, {1, 0}).handle();
  const std::string line = b.line({0, 0}, {1, 0}).handle();
  const auto &insert = b.insert("KVDCR", {10, 0}).attrib("NAME0", "CR1");
  const std::string polyline = b.polyline({{0, 5}, {5, 5}}).handle();
  const std::string circle = b.circle({5, 5}, 1).handle();
  Fixture f(b);
  const std::string attrib = insert.attrib_handle("NAME0");
  // The entity after a polyline is its first vertex, which has a handle of its own but cannot be
  // picked separately.
  const std::string vertex = f.run("(cdr (assoc 5 (entget (entnext (handent \"" + polyline + "\")))))");
  ASSERT_NE(vertex, "nil\n");
  // The first answer lists four entities out of drawing order. The next three each name something
  // no pick can give: an attribute, a vertex and a line inside a block definition. The vertex
  // handle was printed as a LISP string, so substr drops its opening quote, closing quote and
  // newline: 5 characters for "2F" leave 2.
  f.host.select_answers = {circle + "," + polyline + "," + line + "," + insert.handle(), attrib,
                           vertex.substr(1, vertex.size() - 3), in_block};
  f.run("(setq ss (ssget))");
  EXPECT_EQ(f.run("(mapcar '(lambda (i) (cdr (assoc 5 (entget (ssname ss i))))) '(0 1 2 3))"),
            "(\"" + line + "\" \"" + insert.handle() + "\" \"" + polyline + "\" \"" + circle + "\")\n");
  // Each pass uses one of the three refused answers. The message is printed and ssget returns nil,
  // so a bad answer does not end the request with a LISP error.
  for (int refused = 0; refused < 3; ++refused) {
    const std::string printed = f.run("(ssget)");
    EXPECT_NE(printed.find("; bad selection answer: "), std::string::npos) << printed;
    EXPECT_TRUE(printed.ends_with("\nnil\n")) << printed;
  }
}

// A real beyond any integer used to be converted regardless (undefined
// behaviour, caught by the sanitizer build).
TEST(SelectionOps, ssname_answers_nil_for_a_position_no_set_can_hold) {
  testdxf::Builder b;
  const std::string first = b.line({0, 0}, {1, 0}).handle();
  b.line({0, 1}, {1, 1});
  Fixture f(b);
  f.run("(setq ss (ssget \"X\") inf (* 1e300 1e300))");
  // A real position loses its fraction, so 1.9 means 1, the second of two members. 4294967296.0 is
  // 2 to the power 32, which cut to 32 bits would become 0 and wrongly give the first entity.
  // FIRST and NEXT are replaced by the real handles in the loop.
  const struct {
    const char *position, *printed;
  } cases[] = {
      {"0.0", "<Entity name: FIRST>\n"},
      {"1.9", "<Entity name: NEXT>\n"},
      {"2", "nil\n"},
      {"-1", "nil\n"},
      {"1e300", "nil\n"},
      {"-1e300", "nil\n"},
      {"inf", "nil\n"},
      {"(- inf inf)", "nil\n"},
      {"4294967296.0", "nil\n"},
  };
  const std::string next = f.run("(cdr (assoc 5 (entget (entlast))))");
  for (const auto &c : cases) {
    std::string want = c.printed;
    if (auto at = want.find("FIRST"); at != std::string::npos) want.replace(at, 5, first);
    if (auto at = want.find("NEXT"); at != std::string::npos) want.replace(at, 4, next.substr(1, next.size() - 3));
    EXPECT_EQ(f.run("(ssname ss " + std::string(c.position) + ")"), want) << c.position;
  }
}

TEST(SelectionOps, geometry_as_a_cad_host_computes_it) {
  const sds_point o = {0, 0, 0}, down = {0, -1, 0}, p = {3, 4, 12};
  // The result is 3/2 pi, not -1/2 pi, for a direction straight down.
  EXPECT_DOUBLE_EQ(sds_angle(o, down), 1.5 * std::numbers::pi);  // 0 to 2 pi
  // All three coordinates count: 9 + 16 + 144 = 169, whose root is 13.
  EXPECT_DOUBLE_EQ(sds_distance(o, p), 13);
  sds_point q;
  sds_polar(p, std::numbers::pi / 2, 2, q);
  // The cosine of a rounded pi / 2 is not exactly 0, so x needs a tolerance. y is 4 + 2, and z is
  // carried over from p.
  EXPECT_NEAR(q[0], 3, 1e-12);
  EXPECT_DOUBLE_EQ(q[1], 6);
  EXPECT_DOUBLE_EQ(q[2], 12);
  testhost::RecordingHost host;
  host.clear_transcript();
  // When one point has only two coordinates, the distance is taken in the plane: (0 0 5) to (3 4)
  // is 5.0, where using the 5 as a height would give about 7.07.
  host.run_input("(list (angle '(0 0) '(-1 0)) (distance '(0 0 5) '(3 4)) (polar '(1 1) 0 2))");
  EXPECT_EQ(host.transcript(), "(3.14159 5.0 (3.0 1.0))\n");
}

TEST(SelectionOps, zoom_centre_redraw_and_temporary_vectors_change_the_view_state) {
  testdxf::Builder b;
  b.line({0, 0}, {1, 0});
  Fixture f(b);
  const double size = f.host.variable("VIEWSIZE")->real;
  const sds_point centre = {100, 50, 0};
  // The empty string answers the prompt for the height and keeps the current one, so the centre
  // moves while VIEWSIZE must equal the value saved above.
  ASSERT_EQ(sds_command(RTSTR, "zoom", RTSTR, "C", RTPOINT, centre, RTSTR, "", 0), RTNORM);
  EXPECT_EQ(f.host.variable("VIEWCTR")->point, (host::db::Point{100, 50, 0}));
  EXPECT_EQ(f.host.variable("VIEWSIZE")->real, size);
  EXPECT_EQ(sds_command(RTSTR, "LINE", RTPOINT, centre, 0), RTERROR);
  // The same command with a prefix, a lower-case option and a number in the last place, which
  // becomes the new view height. The nil is the value of command itself.
  EXPECT_EQ(f.run("(command \"_.ZOOM\" \"c\" '(1 2) 40.0)(getvar \"VIEWSIZE\")"), "nil\n40.0\n");

  sds_name e;
  sds_entnext(nullptr, e);
  // Mode 3 highlights the entity and mode 4 takes the highlight away again.
  EXPECT_EQ(sds_redraw(e, 3), RTNORM);
  EXPECT_EQ(f.host.highlighted.count(e[1]), 1u);
  EXPECT_EQ(sds_redraw(e, 4), RTNORM);
  EXPECT_TRUE(f.host.highlighted.empty());
  sds_grdraw(centre, centre, 1, 0);
  EXPECT_EQ(f.host.temp_vectors.size(), 1u);
  // With no entity the whole view is redrawn, which drops the temporary vectors. The log below
  // records that call with -1 in place of an entity index.
  EXPECT_EQ(sds_redraw(nullptr, 0), RTNORM);
  EXPECT_TRUE(f.host.temp_vectors.empty());
  EXPECT_EQ(f.host.redraw_log, (std::vector<std::pair<int32_t, int>>{{e[1], 3}, {e[1], 4}, {-1, 0}}));
}

TEST(SelectionOps, wcmatch_is_exported_and_bound_in_lisp) {
  testhost::RecordingHost host;
  // After KVD the five ? take PL000, the 1 matches itself and * matches the empty rest. In the
  // LISP patterns @ stands for a letter and # for a digit, so "@#" fits A1 and "#@" does not.
  EXPECT_EQ(sds_wcmatch("KVDPL0001", "KVD?????1*"), RTNORM);
  EXPECT_EQ(sds_wcmatch("ZUWAKU", "KVD*"), RTERROR);
  host.run_input("(list (wcmatch \"A1\" \"@#\") (wcmatch \"A1\" \"#@\"))");
  EXPECT_EQ(host.transcript(), "(T nil)\n");
}

}  // namespace

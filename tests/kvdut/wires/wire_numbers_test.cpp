// "sds_set_line_all": writing, rewriting, deleting and searching wire numbers
// over small wire drawings built in code, with ezdxf as an outside check.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kvdut/wires/wire_session.h"
#include "support/outside_check.h"

namespace {

using testwires::name_list;
using testwires::names;
using testwires::WireSession;

// Leaves the selection in the LISP variable ss, which the later calls in the same session name in
// their arguments.
constexpr const char *kAllLines = "(setq ss (ssget \"X\" '((0 . \"LINE\"))))";
// The answer has six parts: number texts, XSQWRTO1 blocks, SQWRFM blocks, reference point, angle,
// and the other accepted blocks. This is the form with every list empty and the point and angle at
// zero.
constexpr const char *kNothingFound = "(nil nil nil (0.0 0.0 0.0) 0.0 nil)\n";

// The groups of a wire-number text as the host lists them.
struct TextGroups {
  std::string value, layer;
  std::vector<double> at, align;
  double height = 0, width = 0, rotation = 0;
  // Starting at -1 keeps a group missing from the entity apart from one that is present with the
  // value 0.
  int horizontal = -1, vertical = -1;
};

// The last TEXT of the drawing; false when there is none.
bool last_text(TextGroups &out) {
  // The filter list belongs to this function and is released right after the selection, before the
  // early return, so neither path leaks it.
  struct resbuf *filter = sds_buildlist(RTDXF0, "TEXT", 0);
  sds_name texts, e;
  const bool found = sds_ssget("X", nullptr, nullptr, filter, texts) == RTNORM;
  sds_relrb(filter);
  if (!found) return false;
  int32_t n = 0;
  sds_sslength(texts, &n);
  // Members are counted from 0, so n - 1 is the last one. A successful selection holds at least
  // one entity, which keeps the index from going negative.
  sds_ssname(texts, n - 1, e);
  sds_ssfree(texts);
  struct resbuf *list = sds_entget(e);
  for (const struct resbuf *rb = list; rb; rb = rb->rbnext) {
    // The pointer is formed for each group whatever its type, but it is read only under groups 10
    // and 11, which hold points.
    const double *p = rb->resval.rpoint;
    switch (rb->restype) {
      case 1: out.value = rb->resval.rstring; break;
      case 8: out.layer = rb->resval.rstring; break;
      case 10: out.at.assign(p, p + 3); break;
      case 11: out.align.assign(p, p + 3); break;
      case 40: out.height = rb->resval.rreal; break;
      case 41: out.width = rb->resval.rreal; break;
      case 50: out.rotation = rb->resval.rreal; break;
      case 72: out.horizontal = rb->resval.rint; break;
      case 73: out.vertical = rb->resval.rint; break;
      default: break;
    }
  }
  // The strings and points have been copied into the structure by now, so nothing in it refers to
  // the released list.
  sds_relrb(list);
  return true;
}

std::string text_count(WireSession &w) {
  // An empty selection is nil, for which sslength would be an error, so the expression answers 0
  // itself. The result is the printed form with its line end, such as "1\n".
  return w.run("(if (setq t1 (ssget \"X\" '((0 . \"TEXT\")))) (sslength t1) 0)");
}

// Three horizontal lines, the leftmost drawn second.
struct Wire {
  testdxf::Builder b;
  Wire() {
    b.layer("SENBAN");
    // The midpoints are at x = 150, 50 and 250 in drawing order. With the leftmost line drawn
    // second, a reference at 50 shows that position decides and not drawing order.
    b.line({100, 0}, {200, 0});
    b.line({0, 0}, {100, 0});
    b.line({200, 0}, {300, 0});
  }
};

TEST(WireNumbers, write_rewrite_and_delete_one_wire_number) {
  Wire wire;
  WireSession w(wire.b, "numbers_cycle.dxf");
  w.run(kAllLines);
  // The lists hold what was found before the write, so the text this call creates is not in its
  // own answer.
  EXPECT_EQ(w.run("(sds_set_line_all ss \"R12\" 1)"), "(nil nil nil (50.0 0.0 0.0) 0.0 nil)\n");
  TextGroups t;
  ASSERT_TRUE(last_text(t));
  EXPECT_EQ(t.value, "R12");
  EXPECT_EQ(t.layer, "SENBAN");
  EXPECT_EQ(t.at, (std::vector<double>{50, 0, 0}));
  EXPECT_EQ(t.align, (std::vector<double>{50, 0, 0}));
  EXPECT_EQ(t.height, 25.0);
  EXPECT_EQ(t.width, 0.8);
  EXPECT_EQ(t.rotation, 0.0);
  EXPECT_EQ(t.horizontal, 1);
  EXPECT_EQ(t.vertical, 1);

  // The second call finds the text written by the first and changes its value in place. Its name
  // is the first item of the first list and is kept for the checks that follow.
  w.run("(setq r (sds_set_line_all ss \"R13\" 1) text (car (car r)))");
  const std::string handle = w.run("(cdr (assoc 5 (entget text)))");
  ASSERT_GT(handle.size(), 3u) << handle;
  // The printed handle has a quote on each side and a line end, three characters beyond the handle
  // itself. Starting at 1 and taking size - 3 leaves the bare handle, and the assertion above
  // keeps that length from reaching zero or wrapping round.
  const std::string text = handle.substr(1, handle.size() - 3);
  EXPECT_EQ(w.run("!r"), "(" + name_list({text}) + " nil nil (50.0 0.0 0.0) 0.0 nil)\n");
  EXPECT_EQ(w.run("(cdr (assoc 1 (entget text)))"), "\"R13\"\n");
  // The count of 1 separates a rewrite from a second text placed on top of the first.
  EXPECT_EQ(text_count(w), "1\n");

  // Deleted, and still reported.
  EXPECT_EQ(w.run("(sds_set_line_all ss \"R13\" -1)"), "(" + name_list({text}) + " nil nil (50.0 0.0 0.0) 0.0 nil)\n");
  EXPECT_EQ(w.run("(entget text)"), "nil\n");
  EXPECT_EQ(text_count(w), "0\n");
}

TEST(WireNumbers, height_and_width_follow_the_mode) {
  const struct {
    const char *args;
    double height, width;
  } cases[] = {
      {"ss \"R1\" 1", 25.0, 0.8},
      {"ss \"R1\" 1 30.0", 30.0, 0.8},
      {"ss \"R1\" 1 30.0 1.0", 30.0, 1.0},
      {"30.0 ss \"R1\" 1", 25.0, 0.8},  // a real before three recognised is only counted
  };
  for (const auto &c : cases) {
    // Each case needs a new drawing, since a text left by an earlier case would be found and
    // rewritten instead of created.
    Wire wire;
    WireSession w(wire.b, "numbers_size.dxf");
    w.run(kAllLines);
    w.run(std::string("(sds_set_line_all ") + c.args + ")");
    TextGroups t;
    ASSERT_TRUE(last_text(t)) << c.args;
    EXPECT_EQ(t.height, c.height) << c.args;
    EXPECT_EQ(t.width, c.width) << c.args;
  }
}

TEST(WireNumbers, the_leftmost_midpoint_or_the_higher_of_level_ones_is_the_reference) {
  // Midpoints are compared by x. In the first two cases they are 50 and 50.0005, close enough to
  // count as level, so the one at y = 50 wins. With 0.004 the second midpoint is 50.002, no longer
  // level, and the left one wins although it is lower. In the last case 0 is far to the left of
  // 250.
  const struct {
    testdxf::Pt a1, a2, b1, b2;
    const char *reference;
  } cases[] = {
      {{0, 0}, {100, 0}, {0.001, 50}, {100, 50}, "(50.0005 50.0 0.0)"},  // level: the higher
      {{0.001, 50}, {100, 50}, {0, 0}, {100, 0}, "(50.0005 50.0 0.0)"},  // in either order
      {{0, 0}, {100, 0}, {0.004, 50}, {100, 50}, "(50.0 0.0 0.0)"},      // not level: the left
      {{300, 0}, {200, 0}, {0, 90}, {0, 10}, "(0.0 50.0 0.0)"},
  };
  for (const auto &c : cases) {
    testdxf::Builder b;
    b.line(c.a1, c.a2);
    b.line(c.b1, c.b2);
    WireSession w(b, "numbers_reference.dxf");
    w.run(kAllLines);
    EXPECT_EQ(w.run("(nth 3 (sds_set_line_all ss \"R1\" 0))"), std::string(c.reference) + "\n") << c.reference;
  }
}

TEST(WireNumbers, angles_reduce_below_a_half_turn_and_snap_to_zero) {
  const struct {
    testdxf::Pt from, to;
    const char *angle;
  } cases[] = {
      {{0, 0}, {100, 0}, "0.0"},
      {{100, 0}, {0, 0}, "0.0"},     // 3.14159265... reduces to 0.0000027 and snaps
      {{0, 100}, {0, 0}, "1.5708"},  // three quarter turns reduce to about one
      {{0, 0}, {100, 100}, "0.785398"},
  };
  for (const auto &c : cases) {
    testdxf::Builder b;
    b.line(c.from, c.to);
    WireSession w(b, "numbers_angle.dxf");
    w.run(kAllLines);
    EXPECT_EQ(w.run("(nth 4 (sds_set_line_all ss \"R1\" 0))"), std::string(c.angle) + "\n") << c.angle;
  }
}

TEST(WireNumbers, search_reports_texts_along_the_line_and_sorts_blocks_by_name) {
  testdxf::Builder b;
  b.layer("SENBAN");
  for (const char *block : {"XSQWRTO1", "SQWRFM", "KVDTB001", "KVDTB003"}) b.block(block).circle({0, 0}, 2);
  b.line({0, 0}, {100, 0});
  const auto along = b.text("R5", {50, 0}, 25).layer("SENBAN").justify(1, 1).handle();
  b.text("R6", {20, 0}, 25).layer("SENBAN").justify(1, 1).rotation(30);  // not along the line
  // The bottom is at y = -40 and the height is 25, so the text ends at -15 and does not reach the
  // line at y = 0.
  b.text("R7", {80, -40}, 25).layer("SENBAN").justify(1, 1);             // outside the band
  // Both named blocks sit on the line's ends. Each goes to a list of its own by block name, and
  // KVDTB001 goes to the sixth part of the answer.
  const auto to = b.insert("XSQWRTO1", {0, 0}).handle();
  const auto from = b.insert("SQWRFM", {100, 0}).handle();
  const auto other = b.insert("KVDTB001", {60, 5}).handle();
  b.insert("KVDTB003", {70, 5});  // not a name the band accepts
  WireSession w(b, "numbers_search.dxf");
  w.run(kAllLines);
  // The last entity's groups are taken before the search and compared afterwards, which would show
  // an entity added at the end of the drawing.
  const std::string before = w.run("(entget (entlast))");
  EXPECT_EQ(w.run("(sds_set_line_all ss \"R9\" 0)"), "(" + name_list({along}) + " " + name_list({to}) + " " +
                                                         name_list({from}) + " (50.0 0.0 0.0) 0.0 " +
                                                         name_list({other}) + ")\n");
  // The call passed R9, so the old value R5 proves that mode 0 does not rewrite a text it finds.
  EXPECT_EQ(w.run("(cdr (assoc 1 (entget (handent \"" + along + "\"))))"), "\"R5\"\n");
  EXPECT_EQ(w.run("(entget (entlast))"), before);
}

TEST(WireNumbers, the_band_of_a_vertical_line_lies_to_its_left) {
  testdxf::Builder b;
  b.layer("SENBAN");
  b.line({0, 100}, {0, 0});
  // Turned by 90 degrees, a text rises towards negative x. With its bottom at x = 0 it covers -25
  // to 0, left of the line, while the one at x = 40 covers 15 to 40 on the right.
  const auto left = b.text("R1", {0, 50}, 25).layer("SENBAN").justify(1, 1).rotation(90).handle();
  b.text("R2", {40, 50}, 25).layer("SENBAN").justify(1, 1).rotation(90);
  WireSession w(b, "numbers_vertical.dxf");
  w.run(kAllLines);
  EXPECT_EQ(w.run("(car (sds_set_line_all ss \"R3\" 0))"), names({left}));
}

TEST(WireNumbers, a_call_without_a_mode_only_searches) {
  Wire wire;
  WireSession w(wire.b, "numbers_no_mode.dxf");
  w.run(kAllLines);
  // The real makes a third argument, so the search runs and the reference point is filled in, but
  // it does not serve as a mode and no text is written.
  EXPECT_EQ(w.run("(sds_set_line_all ss \"R1\" 30.0)"), "(nil nil nil (50.0 0.0 0.0) 0.0 nil)\n");
  EXPECT_EQ(text_count(w), "0\n");
}

TEST(WireNumbers, too_few_arguments_touch_nothing) {
  Wire wire;
  WireSession w(wire.b, "numbers_few.dxf");
  w.run(kAllLines);
  // None of these reaches three recognised arguments; nil does not make up the number. Even with a
  // filled set the reference point stays at the origin, so the lines were not examined.
  for (const char *args : {"", "ss", "ss \"R1\"", "ss 1 nil", "\"R1\" 1"})
    EXPECT_EQ(w.run(std::string("(sds_set_line_all ") + args + ")"), kNothingFound) << args;
  EXPECT_EQ(text_count(w), "0\n");
}

TEST(WireNumbers, an_empty_set_in_mode_one_writes_at_the_origin) {
  Wire wire;
  WireSession w(wire.b, "numbers_empty.dxf");
  // The answer equals the one for too few arguments, although this call does write. Only the text
  // read back below tells the two apart.
  EXPECT_EQ(w.run("(sds_set_line_all (ssadd) \"R1\" 1)"), kNothingFound);
  TextGroups t;
  ASSERT_TRUE(last_text(t));
  EXPECT_EQ(t.at, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(t.rotation, 0.0);
}

TEST(WireNumbers, a_member_without_line_ends_is_skipped) {
  testdxf::Builder b;
  // The circle lies far to the left of the line and would become the reference if its centre
  // counted. The expected point stays at the line's midpoint, (50, 0).
  b.circle({-500, -500}, 5);
  b.line({0, 0}, {100, 0});
  WireSession w(b, "numbers_circle.dxf");
  w.run("(setq ss (ssget \"X\"))");
  EXPECT_EQ(w.run("(sslength ss)"), "2\n");
  EXPECT_EQ(w.run("(sds_set_line_all ss \"R1\" 0)"), "(nil nil nil (50.0 0.0 0.0) 0.0 nil)\n");
}

TEST(WireNumbers, a_number_longer_than_127_bytes_is_cut_at_a_character_boundary) {
  Wire wire;
  WireSession w(wire.b, "numbers_long.dxf");
  w.run(kAllLines);
  // 126 single-byte characters and a double-byte one: 128 bytes.
  const std::string number = std::string(126, '7') + "線";
  w.run("(sds_set_line_all ss \"" + number + "\" 1)");
  TextGroups t;
  ASSERT_TRUE(last_text(t));
  // The double-byte character would take bytes 127 and 128. Cutting at 127 would leave half of it,
  // so the whole character goes and 126 bytes remain.
  EXPECT_EQ(t.value, std::string(126, '7'));
  // One digit fewer makes exactly 127 bytes, which fits, so the last character survives. The
  // expected value is converted to code page 932 because the host returns the text in that
  // encoding.
  w.run("(sds_set_line_all ss \"" + std::string(125, '7') + "線\" 1)");
  ASSERT_TRUE(last_text(t));
  EXPECT_EQ(t.value, testhost::cp932(std::string(125, '7') + "線"));
}

using testsupport::have_ezdxf;
using testsupport::run_python;

TEST(WireNumbers, a_written_wire_number_reads_back_in_ezdxf) {
  if (!have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
  Wire wire;
  WireSession w(wire.b, "numbers_ezdxf.dxf");
  w.run(kAllLines);
  w.run("(sds_set_line_all ss \"線R12\" 1)");
  // The host writes to a separate file, so the drawing the session was opened from is not
  // overwritten.
  const std::string saved = w.drawing.path + ".out.dxf";
  std::string error;
  ASSERT_TRUE(w.s.host.save_drawing(saved, error)) << error;
  const std::string out = run_python(R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for t in doc.modelspace().query('TEXT[layer=="SENBAN"]'):
    d = t.dxf
    print(d.text, d.layer, '%g,%g,%g' % tuple(d.insert), '%g,%g,%g' % tuple(d.align_point),
          '%g' % d.height, '%g' % d.width, '%g' % d.rotation, d.halign, d.valign)
print('errors', len(doc.audit().errors))
)PY",
                                     saved);
  std::remove(saved.c_str());
  // The first line checks the text, both points, the size and the two alignment codes as another
  // reader sees them. The second requires that its audit of the whole file finds no error.
  EXPECT_EQ(out, "線R12 SENBAN 50,0,0 50,0,0 25 0.8 0 1 1\nerrors 0\n");
}

}  // namespace

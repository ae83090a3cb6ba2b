// Entity access through LISP and the sds_* operations over a drawing built in code.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "support/dxf_builder.h"
#include "support/host_session.h"
#include "tests/support/outside_check.h"

namespace {

using testhost::Session;

// Holds a built drawing as a temporary file for the length of a test. The tests declare it before
// the Session that opens it, so the session is destroyed first and the file removed after.
struct Drawing {
  std::string path;
  explicit Drawing(const testdxf::Builder &b, const char *name) {
    path = testsupport::temp_path(name);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a host opens it.
    std::ofstream(path, std::ios::binary) << b.str();
  }
  ~Drawing() { std::remove(path.c_str()); }
};

// The drawing gives the text only its string, position, size and layer. The other groups asked for
// are expected as defaults: colour 256 (by layer), rotation 0.0, width factor 1.0 and
// justification 0 and 0.
TEST(Entities, entget_lists_name_type_handle_and_defaults) {
  testdxf::Builder b;
  auto &t = b.text("R12", {40, 5}, 25).layer("SENBAN");
  Drawing d(b, "entget.dxf");
  Session s(PROBE_PATH);
  std::string error;
  ASSERT_TRUE(s.host.open_drawing(d.path, error)) << error;
  const std::string handle = t.handle();
  EXPECT_EQ(s.run("(cdr (assoc 5 (entget (entnext))))"), "\"" + handle + "\"\n");
  EXPECT_EQ(s.run("(cdr (assoc -1 (entget (entnext))))"), "<Entity name: " + handle + ">\n");
  EXPECT_EQ(s.run("(mapcar '(lambda (c) (cdr (assoc c (entget (entnext))))) '(0 8 62 50 41 72 73 1))"),
            "(\"TEXT\" \"SENBAN\" 256 0.0 1.0 0 0 \"R12\")\n");
}

TEST(Entities, entmod_entmake_entdel_change_what_is_saved) {
  testdxf::Builder b;
  b.line({0, 0}, {10, 0});
  const std::string arc = b.arc({0, 0}, 5, 0, 90).handle();
  Drawing d(b, "change.dxf");
  Session s(PROBE_PATH);
  std::string error;
  ASSERT_TRUE(s.host.open_drawing(d.path, error)) << error;
  s.run("(setq l (entnext) a (entnext l))");
  EXPECT_EQ(s.run("(cdr (assoc 51 (entget a)))"), "1.5708\n");  // radians in lists
  // The list from entget carries the entity name in its -1 group, which tells entmod what to
  // change. subst swaps only the end point and leaves the other groups as they were.
  s.run("(entmod (subst '(11 20.0 0.0 0.0) (assoc 11 (entget l)) (entget l)))");
  EXPECT_EQ(s.run("(cdr (assoc 11 (entget l)))"), "(20.0 0.0 0.0)\n");
  EXPECT_EQ(s.run("(entmod '((0 . \"LINE\")))"), "nil\n");  // no entity named
  s.run("(entmake '((0 . \"CIRCLE\") (10 1.0 2.0 0.0) (40 . 3.0)))");
  EXPECT_EQ(s.run("(cdr (assoc 0 (entget (entlast))))"), "\"CIRCLE\"\n");
  EXPECT_EQ(s.run("(entdel a)"), "<Entity name: " + arc + ">\n");
  EXPECT_EQ(s.run("(entget a)"), "nil\n");
  // The arc stood between the line and the new circle. Once it is deleted, entnext has to step
  // over it, so the entity after l is also the last one.
  EXPECT_EQ(s.run("(entnext l)"), s.run("(entlast)"));

  const std::string out = d.path + ".out.dxf";
  ASSERT_TRUE(s.host.save_drawing(out, error)) << error;
  Session reread(PROBE_PATH);
  ASSERT_TRUE(reread.host.open_drawing(out, error)) << error;
  // Only the first and last entities are looked at here: the line with its changed end, and the
  // circle that was made in the session.
  EXPECT_EQ(reread.run("(mapcar '(lambda (e) (cdr (assoc 0 (entget e)))) (list (entnext) (entlast)))"),
            "(\"LINE\" \"CIRCLE\")\n");
  EXPECT_EQ(reread.run("(cdr (assoc 11 (entget (entnext))))"), "(20.0 0.0 0.0)\n");
  std::remove(out.c_str());
}

// An entity made on a layer the drawing lacks brings the layer into the
// LAYER table once, whatever the name's case; undo takes it away with the
// entity. The saved file is read by ezdxf, which checks handles and owners.
TEST(Entities, entmake_adds_a_missing_layer_to_the_layer_table) {
  // The groups a layer gets when nothing but its name is known: flags 0, colour 7 and line type
  // CONTINUOUS.
  const char *kNewLayer = "((0 . \"LAYER\") (2 . \"WIRES\") (70 . 0) (62 . 7) (6 . \"CONTINUOUS\"))\n";
  // Prints the sorted layer names, the number of audit errors, and one True or False for each
  // layer named WIRES, telling whether its owner is the handle of the layer table's head. A second
  // WIRES entry would show as a second item in that list.
  const char *kListLayers =
      "import sys, ezdxf\n"
      "doc = ezdxf.readfile(sys.argv[1])\n"
      "auditor = doc.audit()\n"
      "print(sorted(l.dxf.name for l in doc.layers), len(auditor.errors),\n"
      "      [l.dxf.owner == doc.layers.head.dxf.handle for l in doc.layers if l.dxf.name == 'WIRES'])\n";
  const testdxf::Version versions[] = {testdxf::Version::R12, testdxf::Version::R2000, testdxf::Version::R2018};
  for (const testdxf::Version version : versions) {
    testdxf::Builder b(testdxf::Options{version});
    b.line({0, 0}, {10, 0});
    Drawing d(b, "layer.dxf");
    Session s(PROBE_PATH);
    std::string error;
    ASSERT_TRUE(s.host.open_drawing(d.path, error)) << error;
    s.run("(entmake '((0 . \"CIRCLE\") (8 . \"WIRES\") (10 1.0 2.0 0.0) (40 . 3.0)))");
    EXPECT_EQ(s.run("(tblsearch \"LAYER\" \"WIRES\")"), kNewLayer);
    // This name differs from WIRES only in case, so it must find the layer already there. The line
    // after it uses layer 0.
    s.run("(entmake '((0 . \"LINE\") (8 . \"wires\") (10 0.0 0.0 0.0) (11 1.0 1.0 0.0)))");
    s.run("(entmake '((0 . \"LINE\") (8 . \"0\") (10 0.0 0.0 0.0) (11 1.0 1.0 0.0)))");
    // One U for each of the three entmake calls, newest first: the line on layer 0, the line on
    // "wires", then the circle. Only the third takes away the entity that brought the layer in, so
    // the table must be without WIRES after it.
    s.run("U");
    s.run("U");
    s.run("U");
    EXPECT_EQ(s.run("(tblsearch \"LAYER\" \"WIRES\")"), "nil\n");
    // A single REDO brings back just the circle, and its layer must return with it. The saved file
    // therefore holds the original line and the circle.
    s.run("REDO");
    EXPECT_EQ(s.run("(tblsearch \"LAYER\" \"WIRES\")"), kNewLayer);

    const std::string out = d.path + ".out.dxf";
    ASSERT_TRUE(s.host.save_drawing(out, error)) << error;
    Session reread(PROBE_PATH);
    ASSERT_TRUE(reread.host.open_drawing(out, error)) << error;
    EXPECT_EQ(reread.run("(tblsearch \"LAYER\" \"WIRES\")"), kNewLayer);
    if (testsupport::have_ezdxf())  // ezdxf adds Defpoints itself
      EXPECT_EQ(testsupport::run_python(kListLayers, out), "['0', 'Defpoints', 'WIRES'] 0 [True]\n");
    std::remove(out.c_str());
  }
}

// Line breaks, NUL and a literal "\U+0041" would otherwise break the saved
// file or read back as other text; each version's encoding is covered.
TEST(Entities, text_with_control_characters_saves_and_loads_back_the_same) {
  const testdxf::Version versions[] = {testdxf::Version::R12, testdxf::Version::R2000, testdxf::Version::R2018};
  // These are LISP expressions, not plain strings, so they pass through two rounds of escapes.
  // "\\\\U+0041" in C++ is \\U+0041 in LISP, which stands for the eight characters of a literal
  // \U+0041.
  const char *values[] = {
      "\"line\\nbreak\\rreturn\\ttab\"",
      "\"nul\\0inside\"",
      "\"literal \\\\U+0041 and \\\\U+000A\"",
      "(strcat \"\\\\\" (chr 10))",
      "(strcat (chr 237) (chr 10))",  // a lead byte without its trail becomes '?'
      "\"\\\\U+00be is no escape, \\\\U+20AC is\"",
  };
  for (testdxf::Version version : versions) {
    testdxf::Builder b(testdxf::Options{version});
    b.text("R12", {40, 5}, 25);
    Drawing d(b, "control.dxf");
    for (const char *value : values) {
      // Each value gets a fresh session over the same unchanged input file, so no text is left
      // over from the value before.
      Session s(PROBE_PATH);
      std::string error;
      ASSERT_TRUE(s.host.open_drawing(d.path, error)) << error;
      s.run("(setq e (entnext) v " + std::string(value) + ")");
      // CHANGED is printed only when entmod returns something other than nil. Without this check a
      // refused change would go unnoticed, because the old text would save and load back just as
      // well.
      ASSERT_EQ(s.run("(if (entmod (subst (cons 1 v) (assoc 1 (entget e)) (entget e))) 'changed)"), "CHANGED\n");
      // The expected text is read from the entity after entmod, not from v, because storing may
      // alter it: (chr 237) followed by a line break is kept with '?' in place of the lone lead
      // byte.
      const std::string expected = s.run("(cdr (assoc 1 (entget e)))");
      const std::string out = d.path + ".out.dxf";
      ASSERT_TRUE(s.host.save_drawing(out, error)) << error;
      Session reread(PROBE_PATH);
      ASSERT_TRUE(reread.host.open_drawing(out, error)) << value << ": " << error;
      EXPECT_EQ(reread.run("(cdr (assoc 1 (entget (entnext))))"), expected) << value;
      std::remove(out.c_str());
    }
  }
}

// A file cannot hold nan or infinity: such values are refused, and the saved
// drawing loads again.
TEST(Entities, entmod_and_entmake_refuse_numbers_a_file_cannot_hold) {
  testdxf::Builder b;
  b.circle({0, 0}, 5);
  Drawing d(b, "finite.dxf");
  Session s(PROBE_PATH);
  std::string error;
  ASSERT_TRUE(s.host.open_drawing(d.path, error)) << error;
  // 1e300 * 1e300 is 1e600, beyond the range of a double, so the product is infinity, and infinity
  // minus infinity is nan.
  s.run("(setq c (entnext) inf (* 1e300 1e300) nan (- inf inf))");
  // The cases put a bad number in a radius and in one coordinate of a point, for entmod and
  // entmake alike. 1e400 is a literal that is itself too large for a double.
  const char *refused[] = {
      "(entmod (subst '(40 . 1e400) (assoc 40 (entget c)) (entget c)))",
      "(entmod (subst (list 10 0.0 nan 0.0) (assoc 10 (entget c)) (entget c)))",
      "(entmake (list '(0 . \"CIRCLE\") (list 10 inf 0.0 0.0) '(40 . 1.0)))",
      "(entmake (list '(0 . \"CIRCLE\") '(10 0.0 0.0 0.0) (cons 40 nan)))",
  };
  for (const char *input : refused) EXPECT_EQ(s.run(input), "nil\n") << input;
  const std::string out = d.path + ".out.dxf";
  ASSERT_TRUE(s.host.save_drawing(out, error)) << error;
  Session reread(PROBE_PATH);
  ASSERT_TRUE(reread.host.open_drawing(out, error)) << error;
  // The last entity is still the original circle with radius 5, so the refused entmod calls
  // changed nothing and the refused entmake calls added nothing.
  EXPECT_EQ(reread.run("(cdr (assoc 40 (entget (entlast))))"), "5.0\n");
  std::remove(out.c_str());
}

// An application reading it back would see a 16-bit group cut short (found by fuzzing).
TEST(Entities, a_16_bit_group_is_refused_a_value_it_cannot_hold) {
  // A signed 16-bit group holds -32768 to 32767. Cut to 16 bits, 70000 would read back as 70000 -
  // 65536 = 4464. -32769 is one below the range and is refused in a filter too, while -32768 is
  // the lowest value that must pass.
  Session s(PROBE_PATH);
  EXPECT_EQ(s.run("(entmake '((0 . \"POLYLINE\") (70 . 70000)))"), "; error: bad DXF group: (70 . 70000)\n");
  EXPECT_EQ(s.run("(ssget \"X\" '((70 . -32769)))"), "; error: bad filter group: (70 . -32769)\n");
  s.run("(entmake '((0 . \"POLYLINE\") (70 . -32768)))");
  EXPECT_EQ(s.run("(cdr (assoc 70 (entget (entlast))))"), "-32768\n");
}

// A result buffer's point always has three coordinates; entmod from an
// application must not turn the file's 2D points into 3D ones.
TEST(Entities, unchanged_entmod_from_an_application_keeps_2d_points_2d) {
  testdxf::Builder b;
  b.lwpolyline({{0, 0}, {10, 0}, {10, 5}});
  b.text("T", {1, 2}, 2.5);
  Drawing d(b, "flat.dxf");
  Session s(PROBE_PATH);
  std::string error;
  ASSERT_TRUE(s.host.open_drawing(d.path, error)) << error;
  const std::string before = s.run("(mapcar 'entget (list (entnext) (entlast)))");
  // Makes sure the vertex starts out with two coordinates. If it were already listed with three,
  // the comparisons below would hold without proving anything.
  ASSERT_NE(before.find("(10 10.0 5.0)"), std::string::npos) << before;
  sds_name e = {0, 0};
  // A null name asks for the first entity. After that e is both the entity to continue from and
  // the place for the next one, and the loop ends at the first result other than RTNORM. These
  // calls take no session argument; s is the only one alive here.
  for (int rc = sds_entnext(nullptr, e); rc == RTNORM; rc = sds_entnext(e, e)) {
    struct resbuf *list = sds_entget(e);
    EXPECT_EQ(sds_entmod(list), RTNORM);
    // The list from sds_entget belongs to the caller, and sds_entmod does not take it over, so it
    // is released on every pass.
    sds_relrb(list);
  }
  EXPECT_EQ(s.run("(mapcar 'entget (list (entnext) (entlast)))"), before);
  const std::string out = d.path + ".out.dxf";
  ASSERT_TRUE(s.host.save_drawing(out, error)) << error;
  Session reread(PROBE_PATH);
  ASSERT_TRUE(reread.host.open_drawing(out, error)) << error;
  EXPECT_EQ(reread.run("(mapcar 'entget (list (entnext) (entlast)))"), before);
  std::remove(out.c_str());
}

// The walk goes from the insert through its two attributes and their SEQEND to the line. The
// ATTDEF inside the block definition must not appear. NAME1 has no ATTDEF in the block but is
// walked like NAME0.
TEST(Entities, entnext_walks_attributes_and_seqend_after_their_insert) {
  testdxf::Builder b;
  b.block("KVDCR").attdef("NAME0", {0, 0});
  b.insert("KVDCR", {100, 0}).attrib("NAME0", "CR1").attrib("NAME1", "CR");
  b.line({0, 0}, {1, 1});
  Drawing d(b, "walk.dxf");
  Session s(PROBE_PATH);
  std::string error;
  ASSERT_TRUE(s.host.open_drawing(d.path, error)) << error;
  // cons puts each type in front, so the list grows backwards and is reversed at the end.
  EXPECT_EQ(s.run("(progn (setq e (entnext) types nil)"
                  "(while e (setq types (cons (cdr (assoc 0 (entget e))) types) e (entnext e)))"
                  "(reverse types))"),
            "(\"INSERT\" \"ATTRIB\" \"ATTRIB\" \"SEQEND\" \"LINE\")\n");
}

// The cases share one session and their order matters: the third reads what the second set. Names
// are accepted in either case. CMDECHO refuses a string because of its type, while DWGNAME refuses
// even a string.
TEST(Variables, getvar_and_setvar_keep_their_types) {
  Session s(PROBE_PATH);
  const struct {
    const char *input, *printed;
  } cases[] = {
      {"(getvar \"clayer\")", "\"0\"\n"},
      {"(setvar \"CLAYER\" \"SENBAN\")", "\"SENBAN\"\n"},
      {"(getvar \"CLAYER\")", "\"SENBAN\"\n"},
      {"(type (getvar \"VIEWCTR\"))", "LIST\n"},
      {"(type (getvar \"VIEWSIZE\"))", "REAL\n"},
      {"(getvar \"NOSUCHVAR\")", "nil\n"},
      {"(setvar \"CMDECHO\" \"x\")", "; error: variable setting rejected: \"CMDECHO\" \"x\"\n"},
      {"(setvar \"DWGNAME\" \"x.dwg\")", "; error: variable setting rejected: \"DWGNAME\" \"x.dwg\"\n"},
  };
  for (const auto &c : cases) EXPECT_EQ(s.run(c.input), c.printed) << c.input;
}

}  // namespace

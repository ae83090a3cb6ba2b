// Undo and redo at the command line: every entmod, entmake and entdel of one
// typed line is one step; undoing puts entities back as read, so the saved
// drawing is the file's own bytes again.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "support/dxf_builder.h"
#include "support/host_session.h"
#include "tests/support/outside_check.h"

namespace {

using testhost::Session;

// Writes a drawing of one line and one arc to a temporary file and keeps both handles, so that
// typed expressions can name the entities later. The constructor leaves the file complete on disk;
// the saved path is filled only by saved_text. The destructor removes both, and a saved file that
// was never written makes that removal fail with no effect.
struct UndoDrawing {
  testdxf::Builder b;
  std::string path, saved;
  std::string line, arc;
  UndoDrawing(const char *name) {
    line = b.line({0, 0}, {10, 0}).handle();
    arc = b.arc({0, 0}, 5, 0, 90).handle();
    path = testsupport::temp_path(name);
    saved = path + ".saved.dxf";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a session opens it. Binary mode keeps the line ends as built, which the byte
    // comparisons rely on.
    std::ofstream(path, std::ios::binary) << b.str();
  }
  ~UndoDrawing() {
    std::remove(path.c_str());
    std::remove(saved.c_str());
  }
};

// Returns the raw bytes without translating line ends. A file that cannot be opened gives an empty
// string, so a failed save is reported by the caller's own check and not here.
std::string read(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each call overwrites the same saved file, so a state needed later has to be kept as the returned
// string, as edited is below.
std::string saved_text(Session &s, const UndoDrawing &d) {
  std::string error;
  EXPECT_TRUE(s.host.save_drawing(d.saved, error)) << error;
  return read(d.saved);
}

const char *kMakeCircle = "(entmake '((0 . \"CIRCLE\") (10 1.0 2.0 0.0) (40 . 3.0)))";

TEST(Undo, undo_and_redo_across_entmake_entdel_and_entmod) {
  UndoDrawing d("undo_three.dxf");
  Session s(PROBE_PATH);
  std::string error;
  ASSERT_TRUE(s.host.open_drawing(d.path, error)) << error;
  // These are expressions and not entity names: each use looks the handle up again, so it sees the
  // entity as it stands after the latest undo or redo.
  const std::string line = "(handent \"" + d.line + "\")", arc = "(handent \"" + d.arc + "\")";
  s.run(kMakeCircle);
  s.run("(entdel " + line + ")");
  s.run("(entmod (subst '(40 . 7.0) (assoc 40 (entget " + arc + ")) (entget " + arc + ")))");
  const std::string edited = saved_text(s, d);
  // Without this check, edits that never reached the file would let an undo that does nothing pass
  // the byte comparison below.
  ASSERT_NE(edited, read(d.path));

  // Steps come back newest first: the arc's radius, then the deleted line, then the made circle.
  // The reply quotes the typed line that formed the step.
  EXPECT_EQ(s.run("U"), "Undo: (entmod (subst '(40 . 7.0) (assoc 40 (entget " + arc + ")) (entget " + arc + ")))\n");
  EXPECT_EQ(s.run("(cdr (assoc 40 (entget " + arc + ")))"), "5.0\n");
  s.run("U");
  EXPECT_EQ(s.run("(cdr (assoc 0 (entget " + line + ")))"), "\"LINE\"\n");
  s.run("U");
  // ssget gives nil when nothing matches, so the argument error from sslength is the sign that the
  // circle is gone.
  EXPECT_EQ(s.run("(sslength (ssget \"X\" '((0 . \"CIRCLE\"))))"), "; error: bad argument type: lselsetp: nil\n");
  // Undone to the file as read, byte for byte ($HANDSEED included).
  EXPECT_EQ(saved_text(s, d), read(d.path));
  // Three edits gave three steps. The queries typed in between added none, and the redo below
  // shows that they did not end the redo steps either.
  EXPECT_EQ(s.run("U"), "Nothing to undo.\n");

  // Redone in order, to the same drawing as edited.
  EXPECT_EQ(s.run("REDO"), "Redo: " + std::string(kMakeCircle) + "\n");
  EXPECT_EQ(s.run("(sslength (ssget \"X\" '((0 . \"CIRCLE\"))))"), "1\n");
  s.run("REDO");
  // Redoing the entdel makes the handle unknown again, so handent gives nil.
  EXPECT_EQ(s.run(line), "nil\n");
  s.run("REDO");
  EXPECT_EQ(s.run("(cdr (assoc 40 (entget " + arc + ")))"), "7.0\n");
  EXPECT_EQ(s.run("REDO"), "Nothing to redo.\n");
  EXPECT_EQ(saved_text(s, d), edited);
}

TEST(Undo, one_typed_line_is_one_step_and_a_new_change_ends_redo) {
  UndoDrawing d("undo_line.dxf");
  Session s(PROBE_PATH);
  std::string error;
  ASSERT_TRUE(s.host.open_drawing(d.path, error)) << error;
  const std::string count = "(sslength (ssget \"X\" '((0 . \"CIRCLE\"))))";
  // Three entmake calls in one progn are one typed line, so a single U has to remove all three
  // circles.
  s.run(std::string("(progn ") + kMakeCircle + kMakeCircle + kMakeCircle + ")");
  s.run("(+ 1 2)");  // changes nothing: no step
  EXPECT_EQ(s.run(count), "3\n");
  s.run("U");
  EXPECT_EQ(s.run("(ssget \"X\" '((0 . \"CIRCLE\")))"), "nil\n");
  s.run("REDO");
  EXPECT_EQ(s.run(count), "3\n");
  s.run("U");
  s.run(kMakeCircle);
  // The undone progn was waiting to be redone until the new circle was made; that change discards
  // it. One circle and one undo step remain, both from the new line.
  EXPECT_EQ(s.run("REDO"), "Nothing to redo.\n");
  EXPECT_EQ(s.run(count), "1\n");
  EXPECT_EQ(s.host.journal().undo_steps(), 1u);
}

TEST(Undo, undo_takes_a_count_and_says_when_everything_is_undone) {
  UndoDrawing d("undo_count.dxf");
  Session s(PROBE_PATH);
  std::string error;
  ASSERT_TRUE(s.host.open_drawing(d.path, error)) << error;
  for (int i = 0; i < 3; ++i) s.run(kMakeCircle);
  const std::string undo_line = std::string("Undo: ") + kMakeCircle + "\n";
  EXPECT_EQ(s.run("UNDO 2"), undo_line + undo_line);
  // One of the three steps is left after UNDO 2, so a count of 5 undoes that one and then reports
  // the end instead of failing.
  EXPECT_EQ(s.run("undo 5"), undo_line + "Everything has been undone.\n");
  EXPECT_EQ(s.run("UNDO x"), "; error: UNDO needs a number of steps above 0, not x\n");
  EXPECT_EQ(s.run("UNDO 0"), "; error: UNDO needs a number of steps above 0, not 0\n");
  EXPECT_EQ(saved_text(s, d), read(d.path));
  // U and REDO take a count too.
  const std::string redo_line = std::string("Redo: ") + kMakeCircle + "\n";
  // The refused counts above changed nothing: all three undone steps are still there to redo.
  EXPECT_EQ(s.run("REDO 2"), redo_line + redo_line);
  EXPECT_EQ(s.run("U 2"), undo_line + undo_line);
  EXPECT_EQ(s.run("REDO x"), "; error: REDO needs a number of steps above 0, not x\n");
}

// The journal keeps as many steps as UNDOSTEPS says, the oldest let go first.
TEST(Undo, undosteps_bounds_the_steps_kept) {
  UndoDrawing d("undo_bound.dxf");
  Session s(PROBE_PATH);
  std::string error;
  ASSERT_TRUE(s.host.open_drawing(d.path, error)) << error;
  EXPECT_EQ(s.run("(getvar \"UNDOSTEPS\")"), "1000\n");
  s.run("(setvar \"UNDOSTEPS\" 2)");
  // With a limit of 2, the third circle pushes out the step of the first. That circle can no
  // longer be undone, so one stays in the drawing, and the message names the limit instead of
  // saying that everything was undone.
  for (int i = 0; i < 3; ++i) s.run(kMakeCircle);
  const std::string undo_line = std::string("Undo: ") + kMakeCircle + "\n";
  EXPECT_EQ(s.run("UNDO 5"), undo_line + undo_line + "No more steps are kept (UNDOSTEPS 2).\n");
  EXPECT_EQ(s.run("(sslength (ssget \"X\" '((0 . \"CIRCLE\"))))"), "1\n");
  // A result of 0 from rfind with start 0 means the reply begins with the error prefix. The
  // refused value leaves the limit at 2.
  EXPECT_EQ(s.run("(setvar \"UNDOSTEPS\" 0)").rfind("; error: ", 0), 0u);
  EXPECT_EQ(s.run("(getvar \"UNDOSTEPS\")"), "2\n");
}

// A block reference deleted with its attributes comes back whole.
TEST(Undo, entdel_of_a_block_reference_is_undone_with_its_attributes) {
  testdxf::Builder b;
  b.block("KVDCR0001").attdef("NAME0", {0, 0});
  const testdxf::Ent &device = b.insert("KVDCR0001", {5, 5}).attrib("NAME0", "CR1");
  const std::string path = testsupport::temp_path("undo_insert.dxf"), saved = path + ".saved.dxf";
  std::ofstream(path, std::ios::binary) << b.str();
  Session s(PROBE_PATH);
  std::string error;
  ASSERT_TRUE(s.host.open_drawing(path, error)) << error;
  const std::string name = "(cdr (assoc 1 (entget (handent \"" + device.attrib_handle("NAME0") + "\"))))";
  // Only the block reference is named here; its attribute has to disappear with it and return with
  // it in the same step.
  s.run("(entdel (handent \"" + device.handle() + "\"))");
  EXPECT_EQ(s.run("(handent \"" + device.attrib_handle("NAME0") + "\")"), "nil\n");
  s.run("U");
  EXPECT_EQ(s.run(name), "\"CR1\"\n");
  ASSERT_TRUE(s.host.save_drawing(saved, error)) << error;
  EXPECT_EQ(read(saved), read(path));
  std::remove(path.c_str());
  std::remove(saved.c_str());
}

}  // namespace

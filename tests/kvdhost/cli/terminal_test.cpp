// kvdhost at a terminal, driven through a pseudo-terminal as a user types:
// Ctrl+C cancels what runs and keeps the host, leaving asks about unsaved
// changes, and what the user chose to leave is saved nowhere.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "support/outside_check.h"
#include "support/pty_session.h"

namespace {

using testsupport::PtySession;

const std::string kSample = EXAMPLES_DIR "/sample.dxf";
constexpr const char *kPrompt = "Command: ";
// A circle on a layer of its own: found again only if the line that made it stands.
constexpr const char *kMakeCircle = "(entmake '((0 . \"CIRCLE\") (8 . \"MARK\") (10 0.0 0.0 0.0) (40 . 1.0)))";
// Its answer is not in its own text, so that the terminal's echo never passes for it.
constexpr const char *kCountCircles =
    "(if (ssget \"X\" '((8 . \"MARK\"))) (strcat \"ke\" \"pt\") (strcat \"no\" \"ne\"))";

std::string copy_of_sample(const std::string &name) {
  const std::string path = testsupport::temp_path(name);
  testsupport::run_command("cp " + kSample + " " + path);
  return path;
}

bool exists(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string file_text(const std::string &path) { return testsupport::run_command("cat " + path); }

// Each test's own history file, never the user's.
std::vector<std::string> own_history(const std::string &name) {
  return {"KVDHOST_HISTORY=" + testsupport::temp_path(name + ".history")};
}

constexpr const char *kUp = "\x1b[A", *kLeft = "\x1b[D", *kBackspace = "\x7f";

// The prompt's line editor: the arrows move within the line and through
// lines typed before, in this run and the one before it.
TEST(KvdhostTerminal, the_prompt_edits_the_line_and_recalls_lines_from_earlier_runs) {
  const auto env = own_history("editor");
  std::remove(testsupport::temp_path("editor.history").c_str());
  {
    PtySession host({KVDHOST_PATH, "--no-app", "-i"}, env);
    ASSERT_TRUE(host.wait_for(kPrompt));
    host.type(std::string("(+ 40 3)") + kLeft + kBackspace + "2\r");
    ASSERT_TRUE(host.wait_for("42")) << host.shown();
    ASSERT_TRUE(host.wait_for(kPrompt));
    host.type(std::string("(* 2 21)\r"));
    ASSERT_TRUE(host.wait_for("42")) << host.shown();
    ASSERT_TRUE(host.wait_for(kPrompt));
    host.type(std::string(kUp) + kUp + kLeft + kBackspace + "1\r");  // (+ 40 1)
    ASSERT_TRUE(host.wait_for("41")) << host.shown();
    ASSERT_TRUE(host.wait_for(kPrompt));
    host.type("\x04");
    EXPECT_EQ(host.wait_exit(), 0) << host.shown();
  }
  PtySession again({KVDHOST_PATH, "--no-app", "-i"}, env);
  ASSERT_TRUE(again.wait_for(kPrompt));
  again.type(std::string(kUp) + kUp + "\r");  // (* 2 21), from the run before
  EXPECT_TRUE(again.wait_for("42")) << again.shown();
  ASSERT_TRUE(again.wait_for(kPrompt));
  again.type("\x04");
  EXPECT_EQ(again.wait_exit(), 0) << again.shown();
  std::remove(testsupport::temp_path("editor.history").c_str());
}

TEST(KvdhostTerminal, ctrl_c_cancels_a_running_expression_and_undoes_its_line) {
  PtySession host({KVDHOST_PATH, kSample, "--no-app", "-i"}, own_history("terminal"));
  ASSERT_TRUE(host.wait_for(kPrompt));
  host.type(std::string("(progn ") + kMakeCircle + " (princ (strcat \"bu\" \"sy\")) (repeat 2000000000 (setq a 1)))\r");
  ASSERT_TRUE(host.wait_for("busy"));
  host.type("\x03");
  ASSERT_TRUE(host.wait_for("*Cancel*")) << host.shown();
  ASSERT_TRUE(host.wait_for(kPrompt));
  host.type(std::string(kCountCircles) + "\r");
  EXPECT_TRUE(host.wait_for("\"none\"")) << host.shown();
  // At an empty prompt, Ctrl+C drops the line being typed and the host stays.
  host.type("(+ 1");
  ASSERT_TRUE(host.wait_for("(+ 1"));
  host.type("\x03");
  ASSERT_TRUE(host.wait_for("*Cancel*")) << host.shown();
  host.type("(+ 1 2)\r");
  EXPECT_TRUE(host.wait_for("3")) << host.shown();
  host.type("QUIT\r");
  if (host.wait_for("[Yes/No/Cancel]", 5)) host.type("n\r");
  EXPECT_EQ(host.wait_exit(), 0) << host.shown();
}

TEST(KvdhostTerminal, ctrl_c_at_a_commands_question_cancels_the_command) {
  PtySession host({KVDHOST_PATH, kSample, "--no-app", "-i"}, own_history("terminal"));
  ASSERT_TRUE(host.wait_for(kPrompt));
  host.type(std::string("(progn ") + kMakeCircle + " (entsel))\r");
  ASSERT_TRUE(host.wait_for("Select"));
  host.type("\x03");
  ASSERT_TRUE(host.wait_for("*Cancel*")) << host.shown();
  ASSERT_TRUE(host.wait_for(kPrompt));
  host.type(std::string(kCountCircles) + "\r");
  EXPECT_TRUE(host.wait_for("\"none\"")) << host.shown();
}

// Ctrl+D and QUIT ask about unsaved changes; Cancel stays, Yes saves over the
// drawing's file, No leaves the changes unsaved everywhere, -o included.
TEST(KvdhostTerminal, leaving_with_unsaved_changes_asks_and_does_what_was_answered) {
  struct Case {
    const char *name;
    const char *leave;   // what the user types to leave
    bool with_output;    // -o given
    bool drawing_saved;  // the drawing's own file holds the circle afterwards
    bool output_written;
  };
  const Case cases[] = {
      {"ctrl_d_then_yes", "\x04", false, true, false},
      {"quit_then_yes", "QUIT\r", false, true, false},
      {"quit_then_no_with_output", "QUIT\r", true, false, false},
      {"ctrl_d_then_no_with_output", "\x04", true, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string drawing = copy_of_sample(std::string("terminal_") + c.name + ".dxf");
    const std::string output = testsupport::temp_path(std::string("terminal_") + c.name + "_out.dxf");
    std::remove(output.c_str());
    std::vector<std::string> argv{KVDHOST_PATH, drawing, "--no-app", "-i"};
    if (c.with_output) argv.insert(argv.end(), {"-o", output});
    PtySession host(argv, own_history("terminal"));
    ASSERT_TRUE(host.wait_for(kPrompt));
    host.type(std::string(kMakeCircle) + "\r");
    ASSERT_TRUE(host.wait_for(kPrompt));
    // Cancel first: the host stays and the drawing is still there to save.
    host.type(c.leave);
    ASSERT_TRUE(host.wait_for("Save changes to")) << host.shown();
    host.type("c\r");
    ASSERT_TRUE(host.wait_for(kPrompt)) << host.shown();
    host.type(c.leave);
    ASSERT_TRUE(host.wait_for("Save changes to")) << host.shown();
    host.type(c.drawing_saved ? "y\r" : "n\r");
    EXPECT_EQ(host.wait_exit(), 0) << host.shown();
    EXPECT_EQ(file_text(drawing).find("MARK") != std::string::npos, c.drawing_saved);
    EXPECT_EQ(exists(output), c.output_written);
    std::remove(drawing.c_str());
    std::remove(output.c_str());
  }
}

}  // namespace

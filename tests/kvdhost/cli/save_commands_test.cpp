// Saving from the command line: QSAVE over the drawing's file, SAVEAS under a
// new name that the drawing then carries, END saving before it leaves, and
// the refusals said plainly.
#include <gtest/gtest.h>

#include <string>

#include "support/outside_check.h"

namespace {

const std::string kSample = EXAMPLES_DIR "/sample.dxf";
// The layer name MARK is the trace that holds_mark looks for in a saved file, so the two must
// change together.
constexpr const char *kMakeCircle = "(entmake '((0 . \"CIRCLE\") (8 . \"MARK\") (10 0.0 0.0 0.0) (40 . 1.0)))";

std::string run(const std::string &command, int *status = nullptr) { return testsupport::run_command(command, status); }
// grep's exit status decides whether the echo runs, so a file that does not exist gives empty
// output and counts as false, the same as one without the mark.
bool holds_mark(const std::string &path) { return run("grep -q MARK " + path + " 2>/dev/null && echo yes") == "yes\n"; }
// -e with the text as one shell word.
std::string eval(const std::string &text) { return " -e " + testsupport::shell_word(text); }

TEST(KvdhostSaveCommands, save_commands_write_where_they_say) {
  struct Case {
    const char *name;
    // Appended to the command line as it stands, so each entry carries its own -e.
    std::string steps;  // after the circle is made; DRAWING and OTHER stand for the files
    bool drawing_saved, other_saved;
    const char *said;
    const char *after;  // what runs after them, and what it prints
    const char *after_said;
  };
  const Case cases[] = {
      {"qsave", eval("QSAVE"), true, false, "Saved ", "(getvar \"DWGNAME\")", "qsave.dxf"},
      {"command_qsave", eval("(command \"_.QSAVE\")"), true, false, "Saved ", "", ""},
      {"saveas", eval("SAVEAS OTHER"), false, true, "Saved ", "(getvar \"DWGNAME\")", "other.dxf"},
      {"saveas_adds_the_extension", eval("SAVEAS OTHERBASE"), false, true, "Saved ", "", ""},
      {"end_saves_and_leaves", eval("END"), true, false, "Saved ", "(princ \"still here\")", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string drawing = testsupport::temp_path(std::string("save_") + c.name + ".dxf");
    const std::string other = testsupport::temp_path(std::string("save_") + c.name + "_other.dxf");
    // Each case works on its own copy, so the sample stays as it is, and a leftover from an
    // earlier run cannot pass for a fresh save.
    run("cp " + kSample + " " + drawing + " && rm -f " + other);
    std::string steps = c.steps;
    // OTHERBASE has to come first: a search for OTHER also matches its first five letters and
    // would leave "BASE" behind the path. The base is the other path less the four characters of
    // ".dxf", so the host must add them for the file to be found under that name.
    for (const auto &[word, path] :
         {std::pair<std::string, std::string>{"OTHERBASE", other.substr(0, other.size() - 4)}, {"OTHER", other}}) {
      const size_t at = steps.find(word);
      if (at != std::string::npos) steps.replace(at, word.size(), path);
    }
    int status = -1;
    std::string command = std::string(KVDHOST_PATH) + " " + drawing + " --no-app" + eval(kMakeCircle) + steps;
    // An empty text adds no -e at all.
    if (*c.after) command += eval(c.after);
    const std::string said = run(command + " 2>&1", &status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    if (*c.after_said) {
      EXPECT_NE(said.find(c.after_said), std::string::npos) << said;
    }
    // Leaving shows only by what is absent: the princ given after END must never run.
    if (std::string(c.name) == "end_saves_and_leaves") {
      EXPECT_EQ(said.find("still here"), std::string::npos) << said;
    }
    // Both files are checked in each case, so SAVEAS must also leave the first drawing without the
    // circle.
    EXPECT_EQ(holds_mark(drawing), c.drawing_saved);
    EXPECT_EQ(holds_mark(other), c.other_saved);
    std::remove(drawing.c_str());
    std::remove(other.c_str());
  }
}

// Steps that leave leave the window too: it used to wait to be closed.
TEST(KvdhostSaveCommands, quit_or_end_among_the_steps_leaves_the_window) {
  for (const char *leave : {"QUIT", "END"}) {
    const std::string drawing = testsupport::temp_path(std::string("leave_") + leave + ".dxf");
    run("cp " + kSample + " " + drawing);
    // QUIT gets no circle, so there are no changes to leave behind; END gets one, so that its save
    // can be seen in the file.
    const std::string steps = std::string(leave) == "END" ? eval(kMakeCircle) + eval("END") : eval("QUIT");
    int status = -1;
    // The offscreen platform needs no display. If the window stays open, timeout ends the host
    // after 60 seconds and returns 124, which fails the status check.
    const std::string said = run("QT_QPA_PLATFORM=offscreen timeout 60 " + std::string(KVDHOST_PATH) + " " + drawing +
                                     " --no-app --gui" + steps + " 2>&1",
                                 &status);
    EXPECT_EQ(status, 0) << leave << ": " << said;
    EXPECT_EQ(holds_mark(drawing), std::string(leave) == "END") << leave;
    std::remove(drawing.c_str());
  }
}

TEST(KvdhostSaveCommands, a_drawing_without_a_file_needs_a_name_and_files_outside_reach_are_refused) {
  int status = -1;
  // No drawing is named here, so QSAVE has no file to write to.
  const std::string no_name =
      run(std::string(KVDHOST_PATH) + " --no-app" + eval(kMakeCircle) + eval("QSAVE") + " 2>&1", &status);
  EXPECT_NE(no_name.find("; error: the drawing has no file name"), std::string::npos) << no_name;
  const std::string no_folder =
      run(std::string(KVDHOST_PATH) + " " + kSample + " --no-app -e 'SAVEAS /no/such/folder/x.dxf' 2>&1", &status);
  EXPECT_NE(no_folder.find("; error: "), std::string::npos) << no_folder;
  EXPECT_EQ(no_folder.find("Saved "), std::string::npos) << no_folder;
}

// A program's *error* receives the message in place of the default line.
TEST(KvdhostSaveCommands, a_programs_error_function_receives_the_message) {
  int status = -1;
  // The steps run in order in one host: the first handler catches (car 1), then a second replaces
  // it and itself fails on (car 2) while handling (car 3). The number at the end of each message
  // tells which call raised it.
  const std::string said = run(std::string(KVDHOST_PATH) +
                                   " --no-app -e '(defun *error* (m) (princ (strcat \"caught: \" m)))' -e '(car 1)' "
                                   "-e '(defun *error* (m) (car 2))' -e '(car 3)' 2>&1",
                               &status);
  EXPECT_NE(said.find("caught: bad argument type"), std::string::npos) << said;
  EXPECT_EQ(said.find("; error: bad argument type: consp: 1"), std::string::npos) << said;
  // A failing handler does not call itself again.
  EXPECT_NE(said.find("; error: bad argument type: consp: 2"), std::string::npos) << said;
}

}  // namespace

// The command line as a user types at it: expressions over several lines,
// a command's name followed by its answers, the values commands and typed
// input print, words that only look like numbers, and names for entities
// that have no handle.
#include <gtest/gtest.h>

#include <fstream>

#include "kvdhost/app/command_text.h"
#include "support/dxf_builder.h"
#include "support/host_session.h"
#include "support/recording_host.h"
#include "tests/support/outside_check.h"

namespace {

constexpr const char *kZoomPrompt = "Enter an option [All/Center/Extents/Previous/Window] or a scale (nX): ";

// A host without applications over a drawing given as DXF text.
struct CommandLine {
  testhost::RecordingHost host;
  std::string path;
  explicit CommandLine(const std::string &dxf = testdxf::Builder().str()) {
    path = testsupport::temp_path("command_line.dxf");
    std::ofstream(path, std::ios::binary) << dxf;
    std::string error;
    EXPECT_TRUE(host.open_drawing(path, error)) << error;
  }
  ~CommandLine() { std::remove(path.c_str()); }
  // Lines typed one after another; what they printed (UTF-8).
  std::string type(std::initializer_list<std::string_view> lines) {
    host.clear_transcript();
    host.clear_line_state();
    for (const auto line : lines) host.run_input(testhost::cp932(line));
    return testhost::utf8(host.transcript());
  }
  host::db::Point centre() const { return host.variable("VIEWCTR")->point; }
  double size() const { return host.variable("VIEWSIZE")->real; }
};

TEST(CommandLine, an_unfinished_expression_continues_on_the_next_lines) {
  const struct {
    std::vector<std::string_view> lines;
    const char *printed;
  } cases[] = {
      {{"(setq a", "  (+ 1", "     2))"}, "3\n"},
      {{"(princ \"two", "lines\")"}, "two\nlines\n\"two\\nlines\"\n"},
      {{"(+ 1 ;| a comment", "over lines |; 2)"}, "3\n"},
      {{"'(a", "", "b)"}, "(A B)\n"},
      {{"(list 1 2", ") (+ 3 4)"}, "(1 2)\n7\n"},
      {{"(+ 1 2))"}, "; error: extra right paren on input\n"},  // not unfinished: an error at once
  };
  for (const auto &c : cases) {
    CommandLine cl;
    std::string printed;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      printed += cl.type({c.lines[i]});
      if (i + 1 < c.lines.size()) {
        EXPECT_TRUE(cl.host.input_unfinished()) << c.lines[i];
      }
    }
    EXPECT_EQ(printed, c.printed) << c.lines.front();
    EXPECT_FALSE(cl.host.input_unfinished()) << c.lines.front();
  }

  CommandLine cl;
  EXPECT_EQ(cl.type({"(setq b (+ 1"}), "");
  EXPECT_TRUE(cl.host.cancel_unfinished_input());  // Escape drops it
  EXPECT_EQ(cl.type({"b"}), "Unknown command \"B\".\n");
  EXPECT_EQ(cl.type({"!b"}), "nil\n");
  cl.type({"(setq c"});
  cl.host.clear_transcript();
  cl.host.end_input();  // the input ends in the middle
  EXPECT_EQ(testhost::utf8(cl.host.transcript()), "; error: malformed list on input\n");
  EXPECT_EQ(cl.type({"(+ 2 2)"}), "4\n");
}

TEST(CommandLine, words_after_a_command_name_answer_its_questions) {
  testdxf::Builder b;
  const std::string first = b.line({0, 0}, {10, 0}).handle();
  const std::string second = b.line({0, 5}, {10, 5}).handle();
  b.line({100, 100}, {200, 100});
  CommandLine cl(b.str());

  std::string size_before = cl.type({"(getvar \"VIEWSIZE\")"});
  size_before.pop_back();  // its line end
  EXPECT_EQ(cl.type({"ZOOM C 100,100 50"}), std::string(kZoomPrompt) + "C\nCenter point: 100,100\n" +
                                                "Magnification or height <" + size_before + ">: 50\n");
  EXPECT_EQ(cl.centre(), (host::db::Point{100, 100, 0}));
  EXPECT_EQ(cl.size(), 50.0);
  cl.type({"zoom c 10,20"});  // no size: the magnification stays
  EXPECT_EQ(cl.centre(), (host::db::Point{10, 20, 0}));
  EXPECT_EQ(cl.size(), 50.0);
  cl.type({"'_zoom e"});
  EXPECT_EQ(cl.centre(), (host::db::Point{100, 50, 0}));
  EXPECT_EQ(cl.type({"ZOOM Q"}), std::string(kZoomPrompt) +
                                     "Q\n; error: ZOOM: expected All, Center, Extents, Previous, Window, corners or "
                                     "a scale (2X)\n");

  cl.type({"(defun c:pick1 () (car (entsel \"Line: \")))", "(defun c:count () (sslength (ssget)))"});
  EXPECT_EQ(cl.type({"PICK1 " + second}), "Line: " + second + "\n<Entity name: " + second + ">\n");
  EXPECT_EQ(cl.type({"count W -1,-1 11,1"}),
            "Select objects: W\nFirst corner: -1,-1\nOther corner: 11,1\n1 found\n1\n");
  EXPECT_EQ(cl.type({"COUNT " + first + "," + second + " C 0,4 1,6"}),
            "Select objects: " + first + "," + second +
                "\n2 found\nSelect objects: C\nFirst corner: 0,4\n"
                "Other corner: 1,6\n2 found\n2\n");
  // What the command leaves is typed after it.
  EXPECT_EQ(cl.type({"PICK1 " + first + " (+ 1 2) nosuch"}), "Line: " + first + "\n<Entity name: " + first +
                                                                 ">\nCommand: (+ 1 2)\n3\n"
                                                                 "Command: nosuch\nUnknown command \"NOSUCH\".\n");
}

// Picks and selections answered as a CAD command line takes them: a point
// picks what lies under the pick box there; Last, Previous, Fence, Remove
// and Add; what is not understood says what is.
TEST(CommandLine, picks_and_selections_take_points_and_the_selection_words) {
  testdxf::Builder b;
  const std::string bottom = b.line({0, 0}, {100, 0}).handle();
  const std::string top = b.line({0, 50}, {100, 50}).handle();
  b.circle({200, 200}, 10);
  CommandLine cl(b.str());
  cl.type({"(setvar \"VIEWSIZE\" 300.0)", "(defun c:n () (sslength (ssget)))", "(defun c:p1 () (car (entsel)))"});
  const struct {
    std::string typed, printed_end;
  } cases[] = {
      {"P1 40,0.2", "<Entity name: " + bottom + ">\n"},
      {"P1 40,20", "; nothing found at 40,20\nnil\n"},
      {"N 40,0 50,50 L R L \"\"",
       "Select objects: L\n2 found\nSelect objects: \"\"\n"
       "Invalid selection.\nExpects a point or Window/Crossing/Fence/ALL/Last/Previous/"
       "Add/Remove, or handles.\n2 found\n2\n"},
      {"N P", "Select objects: P\n2 found\n2\n"},
      {"N F 50,-10 50,60", "Fence point: 50,60\n2 found\n2\n"},
      {"(sslength (ssget \"_X\"))", "3\n"},
      {"(sslength (ssget \"L\"))", "1\n"},
      {"(sslength (ssget \"P\"))", "1\n"},
      {"(ssget \"_C\" '(0 0) '(1 1) '((-4 . \"<xx\")))",
       "; error: ssget: filter: operator \"<xx\" has no group after it\n"},
  };
  for (const auto &c : cases) {
    const std::string printed = cl.type({c.typed});
    EXPECT_TRUE(printed.ends_with(c.printed_end)) << c.typed << "\n" << printed;
  }
  EXPECT_EQ(cl.type({"(cdr (assoc 5 (entget (ssname (ssget \"_W\" '(-1 40) '(101 60)) 0))))"}), "\"" + top + "\"\n");
}

// The get functions answered by the words after a command's name, asking
// again until an answer fits; initget's bits and keywords hold for the next
// question only.
TEST(CommandLine, get_functions_ask_until_the_answer_fits_and_initget_shapes_the_next_one) {
  const struct {
    const char *program, *typed, *printed_end;
  } cases[] = {
      {"(list (getpoint \"P: \") (getpoint '(10 10) \"Q: \"))", "1,2 @5,5", "((1.0 2.0 0.0) (15.0 15.0 0.0))\n"},
      {"(getpoint \"P: \")", "x,y 3,4,5", "Invalid point.\nP: 3,4,5\n(3.0 4.0 5.0)\n"},
      {"(getint \"N: \")", "x 1.5 7", "Requires an integer value.\nN: 7\n7\n"},
      {"(getreal \"R: \")", "x 2.5", "Requires a real value.\nR: 2.5\n2.5\n"},
      {"(progn (initget 6) (getint \"N: \"))", "0 -3 4", "Value must be positive.\nN: 4\n4\n"},
      {"(progn (initget 1) (getreal \"R: \"))", "\"\" 1", "R: 1\n1.0\n"},
      {"(progn (initget \"LType eXit _LType eXit\") (getkword \"K: \"))", "l lt",
       "Invalid option keyword.\nK: lt\n\"LType\"\n"},
      {"(progn (initget \"LType eXit\") (getkword \"K: \"))", "x", "\"eXit\"\n"},
      {"(progn (initget \"LType eXit\") (getkword \"K: \"))", "EXIT", "\"eXit\"\n"},
      {"(progn (initget \"Last\") (getpoint \"P: \"))", "l", "\"Last\"\n"},
      {"(progn (initget \"Last\") (list (getpoint \"P: \") (getkword \"K: \")))", "1,1 l",
       "K: l\n((1.0 1.0 0.0) nil)\n"},  // keywords held for one question only
      {"(progn (initget 128) (getint \"N: \"))", "abc", "\"abc\"\n"},
      {"(getstring \"S: \")", "hello", "\"hello\"\n"},
  };
  for (const auto &c : cases) {
    CommandLine cl;
    cl.type({std::string("(defun c:q () ") + c.program + ")"});
    const std::string printed = cl.type({std::string("Q ") + c.typed});
    EXPECT_TRUE(printed.ends_with(c.printed_end)) << c.program << "\n" << printed;
  }
  // Nothing to answer: the program is told, not left waiting.
  CommandLine cl;
  EXPECT_EQ(cl.type({"(getpoint \"P: \")"}), "P: *Cancel*\n; error: Function cancelled\n");
}

// ZOOM's options each give the view a user expects; Previous goes back
// through them.
TEST(CommandLine, zoom_takes_window_scale_previous_and_all) {
  testdxf::Builder b;
  b.line({0, 0}, {400, 0});
  b.line({0, 0}, {0, 300});
  CommandLine cl(b.str());
  cl.type({"ZOOM C 100,100 50"});
  const struct {
    const char *typed;
    host::db::Point centre;
    double size;
  } cases[] = {
      {"ZOOM 2X", {100, 100, 0}, 25},         {"ZOOM .5x", {100, 100, 0}, 50}, {"ZOOM W 0,0 40,30", {20, 15, 0}, 30},
      {"ZOOM 10,10 30,50", {20, 30, 0}, 40},  {"ZOOM P", {20, 15, 0}, 30},     {"ZOOM P", {100, 100, 0}, 50},
      {"ZOOM C 7,8 3X", {7, 8, 0}, 50.0 / 3},
  };
  for (const auto &c : cases) {
    cl.type({c.typed});
    EXPECT_EQ(cl.centre(), c.centre) << c.typed;
    EXPECT_NEAR(cl.size(), c.size, 1e-9) << c.typed;
  }
  cl.type({"ZOOM A"});
  EXPECT_EQ(cl.centre(), (host::db::Point{200, 150, 0}));
  // An empty drawing has nothing to show, and says so.
  CommandLine empty;
  EXPECT_EQ(empty.type({"(command \"ZOOM\" \"E\")"}), "Nothing to show: the drawing is empty.\nnil\n");
}

// tblsearch and tblnext over the tables a drawing defines, names in any case;
// tblnext walks in table order and starts over when told.
TEST(CommandLine, tblsearch_and_tblnext_read_the_drawings_tables) {
  testdxf::Builder b;
  b.layer("WIRES", 1, "DASHED").linetype("DASHED", {6, -3}).text_style("NARROW", 0.7, 15);
  b.block("LAMP", {1, 2}).circle({0, 0}, 1);
  CommandLine cl(b.str());
  const struct {
    const char *typed, *printed;
  } cases[] = {
      {"(tblsearch \"layer\" \"wires\")", "((0 . \"LAYER\") (2 . \"WIRES\") (70 . 0) (62 . 1) (6 . \"DASHED\"))\n"},
      {"(tblsearch \"LTYPE\" \"DASHED\")",
       "((0 . \"LTYPE\") (2 . \"DASHED\") (70 . 0) (3 . \"\") (72 . 65) (73 . 2) (40 . 9.0) (49 . 6.0) (49 . -3.0))\n"},
      {"(cdr (assoc 41 (tblsearch \"STYLE\" \"NARROW\")))", "0.7\n"},
      {"(cdr (assoc 10 (tblsearch \"BLOCK\" \"LAMP\")))", "(1.0 2.0 0.0)\n"},
      {"(cdr (assoc 0 (entget (cdr (assoc -2 (tblsearch \"BLOCK\" \"LAMP\"))))))", "\"CIRCLE\"\n"},
      {"(tblsearch \"LAYER\" \"NOSUCH\")", "nil\n"},
      {"(tblsearch \"NOTABLE\" \"X\")", "nil\n"},
  };
  for (const auto &c : cases) EXPECT_EQ(cl.type({c.typed}), c.printed) << c.typed;
  std::string walked;
  for (std::string next = "(tblnext \"LAYER\" T)";; next = "(tblnext \"LAYER\")") {
    const std::string name = cl.type({"(cdr (assoc 2 " + next + "))"});
    if (name == "nil\n") break;
    walked += name;
    ASSERT_LT(walked.size(), 100u) << walked;
  }
  EXPECT_EQ(walked, "\"0\"\n\"WIRES\"\n");
}

// The table entries and the answers to the get functions in the shape the
// published LISP reference shows for the same input.
TEST(CommandLine, tables_and_questions_answer_as_the_reference_shows) {
  testdxf::Builder b(testdxf::Options{testdxf::Version::R12});
  b.block("BOX", {9, 2}).line({0, 0}, {1, 1});
  CommandLine cl(b.str());
  const std::string box_line = cl.type({"(cdr (assoc -2 (tblsearch \"BLOCK\" \"BOX\")))"});
  const struct {
    const char *typed;
    std::string printed;
  } cases[] = {
      {"(tblnext \"layer\" T)", "((0 . \"LAYER\") (2 . \"0\") (70 . 0) (62 . 7) (6 . \"CONTINUOUS\"))\n"},
      {"(tblsearch \"style\" \"standard\")",
       "((0 . \"STYLE\") (2 . \"STANDARD\") (70 . 0) (40 . 0.0) (41 . 1.0) (50 . 0.0) (71 . 0) (42 . 2.5) (3 . "
       "\"txt\") (4 . \"\"))\n"},
      {"(tblsearch \"ltype\" \"continuous\")",
       "((0 . \"LTYPE\") (2 . \"CONTINUOUS\") (70 . 0) (3 . \"Solid line\") (72 . 65) (73 . 0) (40 . 0.0))\n"},
      {"(tblnext \"block\" T)", "((0 . \"BLOCK\") (2 . \"BOX\") (70 . 0) (10 9.0 2.0 0.0) (-2 . " +
                                    box_line.substr(0, box_line.size() - 1) + "))\n"},
      {"(defun c:q () (getint \"N: \"))\nQ 15.0 15", "N: 15.0\nRequires an integer value.\nN: 15\n15\n"},
      {"(defun c:q () (initget 1 \"Yes No\") (getkword \"Sure? \"))\nQ Maybe yes",
       "Sure? Maybe\nInvalid option keyword.\nSure? yes\n\"Yes\"\n"},
      {"(defun c:q () (getkword \"K: \"))\nQ Maybe", "K: Maybe\nnil\n"},  // no keywords set
  };
  for (const auto &c : cases) {
    std::string printed;
    for (const auto &line : host::app::split(c.typed, "\n")) printed = cl.type({line});
    EXPECT_TRUE(printed.ends_with(c.printed)) << c.typed << "\n" << printed;
  }
}

// ";" in a command's typed text is Enter, as in menu macros; inside a string
// or after an expression it stays what LISP makes of it.
TEST(CommandLine, a_semicolon_in_typed_commands_is_enter) {
  const struct {
    const char *typed, *printed;
  } cases[] = {
      {";", ""},
      {"PB1;", "Unknown command \"PB1\".\n"},
      {"UNDOSTEPS;(+ 2 3)", "UNDOSTEPS = 1000\nCommand: (+ 2 3)\n5\n"},
      {"UNDOSTEPS 7;;UNDOSTEPS", "Command: UNDOSTEPS\nUNDOSTEPS = 7\n"},
      {"(+ 1 2); a comment", "3\n"},
      {"(princ \"a;b\")", "a;b\n\"a;b\"\n"},
  };
  for (const auto &c : cases) {
    CommandLine cl;
    EXPECT_EQ(cl.type({c.typed}), c.printed) << c.typed;
  }
}

// Enter at an empty prompt runs the last command typed again, asking its
// questions afresh; expressions and unknown names are not commands.
TEST(CommandLine, an_empty_line_repeats_the_last_command) {
  const struct {
    std::vector<std::string_view> before;
    std::string printed;
  } cases[] = {
      {{}, ""},
      {{"UNDOSTEPS 7"}, "UNDOSTEPS\nUNDOSTEPS = 7\n"},
      {{"UNDOSTEPS", "(+ 1 2)", "nosuch"}, "UNDOSTEPS\nUNDOSTEPS = 1000\n"},
      {{"(defun c:hi () (princ \"hi\") (princ))", "_hi"}, "HI\nhi"},
      {{"ZOOM E"}, "ZOOM\n"},       // its question asked afresh: no answers are kept
      {{"UNDOSTEPS", "(+ 1"}, ""},  // the expression goes on instead
  };
  for (const auto &c : cases) {
    CommandLine cl;
    for (const auto line : c.before) cl.type({line});
    EXPECT_EQ(cl.type({""}), c.printed) << (c.before.empty() ? "" : c.before.front());
  }
}

// (command ...) reaches the host's own commands as typing them would.
TEST(CommandLine, command_runs_the_hosts_own_commands) {
  const struct {
    const char *program, *printed;
  } cases[] = {
      {"(command \"UNDOSTEPS\" 7) (getvar \"UNDOSTEPS\")", "7\n"},
      {"(command \"_.ZOOM\" \"C\" '(10 20) 5) (getvar \"VIEWCTR\")", "(10.0 20.0 0.0)\n"},
      {"(command \"SCRIPT\" \"no-such-script.scr\") 1", "; error: cannot read the script \"no-such-script.scr\"\n1\n"},
      {"(command \"UNDOSTEPS\" 7 8)", "; error: invalid command: (\"UNDOSTEPS\" 7 8)\n"},
      {"(command \"NOSUCH\")", "; error: invalid command: (\"NOSUCH\")\n"},
  };
  for (const auto &c : cases) {
    CommandLine cl;
    const std::string printed = cl.type({std::string("(progn ") + c.program + ")"});
    EXPECT_EQ(printed, c.printed) << c.program;
  }
}

TEST(CommandLine, a_commands_value_prints_and_typed_input_prints_its_last_value) {
  CommandLine cl;
  cl.type({"(defun c:answer () 42)", "(defun c:quiet () (princ \"done\") (princ))",
           "(defun kvd_ryupdate_ss (ss) (princ \"updated\") 7)"});
  EXPECT_EQ(cl.type({"ANSWER"}), "42\n");
  EXPECT_EQ(cl.type({"quiet"}), "done");
  // Every form's value when the user types them; only the last one's when a
  // program typed them.
  EXPECT_EQ(cl.type({"(setq kvd_selection 1)(setq other 2)"}), "1\n2\n");
  cl.host.clear_transcript();
  cl.host.queue_input("(kvd_ryupdate_ss kvd_selection)(setq kvd_selection nil)(princ)");
  cl.host.run_typed_input();
  EXPECT_EQ(testhost::utf8(cl.host.transcript()),
            "Command: (kvd_ryupdate_ss kvd_selection)(setq kvd_selection nil)(princ)\nupdated");
  cl.host.clear_transcript();
  cl.host.clear_line_state();
  cl.host.queue_input("(setq x 5)(* x 2)");
  cl.host.run_typed_input();
  EXPECT_EQ(testhost::utf8(cl.host.transcript()), "Command: (setq x 5)(* x 2)\n10\n");
}

TEST(CommandLine, a_word_that_only_starts_like_a_number_is_a_command) {
  const struct {
    const char *typed, *printed;
  } cases[] = {
      {"-LAYER", "Unknown command \"-LAYER\".\n"},
      {"-layer new x",
       "Unknown command \"-LAYER\".\nCommand: new\nUnknown command \"NEW\".\n"
       "Command: x\nUnknown command \"X\".\n"},
      {"3DFACE", "Unknown command \"3DFACE\".\n"},
      {".", "Unknown command \".\".\n"},  // named as typed, prefix and all
      {"12", "12\n"},
      {"-3.5", "-3.5\n"},
      {"+7", "7\n"},
      {".5", "0.5\n"},
  };
  for (const auto &c : cases) {
    CommandLine cl;
    EXPECT_EQ(cl.type({c.typed}), c.printed) << c.typed;
  }
}

TEST(CommandLine, a_command_named_in_double_byte_characters_runs_as_typed) {
  // Their trail bytes may look like letters (テ is 0x83 0x65, "e"; ヂ 0x83 0x61,
  // "a"): upper-cased, テスト would become ウスエ. Only single-byte letters change.
  const struct {
    const char *defined, *typed, *printed;
  } cases[] = {
      {"テスト", "テスト", "ran\n\"ran\"\n"},
      {"テスト", "_テスト", "ran\n\"ran\"\n"},
      {"kvdヂ", "KVDヂ", "ran\n\"ran\"\n"},
      {"KVDヂ", "kvdヂ", "ran\n\"ran\"\n"},
      {"テスト", "テスx", "Unknown command \"テスX\".\n"},
  };
  for (const auto &c : cases) {
    CommandLine cl;
    cl.type({std::string("(defun c:") + c.defined + " () (princ \"ran\"))"});
    EXPECT_EQ(cl.type({c.typed}), c.printed) << c.defined << " typed as " << c.typed;
  }
}

// An R12 drawing written without handles, as old programs write them.
constexpr const char *kNoHandles =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n11\n10.0\n21\n0.0\n"
    "0\nLINE\n8\n0\n10\n0.0\n20\n5.0\n11\n10.0\n21\n5.0\n"
    "0\nENDSEC\n0\nEOF\n";

TEST(CommandLine, entities_without_handles_get_names_of_their_own) {
  CommandLine cl(kNoHandles);
  const int32_t first = cl.host.drawing().next_in_order(-1);
  const int32_t second = cl.host.drawing().next_in_order(first);
  const std::string a = cl.host.entity_label(first), b = cl.host.entity_label(second);
  ASSERT_EQ(a[0], '@');
  EXPECT_NE(a, b);
  EXPECT_EQ(cl.type({"(entnext)"}), "<Entity name: " + a + ">\n");
  EXPECT_EQ(cl.type({"(cdr (assoc 10 (entget (entnext (entnext)))))"}), "(0.0 5.0)\n");
  EXPECT_EQ(cl.host.find_entity(b), second);
  EXPECT_EQ(cl.host.find_entity("@FFFF"), -1);

  cl.host.pick_answers.push_back(b);
  EXPECT_EQ(cl.type({"(car (entsel))"}), "Select object: " + b + "\n<Entity name: " + b + ">\n");
  cl.host.select_answers.push_back(a + "," + b);
  EXPECT_EQ(cl.type({"(sslength (ssget))"}), "Select objects: " + a + "," + b + "\n2\n");
  cl.type({"(defun c:pick1 () (car (entsel)))"});
  EXPECT_EQ(cl.type({"PICK1 " + a}), "Select object: " + a + "\n<Entity name: " + a + ">\n");

  // A label never names an entity that has a handle of its own.
  testdxf::Builder with_handles;
  with_handles.line({0, 0}, {1, 1});
  CommandLine handled(with_handles.str());
  const int32_t line = handled.host.drawing().next_in_order(-1);
  char label[16];
  std::snprintf(label, sizeof label, "@%X", static_cast<unsigned>(line));
  EXPECT_EQ(handled.host.find_entity(label), -1);
  EXPECT_EQ(handled.host.find_entity(handled.host.entity_label(line)), line);
}

}  // namespace

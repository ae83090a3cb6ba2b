// The host's side of the conversation, through the probe application: values
// in and out, LISP symbols, typed input, and an application that exits.
#include <gtest/gtest.h>

#include "support/host_session.h"

namespace {

using testhost::Session;

// A list of two or three numbers comes back as a point, so '(1 2 3) returns as (1.0 2.0 3.0),
// while (1 "x") and the pair (62 . 256) keep their integers. (probe_nothing) prints nil but
// (probe_void) prints nothing at all, so the two results must stay distinct.
TEST(Conversation, arguments_reach_the_application_and_come_back_as_lisp_values) {
  struct Case {
    const char *call, *printed;
  };
  const Case cases[] = {
      {"(probe_echo 1 70000 2.5 \"ab\")", "(1 70000 2.5 \"ab\")\n"},
      {"(probe_echo '(1.0 2.0) '(1 2 3))", "((1.0 2.0) (1.0 2.0 3.0))\n"},
      {"(probe_echo '(\"a\" (\"b\" 3)) '(62 . 256))", "((\"a\" (\"b\" 3)) (62 . 256))\n"},
      {"(probe_echo nil T)", "(nil T)\n"},
      {"(probe_echo)", "nil\n"},
      {"(probe_first \"漢字\")", "\"漢字\"\n"},
      {"(probe_first '(1 \"x\"))", "(1 \"x\")\n"},
      {"(probe_nothing)", "nil\n"},
      {"(probe_void)", ""},
  };
  Session s(PROBE_PATH);
  for (const Case &c : cases) EXPECT_EQ(s.run(c.call), c.printed) << c.call;
}

// The conversion to result buffers and back used to recurse once per level
// and overflow the stack.
TEST(Conversation, a_list_nested_100000_deep_reaches_the_application_and_comes_back) {
  Session s(PROBE_PATH);
  // Each pass wraps x once more, starting from nil, so x ends as 100000 lists around nil.
  s.run("(setq x nil)(repeat 100000 (setq x (list x)))");
  // Depth is counted with a loop: y is replaced by its car until it is nil, so (nil) counts 1. The
  // loop also uses y up, so y has to be set again before each count.
  const char *depth = "(progn (setq n 0) (while y (setq y (car y) n (1+ n))) n)";
  s.run("(setq y (probe_first x))");
  EXPECT_EQ(s.run(depth), "100000\n");
  // probe_echo returns the list of its arguments, so car takes off that extra level and the count
  // is again 100000.
  s.run("(setq y (car (probe_echo x)))");
  EXPECT_EQ(s.run(depth), "100000\n");
  s.run("(setq y (probe_echo '(1 . 2) x))");
  EXPECT_EQ(s.run("(car y)"), "(1 . 2)\n");
}

TEST(Conversation, putsym_sets_a_lisp_symbol) {
  Session s(PROBE_PATH);
  s.run("(probe_putsym \"v\")");
  // A bare word at the command line is taken as a command name, even when a symbol of that name
  // has a value. The leading ! in the next input is what asks for the value.
  EXPECT_EQ(s.run("probe_sym"), "Unknown command \"PROBE_SYM\".\n");
  EXPECT_EQ(s.run("!probe_sym"), "\"v\"\n");
}

TEST(Conversation, typed_input_runs_after_the_request_in_order_and_is_echoed) {
  Session s(PROBE_PATH);
  // Both sent strings wait until the whole progn is done. (princ 0) therefore prints first, once
  // as output and once as the value of the request, and only then does each string run behind its
  // own "Command: " echo.
  EXPECT_EQ(s.run("(progn (probe_send \"(princ 1)\") (probe_send \"probe\") (princ 0))"),
            "0\n0\nCommand: (princ 1)\n1\n1\nCommand: probe\n");
}

// Its functions used to stay defined, every call answering "ADS request error".
TEST(Conversation, an_application_that_exits_is_unloaded_with_its_functions) {
  Session s(PROBE_PATH);
  // kept holds the function value itself, not the name. After the unload a call through it must
  // fail too, and the error still names PROBE_VOID.
  s.run("(setq kept probe_void)");
  EXPECT_EQ(s.run("(probe_exit)"), "; error: ADS request error\n");
  EXPECT_EQ(s.run("(ads)"), "nil\n");
  EXPECT_EQ(s.run("(probe_void)"), "; error: no function definition: PROBE_VOID\n");
  EXPECT_EQ(s.run("(kept)"), "; error: no function definition: PROBE_VOID\n");
  EXPECT_EQ(s.run("(+ 1 2)"), "3\n");
  const std::string loaded = s.run("(xload \"" PROBE_PATH "\")");
  // Loading prints other text before the returned path, so only the end is compared. The call
  // after it shows that the functions are defined again.
  EXPECT_TRUE(loaded.ends_with("\n\"" PROBE_PATH "\"\n")) << loaded;
  EXPECT_EQ(s.run("(probe_void)"), "");
}

// An exception used to leave the coroutine and end the host.
TEST(Conversation, an_exception_that_leaves_an_application_is_an_error_and_the_drawing_stays) {
  const struct {
    const char *call, *printed;
  } cases[] = {
      {"(probe_throw)", "; error: libkvdut_probe.so ended with an exception: probe threw\n"},
      {"(probe_throw_oom)", "; error: libkvdut_probe.so ended with an exception: out of memory\n"},
  };
  for (const auto &c : cases) {
    // Each case needs a session of its own, because the exception unloads the application and the
    // next probe function would be undefined.
    Session s(PROBE_PATH);
    s.run("(entmake '((0 . \"CIRCLE\") (10 1.0 2.0 0.0) (40 . 3.0)))");
    EXPECT_EQ(s.run(c.call), c.printed);
    EXPECT_EQ(s.run("(ads)"), "nil\n") << c.call;
    EXPECT_EQ(s.run("(cdr (assoc 40 (entget (entlast))))"), "3.0\n") << c.call;
  }
}

// The fuzz targets run untrusted input at the command line with files turned off.
TEST(Conversation, with_files_turned_off_nothing_is_read_or_loaded) {
  Session s(PROBE_PATH);
  // This is set after the session has loaded the probe, so the final count of 1 shows that the
  // switch stops new loads but leaves a loaded application in place.
  s.host.files_allowed = false;
  // The second argument is what xload and load return instead of raising an error. The symbol
  // prints in upper case.
  EXPECT_EQ(s.run("(xload \"" PROBE_PATH "\" 'refused)"), "REFUSED\n");
  EXPECT_EQ(s.run("(load \"" EXAMPLES_DIR "/demo.lsp\" 'refused)"), "REFUSED\n");
  EXPECT_EQ(s.run("SCRIPT " EXAMPLES_DIR "/circles.scr"),
            "; error: cannot read the script \"" EXAMPLES_DIR "/circles.scr\"\n");
  EXPECT_EQ(s.run("(length (ads))"), "1\n");
}

TEST(Conversation, unload_and_reload_through_lisp) {
  Session s(PROBE_PATH);
  EXPECT_EQ(s.run("(length (ads))"), "1\n");
  s.run("(setq kept probe_void)");
  EXPECT_EQ(s.run("(xunload \"" PROBE_PATH "\")"), "\"" PROBE_PATH "\"\n");
  EXPECT_EQ(s.run("(probe_void)"), "; error: no function definition: PROBE_VOID\n");
  EXPECT_EQ(s.run("(kept)"), "; error: no function definition: PROBE_VOID\n");  // a copy outlives it
  EXPECT_EQ(s.run("(xload \"/nonexistent/app.so\" 'failed)"), "FAILED\n");
  const std::string loaded = s.run("(xload \"" PROBE_PATH "\")");
  EXPECT_TRUE(loaded.ends_with("\n\"" PROBE_PATH "\"\n")) << loaded;
  EXPECT_EQ(s.run("(probe_void)"), "");
}

}  // namespace

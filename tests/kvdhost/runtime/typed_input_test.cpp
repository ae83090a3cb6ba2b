// What other programs type into the host: characters gathered into lines,
// the host's own commands they use (a variable's new value, SCRIPT), and an
// application loaded again under another name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "kvdhost/app/typed_keys.h"
#include "support/host_session.h"

namespace {

using host::app::PendingLine;
using host::app::TypedEvent;

// The events as text: a line as itself, a cancel as "^".
std::vector<std::string> typed(PendingLine &pending, std::string_view bytes) {
  std::vector<TypedEvent> events;
  host::app::type_characters(pending, bytes, events);
  std::vector<std::string> out;
  for (const auto &e : events) out.push_back(e.kind == TypedEvent::Cancel ? "^" : e.text);
  return out;
}

TEST(TypedInput, cr_ends_a_line_and_escape_or_ctrl_c_drops_the_pending_one) {
  using Lines = std::vector<std::string>;
  const struct {
    std::string bytes;
    Lines events;
    const char *pending;
  } cases[] = {
      {"(princ 1)\r", {"(princ 1)"}, ""},
      {"\r", {""}, ""},
      {"ab\x1B"
       "c\r",
       {"^", "c"},
       ""},
      {"a\x03\x03"
       "b",
       {"^", "^"},
       "b"},
      {"x\ry\rz", {"x", "y"}, "z"},
      {"\x95\x5C\r", {"\x95\x5C"}, ""},       // double-byte text as typed
      {std::string("ab\0c\r", 5), {}, "ab"},  // nothing past a zero byte
  };
  for (const auto &c : cases) {
    PendingLine pending;
    EXPECT_EQ(typed(pending, c.bytes), c.events) << c.bytes;
    EXPECT_EQ(pending.text, c.pending) << c.bytes;
  }
  // A line typed a character at a time, across messages.
  PendingLine pending;
  for (const char c : std::string("DEMO")) EXPECT_TRUE(typed(pending, std::string(1, c)).empty());
  EXPECT_EQ(typed(pending, "\r"), Lines{"DEMO"});
}

TEST(TypedInput, variables_are_set_by_name_and_scripts_run_line_by_line) {
  testhost::Session s(PROBE_PATH);
  EXPECT_EQ(s.run("(getvar \"FILEDIA\")"), "1\n");
  EXPECT_EQ(s.run("FILEDIA 0"), "");
  EXPECT_EQ(s.run("(getvar \"FILEDIA\")"), "0\n");
  EXPECT_EQ(s.run("'filedia 1"), "");
  EXPECT_EQ(s.run("FILEDIA"), "FILEDIA = 1\n");
  EXPECT_EQ(s.run("FILEDIA x"), "; error: FILEDIA cannot be set to x\n");
  EXPECT_EQ(s.run("DWGNAME other.dxf"), "; error: DWGNAME cannot be set to other.dxf\n");

  const std::string script = "/tmp/kvd-typed-input-" + std::to_string(getpid()) + ".scr";
  std::ofstream(script) << "(setq n 1)\r\n\r\n(princ (+ n 1))\r\n";
  EXPECT_EQ(s.run("SCRIPT " + script), "Command: (setq n 1)\n1\nCommand: (princ (+ n 1))\n2\n2\n");
  std::remove(script.c_str());
  EXPECT_EQ(s.run("SCRIPT /nonexistent.scr"), "; error: cannot read the script \"/nonexistent.scr\"\n");
}

TEST(TypedInput, an_application_loaded_again_under_another_name_is_refused) {
  testhost::Session s(PROBE_PATH);
  const std::string link = "/tmp/kvd-typed-input-" + std::to_string(getpid()) + ".dll";
  ASSERT_EQ(symlink(PROBE_PATH, link.c_str()), 0);
  EXPECT_EQ(s.run("(xload \"" + link + "\" nil)"), "nil\n");
  EXPECT_EQ(s.host.applications().size(), 1u);
  unlink(link.c_str());
}

}  // namespace

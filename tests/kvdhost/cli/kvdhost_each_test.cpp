// kvdhost --each: one script over a set of drawings, each in a host of its
// own; a broken drawing fails alone and the run says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/dxf_builder.h"
#include "support/outside_check.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for one test.
struct SetFolder {
  explicit SetFolder(const std::string &name) : path(testsupport::temp_path(name)) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~SetFolder() { fs::remove_all(path); }
  std::string path;
};

void write_sheet(const std::string &path, double length) {
  testdxf::Builder b;
  b.line({0, 0}, {length, 0});
  ASSERT_TRUE(b.save(path));
}

std::string read(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A script that adds a circle and prints the drawing's line count.
const char *kScript =
    "(entmake '((0 . \"CIRCLE\") (10 5.0 5.0 0.0) (40 . 2.0)))\n"
    "(princ (strcat \"lines \" (itoa (sslength (ssget \"X\" '((0 . \"LINE\")))))))\n";

TEST(KvdhostEach, broken_drawing_fails_alone_with_a_clear_error_and_a_nonzero_exit) {
  SetFolder set("each_set");
  write_sheet(set.path + "/a.dxf", 10);
  write_sheet(set.path + "/c.dxf", 30);
  {
    std::ofstream broken(set.path + "/b.dxf", std::ios::binary);
    broken << "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLINE\r\n 10\r\nnot a number\r\n";
  }
  std::ofstream(set.path + "/script.lsp") << kScript;
  const std::string out = set.path + "/out";
  int status = -1;
  const std::string printed = testsupport::run_command(std::string(KVDHOST_PATH) + " --no-app --each '" + set.path +
                                                           "/*.dxf' -s " + set.path + "/script.lsp -o " + out + " -j 2",
                                                       &status);
  EXPECT_EQ(status, 1) << printed;
  // One line per drawing in the set's order, then the summary.
  const std::string a = "done    " + set.path + "/a.dxf: lines 1\n";
  const std::string b = "FAILED  " + set.path + "/b.dxf: kvdhost: " + set.path + "/b.dxf";
  const std::string c = "done    " + set.path + "/c.dxf: lines 1\n";
  EXPECT_EQ(printed.find(a), 0u) << printed;
  EXPECT_EQ(printed.find(b), a.size()) << printed;
  EXPECT_NE(printed.find(c), std::string::npos) << printed;
  EXPECT_NE(printed.find("3 drawings: 2 done, 1 failed\n"), std::string::npos) << printed;

  EXPECT_NE(read(out + "/a.dxf").find("CIRCLE"), std::string::npos);
  EXPECT_NE(read(out + "/c.dxf").find("CIRCLE"), std::string::npos);
  EXPECT_FALSE(fs::exists(out + "/b.dxf"));
  // The inputs are as they were.
  EXPECT_EQ(read(set.path + "/a.dxf").find("CIRCLE"), std::string::npos);
}

// Started on a display (here one that is not there), the batch's hosts still
// answer the add-on's dialogs as a batch does, and never wait on a person.
TEST(KvdhostEach, children_answer_dialogs_as_a_batch_whatever_the_display) {
  SetFolder set("each_display");
  write_sheet(set.path + "/a.dxf", 10);
  int status = -1;
  const std::string printed =
      testsupport::run_command("DISPLAY=:97 timeout 60 " + std::string(KVDHOST_PATH) + " --each '" + set.path +
                                   "/*.dxf' --select all -e '(sds_typened)' -e '(princ \"after the dialog\")'",
                               &status);
  EXPECT_EQ(status, 0) << printed;
  EXPECT_NE(printed.find("done    " + set.path + "/a.dxf: \"after the dialog\"\n"), std::string::npos) << printed;
}

// A drawing whose host runs past the time limit is stopped and saves
// nothing; a match that is no regular file gets a line of its own.
TEST(KvdhostEach, a_host_past_the_time_limit_is_stopped_and_a_folder_is_skipped) {
  SetFolder set("each_limit");
  write_sheet(set.path + "/a.dxf", 10);
  fs::create_directories(set.path + "/b.dxf");
  const std::string out = set.path + "/out";
  int status = -1;
  const std::string printed =
      testsupport::run_command("timeout 60 " + std::string(KVDHOST_PATH) + " --no-app --each '" + set.path +
                                   "/*.dxf' -e '(repeat 100000000 (+ 1 2))' --time-limit 1 -o " + out,
                               &status);
  EXPECT_EQ(status, 1) << printed;
  EXPECT_EQ(printed, "SKIPPED " + set.path + "/b.dxf: not a regular file\nFAILED  " + set.path +
                         "/a.dxf: stopped at the time limit; nothing saved\n1 drawing: 0 done, 1 failed, 1 skipped\n");
  EXPECT_FALSE(fs::exists(out + "/a.dxf"));
}

TEST(KvdhostEach, in_place_saves_over_each_drawing_and_a_failing_script_saves_nothing) {
  SetFolder set("each_in_place");
  write_sheet(set.path + "/a.dxf", 10);
  write_sheet(set.path + "/b.dxf", 20);
  int status = -1;
  const std::string circle = set.path + "/circle.lsp";
  std::ofstream(circle) << kScript;
  testsupport::run_command(
      std::string(KVDHOST_PATH) + " --no-app --each '" + set.path + "/*.dxf' --in-place -s " + circle, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(read(set.path + "/a.dxf").find("CIRCLE"), std::string::npos);
  EXPECT_NE(read(set.path + "/b.dxf").find("CIRCLE"), std::string::npos);

  // An error in the script fails the drawing; it is not saved half done.
  const std::string before = read(set.path + "/a.dxf");
  const std::string printed = testsupport::run_command(
      std::string(KVDHOST_PATH) + " --no-app --each '" + set.path + "/a.dxf' --in-place -s " + circle + " -e '(car 1)'",
      &status);
  EXPECT_EQ(status, 1) << printed;
  EXPECT_NE(printed.find("FAILED  " + set.path + "/a.dxf: ; error: "), std::string::npos) << printed;
  EXPECT_EQ(read(set.path + "/a.dxf"), before);
}

TEST(KvdhostEach, refuses_what_would_overwrite_an_input_or_match_nothing) {
  SetFolder set("each_refusals");
  write_sheet(set.path + "/a.dxf", 10);
  const std::string host = std::string(KVDHOST_PATH) + " --no-app --each '" + set.path;
  const struct {
    std::string command;
    std::string message;
  } cases[] = {
      {host + "/*.dxf' -e '(+ 1 2)' -o " + set.path, "would be saved over itself"},
      {host + "/none*.dxf' -e '(+ 1 2)'", "no drawing matches"},
      {host + "/*.dxf' -o " + set.path + "/out --in-place", "not both"},
      {host + "/*.dxf' -i", "batch"},
      // The pattern is matched by the host, never by a shell.
      {host + "/$(touch " + set.path + "/x).dxf'", "no drawing matches"},
  };
  for (const auto &c : cases) {
    int status = -1;
    const std::string printed = testsupport::run_command(c.command + " 2>&1", &status);
    EXPECT_EQ(status, 2) << c.command;
    EXPECT_NE(printed.find(c.message), std::string::npos) << c.command << "\n" << printed;
  }
  EXPECT_FALSE(fs::exists(set.path + "/x"));
}

}  // namespace

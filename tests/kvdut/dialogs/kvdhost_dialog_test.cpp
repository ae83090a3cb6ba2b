// kvdhost as a program: a batch run answers a modal dialog with Cancel after
// one line, and --screenshot saves the dialog as PNG.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/dxf_builder.h"
#include "tests/support/outside_check.h"

namespace {

// Runs kvdhost without a display; its output (stdout and stderr).
std::string run_kvdhost(const std::string &arguments) {
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " KVDHOST_PATH " " + arguments + " 2>&1";
  std::string out;
  FILE *p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  ::pclose(p);
  return out;
}

// A one-lamp drawing in a file named for the test, as tests run in parallel.
std::string drawing_file() {
  testdxf::Builder b;
  b.block("KVDPL0001").attdef("NAME0", {0, 5});
  b.insert("KVDPL0001", {0, 0}).attrib("NAME0", "PL1");
  const std::string path =
      testsupport::temp_path(std::string() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".dxf");
  b.save(path);
  return path;
}

// Runs kvdhost on the one-lamp drawing with the arguments and --screenshot
// into a temporary file; its output, and the picture's first eight bytes in
// `head` (empty when none was saved).
std::string run_with_screenshot(const std::string &arguments, const char *png_name, std::string &head) {
  const std::string path = drawing_file();
  const std::string png = testsupport::temp_path(png_name);
  std::remove(png.c_str());
  const std::string out = run_kvdhost(path + " " + arguments + " --screenshot " + png);
  std::ifstream in(png, std::ios::binary);
  head.assign(8, '\0');
  if (!in.read(head.data(), 8)) head.clear();
  std::remove(png.c_str());
  std::remove(path.c_str());
  return out;
}

constexpr const char *kPngSignature = "\x89PNG\r\n\x1a\n";

TEST(KvdhostDialogs, a_batch_run_answers_the_dialog_with_cancel_after_one_line) {
  const std::string path = drawing_file();
  const std::string out = run_kvdhost(path + " --select all -e \"(sds_ATTNED)\" -e \"(+ 1 2)\"");
  const std::string expected = "Select objects: all\nDialog \"AttNed\": *Cancel*\nnil\n3\n";
  EXPECT_NE(out.find(expected), std::string::npos) << out;
  EXPECT_EQ(out.find("plugin"), std::string::npos) << out;
  std::remove(path.c_str());
}

// typened too: Cancel after one line, nothing written and no value set.
TEST(KvdhostDialogs, a_batch_run_answers_typened_with_cancel_and_sets_no_value) {
  const std::string path = drawing_file();
  const std::string out =
      run_kvdhost(path + " --select all -e \"(setq v (sds_typened))\" -e \"(+ 1 2)\" -e \"(list v)\"");
  const std::string expected = "Select objects: all\nDialog \"typened\": *Cancel*\nnil\n3\n(nil)\n";
  EXPECT_NE(out.find(expected), std::string::npos) << out;
  std::remove(path.c_str());
}

// The modal AttAll is answered like AttNed; the modeless one gets its line,
// stays open while the run goes on, and is closed when the run ends.
TEST(KvdhostDialogs, a_batch_run_answers_the_modal_attall_and_leaves_the_modeless_one_open) {
  const std::string path = drawing_file();
  const std::string png = testsupport::temp_path("attall_modeless.png");
  std::remove(png.c_str());
  const std::string out =
      run_kvdhost(path + " -e \"(c:attall)\" -e \"(sds_attall)\" -e \"(+ 1 2)\" --screenshot " + png);
  const std::string expected = "Dialog \"AttAll\": *Cancel*\nDialog \"AttAll\": open until the run ends\n3\n";
  EXPECT_NE(out.find(expected), std::string::npos) << out;
  // A screenshot asked for changes nothing of that.
  std::ifstream in(png, std::ios::binary);
  EXPECT_TRUE(in.good());
  std::remove(png.c_str());
  std::remove(path.c_str());
}

TEST(KvdhostDialogs, screenshot_saves_a_modeless_dialog_too) {
  std::string head;
  const std::string out = run_with_screenshot("-e \"(sds_attall)\"", "attall_pour_in.png", head);
  EXPECT_NE(out.find("Dialog \"AttAll\": open until the run ends\n"), std::string::npos) << out;
  EXPECT_EQ(head, kPngSignature);
}

TEST(KvdhostDialogs, screenshot_saves_the_first_dialog_as_png) {
  std::string head;
  const std::string out = run_with_screenshot("--select all -e \"(sds_ATTNED)\"", "attned.png", head);
  EXPECT_NE(out.find("Dialog \"AttNed\": *Cancel*\nnil\n"), std::string::npos) << out;
  EXPECT_EQ(head, kPngSignature);
}

// The controls form, a fixed tool window of 420 x 300 pixels: the picture
// is its client area under a title bar.
TEST(KvdhostDialogs, screenshot_of_the_controls_form_shows_its_client_area_whole) {
  const std::string png = testsupport::temp_path("controls.png");
  std::remove(png.c_str());
  const std::string out = run_kvdhost("--app " CONTROLS_APP_PATH " -e \"(c:uiform)\" --screenshot " + png);
  EXPECT_NE(out.find("Dialog \"ｺﾝﾄﾛｰﾙ見本\": *Cancel*\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ShowModal 2\n"), std::string::npos) << out;
  std::ifstream in(png, std::ios::binary);
  std::string head(24, '\0');
  in.read(head.data(), 24);
  ASSERT_EQ(head.substr(0, 8), kPngSignature);
  auto big_endian = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(head[at + i]);
    return v;
  };
  EXPECT_EQ(big_endian(16), 420u);  // IHDR width
  EXPECT_GT(big_endian(20), 300u);  // and height, the title bar's included
  std::remove(png.c_str());
}

TEST(KvdhostDialogs, gui_without_a_display_is_refused) {
  const std::string out = run_kvdhost("--no-app --gui");
  EXPECT_NE(out.find("--gui needs a display"), std::string::npos) << out;
}

}  // namespace

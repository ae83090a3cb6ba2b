// kvdhost run as a user runs it: the add-on loaded by default, command-line
// input, and the saved drawing read back by an outside DXF reader.
#include <gtest/gtest.h>

#include "support/outside_check.h"

#include <cstdio>
#include <string>

namespace {

std::string run(const std::string &command, int *status = nullptr) { return testsupport::run_command(command, status); }

const std::string kSample = EXAMPLES_DIR "/sample.dxf";

TEST(KvdhostCli, test_command_adds_three_circles_that_an_outside_reader_finds) {
  if (!testsupport::have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
  const std::string out = testsupport::temp_path("cli_circles.dxf");
  int status = -1;
  run(std::string(KVDHOST_PATH) + " " + kSample + " -e '(c:test)' -o " + out, &status);
  ASSERT_EQ(status, 0);
  const std::string circles =
      run("/usr/bin/python3 -c 'import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
          "print(sorted((c.dxf.radius, tuple(c.dxf.center)) for c in d.modelspace().query(\"CIRCLE\") "
          "if tuple(c.dxf.center) == (10, 10, 0)))' " +
          out);
  EXPECT_EQ(circles, "[(12.5, (10.0, 10.0, 0.0)), (50.0, (10.0, 10.0, 0.0)), (100.0, (10.0, 10.0, 0.0))]\n");
  std::remove(out.c_str());
}

TEST(KvdhostCli, load_announces_sets_cmdecho_and_test3_prints_the_layer) {
  int status = -1;
  const std::string printed =
      run(std::string(KVDHOST_PATH) + " " + kSample + " -e '(getvar \"CMDECHO\")' -e test3", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(printed, "\nkvdut シーケンス図ツール: 関数 16 個を登録しました.\n0\n\nCLAYER=0\n");
}

// The add-on and the device list's round trip load by default, quietly for
// the second; --no-app loads neither.
TEST(KvdhostCli, both_applications_load_by_default_and_no_app_loads_neither) {
  const std::string call = " -e '(length (ads))' -e '(type kvd_export_devices)' -e '(type sds_attall)'";
  int status = -1;
  const std::string loaded = run(std::string(KVDHOST_PATH) + " " + kSample + call, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(loaded, "\nkvdut シーケンス図ツール: 関数 16 個を登録しました.\n2\nSUBR\nSUBR\n");
  const std::string none = run(std::string(KVDHOST_PATH) + " " + kSample + " --no-app" + call, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(none, "0\nnil\nnil\n");
}

TEST(KvdhostCli, unsaved_drawing_is_left_alone_and_bad_input_is_refused) {
  int status = -1;
  const std::string missing = run(std::string(KVDHOST_PATH) + " /nonexistent.dxf 2>&1", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(missing.find("/nonexistent.dxf"), std::string::npos) << missing;
  run(std::string(KVDHOST_PATH) + " --no-such-option 2>/dev/null", &status);
  EXPECT_EQ(status, 2);
  // A saved copy of an unmodified drawing is the same bytes.
  const std::string out = testsupport::temp_path("cli_copy.dxf");
  run(std::string(KVDHOST_PATH) + " " + kSample + " --no-app -o " + out, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(run("cmp " + kSample + " " + out + " && echo same"), "same\n");
  std::remove(out.c_str());
}

// Saving over the drawing's own file after another program changed it is
// refused unless forced; the other program's file stays.
TEST(KvdhostCli, a_save_over_a_file_changed_since_loading_is_refused_unless_forced) {
  const std::string drawing = testsupport::temp_path("cli_changed.dxf");
  run("cp " + kSample + " " + drawing);
  // The LISP writes the file anew while the host holds the drawing, as another program would.
  const std::string change =
      " -e '(progn (setq f (open \"" + drawing + "\" \"w\")) (write-line \"theirs\" f) (close f))'";
  int status = -1;
  const std::string said =
      run(std::string(KVDHOST_PATH) + " " + drawing + " --no-app" + change + " -o " + drawing + " 2>&1", &status);
  EXPECT_EQ(status, 1) << said;
  EXPECT_NE(said.find("another program changed the file since it was loaded; not saved over it"), std::string::npos)
      << said;
  EXPECT_EQ(run("cat " + drawing), "theirs\n");
  run(std::string(KVDHOST_PATH) + " " + kSample + " --no-app -o " + drawing + " 2>&1", &status);
  EXPECT_EQ(status, 0);  // another drawing's save over it is no such case
  run(std::string(KVDHOST_PATH) + " " + drawing + " --no-app" + change + " --force -o " + drawing + " 2>&1", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(run("cmp " + kSample + " " + drawing + " && echo same"), "same\n");
  std::remove(drawing.c_str());
}

// A form whose head is nil used to end kvdhost with a segmentation fault.
TEST(KvdhostCli, a_form_whose_head_is_nil_is_an_error_and_the_host_goes_on) {
  int status = -1;
  const std::string printed =
      run(std::string(KVDHOST_PATH) + " --no-app -e '(nil)' -e '(() 1)' -e '((car nil) 2)' -e '(+ 1 2)'", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(printed, "; error: bad function: nil\n; error: bad function: nil\n; error: bad function: nil\n3\n");
}

// Address space for kvdhost under a memory limit: enough to start and load the
// sample, far too little for a string doubled forty times.
constexpr int kMemoryLimitKiB = 150000;

// Running out of memory used to end kvdhost (std::bad_alloc was caught nowhere).
TEST(KvdhostCli, running_out_of_memory_is_an_error_and_the_drawing_stays_unharmed) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under a memory limit";
#endif
  const std::string limit = "ulimit -v " + std::to_string(kMemoryLimitKiB) + "; ";
  const std::string out = testsupport::temp_path("cli_oom.dxf");
  int status = -1;
  const std::string printed =
      run(limit + KVDHOST_PATH + " " + kSample +
              " --no-app -e '(setq s \"ab\")' -e '(repeat 40 (setq s (strcat s s)))' -e '(+ 1 2)' -o " + out,
          &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(printed, "\"ab\"\n; error: out of memory\n3\n");
  EXPECT_EQ(run("cmp " + kSample + " " + out + " && echo same"), "same\n");
  std::remove(out.c_str());

  // A drawing of 400,000 lines needs some 250 MB: refused with a message.
  const std::string big = testsupport::temp_path("cli_big.dxf");
  {
    std::string text = "  0\nSECTION\n  2\nENTITIES\n";
    for (int i = 0; i < 400000; ++i)
      text += "  0\nLINE\n  8\n0\n 10\n" + std::to_string(i) + "\n 20\n0\n 11\n1\n 21\n1\n";
    text += "  0\nENDSEC\n  0\nEOF\n";
    std::FILE *f = std::fopen(big.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  const std::string refused = run(limit + KVDHOST_PATH + " " + big + " --no-app 2>&1", &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(refused, "kvdhost: " + big + ": the drawing is too large to load (out of memory)\n");
  std::remove(big.c_str());
}

TEST(KvdhostCli, interactive_input_and_selections_come_from_the_terminal) {
  int status = -1;
  const std::string printed = run("printf '(+ 1 2)\\n(sslength (ssget))\\nALL\\n\\n' | " + std::string(KVDHOST_PATH) +
                                      " " + kSample + " --no-app -i",
                                  &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(printed.find("Command: 3\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Select objects: "), std::string::npos) << printed;
  // Every model-space entity of the sample, counted once.
  const std::string count = run(std::string(KVDHOST_PATH) + " " + kSample + " --no-app -e '(sslength (ssget \"X\"))'");
  EXPECT_NE(printed.find(count.substr(0, count.size() - 1) + " found\n"), std::string::npos) << printed << count;
}

TEST(KvdhostCli, picks_and_selections_answer_from_the_command_line) {
  const std::string printed =
      run(std::string(KVDHOST_PATH) + " " + kSample +
          " --no-app --select all --pick none -e '(sslength (ssget))' -e '(entsel)' -e '(ssget)'");
  EXPECT_NE(printed.find("Select objects: all\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Select object: none\nnil\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Select objects: *Cancel*\nnil\n"), std::string::npos) << printed;
}

}  // namespace

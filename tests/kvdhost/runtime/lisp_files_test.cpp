// LISP's text files in the host: UTF-8 on disk unless opened "ansi", code
// page 932 inside; and vl-sort, stable under the order it is given.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/dxf_builder.h"
#include "support/host_session.h"
#include "tests/support/outside_check.h"

namespace {

using testhost::Session;

std::string read(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LispFiles, lines_are_written_and_read_in_the_encoding_asked_for) {
  Session s(PROBE_PATH);
  const std::string path = testsupport::temp_path("lisp_files.txt");
  const struct {
    const char *encoding;
    std::string bytes;
  } cases[] = {
      {"", "配線\n2\n"},
      {" \"utf8\"", "配線\n2\n"},
      {" \"ansi\"", testhost::cp932("配線") + "\n2\n"},
  };
  for (const auto &c : cases) {
    s.run("(setq f (open \"" + path + "\" \"w\"" + c.encoding + "))");
    EXPECT_EQ(s.run("(write-line \"配線\" f)"), "\"配線\"\n");
    s.run("(write-line \"2\" f)");
    EXPECT_EQ(s.run("(close f)"), "nil\n");
    EXPECT_EQ(read(path), c.bytes) << c.encoding;
    s.run("(setq f (open \"" + path + "\" \"r\"" + c.encoding + "))");
    EXPECT_EQ(s.run("(list (read-line f) (read-line f) (read-line f))"), "(\"配線\" \"2\" nil)\n") << c.encoding;
    s.run("(close f)");
  }
  std::remove(path.c_str());
}

TEST(LispFiles, bad_uses_are_errors_and_a_missing_file_is_nil) {
  Session s(PROBE_PATH);
  const std::string path = testsupport::temp_path("lisp_files_bad.txt");
  EXPECT_EQ(s.run("(open \"/nonexistent/folder/x.txt\" \"r\")"), "nil\n");
  EXPECT_EQ(s.run("(open \"" + path + "\" \"x\")"), "; error: bad argument type: file mode: \"x\"\n");
  s.run("(setq f (open \"" + path + "\" \"w\"))");
  EXPECT_EQ(s.run("(read-line f)"), "; error: bad argument type: input file: <File: #1>\n");
  s.run("(close f)");
  EXPECT_EQ(s.run("(write-line \"x\" f)"), "; error: bad argument type: open file: <File: #1>\n");
  EXPECT_EQ(s.run("(type f)"), "FILE\n");
  std::remove(path.c_str());
}

// Japanese file and folder names: the drawing's name and folder reach LISP
// as code page 932 text, and the names LISP gives to load, xload and SCRIPT
// find the files.
TEST(LispFiles, japanese_names_of_files_and_folders_reach_lisp_and_are_found) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(testsupport::temp_path("図面"));
  fs::remove_all(folder);
  fs::create_directories(folder);
  testdxf::Builder b;
  b.line({0, 0}, {10, 0});
  const std::string drawing = (folder / "タイプ.dxf").string();
  ASSERT_TRUE(b.save(drawing));
  std::ofstream(folder / "読込.lsp") << "(setq loaded \"読込\")\n";
  std::ofstream(folder / "円.scr") << "(setq scripted 1)\n";
  fs::copy_file(PROBE_PATH, folder / "試験.so");

  Session s(PROBE_PATH);
  std::string error;
  ASSERT_TRUE(s.host.open_drawing(drawing, error)) << error;
  EXPECT_EQ(s.run("(getvar \"DWGNAME\")"), "\"タイプ.dxf\"\n");
  EXPECT_EQ(s.run("(getvar \"DWGPREFIX\")"), "\"" + folder.string() + "/\"\n");
  EXPECT_EQ(s.run("(load (strcat (getvar \"DWGPREFIX\") \"読込.lsp\"))"), "\"読込\"\n");
  s.run("SCRIPT " + (folder / "円.scr").string());
  EXPECT_EQ(s.run("!scripted"), "1\n");
  const std::string app = (folder / "試験.so").string();
  EXPECT_EQ(s.run("(xload \"" + app + "\")"), "\nprobe: 16 functions\n\"" + app + "\"\n");
  EXPECT_EQ(s.run("(xunload \"" + app + "\")"), "\"" + app + "\"\n");
  fs::remove_all(folder);
}

// A report written with "w" replaces the old one whole at close, and a file
// that cannot take it is an error there, never a success; the old report is
// kept until then.
TEST(LispFiles, a_written_file_is_replaced_whole_at_close_and_a_failure_is_an_error) {
  Session s(PROBE_PATH);
  const std::string path = testsupport::temp_path("lisp_files_report.txt");
  std::ofstream(path) << "old report\n";
  s.run("(setq f (open \"" + path + "\" \"w\"))");
  s.run("(write-line \"new report\" f)");
  EXPECT_EQ(read(path), "old report\n");
  EXPECT_EQ(s.run("(close f)"), "nil\n");
  EXPECT_EQ(read(path), "new report\n");

  s.run("(setq f (open \"/dev/full\" \"w\"))");
  EXPECT_EQ(s.run("(write-line \"lost\" f)"), "\"lost\"\n");
  EXPECT_EQ(s.run("(close f)"), "; error: close: /dev/full: cannot write: No space left on device\n");
  s.run("(setq f (open \"/dev/full\" \"a\"))");
  s.run("(write-line \"lost\" f)");
  EXPECT_EQ(s.run("(close f)"), "; error: close: /dev/full: cannot write: No space left on device\n");
  EXPECT_EQ(s.run("(open \"/nonexistent/folder/report.txt\" \"w\")"), "nil\n");
  std::remove(path.c_str());
}

// Hosts of a batch appending to one file at once: every line arrives whole.
TEST(LispFiles, hosts_appending_to_one_file_at_once_keep_every_line_whole) {
  constexpr int kHosts = 4, kLines = 3000;
  const std::string kTail = " writes a line long enough to cross a buffer now and then";
  const std::string path = testsupport::temp_path("lisp_files_append.txt");
  std::remove(path.c_str());
  std::string command;
  for (int h = 0; h < kHosts; ++h)
    command += std::string(KVDHOST_PATH) + " --no-app -e '(progn (setq f (open \"" + path + "\" \"a\")) (repeat " +
               std::to_string(kLines) + " (write-line \"host " + std::to_string(h) + kTail +
               "\" f)) (close f))' >/dev/null & ";
  testsupport::run_command(command + "wait");
  std::ifstream in(path);
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines)
    ASSERT_TRUE(line.size() == 6 + kTail.size() && line.rfind("host ", 0) == 0 && line.substr(6) == kTail)
        << "line " << lines + 1 << ": " << line;
  EXPECT_EQ(lines, kHosts * kLines);
  std::remove(path.c_str());
}

// A script that leaves a file open: what it wrote is written when it ends.
TEST(LispFiles, a_script_leaves_no_file_open_and_what_it_wrote_is_written) {
  Session s(PROBE_PATH);
  const std::string path = testsupport::temp_path("lisp_files_script.txt");
  const std::string script = testsupport::temp_path("lisp_files_script.lsp");
  std::ofstream(script) << "(setq f (open \"" + path + "\" \"w\"))\n(write-line \"from the script\" f)\n";
  std::string error;
  ASSERT_TRUE(s.host.run_script(script, error)) << error;
  EXPECT_EQ(read(path), "from the script\n");
  EXPECT_EQ(s.run("(write-line \"late\" f)").rfind("; error: bad argument type: open file: ", 0), 0u);
  std::remove(path.c_str());
  std::remove(script.c_str());
}

// The fuzz targets' sandbox: with a folder set, LISP reaches files inside it
// (relative names from it) and nothing else, and loads no application.
TEST(LispFiles, with_a_file_root_nothing_outside_it_is_reached) {
  namespace fs = std::filesystem;
  const fs::path root = testsupport::temp_path("lisp_files_root");
  fs::remove_all(root);
  fs::create_directories(root / "sub");
  Session s(PROBE_PATH);
  s.host.file_root = root.string();
  s.run("(setq f (open \"sub/inside.txt\" \"w\")) (write-line \"in\" f) (close f)");
  EXPECT_EQ(read((root / "sub" / "inside.txt").string()), "in\n");
  const struct {
    const char *name;
  } outside[] = {{"../escaped.txt"}, {"sub/../../escaped.txt"}, {"/tmp/escaped.txt"}, {"."}};
  for (const auto &c : outside)
    EXPECT_EQ(s.run(std::string("(open \"") + c.name + "\" \"w\")"),
              std::string("; error: ") + c.name + ": outside the folder files are allowed in\n")
        << c.name;
  EXPECT_EQ(s.run("(load \"/etc/hostname\" 'refused)"), "REFUSED\n");
  EXPECT_EQ(s.run("(xload \"" PROBE_PATH "\" 'refused)"), "REFUSED\n");
  EXPECT_FALSE(fs::exists(root.parent_path() / "escaped.txt"));
  fs::remove_all(root);
}

// A file no LISP value names any more is closed: what was written is
// written, and its handle is not held for ever.
TEST(LispFiles, a_file_no_value_names_is_closed) {
  Session s(PROBE_PATH);
  const std::string path = testsupport::temp_path("lisp_files_dropped.txt");
  s.run("(progn (setq f (open \"" + path + "\" \"w\")) (write-line \"kept\" f) (setq g f))");
  s.run("(setq f nil)");
  EXPECT_EQ(read(path), "");  // g still names it
  s.run("(setq g nil)");
  EXPECT_EQ(read(path), "kept\n");
  std::remove(path.c_str());
}

// What programs start with: (vl-load-com), (load "name") without ".lsp",
// found in the drawing's folder, and findfile.
TEST(LispFiles, load_and_findfile_look_in_the_drawings_folder_and_add_lsp) {
  namespace fs = std::filesystem;
  const fs::path folder = testsupport::temp_path("lisp_files_find");
  fs::remove_all(folder);
  fs::create_directories(folder);
  testdxf::Builder b;
  b.line({0, 0}, {1, 0});
  ASSERT_TRUE(b.save((folder / "sheet.dxf").string()));
  std::ofstream(folder / "helper.lsp") << "(setq helped 1)\n";
  Session s(PROBE_PATH);
  std::string error;
  ASSERT_TRUE(s.host.open_drawing((folder / "sheet.dxf").string(), error)) << error;
  EXPECT_EQ(s.run("(vl-load-com)"), "nil\n");
  EXPECT_EQ(s.run("(load \"helper\")"), "1\n");
  EXPECT_EQ(s.run("(findfile \"helper.lsp\")"), "\"" + (folder / "helper.lsp").string() + "\"\n");
  EXPECT_EQ(s.run("(findfile \"nothing.lsp\")"), "nil\n");
  EXPECT_EQ(s.run("(load \"nothing\" 'missing)"), "MISSING\n");
  // The folders of KVD_LISP_PATH come after the drawing's, in their order.
  const fs::path first = folder / "first", second = folder / "second";
  fs::create_directories(first);
  fs::create_directories(second);
  std::ofstream(second / "tool.lsp") << "(setq tool 2)\n";
  std::ofstream(second / "helper.lsp") << "(setq helped 2)\n";
  ::setenv("KVD_LISP_PATH", (first.string() + ":" + second.string()).c_str(), 1);
  EXPECT_EQ(s.run("(load \"tool\")"), "2\n");
  EXPECT_EQ(s.run("(load \"helper\")"), "1\n");  // the drawing's folder first
  EXPECT_EQ(s.run("(findfile \"tool.lsp\")"), "\"" + (second / "tool.lsp").string() + "\"\n");
  ::unsetenv("KVD_LISP_PATH");
  EXPECT_EQ(s.run("(findfile \"tool.lsp\")"), "nil\n");
  fs::remove_all(folder);
}

TEST(LispFiles, vl_sort_keeps_equal_elements_in_their_order) {
  Session s(PROBE_PATH);
  EXPECT_EQ(s.run("(vl-sort '((2 . \"a\") (1 . \"b\") (2 . \"c\") (1 . \"d\")) "
                  "'(lambda (x y) (< (car x) (car y))))"),
            "((1 . \"b\") (1 . \"d\") (2 . \"a\") (2 . \"c\"))\n");
  EXPECT_EQ(s.run("(vl-sort '(\"b\" \"a\") '<)"), "(\"a\" \"b\")\n");
  EXPECT_EQ(s.run("(vl-sort nil '<)"), "nil\n");
}

}  // namespace

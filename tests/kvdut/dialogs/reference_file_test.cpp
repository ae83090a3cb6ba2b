// The reference files without a dialog: the folder they are read from, the
// line ends and the NUL that ends the text, the kind filter and the shown
// TABs, the chosen line's two values, and files that are missing or cannot
// be read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <utility>
#include <vector>

#include "kvdut/dialogs/refdata/reference_file.h"
#include "support/dxf_builder.h"

namespace {

using testdxf::sjis;
using Lines = std::vector<std::string>;

TEST(ReferenceFile, the_folder_is_the_add_ons_path_up_to_its_last_separator) {
  const std::pair<const char *, const char *> cases[] = {
      {"/opt/kvd/libkvdut.so", "/opt/kvd/"},
      {"C:\\ICAD\\KVDUT.DLL", "C:\\ICAD\\"},
      {"libkvdut.so", ""},
      {"", ""},
      {"/libkvdut.so", "/"},
  };
  for (const auto &[path, folder] : cases) EXPECT_EQ(reference_folder(path), folder) << path;
}

// Files saved by today's editors are UTF-8, with or without the byte-order
// mark; code page 932 files are read as they are.
TEST(ReferenceFile, utf8_files_read_as_code_page_932_and_code_page_932_files_as_they_are) {
  const std::pair<std::string, std::string> cases[] = {
      {"PL\t\xE8\xB5\xA4\r\n", sjis("PL\t赤\r\n")},                // UTF-8
      {"\xEF\xBB\xBFPL\t\xE8\xB5\xA4\r\n", sjis("PL\t赤\r\n")},    // UTF-8 with its mark
      {sjis("PL\t赤\tｱｶ\r\n"), sjis("PL\t赤\tｱｶ\r\n")},            // code page 932
      {"XY\tA-100\r\n", "XY\tA-100\r\n"},                          // ASCII either way
      {std::string("PL\t\xE8\xB5\xA4\0\xff", 8), sjis("PL\t赤")},  // a NUL ends the text
  };
  for (const auto &[bytes, text] : cases) EXPECT_EQ(reference_text(bytes), text) << bytes;
}

TEST(ReferenceFile, cr_lf_and_cr_lf_line_ends_give_the_same_lines_and_a_nul_ends_the_text) {
  const Lines expected = {"PL\tRED", "", "XY\tA-100", "last"};
  for (const char *text :
       {"PL\tRED\r\n\r\nXY\tA-100\r\nlast", "PL\tRED\n\nXY\tA-100\nlast\n", "PL\tRED\r\rXY\tA-100\rlast\r"})
    EXPECT_EQ(reference_lines(text), expected) << text;
  EXPECT_EQ(reference_lines(std::string("PL\tRED\nPL\tG\0RN\nPL\tBLU\n", 21)), (Lines{"PL\tRED", "PL\tG"}));
  EXPECT_EQ(reference_lines(""), Lines{});
}

// Only lines that begin with the kind and a TAB, byte for byte with case.
TEST(ReferenceFile, a_kind_is_offered_only_the_lines_that_begin_with_it_and_a_tab) {
  const Lines file = {"PL\tRED",     "XY\tA-100\tACME\tnote",
                      "XY\tA-100\t", "XY\t\tACME",
                      "XYZ\tB",      "xy\tC",
                      "XY",          "\tno kind",
                      "XY\t",        " XY\tD",
                      "\t",          sjis("PL\t赤\tオムロン")};
  struct Case {
    const char *kind;
    Lines offered;
  };
  const Case cases[] = {
      {"PL", {"RED", sjis("赤\t  オムロン")}},
      {"XY", {"A-100\t  ACME\t  note", "A-100\t  ", "\t  ACME", ""}},
      {"", {"no kind", ""}},
      {"QQ", {}},
  };
  for (const Case &c : cases) EXPECT_EQ(offered_lines(file, c.kind), c.offered) << c.kind;
}

// A value is there when its text before trimming is not empty: a TAB at
// the line's end leaves a second value of only the two shown spaces.
TEST(ReferenceFile, a_chosen_line_gives_its_first_two_values_trimmed) {
  struct Case {
    const char *line;  // as offered
    ReferenceFields fields;
  };
  const Case cases[] = {
      {"RED", {"RED", true, "", false}},
      {"A-100\t  ACME\t  note", {"A-100", true, "ACME", true}},
      {"A-100\t  ", {"A-100", true, "", true}},
      {"\t  ACME", {"", false, "ACME", true}},
      {"", {"", false, "", false}},
      {" \x01 AC 100V \t   x  ", {"AC 100V", true, "x", true}},
  };
  for (const Case &c : cases) {
    const ReferenceFields got = split_offered_line(c.line);
    EXPECT_EQ(got.first, c.fields.first) << c.line;
    EXPECT_EQ(got.has_first, c.fields.has_first) << c.line;
    EXPECT_EQ(got.second, c.fields.second) << c.line;
    EXPECT_EQ(got.has_second, c.fields.has_second) << c.line;
  }
  // A trailing byte of a double-byte character is never taken for a blank.
  EXPECT_EQ(split_offered_line(sjis("ソ\t  表")).second, sjis("表"));
}

std::string temp_path(const char *name) {
  return ::testing::TempDir() + "reference_" + std::to_string(::getpid()) + "_" + name;
}

TEST(ReferenceFile, a_file_is_read_whole_and_a_missing_one_or_a_folder_is_no_file) {
  const std::string path = temp_path("kvdtypes.txt");
  const std::string bytes("PL\tRED\r\n\0tail", 13);
  std::ofstream(path, std::ios::binary) << bytes;
  std::string text, reason;
  EXPECT_EQ(read_reference_file(path, text, reason), ReferenceRead::Read);
  EXPECT_EQ(text, bytes);
  std::remove(path.c_str());
  text = "kept";
  EXPECT_EQ(read_reference_file(path, text, reason), ReferenceRead::Missing);
  EXPECT_EQ(read_reference_file(path + "/below", text, reason), ReferenceRead::Missing);
  const std::string folder = temp_path("folder");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  EXPECT_EQ(read_reference_file(folder, text, reason), ReferenceRead::Missing);
  ::rmdir(folder.c_str());
  EXPECT_EQ(text, "kept");
}

// A pipe (which would wait for a writer) and a file whose reading fails are
// reported with a reason; the text is left as it was.
TEST(ReferenceFile, a_file_that_cannot_be_read_is_reported_with_its_reason) {
  const std::string fifo = temp_path("fifo.txt"), failing = temp_path("failing.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/proc/self/mem", failing.c_str()), 0);  // reading offset 0 fails
  for (const std::string &path : {fifo, failing}) {
    std::string text = "kept", reason;
    EXPECT_EQ(read_reference_file(path, text, reason), ReferenceRead::Unreadable) << path;
    EXPECT_FALSE(reason.empty()) << path;
    EXPECT_EQ(text, "kept") << path;
    std::remove(path.c_str());
  }
}

// The example files are copied beside the add-on, where it reads them:
// part numbers and makers, specifications and lamp colours for the sample's
// kinds, in code page 932.
TEST(ReferenceFile, the_example_files_lie_beside_the_add_on_with_lines_for_its_kinds) {
  const std::string folder = reference_folder(KVDUT_PATH);
  struct Case {
    const char *file, *kind;
    std::string line;  // one of the lines offered
  };
  const Case cases[] = {
      {kTypesFile, "PL", sjis("AR22F0L\t  富士電機\t  LED AC/DC")},
      {kTypesFile, "CR", sjis("MY4N\t  オムロン\t  4c ソケットPYF14A")},
      {kTypesFile, "MC", sjis("SC-E1\t  富士電機\t  3a1b")},
      {kTypesFile, "PB", sjis("AR22V2R\t  富士電機\t  非常停止 φ40")},
      {kVoltsFile, "CR", "DC24V"},
      {kVoltsFile, "TH", "2.8-4.2A"},
      {kColourFile, "PL", sjis("赤\t  運転")},
  };
  for (const Case &c : cases) {
    std::string text, reason;
    ASSERT_EQ(read_reference_file(folder + c.file, text, reason), ReferenceRead::Read) << c.file << " " << reason;
    const std::vector<std::string> offered = offered_lines(reference_lines(text), c.kind);
    EXPECT_NE(std::find(offered.begin(), offered.end(), c.line), offered.end()) << c.file << " " << c.kind;
  }
}

}  // namespace

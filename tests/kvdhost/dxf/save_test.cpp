// Saving goes through a temporary file beside the target: a failed save
// leaves the old drawing and no stray file.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kvdhost/dxf/dxf.h"
#include "tests/support/dxf_builder.h"

namespace {

namespace fs = std::filesystem;
using host::db::Drawing;

// Saves a parsed drawing into a private folder and then looks at the disk: what the target holds,
// its permissions, and how many entries the folder has, which is how a leftover temporary file
// would show. The fixture builds the folder and the drawing anew for each test and removes the
// folder afterwards. The failing saves are provoked through the file system itself, by a missing
// folder, a folder in the target's place and a limit on file size.
std::string read_file(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class Save : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    // What an earlier run with the same id left behind is cleared first, because the tests count
    // entries.
    dir_ = fs::path(::testing::TempDir()) / ("dxf_save_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    testdxf::Builder b;
    // Two hundred lines make the drawing far larger than the 1024 byte limit that a later test
    // sets.
    for (int i = 0; i < 200; ++i) b.line({0, 0}, {static_cast<double>(i), 1});
    std::string error;
    ASSERT_TRUE(host::dxf::parse_dxf(b.str(), "new.dxf", drawing_, error)) << error;
  }
  void TearDown() override { fs::remove_all(dir_); }

  size_t files_in_dir() const {
    // Counts direct entries only: a subfolder is one, whatever it holds.
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  fs::path dir_;
  Drawing drawing_;
};

TEST_F(Save, replaces_the_old_file_and_leaves_nothing_else) {
  fs::path target = dir_ / "a.dxf";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the save begins.
  std::ofstream(target) << "old";
  // Mode 0640 differs from the 0644 a new file gets under the common umask of 022, so a
  // replacement that did not take over the old mode would show.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::string error;
  ASSERT_TRUE(host::dxf::save_dxf(drawing_, target.string(), error)) << error;
  EXPECT_EQ(read_file(target), drawing_.source());
  EXPECT_EQ(files_in_dir(), 1u);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(Save, saving_through_a_symbolic_link_writes_its_target_and_keeps_the_link) {
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::create_directory(dir_ / "other");
  fs::path target = dir_ / "other" / "a.dxf";
  std::ofstream(target) << "old";
  fs::permissions(target, mode);
  // A relative link is resolved from the folder it lies in, not from the working directory. The
  // chained link leads through this one, and the dangling one names a file that the save has to
  // create.
  fs::create_symlink("other/a.dxf", dir_ / "relative.dxf");
  fs::create_symlink(dir_ / "relative.dxf", dir_ / "chained.dxf");
  fs::create_symlink(dir_ / "other" / "new.dxf", dir_ / "dangling.dxf");
  for (const char *link : {"relative.dxf", "chained.dxf", "dangling.dxf"}) {
    std::string error;
    ASSERT_TRUE(host::dxf::save_dxf(drawing_, (dir_ / link).string(), error)) << link << ": " << error;
    // is_symlink looks at the link itself, while read_file below follows it, so the pair tells a
    // kept link from one replaced by a plain file.
    EXPECT_TRUE(fs::is_symlink(dir_ / link)) << link;
    EXPECT_EQ(read_file(dir_ / link), drawing_.source()) << link;
  }
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, mode);
  EXPECT_EQ(read_file(dir_ / "other" / "new.dxf"), drawing_.source());
  EXPECT_EQ(files_in_dir(), 4u);  // other/ and the three links
  // Just a.dxf and new.dxf: no temporary may remain in the folder the links lead to either.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "other"), fs::directory_iterator()), 2);
}

TEST_F(Save, a_missing_folder_fails_with_the_path) {
  fs::path target = dir_ / "no" / "such" / "a.dxf";
  std::string error;
  EXPECT_FALSE(host::dxf::save_dxf(drawing_, target.string(), error));
  EXPECT_NE(error.find(target.string()), std::string::npos) << error;
  // Also shows that the save did not create the missing parent folders.
  EXPECT_EQ(files_in_dir(), 0u);
}

TEST_F(Save, a_failed_rename_keeps_the_target_and_removes_the_temporary) {
  fs::path target = dir_ / "taken.dxf";
  fs::create_directory(target);  // a folder cannot be replaced by a file
  // The content makes it visible if the folder were emptied or replaced on the way.
  std::ofstream(target / "inside") << "keep";
  std::string error;
  EXPECT_FALSE(host::dxf::save_dxf(drawing_, target.string(), error));
  EXPECT_NE(error.find("taken.dxf"), std::string::npos) << error;
  EXPECT_EQ(read_file(target / "inside"), "keep");
  EXPECT_EQ(files_in_dir(), 1u);
}

TEST_F(Save, a_failed_write_keeps_the_old_file) {
  fs::path target = dir_ / "a.dxf";
  std::ofstream(target) << "old drawing";
  // A file size limit makes the write fail part way (EFBIG instead of a signal).
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard one stays, so the process can raise the soft limit
  // again without privileges.
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  // The result is kept and checked later, because the limit holds for the whole process: it and
  // the signal handler must be restored before any check can write output or leave the test.
  bool ok = host::dxf::save_dxf(drawing_, target.string(), error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(read_file(target), "old drawing");
  EXPECT_EQ(files_in_dir(), 1u);
}

}  // namespace

// The atomic file write: the target replaced whole, links and mode kept, and
// nothing left behind by a write that fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "filesafe/atomic_write.h"

namespace {

namespace fs = std::filesystem;
constexpr fs::perms kUnusualMode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;

std::string read_file(const fs::path &p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

fs::perms mode_of(const fs::path &p) { return fs::status(p).permissions() & fs::perms::all; }

// The names in a folder, sorted, as "a b/ c" (folders marked).
std::string listing(const fs::path &folder) {
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string() + (e.is_directory() && !e.is_symlink() ? "/" : ""));
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto &n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

// Runs `write` as a user whom a folder's permissions bind: in a child process
// that drops root's rights to nobody's when run as root. Its result, with the
// message in `error`.
bool write_without_root(const std::function<bool(std::string &)> &write, std::string &error) {
  if (::geteuid() != 0) return write(error);
  int out[2];
  if (::pipe(out) != 0) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(2);
    std::string message;
    const bool ok = write(message);
    (void)!::write(out[1], message.data(), message.size());
    ::_exit(ok ? 0 : 1);
  }
  ::close(out[1]);
  error.clear();
  char buffer[512];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) error.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not run as nobody";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class AtomicWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("filesafe_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Nobody (see write_without_root) must reach the folder.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    for (const auto &e : fs::recursive_directory_iterator(dir_))
      if (e.is_directory() && !e.is_symlink()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(AtomicWrite, writes_the_file_whole_and_leaves_nothing_else) {
  const auto umask_now = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
  }();
  const struct {
    const char *name;
    std::function<void(const fs::path &dir)> before;  // what lies at the path first
    const char *file;                                 // the file written, from the folder
    fs::perms mode;                                   // its mode afterwards
    const char *listing;                              // the folder afterwards
  } cases[] = {
      {"new.txt", [](const fs::path &) {}, "new.txt", static_cast<fs::perms>(0666 & ~umask_now), "new.txt"},
      {"old.txt",
       [](const fs::path &dir) {
         std::ofstream(dir / "old.txt") << "old content, longer than the new";
         fs::permissions(dir / "old.txt", kUnusualMode);
       },
       "old.txt", kUnusualMode, "old.txt"},
      {"link.txt",  // the link stays; the file it leads to is replaced
       [](const fs::path &dir) {
         fs::create_directory(dir / "real");
         std::ofstream(dir / "real" / "file.txt") << "old";
         fs::permissions(dir / "real" / "file.txt", kUnusualMode);
         fs::create_symlink("real/file.txt", dir / "link.txt");
       },
       "real/file.txt", kUnusualMode, "link.txt real/"},
      {"chained.txt",  // a link to a link, the last one absolute
       [](const fs::path &dir) {
         std::ofstream(dir / "file.txt") << "old";
         fs::permissions(dir / "file.txt", kUnusualMode);
         fs::create_symlink(dir / "file.txt", dir / "middle.txt");
         fs::create_symlink("middle.txt", dir / "chained.txt");
       },
       "file.txt", kUnusualMode, "chained.txt file.txt middle.txt"},
      {"dangling.txt",  // a link to a missing file makes that file
       [](const fs::path &dir) { fs::create_symlink("made.txt", dir / "dangling.txt"); }, "made.txt",
       static_cast<fs::perms>(0666 & ~umask_now), "dangling.txt made.txt"},
  };
  for (const auto &c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.before(dir_);
    const std::string path = (dir_ / c.name).string();
    std::string error;
    ASSERT_TRUE(filesafe::write_file_atomically(path, std::string_view("new content"), error))
        << c.name << ": " << error;
    EXPECT_EQ(read_file(dir_ / c.file), "new content") << c.name;
    EXPECT_EQ(read_file(path), "new content") << c.name;
    EXPECT_EQ(mode_of(dir_ / c.file), c.mode) << c.name;
    EXPECT_EQ(listing(dir_), c.listing) << c.name;
    if (fs::is_directory(dir_ / "real")) {
      EXPECT_EQ(listing(dir_ / "real"), "file.txt") << c.name;
    }
  }
}

TEST_F(AtomicWrite, content_streams_through_the_descriptor_in_pieces) {
  const std::string path = (dir_ / "big.txt").string();
  std::string expected;
  std::string error;
  ASSERT_TRUE(filesafe::write_file_atomically(
      path,
      [&expected](int fd) {
        for (int i = 0; i < 10000; ++i) {
          const std::string line = "line " + std::to_string(i) + "\n";
          expected += line;
          if (!filesafe::write_all(fd, line)) return false;
        }
        return true;
      },
      error))
      << error;
  EXPECT_EQ(read_file(path), expected);
  EXPECT_EQ(listing(dir_), "big.txt");
}

// A device or a pipe cannot be replaced by a file: it is written in place,
// and a device that refuses the bytes is a failure, never a success (a link
// to /dev/full once reported a full disk as saved).
TEST_F(AtomicWrite, a_device_or_a_pipe_is_written_in_place) {
  std::string error;
  fs::create_symlink("/dev/full", dir_ / "full.csv");
  EXPECT_FALSE(filesafe::write_file_atomically((dir_ / "full.csv").string(), std::string_view("rows"), error));
  EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_TRUE(filesafe::write_file_atomically("/dev/null", std::string_view("rows"), error)) << error;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  const fs::path pipe = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = read_file(pipe); });
  EXPECT_TRUE(filesafe::write_file_atomically(pipe.string(), std::string_view("through the pipe"), error)) << error;
  reader.join();
  EXPECT_EQ(received, "through the pipe");
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(listing(dir_), "full.csv pipe");
}

// A save killed part way leaves its temporary file; the next save of the
// same file removes it, but not a running save's, a fresh one or another
// file's.
TEST_F(AtomicWrite, the_next_save_removes_what_a_killed_save_left) {
  const auto make = [this](const std::string &name, bool old) {
    std::ofstream(dir_ / name) << "part of a save";
    if (!old) return;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 120, 0}};
    ::utimensat(AT_FDCWD, (dir_ / name).c_str(), times, 0);
  };
  make("old.txt.AbCdE1", true);   // killed: removed
  make("old.txt.XyZ123", true);   // a save still running holds it
  make("old.txt.Fresh1", false);  // made a moment ago
  make("old.txt.bak", true);      // not a temporary name
  make("other.txt.AbCdE1", true);
  const int running = ::open((dir_ / "old.txt.XyZ123").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(running, LOCK_EX), 0);
  std::string error;
  ASSERT_TRUE(filesafe::write_file_atomically((dir_ / "old.txt").string(), std::string_view("new"), error)) << error;
  ::close(running);
  EXPECT_EQ(listing(dir_), "old.txt old.txt.Fresh1 old.txt.XyZ123 old.txt.bak other.txt.AbCdE1");
  EXPECT_EQ(read_file(dir_ / "old.txt"), "new");
}

TEST_F(AtomicWrite, a_failed_write_leaves_the_old_file_and_no_temporary_one) {
  const struct {
    const char *name;
    std::function<void(const fs::path &dir)> before;
    std::function<bool(std::string &error)> write;  // what is tried, and its message
    const char *reason;                             // the end of the message
    const char *listing;
  } cases[] = {
      {"a failing writer", [](const fs::path &) {},
       [this](std::string &error) {
         return filesafe::write_file_atomically((dir_ / "old.txt").string(),
                                                [](int fd) { return filesafe::write_all(fd, "half") && false; }, error);
       },
       "the content could not be written", "old.txt"},
      {"a writer that says why", [](const fs::path &) {},
       [this](std::string &error) {
         return filesafe::write_file_atomically((dir_ / "old.txt").string(),
                                                [](int fd) {
                                                  filesafe::write_all(fd, "half");
                                                  errno = ENOSPC;
                                                  return false;
                                                },
                                                error);
       },
       std::strerror(ENOSPC), "old.txt"},
      {"a read-only folder",
       [](const fs::path &dir) {
         fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                         fs::perm_options::remove);
       },
       [this](std::string &error) {
         return write_without_root(
             [this](std::string &message) {
               return filesafe::write_file_atomically((dir_ / "old.txt").string(), std::string_view("new"), message);
             },
             error);
       },
       std::strerror(EACCES), "old.txt"},
      {"a folder in the file's place", [](const fs::path &dir) { fs::create_directory(dir / "taken"); },
       [this](std::string &error) {
         return filesafe::write_file_atomically((dir_ / "taken").string(), std::string_view("new"), error);
       },
       std::strerror(EISDIR), "old.txt taken/"},
      {"a missing folder", [](const fs::path &) {},
       [this](std::string &error) {
         return filesafe::write_file_atomically((dir_ / "no" / "old.txt").string(), std::string_view("new"), error);
       },
       std::strerror(ENOENT), "old.txt"},
  };
  for (const auto &c : cases) {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    std::ofstream(dir_ / "old.txt") << "old";
    c.before(dir_);
    std::string error;
    EXPECT_FALSE(c.write(error)) << c.name;
    // "PATH: cannot save: REASON", the path as given.
    EXPECT_EQ(error.rfind(dir_.string(), 0), 0u) << c.name << ": " << error;
    EXPECT_NE(error.find(": cannot save: "), std::string::npos) << c.name << ": " << error;
    EXPECT_TRUE(error.ends_with(c.reason)) << c.name << ": " << error;
    EXPECT_EQ(read_file(dir_ / "old.txt"), "old") << c.name;
    EXPECT_EQ(listing(dir_), c.listing) << c.name;
  }
}

}  // namespace

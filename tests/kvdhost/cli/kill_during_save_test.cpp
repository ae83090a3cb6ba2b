// A host killed while it saves a large drawing over its own file: at every
// moment of the save the file is the old drawing or the new one, never a
// part, and the next save clears what the killed one left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "support/outside_check.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kDrawingBytes = 100u << 20;  // at least this much drawing
constexpr int kKills = 30;

// A drawing of lines, written straight as text: quicker than a builder for 100 MB.
void write_large_drawing(const std::string &path) {
  std::ofstream out(path, std::ios::binary);
  out << "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n";
  size_t written = 0;
  for (uint64_t handle = 0x100; written < kDrawingBytes; ++handle) {
    char line[256];
    const int n =
        std::snprintf(line, sizeof line,
                      "  0\r\nLINE\r\n  5\r\n%llX\r\n  8\r\nWIRES\r\n 10\r\n%llu.5\r\n 20\r\n10.0\r\n 30\r\n0.0\r\n"
                      " 11\r\n%llu.5\r\n 21\r\n20.0\r\n 31\r\n0.0\r\n",
                      static_cast<unsigned long long>(handle), static_cast<unsigned long long>(handle),
                      static_cast<unsigned long long>(handle + 1));
    out.write(line, n);
    written += static_cast<size_t>(n);
  }
  out << "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
}

// The host that loads `path`, changes one line's layer and saves over it; its pid.
pid_t start_save(const std::string &path) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::freopen("/dev/null", "w", stdout);
    ::freopen("/dev/null", "w", stderr);
    ::execl(KVDHOST_PATH, KVDHOST_PATH, path.c_str(), "--no-app", "-e",
            "(progn (setq e (entget (entnext))) (entmod (subst (cons 8 \"CHANGED\") (assoc 8 e) e)))", "-o",
            path.c_str(), static_cast<char *>(nullptr));
    ::_exit(127);
  }
  return pid;
}

// True when a temporary file of a save of `path` is in its folder.
bool save_under_way(const std::string &path) {
  const std::string base = fs::path(path).filename().string() + ".";
  for (const auto &entry : fs::directory_iterator(fs::path(path).parent_path()))
    if (entry.path().filename().string().rfind(base, 0) == 0) return true;
  return false;
}

bool same_file(const std::string &a, const std::string &b) {
  int status = -1;
  testsupport::run_command("cmp -s '" + a + "' '" + b + "'", &status);
  return status == 0;
}

TEST(KillDuringSave, the_file_is_always_the_old_drawing_or_the_new_one) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "100 MB loads take too long under the sanitizers; the plain build runs this";
#endif
  const fs::path folder = testsupport::temp_path("kill_during_save");
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string old_drawing = (folder / "old.dxf").string(), new_drawing = (folder / "new.dxf").string();
  const std::string target = (folder / "set" / "drawing.dxf").string();
  fs::create_directories(folder / "set");
  write_large_drawing(old_drawing);
  ASSERT_GE(fs::file_size(old_drawing), kDrawingBytes);
  // The new drawing: what a save that is not killed leaves.
  fs::copy_file(old_drawing, new_drawing);
  int status = -1;
  ::waitpid(start_save(new_drawing), &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_FALSE(same_file(old_drawing, new_drawing));

  std::mt19937 random(20261216);
  int killed_saving = 0, old_seen = 0, new_seen = 0;
  for (int round = 0; round < kKills; ++round) {
    fs::copy_file(old_drawing, target, fs::copy_options::overwrite_existing);
    const pid_t host = start_save(target);
    // Wait for the save to begin (its temporary file), then kill it somewhere inside.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!save_under_way(target) && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool saving = save_under_way(target);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 300)(random)));
    ::kill(host, SIGKILL);
    ::waitpid(host, &status, 0);
    killed_saving += saving;
    const bool is_old = same_file(target, old_drawing), is_new = !is_old && same_file(target, new_drawing);
    EXPECT_TRUE(is_old || is_new) << "round " << round << ": the file is neither drawing";
    old_seen += is_old;
    new_seen += is_new;
  }
  RecordProperty("kills_during_save", killed_saving);
  std::printf("%d kills, %d during the save: the old drawing %d times, the new one %d times, never a part\n", kKills,
              killed_saving, old_seen, new_seen);
  EXPECT_GT(killed_saving, kKills / 2);
  // The next save clears what the killed ones left.
  fs::copy_file(old_drawing, target, fs::copy_options::overwrite_existing);
  for (const auto &entry : fs::directory_iterator(folder / "set")) {
    const std::string name = entry.path().string();
    if (name != target) fs::last_write_time(name, fs::file_time_type::clock::now() - std::chrono::minutes(5));
  }
  ::waitpid(start_save(target), &status, 0);
  EXPECT_TRUE(same_file(target, new_drawing));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "set"), fs::directory_iterator()), 1);
  fs::remove_all(folder);
}

}  // namespace

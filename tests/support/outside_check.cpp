// Shell commands and python3-ezdxf for outside checks.
#include "outside_check.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <unistd.h>

#include <cstdio>

namespace testsupport {
namespace {

constexpr const char *kPython = "/usr/bin/python3";

}  // namespace

// The process id keeps names apart: process 4321 asking for "a.dxf" gets a name ending in
// "4321_a.dxf". The same name asked for twice in one process gives the same path.
std::string temp_path(const std::string &name) {
  return ::testing::TempDir() + std::to_string(::getpid()) + "_" + name;
}

std::string run_command(const std::string &command, int *status) {
  std::string out;
  FILE *pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int rc = ::pclose(pipe);
  // The raw wait status is unpacked here: exit 3 gives 3, death by a signal gives -1. When popen
  // fails, *status is left as the caller set it, so callers start it at -1.
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

bool have_ezdxf() {
  // The static initialiser runs the import once per process; later calls reuse the answer.
  static const bool have = [] {
    int status = -1;
    run_command(std::string(kPython) + " -c 'import ezdxf' >/dev/null 2>&1", &status);
    return status == 0;
  }();
  return have;
}

std::string run_python(const std::string &script, const std::string &path) {
  const std::string file = temp_path("outside_check.py");
  if (FILE *f = std::fopen(file.c_str(), "w")) {
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  return run_command(std::string(kPython) + " " + file + " " + path + " 2>&1");
}

std::string shell_word(const std::string &text) {
  std::string word = "'";
  // A quote closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

}  // namespace testsupport

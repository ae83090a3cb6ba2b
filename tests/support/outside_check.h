// Outside checks for tests: shell commands and Debian's python3-ezdxf, which
// reads the DXF we write without sharing any of our code.
#pragma once

#include <string>

namespace testsupport {

// A file name in the test temporary folder that no other test process uses:
// ctest runs test programs side by side.
std::string temp_path(const std::string &name);
// Runs a shell command; its standard output, and the exit status in *status.
std::string run_command(const std::string &command, int *status = nullptr);
// `text` as one word of a shell command, whatever it holds.
std::string shell_word(const std::string &text);
// True when /usr/bin/python3 can import ezdxf.
bool have_ezdxf();
// Runs a Python script with /usr/bin/python3 on a file; what it printed
// (standard output and error).
std::string run_python(const std::string &script, const std::string &path);

}  // namespace testsupport

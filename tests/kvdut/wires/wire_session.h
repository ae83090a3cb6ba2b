// A wire drawing built in code and opened in a host with the add-on loaded,
// and the printed forms of the wire functions' answers.
#pragma once

#include <string>
#include <vector>

#include "kvdut/drawing/session_drawing.h"

namespace testwires {

// The junction block the wire functions look for, a circle of radius 1.
inline void define_junction(testdxf::Builder &b) { b.block("KOUTEN").circle({0, 0}, 1); }

struct WireSession {
  testhost::Session s;
  testdrawing::OpenDrawing drawing;
  WireSession(const testdxf::Builder &b, const std::string &name) : drawing(s, b, name) {}

  std::string run(const std::string &input) { return s.run(input); }
  // (sds_get_line_all) from the entity with this handle, as printed.
  std::string line_all(const std::string &start) { return s.run("(sds_get_line_all (handent \"" + start + "\"))"); }
};

// A list of entity names as LISP prints it.
inline std::string name_list(const std::vector<std::string> &handles) {
  std::string out = "(";
  for (const std::string &h : handles) out += (out.size() > 1 ? " " : "") + testdrawing::printed_name(h);
  return out + ")";
}
// The same as the command line prints a value, with its line end.
inline std::string names(const std::vector<std::string> &handles) { return name_list(handles) + "\n"; }

}  // namespace testwires

// The host's own commands, as scripts and the launcher type them: a
// variable's name followed by its new value ("FILEDIA 0"), SCRIPT with a
// file whose lines are typed in turn, and ZOOM with its answers ("ZOOM C
// 100,100 50"). A leading "'" (transparent) is allowed.
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

#include "cp932/cp932.h"
#include "kvdhost/app/command_text.h"
#include "kvdhost/app/host.h"

namespace host::app {
namespace {

constexpr const char *kZoomCommand = "ZOOM";

// A typed value for a variable of this type; false when it does not read as one.
bool typed_value(int type, std::string_view text, Variable &out) {
  out.type = type;
  if (type == RTSTR) {
    out.text = std::string(text);
    return true;
  }
  const char *first = text.data(), *last = text.data() + text.size();
  if (type == RTSHORT) return std::from_chars(first, last, out.integer).ptr == last && !text.empty();
  if (type == RTREAL) return std::from_chars(first, last, out.real).ptr == last && !text.empty();
  return false;
}

std::string variable_text(const Variable &v) {
  switch (v.type) {
    case RTSTR: return v.text;
    case RTSHORT:
    case RTLONG: return std::to_string(v.integer);
    case RTREAL: return std::to_string(v.real);
    default: return std::to_string(v.point[0]) + "," + std::to_string(v.point[1]) + "," + std::to_string(v.point[2]);
  }
}

}  // namespace

bool Host::run_host_command(std::string_view line) {
  line = trim(line);
  if (!line.empty() && line.front() == '\'') line.remove_prefix(1);
  const size_t space = line.find_first_of(" \t");
  const std::string name = command_name(line.substr(0, space));
  const std::string_view rest = space == std::string_view::npos ? std::string_view() : trim(line.substr(space));

  if (run_undo_command(name, rest) || run_file_command(name, rest)) return remember_command(name);
  if (name == kScriptCommand) {
    remember_command(name);
    std::ifstream in;
    try {
      if (!rest.empty()) in.open(reachable_file(cp932::to_utf8(rest)), std::ios::binary);
    } catch (const lisp::LispError &) {
      // not reachable: said as a script that cannot be read
    }
    if (rest.empty() || !in.is_open()) {
      new_line_if_needed();
      print("; error: cannot read the script \"" + std::string(rest) + "\"\n");
      return true;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    text = cp932::from_utf8_if_valid(text);
    std::istringstream lines(text);
    for (std::string script_line; std::getline(lines, script_line);) {
      if (!script_line.empty() && script_line.back() == '\r') script_line.pop_back();
      if (!trim(script_line).empty()) queue_input(script_line);
    }
    return true;
  }

  if (name == kZoomCommand) {
    remember_command(name);
    const auto words = command_words(rest);
    answers_.assign(words.begin(), words.end());
    zoom_command();
    return_unused_answers();
    return true;
  }

  const Variable *current = variable(name);
  if (!current) return false;
  remember_command(name);
  new_line_if_needed();
  Variable value;
  if (rest.empty()) {
    print(name + " = " + variable_text(*current) + "\n");
    return true;
  }
  if (!typed_value(current->type, rest, value) || !set_variable(name, value))
    print("; error: " + name + " cannot be set to " + std::string(rest) + "\n");
  return true;
}

}  // namespace host::app

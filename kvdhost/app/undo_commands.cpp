// The command line's undo: U and UNDO undo the last step or the given number
// of steps, REDO redoes the last step undone or the given number.
#include <charconv>

#include "kvdhost/app/host.h"

namespace host::app {
namespace {

constexpr std::string_view kUndoOne = "U";
constexpr std::string_view kUndo = "UNDO";
constexpr std::string_view kRedo = "REDO";

}  // namespace

bool Host::run_undo_command(std::string_view name, std::string_view rest) {
  if (name != kUndoOne && name != kUndo && name != kRedo) return false;
  const bool redo = name == kRedo;
  int count = 1;
  if (!rest.empty()) {
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), count);
    if (error != std::errc() || end != rest.data() + rest.size() || count < 1) {
      new_line_if_needed();
      print("; error: " + std::string(name) + " needs a number of steps above 0, not " + std::string(rest) + "\n");
      return true;
    }
  }
  undo_steps(count, redo);
  return true;
}

}  // namespace host::app

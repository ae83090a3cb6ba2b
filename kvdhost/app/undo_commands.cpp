// The command line's undo: U undoes the last step, UNDO a given number of
// steps, REDO the last step undone.
#include <charconv>

#include "kvdhost/app/host.h"

namespace host::app {
namespace {

constexpr std::string_view kUndoOne = "U";
constexpr std::string_view kUndo = "UNDO";
constexpr std::string_view kRedo = "REDO";

}  // namespace

bool Host::run_undo_command(std::string_view name, std::string_view rest) {
  if (name == kUndoOne || name == kRedo) {
    if (!rest.empty()) return false;
    undo_steps(1, name == kRedo);
    return true;
  }
  if (name != kUndo) return false;
  int count = 1;
  if (!rest.empty()) {
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), count);
    if (error != std::errc() || end != rest.data() + rest.size() || count < 1) {
      new_line_if_needed();
      print("; error: UNDO needs a number of steps above 0, not " + std::string(rest) + "\n");
      return true;
    }
  }
  undo_steps(count, false);
  return true;
}

}  // namespace host::app

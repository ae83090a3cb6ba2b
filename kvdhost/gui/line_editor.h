// The terminal's line editor at the command prompt: arrow keys, editing
// within the line and a history kept between runs, from the system's line
// editing library. Only for a terminal; a command's own questions read plain
// lines with the editor paused.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace host::gui {

class LineEditor {
 public:
  // Told each line entered, or nullopt when the user ended input (Ctrl+D).
  using LineHandler = std::function<void(std::optional<std::string>)>;

  // An editor over standard input and output when both are a terminal, or
  // nullptr. The history is read from history_path() now and written back
  // when the editor goes.
  static std::unique_ptr<LineEditor> open(LineHandler on_line);
  ~LineEditor();
  LineEditor(const LineEditor &) = delete;
  LineEditor &operator=(const LineEditor &) = delete;

  // Shows the prompt and takes keys for a new line.
  void prompt(const std::string &text);
  // Gives the editor what the terminal typed (standard input is readable).
  void read();
  // Hands the terminal back as it was, for a command's questions.
  void pause();
  bool active() const { return active_; }
  // Ctrl+C at the prompt: the line typed so far is dropped.
  void drop_line();

  // Where the history is kept: $KVDHOST_HISTORY when set (empty: nowhere),
  // else $XDG_STATE_HOME/kvdhost_history, else ~/.local/state/kvdhost_history.
  static std::string history_path();

 private:
  explicit LineEditor(LineHandler on_line) : on_line_(std::move(on_line)) {}
  LineHandler on_line_;
  bool active_ = false;
};

}  // namespace host::gui

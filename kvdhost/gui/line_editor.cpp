/*
 * Runs the terminal prompt on readline's callback interface: prompt() installs the callback,
 * read() feeds it the keys, and a finished line pauses the editor before its text goes to the
 * handler. The callback gets no context, so two file-level pointers lead to the one editor, set by
 * open() and cleared by the destructor. More input needs another prompt().
 */
#include "kvdhost/gui/line_editor.h"

#include <editline/readline.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace host::gui {
namespace {

constexpr int kHistoryLines = 1000;
LineEditor *g_editor = nullptr;  // the library calls back without a context
LineEditor::LineHandler *g_handler = nullptr;

void line_entered(char *line) {
  std::optional<std::string> text;
  if (line) {
    // The text is copied because the callback owns the library's buffer and must free it.
    text = line;
    if (!text->empty()) add_history(line);
    std::free(line);
  }
  // The handler runs the line: the editor stays out of the terminal meanwhile.
  if (g_editor) g_editor->pause();
  if (g_handler) (*g_handler)(std::move(text));
}

}  // namespace

std::string LineEditor::history_path() {
  if (const char *chosen = std::getenv("KVDHOST_HISTORY")) return chosen;
  if (const char *state = std::getenv("XDG_STATE_HOME"); state && *state)
    return std::string(state) + "/kvdhost_history";
  if (const char *home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/state/kvdhost_history";
  return {};
}

std::unique_ptr<LineEditor> LineEditor::open(LineHandler on_line) {
  if (g_editor || !::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return nullptr;
  std::unique_ptr<LineEditor> editor(new LineEditor(std::move(on_line)));
  g_editor = editor.get();
  // This points into the heap-allocated editor, which cannot be copied, so it holds until the
  // destructor clears it.
  g_handler = &editor->on_line_;
  rl_catch_signals = 0;  // Ctrl+C is the command loop's
  using_history();
  stifle_history(kHistoryLines);
  const std::string path = history_path();
  if (!path.empty()) read_history(path.c_str());
  return editor;
}

LineEditor::~LineEditor() {
  pause();
  const std::string path = history_path();
  if (!path.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    write_history(path.c_str());
  }
  g_editor = nullptr;
  g_handler = nullptr;
}

void LineEditor::prompt(const std::string &text) {
  if (active_) rl_callback_handler_remove();
  rl_callback_handler_install(text.c_str(), line_entered);
  active_ = true;
}

void LineEditor::read() {
  if (active_) rl_callback_read_char();
}

void LineEditor::pause() {
  if (!active_) return;
  // With the flag cleared, a second pause() does nothing, as when the destructor follows one.
  active_ = false;
  rl_callback_handler_remove();
}

void LineEditor::drop_line() {
  if (!active_) return;
  rl_replace_line("", 0);
  pause();
}

}  // namespace host::gui

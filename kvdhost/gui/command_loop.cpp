// The command loop: terminal input through a notifier on standard input,
// typed input through the window endpoint and from the host's typed-input
// queue, one queue for all.
#include "kvdhost/gui/command_loop.h"

#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QSocketNotifier>

#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "cp932/cp932.h"
#include "kvdhost/app/host.h"
#include "kvdhost/gui/line_editor.h"
#include "kvdhost/gui/main_window.h"

namespace host::gui {
namespace {

constexpr const char *kPrompt = "Command: ";
constexpr const char *kUnfinishedPrompt = "(_> ";  // an expression waits for its next lines
constexpr size_t kReadChunk = 4096;

// Ctrl+C at the terminal: the flag stops the evaluation running now at its
// next step; the pipe wakes the loop when nothing runs.
volatile std::sig_atomic_t g_interrupted = 0;
int g_interrupt_pipe[2] = {-1, -1};

void on_interrupt(int) {
  g_interrupted = 1;
  const int saved = errno;
  [[maybe_unused]] const ssize_t n = ::write(g_interrupt_pipe[1], "", 1);
  errno = saved;
}

// False when the pipe or the handler cannot be had: Ctrl+C then ends the
// host as before.
bool catch_interrupts() {
  if (g_interrupt_pipe[0] < 0 && ::pipe2(g_interrupt_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return sigaction(SIGINT, &action, nullptr) == 0;
}

class CommandLoop : public QObject {
 public:
  CommandLoop(app::Host &host, QMainWindow *main_window, const CommandLoopOptions &options);
  ~CommandLoop() override;
  void run();

 protected:
  // The main window hidden by closing it (not by minimizing) ends the loop.
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  struct Input {
    bool from_window;
    app::TypedEvent event;  // terminal input is always a line (UTF-8)
  };

  void read_terminal();
  // New terminal lines are queued: a waiting question or the view takes its
  // answer, or they run.
  void lines_came();
  // The terminal's input ended: by the user's Ctrl+D (which may be taken
  // back), or for good.
  void input_ended(bool by_user);
  // A line the editor gives, or nullopt for Ctrl+D.
  void editor_line(std::optional<std::string> line);
  // Ctrl+C: cancels what runs (through the interpreter's flag), the question
  // a command asks, or the line being typed.
  void interrupted();
  // The terminal's input ended (Ctrl+D): with unsaved changes, a terminal
  // asks first; false when the user chose to stay.
  bool may_end_terminal();
  // What a window typed between commands (a modeless form's handler), run
  // as if typed once that handler has returned.
  void take_typed_input();
  // The next terminal line for a prompt inside a running command; false when
  // the terminal's input has ended.
  bool next_terminal_line(std::string &line);
  void answer_view_from_terminal();
  void queue(Input input);
  void drain();
  void run_one(const Input &input);
  void show_prompt();
  void echo_typed(const std::string &text);
  void finish();

  app::Host &host_;
  QMainWindow *main_window_;
  MainWindow *drawing_window_;  // the drawing view and its command line, or nullptr
  const bool terminal_;
  const int terminal_fd_;
  std::unique_ptr<WindowEndpoint> endpoint_;
  QSocketNotifier *terminal_notifier_ = nullptr;
  std::string terminal_bytes_;
  bool terminal_ended_ = false;
  std::deque<Input> queue_;
  bool busy_ = false;
  bool prompt_shown_ = false;
  QEventLoop loop_;
  QEventLoop *waiting_for_line_ = nullptr;
  bool question_cancelled_ = false;  // Ctrl+C came while a command asked on the terminal
  QSocketNotifier *interrupt_notifier_ = nullptr;
  std::unique_ptr<LineEditor> editor_;  // at a terminal's command prompt
};

CommandLoop::CommandLoop(app::Host &host, QMainWindow *main_window, const CommandLoopOptions &options)
    : host_(host),
      main_window_(main_window),
      drawing_window_(dynamic_cast<MainWindow *>(main_window)),
      terminal_(options.terminal),
      terminal_fd_(options.terminal_fd) {
  // The loop decides when the run ends, not the closing of a dialog; the
  // main window's closing is seen on the window itself, as the application
  // reports no last window closed outside its own exec().
  QApplication::setQuitOnLastWindowClosed(false);
  if (main_window_) main_window_->installEventFilter(this);
  host_.typed_input_queued = [this] {
    QMetaObject::invokeMethod(
        this, [this] { take_typed_input(); }, Qt::QueuedConnection);
  };
  if (options.serve_window) {
    std::string error;
    const app::Variable *name = host_.variable("DWGNAME");
    endpoint_ = WindowEndpoint::open(
        options.window, name ? name->text : std::string(), main_window_,
        [this](const app::TypedEvent &event) {
          queue({true, event});
        },
        error);
    if (!endpoint_) std::fprintf(stderr, "kvdhost: the window is not registered: %s\n", error.c_str());
  }
  // The window's command line is typed input of the user's own, as the terminal's.
  if (drawing_window_)
    drawing_window_->typed_line = [this](const std::string &line) { queue({false, {app::TypedEvent::Line, line}}); };
  if (terminal_) {
    terminal_notifier_ = new QSocketNotifier(terminal_fd_, QSocketNotifier::Read, this);
    connect(terminal_notifier_, &QSocketNotifier::activated, this, [this] { read_terminal(); });
    host_.read_terminal = [this](std::string &line) { return next_terminal_line(line); };
    if (terminal_fd_ == 0)
      editor_ = LineEditor::open([this](std::optional<std::string> line) { editor_line(std::move(line)); });
    if (catch_interrupts()) {
      host_.lisp().interrupt = &g_interrupted;
      interrupt_notifier_ = new QSocketNotifier(g_interrupt_pipe[0], QSocketNotifier::Read, this);
      connect(interrupt_notifier_, &QSocketNotifier::activated, this, [this] { interrupted(); });
    }
  }
  // Without a terminal, leaving is closing the window, which asks.
  if (!terminal_ && main_window_) host_.close_window = [this] { main_window_->close(); };
}

CommandLoop::~CommandLoop() {
  editor_.reset();  // the terminal as it was, and the history kept
  if (interrupt_notifier_) {
    std::signal(SIGINT, SIG_DFL);
    host_.lisp().interrupt = nullptr;
  }
  host_.close_window = nullptr;
  host_.read_terminal = nullptr;
  if (drawing_window_) drawing_window_->typed_line = nullptr;
  host_.typed_input_queued = nullptr;
}

void CommandLoop::run() {
  if (!terminal_ && !main_window_) return;
  if (terminal_) show_prompt();
  loop_.exec();
}

bool CommandLoop::eventFilter(QObject *watched, QEvent *event) {
  if (watched == main_window_ && event->type() == QEvent::Hide && !main_window_->isVisible()) finish();
  return false;
}

// Every line read is queued before any runs: a command that asks the terminal
// a question takes its answer from the lines that came with it.
void CommandLoop::read_terminal() {
  if (editor_ && editor_->active()) {
    editor_->read();
    return;
  }
  char chunk[kReadChunk];
  const ssize_t n = ::read(terminal_fd_, chunk, sizeof chunk);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    // A last line without its line end still counts.
    if (!terminal_bytes_.empty()) queue_.push_back({false, {app::TypedEvent::Line, std::move(terminal_bytes_)}});
    terminal_bytes_.clear();
    input_ended(n == 0);
    return;
  }
  terminal_bytes_.append(chunk, static_cast<size_t>(n));
  size_t end;
  while ((end = terminal_bytes_.find('\n')) != std::string::npos) {
    std::string line = terminal_bytes_.substr(0, end);
    terminal_bytes_.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    queue_.push_back({false, {app::TypedEvent::Line, std::move(line)}});
  }
  lines_came();
}

void CommandLoop::lines_came() {
  if (waiting_for_line_) waiting_for_line_->quit();
  answer_view_from_terminal();
  drain();
}

void CommandLoop::input_ended(bool by_user) {
  if (by_user && !busy_ && queue_.empty() && !may_end_terminal()) {
    show_prompt();
    return;
  }
  terminal_ended_ = true;
  terminal_notifier_->setEnabled(false);
  lines_came();
}

void CommandLoop::editor_line(std::optional<std::string> line) {
  if (!line) {
    prompt_shown_ = false;
    input_ended(true);
    return;
  }
  // The prompt and the line are on the screen already.
  prompt_shown_ = true;
  queue_.push_back({false, {app::TypedEvent::Line, std::move(*line)}});
  lines_came();
}

// A question the view asks takes a terminal line as its answer too.
void CommandLoop::answer_view_from_terminal() {
  if (!drawing_window_ || !drawing_window_->view()->asking()) return;
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (it->from_window) continue;
    const std::string line = cp932::from_utf8(it->event.text);
    queue_.erase(it);
    host_.clear_line_state();
    drawing_window_->view()->answer_typed(line);
    return;
  }
}

void CommandLoop::interrupted() {
  char drained[kReadChunk];
  while (::read(g_interrupt_pipe[0], drained, sizeof drained) > 0) {}
  if (waiting_for_line_) {
    // A command's question on the terminal: cancelled as an empty pick is.
    question_cancelled_ = true;
    waiting_for_line_->quit();
    return;
  }
  // While a command runs (a dialog's loop), the flag waits for its evaluation.
  if (busy_ || !g_interrupted) return;
  g_interrupted = 0;
  terminal_bytes_.clear();
  if (editor_) editor_->drop_line();
  host_.cancel_unfinished_input();
  host_.new_line_if_needed();
  std::fputs("\n", stdout);
  host_.print(std::string(app::Host::kCancelNotice) + "\n");
  prompt_shown_ = false;
  show_prompt();
}

bool CommandLoop::may_end_terminal() {
  if (!host_.modified() || !::isatty(terminal_fd_)) return true;
  std::fputs("\n", stdout);
  prompt_shown_ = false;
  busy_ = true;
  const int answer = host_.ask_save_changes();
  busy_ = false;
  if (answer == app::Host::kChangesNo) host_.discard_changes();
  if (answer != app::Host::kChangesCancel) return true;
  // The terminal's own end-of-input leaves the question unanswered: stay.
  if (terminal_ended_) return true;
  host_.new_line_if_needed();
  host_.print(std::string(app::Host::kCancelNotice) + "\n");
  return false;
}

bool CommandLoop::next_terminal_line(std::string &line) {
  while (true) {
    if (question_cancelled_) {
      question_cancelled_ = false;
      return false;
    }
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (it->from_window) continue;
      line = std::move(it->event.text);
      queue_.erase(it);
      return true;
    }
    if (terminal_ended_) return false;
    QEventLoop wait;
    waiting_for_line_ = &wait;
    wait.exec();
    waiting_for_line_ = nullptr;
  }
}

// A command that is running takes what was typed during it when it ends.
void CommandLoop::take_typed_input() {
  if (busy_) return;
  std::string text;
  while (host_.take_typed_input(text)) queue_.push_back({true, {app::TypedEvent::Line, std::move(text)}});
  drain();
}

void CommandLoop::queue(Input input) {
  // A cancel another program types ends the question a running command asks,
  // as Escape typed there would; it does not wait behind the command.
  if (busy_ && input.from_window && input.event.kind == app::TypedEvent::Cancel) {
    if (drawing_window_ && drawing_window_->view()->asking()) {
      drawing_window_->view()->cancel_question();
      return;
    }
    if (waiting_for_line_) {
      question_cancelled_ = true;
      waiting_for_line_->quit();
      return;
    }
  }
  queue_.push_back(std::move(input));
  drain();
}

void CommandLoop::drain() {
  // Input that comes while a command runs (from a dialog's event loop, or a
  // prompt's wait) waits for it to end.
  if (busy_) return;
  busy_ = true;
  // What runs writes to the terminal: the editor steps aside.
  if (editor_ && !queue_.empty()) editor_->pause();
  while (!queue_.empty() && !host_.quit_requested()) {
    const Input input = std::move(queue_.front());
    queue_.pop_front();
    run_one(input);
  }
  busy_ = false;
  if (host_.quit_requested()) {
    finish();
    return;
  }
  if (!terminal_) return;
  show_prompt();
  if (terminal_ended_) finish();
}

void CommandLoop::run_one(const Input &input) {
  if (!input.from_window) {
    show_prompt();
    prompt_shown_ = false;
    host_.clear_line_state();
    host_.run_input(cp932::from_utf8(input.event.text));
    return;
  }
  if (input.event.kind == app::TypedEvent::Cancel) {
    host_.cancel_unfinished_input();
    echo_typed(app::Host::kCancelNotice);
    return;
  }
  echo_typed(input.event.text);
  host_.run_input(input.event.text, app::PrintValues::Last);
}

void CommandLoop::show_prompt() {
  if (!terminal_ || prompt_shown_) return;
  host_.new_line_if_needed();
  // The editor shows the prompt when nothing runs and nothing waits to run.
  if (editor_ && !busy_ && queue_.empty() && !terminal_ended_) {
    editor_->prompt(host_.input_unfinished() ? kUnfinishedPrompt : kPrompt);
    prompt_shown_ = true;
    return;
  }
  std::fputs(host_.input_unfinished() ? kUnfinishedPrompt : kPrompt, stdout);
  std::fflush(stdout);
  prompt_shown_ = true;
}

// Typed input shows on the command line as if typed there.
void CommandLoop::echo_typed(const std::string &text) {
  if (prompt_shown_) {
    host_.clear_line_state();
    host_.print(text + "\n");
  } else {
    host_.new_line_if_needed();
    host_.print(kPrompt + text + "\n");
  }
  prompt_shown_ = false;
}

void CommandLoop::finish() {
  if (waiting_for_line_) waiting_for_line_->quit();
  loop_.quit();
}

}  // namespace

void run_command_loop(app::Host &host, QMainWindow *main_window, const CommandLoopOptions &options) {
  CommandLoop loop(host, main_window, options);
  loop.run();
}

}  // namespace host::gui

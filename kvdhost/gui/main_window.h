// The host's main window: the drawing view, the command line docked below
// it, File Save and Save As, the drawing's name in the title with a mark
// while it has unsaved changes, and a question before closing over them.
#pragma once

#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStringList>

#include <functional>
#include <string>
#include <string_view>

#include "kvdhost/app/host.h"
#include "kvdhost/gui/drawing_view.h"

namespace host::gui {

class MainWindow : public QMainWindow {
 public:
  // Becomes the host's window: its picks and selections are asked here, its
  // changes shown, its output copied to the command line.
  explicit MainWindow(app::Host &host);
  ~MainWindow() override;

  DrawingView *view() const { return view_; }
  QLineEdit *command_edit() const { return edit_; }
  QPlainTextEdit *history() const { return history_; }
  QLabel *prompt_label() const { return prompt_; }
  // Where a line typed at the command line goes (UTF-8), when it is not the
  // answer to a question of the view; unset, it runs at once.
  std::function<void(const std::string &)> typed_line;

  // Saves to the drawing's file (Save As when it has none); false when not saved.
  bool save();
  // Asks for a file and saves there; false when cancelled or not saved.
  bool save_as();
  // Saves to `path`, which becomes the drawing's file; false with a message
  // on the command line.
  bool save_to(const QString &path);
  // The title: the drawing's name, marked while it has unsaved changes.
  void update_title();

 protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void line_entered();
  // Up and Down at the command line: the lines entered before.
  void recall(int step);
  void show_output(std::string_view cp932);

  app::Host &host_;
  DrawingView *view_;
  QDockWidget *dock_;
  QPlainTextEdit *history_;
  QLabel *prompt_;
  QLineEdit *edit_;
  std::function<void(std::string_view)> previous_echo_;
  QStringList lines_;       // what was entered, oldest first
  qsizetype recalled_ = 0;  // the line the arrow keys show; lines_.size() for a new one
};

}  // namespace host::gui

// The class library's application object for a program of its own (the
// launcher): the window system, the main form's message loop, the screen's
// size and the program's own path.
#pragma once

#include <memory>
#include <string>

class QApplication;
class QWidget;

namespace ui {

class Form;

class Application {
 public:
  // Starts the window system. Without a display (and no platform chosen
  // through QT_QPA_PLATFORM) there is none: Started() is false.
  Application(int &argc, char **argv, const char *name);
  ~Application();
  bool Started() const { return application_ != nullptr; }
  // Shows the form and runs the message loop until the form is closed (a
  // tool window too) or SIGTERM or SIGINT comes.
  void Run(Form &main_form);

 private:
  std::unique_ptr<QApplication> application_;
};

// Makes closing (hiding) the window end the message loop.
void quit_when_closed(QWidget *main_window);
// The primary screen's size in pixels (0 without a window system).
int screen_width();
int screen_height();
// The running program's own path.
std::string exe_name();

}  // namespace ui

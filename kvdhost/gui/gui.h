// The host's window system: the Qt application object, the main window of
// --gui, and the rule that answers modal dialogs in a batch run.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMainWindow>
#include <QObject>

#include <memory>
#include <string>

#include "kvdhost/gui/main_window.h"

namespace host::app {
class Host;
}

namespace host::gui {

// True when there is a display to open windows on (X11 or Wayland).
bool has_display();
// Gives the application the classic desktop's look, when Qt has it.
void use_classic_style();

// While it lives, every modal dialog shown is closed with Cancel as soon as
// its event loop runs, after one line on the host's command line; with a
// screenshot path, the first dialog shown, modal or modeless, is saved there
// as PNG before. In a batch run a modeless dialog gets its line too, and
// stays open until the run ends.
class ModalAnswerer : public QObject {
 public:
  explicit ModalAnswerer(app::Host &host, std::string screenshot_path = {}, bool batch = true);
  ~ModalAnswerer() override;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void answer(QDialog *dialog);
  void note_modeless(QDialog *dialog);
  // Saves the first dialog's picture, if one was asked for.
  void take_screenshot(QDialog *dialog);
  app::Host &host_;
  std::string screenshot_path_;
  bool batch_;
};

// Saves a picture of the main window and, to its right, of the other windows
// open (a modeless form); false when it cannot be written.
class HostGui;
bool save_window_picture(HostGui &gui, const std::string &path);

// One turn of the host between two commands: the windows take the events
// waiting for them (a modeless form's clicks among them), then the input
// that their handlers typed (sds_sendmessage) runs.
void between_commands(app::Host &host);

struct GuiOptions {
  bool window = false;          // --gui: open the main window, dialogs are real
  std::string screenshot;       // --screenshot: save the first dialog as PNG
  bool answer_dialogs = false;  // modal dialogs are answered with Cancel even with the window
};

// The window system of one host run.
class HostGui {
 public:
  // Creates the application object (the offscreen platform when there is no
  // display and no window was asked for) and, with a window, the main window,
  // whose id becomes the host's main_window. nullptr with a message when a
  // window was asked for without a display.
  static std::unique_ptr<HostGui> start(app::Host &host, int &argc, char **argv, const GuiOptions &options,
                                        std::string &error);
  ~HostGui();

  // Runs the event loop until the main window is closed; returns at once
  // without one.
  void run_until_closed();
  // Between commands: the windows catch up (between_commands).
  void process_events();
  // The main window of --gui, or nullptr.
  QMainWindow *main_window() const { return window_.get(); }
  // The same window as the drawing view with its command line, or nullptr.
  MainWindow *drawing_window() const { return window_.get(); }
  // Closes the dialogs still open (modeless ones), as their close buttons
  // do, so that their close handlers run before the applications unload.
  void close_dialogs();

 private:
  explicit HostGui(app::Host &host) : host_(host) {}
  app::Host &host_;
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<ModalAnswerer> answerer_;
};

}  // namespace host::gui

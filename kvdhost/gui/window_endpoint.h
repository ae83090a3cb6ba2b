// The host's window as other programs find it in the window registry: the
// main window of a CAD program with an MDI client, an active document and
// its view. Characters posted to the view and copy-data sent to the main
// window are typed input.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "kvdhost/app/typed_keys.h"
#include "winmsg/server.h"

namespace host::gui {

// The class and title the host's main window registers with (--window-class,
// --window-title; code page 932). An empty title is made from the drawing's name.
struct WindowIdentity {
  std::string class_name = "IntelliCADApplicationWindow";
  std::string title;
};

// The windows of the host's tree, by number.
enum HostWindow : uint32_t { kMainWindow = winmsg::kTopLevelWindow, kMdiClient, kDocument, kView };
// The copy-data identifier that carries command text.
constexpr winmsg::ULONG_PTR kCommandCopyData = 1;

class WindowEndpoint : public QObject {
 public:
  // Registers the window; each typed line or cancel goes to `typed`, after the
  // message that carried it has been answered. nullptr with a message when
  // the registry cannot be used.
  static std::unique_ptr<WindowEndpoint> open(const WindowIdentity &identity, const std::string &drawing_name,
                                              QWidget *main_window, std::function<void(const app::TypedEvent &)> typed,
                                              std::string &error);
  ~WindowEndpoint() override;

  winmsg::HWND handle() const { return server_->handle(kMainWindow); }

 protected:
  // The main window's activation brings its registry entry to the front.
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  WindowEndpoint() = default;
  winmsg::LRESULT on_send(const winmsg::WindowMessage &message);
  void on_post(const winmsg::WindowMessage &message);
  void type(std::string_view bytes);
  // One notifier per descriptor the server wants watched.
  void watch();

  std::unique_ptr<winmsg::WindowServer> server_;
  std::map<int, QSocketNotifier *> notifiers_;
  QPointer<QWidget> main_window_;
  app::PendingLine pending_;
  std::function<void(const app::TypedEvent &)> typed_;
};

}  // namespace host::gui

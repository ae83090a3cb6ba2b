// Serving the host's window from Qt's event loop.
#include "kvdhost/gui/window_endpoint.h"

#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace host::gui {
namespace {

constexpr const char *kMdiClientClass = "MDIClient";
constexpr const char *kDocumentClass = "kvdhostDocument";
constexpr const char *kViewClass = "kvdhostView";
constexpr winmsg::WPARAM kLastByte = 0xFF;

}  // namespace

std::unique_ptr<WindowEndpoint> WindowEndpoint::open(const WindowIdentity &identity, const std::string &drawing_name,
                                                     QWidget *main_window,
                                                     std::function<void(const app::TypedEvent &)> typed,
                                                     std::string &error) {
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<WindowEndpoint> endpoint(new WindowEndpoint);
  endpoint->main_window_ = main_window;
  endpoint->typed_ = std::move(typed);
  const std::string title = identity.title.empty() ? "kvdhost - [" + drawing_name + "]" : identity.title;
  // The last value in each row is the next window down: the main window leads to the MDI client,
  // then to the document, then to the view, where 0 ends the chain.
  std::vector<winmsg::WindowNode> windows{
      {kMainWindow, identity.class_name, title, kMdiClient},
      {kMdiClient, kMdiClientClass, "", kDocument},
      {kDocument, kDocumentClass, drawing_name, kView},
      {kView, kViewClass, "", 0},
  };
  // The handlers hold a plain pointer because the server that keeps them belongs to this endpoint.
  WindowEndpoint *self = endpoint.get();
  winmsg::WindowHandlers handlers;
  handlers.send = [self](const winmsg::WindowMessage &m) { return self->on_send(m); };
  handlers.post = [self](const winmsg::WindowMessage &m) { self->on_post(m); };
  handlers.foreground = [self] {
    // The QPointer turns null when Qt destroys the window, and the request is then answered with
    // false.
    if (!self->main_window_) return false;
    self->main_window_->raise();
    self->main_window_->activateWindow();
    return true;
  };
  endpoint->server_ = winmsg::WindowServer::open(std::move(windows), std::move(handlers), error);
  // A failed open drops the endpoint before any filter or notifier exists.
  if (!endpoint->server_) return nullptr;
  if (main_window) main_window->installEventFilter(self);
  endpoint->watch();
  return endpoint;
}

bool WindowEndpoint::eventFilter(QObject *watched, QEvent *event) {
  // The window the user last worked in is the one other programs find.
  if (watched == main_window_ && event->type() == QEvent::WindowActivate) server_->mark_active();
  // The event is only observed, so the main window still handles it.
  return false;
}

// The notifiers are children: they go with the endpoint.
WindowEndpoint::~WindowEndpoint() = default;

winmsg::LRESULT WindowEndpoint::on_send(const winmsg::WindowMessage &m) {
  if (m.window == kMdiClient && m.message == winmsg::WM_MDIGETACTIVE) return kDocument;
  if (m.window == kMainWindow && m.message == winmsg::WM_COPYDATA) {
    // Copy-data under another identifier is answered FALSE and types nothing.
    if (static_cast<winmsg::ULONG_PTR>(m.lparam) != kCommandCopyData) return winmsg::FALSE;
    type(m.data);
    return winmsg::TRUE;
  }
  // A character sent to the view is typed just like a posted one, then answered with 0.
  if (m.window == kView && m.message == winmsg::WM_CHAR) on_post(m);
  return 0;
}

void WindowEndpoint::on_post(const winmsg::WindowMessage &m) {
  // Each message carries one byte, so a two-byte character of code page 932 takes two messages. A
  // value such as 0x8140 is ignored, not cut down to its low byte.
  if (m.window != kView || m.message != winmsg::WM_CHAR || m.wparam > kLastByte) return;
  const char byte = static_cast<char>(m.wparam);
  type(std::string_view(&byte, 1));
}

// pending_ lasts between calls, so bytes from separate messages build on one another. The timers
// have this endpoint as their context and do not fire once it is gone.
void WindowEndpoint::type(std::string_view bytes) {
  std::vector<app::TypedEvent> events;
  app::type_characters(pending_, bytes, events);
  // The sender waits for its answer: what was typed runs afterwards.
  for (auto &event : events) QTimer::singleShot(0, this, [this, event = std::move(event)] { typed_(event); });
}

// Brings the notifiers in line with the server's descriptors: with 5 and 6 watched and 5 and 7
// wanted, 6 is removed, 7 is added and 5 stays untouched.
void WindowEndpoint::watch() {
  const std::vector<int> fds = server_->watched();
  for (auto it = notifiers_.begin(); it != notifiers_.end();) {
    if (std::find(fds.begin(), fds.end(), it->first) != fds.end()) {
      ++it;
      continue;
    }
    // It may be the one whose signal is being handled.
    it->second->setEnabled(false);
    it->second->deleteLater();
    it = notifiers_.erase(it);
  }
  for (const int fd : fds) {
    if (notifiers_.count(fd)) continue;
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, fd] {
      // Serving can change which descriptors the server wants, so the set is compared again after
      // each signal.
      server_->serve(fd);
      watch();
    });
    notifiers_[fd] = notifier;
  }
}

}  // namespace host::gui

// The application object over QApplication.
#include "ui/application.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QSocketNotifier>
#include <QWidget>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "ui/form.h"

namespace ui {
namespace {

constexpr size_t kMaxPath = 4096;

bool env_set(const char *name) {
  const char *value = std::getenv(name);
  return value && *value;
}

// Ends the message loop when the main form is closed: a tool window, as the
// launcher's is, does not end it by itself. A minimised window stays.
class QuitWhenClosed : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Hide && !event->spontaneous())
      QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    return false;
  }
};

// SIGTERM and SIGINT end the message loop as closing does, so that the
// program's forms are destroyed and save what they save.
int g_signal_pipe[2] = {-1, -1};

void on_stop_signal(int) {
  const int saved = errno;
  const char byte = 1;
  (void)!write(g_signal_pipe[1], &byte, 1);
  errno = saved;
}

void quit_on_stop_signals(QObject *parent) {
  if (g_signal_pipe[0] < 0 && pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto *notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char drained[16];
    while (read(g_signal_pipe[0], drained, sizeof drained) > 0) {}
    QCoreApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

void quit_when_closed(QWidget *main_window) { main_window->installEventFilter(new QuitWhenClosed(main_window)); }

Application::Application(int &argc, char **argv, const char *name) {
  if (!env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY") && !env_set("QT_QPA_PLATFORM")) return;
  QApplication::setApplicationName(QString::fromLatin1(name));
  application_ = std::make_unique<QApplication>(argc, argv);
}

Application::~Application() = default;

void Application::Run(Form &main_form) {
  if (!application_) return;
  QWidget *window = main_form.widget();
  quit_when_closed(window);
  quit_on_stop_signals(application_.get());
  window->show();
  QApplication::exec();
}

int screen_width() {
  const QScreen *screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 0;
}

int screen_height() {
  const QScreen *screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

std::string exe_name() {
  std::string path(kMaxPath, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return {};
  path.resize(static_cast<size_t>(n));
  return path;
}

}  // namespace ui

// The application object over QApplication.
#include "ui/application.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <unistd.h>

#include <cstdlib>

#include "ui/form.h"

namespace ui {
namespace {

constexpr size_t kMaxPath = 4096;

bool env_set(const char *name) {
  const char *value = std::getenv(name);
  return value && *value;
}

}  // namespace

Application::Application(int &argc, char **argv, const char *name) {
  if (!env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY") && !env_set("QT_QPA_PLATFORM")) return;
  QApplication::setApplicationName(QString::fromLatin1(name));
  application_ = std::make_unique<QApplication>(argc, argv);
}

Application::~Application() = default;

void Application::Run(Form &main_form) {
  if (!application_) return;
  QWidget *window = main_form.widget();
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

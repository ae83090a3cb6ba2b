// The application object, the main window and the batch rule for dialogs.
#include "kvdhost/gui/gui.h"

#include <QDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionTitleBar>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "cp932/cp932.h"
#include "kvdhost/app/host.h"
#include "kvdhost/render/picture.h"
#include "ui/picture.h"

namespace host::gui {
namespace {

constexpr const char *kApplicationName = "kvdhost";
constexpr const char *kOffscreen = "offscreen";
// The look of the classic desktop the dialogs were designed on.
constexpr const char *kClassicStyle = "Windows";
constexpr int kPictureGap = 8;  // pixels between windows in a picture of several

bool env_set(const char *name) {
  // A variable that is set but empty counts as not set.
  const char *value = std::getenv(name);
  return value && *value;
}

std::string cp932_of(const QString &text) {
  const QByteArray utf8 = text.toUtf8();
  return cp932::from_utf8(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

}  // namespace

bool has_display() { return env_set("DISPLAY") || env_set("WAYLAND_DISPLAY"); }

// --- ModalAnswerer ---------------------------------------------------------------

ModalAnswerer::ModalAnswerer(app::Host &host, std::string screenshot_path, bool batch)
    : host_(host), screenshot_path_(std::move(screenshot_path)), batch_(batch) {
  // Installed on the application object, the filter sees the events of every object in the GUI
  // thread. The application must therefore exist before the answerer, otherwise nothing is
  // installed.
  if (QCoreApplication *application = QCoreApplication::instance()) application->installEventFilter(this);
}

ModalAnswerer::~ModalAnswerer() {
  if (QCoreApplication *application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool ModalAnswerer::eventFilter(QObject *watched, QEvent *event) {
  // Every path returns false, so the dialog still receives its Show event and opens normally.
  if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
  auto *dialog = qobject_cast<QDialog *>(watched);
  if (!dialog || !dialog->isWindow()) return false;
  // Qt sets this attribute before showing a dialog run with exec(), so it tells modal from
  // modeless here.
  if (!dialog->testAttribute(Qt::WA_ShowModal)) {
    note_modeless(dialog);
    return false;
  }
  // The dialog's own event loop is not running yet: answer from inside it.
  QPointer<QDialog> guard(dialog);
  // The dialog is the timer's context, so the call is dropped if the dialog is destroyed first;
  // one that was already closed again gets no answer and no line.
  QTimer::singleShot(0, dialog, [this, guard] {
    if (guard && guard->isVisible()) answer(guard);
  });
  return false;
}

void ModalAnswerer::take_screenshot(QDialog *dialog) {
  if (screenshot_path_.empty()) return;
  // Taking the path out leaves it empty, so only the first dialog is saved, and a failed write is
  // not tried again with the next.
  const std::string path = std::exchange(screenshot_path_, {});
  std::string error;
  if (!render::write_image(ui::framed_picture(dialog), path, error)) host_.print("; error: " + error + "\n");
}

// Shown from a command that returns at once: pictured as it is shown, since
// a batch run may end before the event loop runs again.
void ModalAnswerer::note_modeless(QDialog *dialog) {
  host_.new_line_if_needed();
  take_screenshot(dialog);
  if (batch_) host_.print("Dialog \"" + cp932_of(dialog->windowTitle()) + "\": open until the run ends\n");
}

void ModalAnswerer::answer(QDialog *dialog) {
  auto *box = qobject_cast<QMessageBox *>(dialog);
  host_.new_line_if_needed();
  if (!screenshot_path_.empty()) {
    QCoreApplication::processEvents();  // let the dialog take focus and lay out
    take_screenshot(dialog);
  }
  // A message box is known by its text, other dialogs by their title.
  QString what = box ? box->text() : dialog->windowTitle();
  what.replace(QLatin1Char('\n'), QLatin1Char(' '));  // one line
  host_.print(std::string(box ? "Message" : "Dialog") + " \"" + cp932_of(what) + "\": *Cancel*\n");
  // Comes after the line is printed, so that the line stands before whatever the command prints
  // once its dialog returns.
  dialog->reject();
}

// --- HostGui ------------------------------------------------------------------------

std::unique_ptr<HostGui> HostGui::start(app::Host &host, int &argc, char **argv, const GuiOptions &options,
                                        std::string &error) {
  // Noted before setenv below can change the answer. The platform has to be settled before
  // QApplication is constructed, because Qt reads the variable there.
  const bool platform_chosen = env_set("QT_QPA_PLATFORM");
  // A picture of the window needs no display.
  if (options.answer_dialogs && !has_display() && !platform_chosen) setenv("QT_QPA_PLATFORM", kOffscreen, 1);
  // Asks the environment again instead of using platform_chosen: with answer_dialogs the line
  // above may just have set the offscreen platform, and then a window without a display is
  // allowed.
  if (options.window && !has_display() && !env_set("QT_QPA_PLATFORM")) {
    error = "--gui needs a display (DISPLAY or WAYLAND_DISPLAY is not set)";
    return nullptr;
  }
  if (!options.window && !has_display() && !platform_chosen) setenv("QT_QPA_PLATFORM", kOffscreen, 1);

  if ((!options.window || options.answer_dialogs) &&
      QString::fromLocal8Bit(std::getenv("QT_QPA_PLATFORM")) == kOffscreen)
    ui::quiet_platform_notices();

  std::unique_ptr<HostGui> gui(new HostGui(host));
  QApplication::setApplicationName(kApplicationName);
  // Comes before the style, the answerer and the window, which all need it. QApplication keeps the
  // reference to argc, so argc and argv must outlive this object.
  gui->application_ = std::make_unique<QApplication>(argc, argv);
  use_classic_style();
  // Judged by the platform Qt really loaded. A run without a window but on a real display is not a
  // batch, and its dialogs wait for the user unless a screenshot was asked for.
  const bool batch = (!options.window || options.answer_dialogs) && QGuiApplication::platformName() == kOffscreen;
  if (batch || !options.screenshot.empty())
    gui->answerer_ = std::make_unique<ModalAnswerer>(host, options.screenshot, batch);
  if (options.window) {
    gui->window_ = std::make_unique<MainWindow>(host);
    gui->window_->show();
    // winId() creates the native window if there is none yet, so the id is valid from here on.
    host.main_window = static_cast<sds_hwnd>(gui->window_->winId());
  }
  return gui;
}

HostGui::~HostGui() {
  // The order matters: the answerer removes its filter from the application, and widgets must be
  // gone before the QApplication is.
  answerer_.reset();
  window_.reset();
  application_.reset();
}

void HostGui::run_until_closed() {
  // With the window already closed, no closing would come to end the event loop, and exec() could
  // wait forever.
  if (!window_ || !window_->isVisible()) return;
  QApplication::exec();
}

void HostGui::process_events() { between_commands(host_); }

void HostGui::close_dialogs() {
  for (QWidget *window : QApplication::topLevelWidgets()) {
    auto *dialog = qobject_cast<QDialog *>(window);
    if (dialog && dialog->isVisible()) dialog->close();
  }
  // What closing posted (forms freed) is done before the applications go.
  QCoreApplication::sendPostedEvents();
}

void use_classic_style() {
  // create() returns nullptr for a style Qt does not have; the current style then stays.
  // setStyle() takes ownership of the new one.
  if (QStyle *style = QStyleFactory::create(QString::fromLatin1(kClassicStyle))) QApplication::setStyle(style);
}

bool save_window_picture(HostGui &gui, const std::string &path) {
  QMainWindow *main = gui.main_window();
  if (!main) return false;
  // Also runs input typed by the windows' handlers, so the picture shows its effect.
  gui.process_events();
  QCoreApplication::sendPostedEvents();
  std::vector<QImage> pictures{ui::framed_picture(main)};
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w != main && w->isVisible() && w->isWindow() && !w->inherits("QMenu"))
      pictures.push_back(ui::framed_picture(w));
  int width = 0, height = 0;
  for (const QImage &p : pictures) {
    // The gap is added only between pictures: widths of 800 and 300 give 800 + 300 + 8 = 1108, and
    // the second is drawn at x 808.
    width += p.width() + (width ? kPictureGap : 0);
    height = std::max(height, p.height());
  }
  QImage whole(width, height, QImage::Format_RGB32);
  // A new QImage holds undefined pixels, and the gaps and the space below shorter windows are not
  // drawn over.
  whole.fill(main->palette().window().color());
  QPainter painter(&whole);
  int x = 0;
  for (const QImage &p : pictures) {
    painter.drawImage(x, 0, p);
    x += p.width() + kPictureGap;
  }
  // The painter must let go of the image before it is written.
  painter.end();
  std::string error;
  return render::write_image(whole, path, error);
}

void between_commands(app::Host &host) {
  QCoreApplication::processEvents();
  // What those events posted in turn (a form closed and freed).
  QCoreApplication::sendPostedEvents();
  // Runs last, because the handlers called by the events above are what queues this input.
  host.run_typed_input();
}

}  // namespace host::gui

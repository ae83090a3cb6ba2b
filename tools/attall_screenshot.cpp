// attall_screenshot DRAWING OUT.png: draws AttAll over a drawing on the
// offscreen platform with the part-number list of a relay open over it, as
// docs/ shows it. The add-on and its reference files are the ones beside
// this program.
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kvdhost/app/host.h"
#include "kvdhost/gui/gui.h"
#include "ui/picture.h"

namespace {

constexpr int kPollMs = 20;
constexpr int kGiveUpMs = 10000;
constexpr int kTypeColumn = 5;
constexpr const char *kRelayKind = "CR";
constexpr int kChosenLine = 1;

QDialog *modal_titled(const QString &title) {
  auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
  return dialog && dialog->isVisible() && dialog->windowTitle() == title ? dialog : nullptr;
}

// The first row of this kind; 1 when there is none.
int first_row_of(QAbstractItemView &grid, const char *kind) {
  for (int r = 1; r < grid.model()->rowCount(); ++r)
    if (grid.model()->index(r, 0).data().toString() == QLatin1String(kind)) return r;
  return 1;
}

// The list framed over the device list framed, where it stands on the screen.
QImage composed(QDialog &attall, QDialog &list) {
  QImage picture = ui::framed_picture(&attall);
  QPainter painter(&picture);
  painter.drawImage(list.geometry().topLeft() - attall.geometry().topLeft(), ui::framed_picture(&list));
  return picture;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fputs("usage: attall_screenshot DRAWING OUT.png\n", stderr);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ui::quiet_platform_notices();
  QApplication application(argc, argv);
  host::gui::use_classic_style();

  host::app::Host host;
  std::string error;
  const std::string add_on = (std::filesystem::canonical("/proc/self/exe").parent_path() / "libkvdut.so").string();
  if (!host.open_drawing(argv[1], error) || !host.load_application(add_on, error)) {
    std::fprintf(stderr, "attall_screenshot: %s\n", error.c_str());
    return 1;
  }
  bool saved = false;
  // Runs inside AttAll's modal loop: a relay's part number double-clicked,
  // then, inside the list's own loop, the picture taken and both closed.
  QTimer::singleShot(0, [&] {
    QPointer<QDialog> attall = modal_titled(QStringLiteral("AttAll"));
    if (!attall) return;
    auto *grid = attall->findChild<QAbstractItemView *>(QStringLiteral("StringGrid1"));
    const QModelIndex index = grid->model()->index(first_row_of(*grid, kRelayKind), kTypeColumn);
    grid->scrollTo(index);
    const QPoint at = grid->visualRect(index).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    auto *watcher = new QTimer(attall);
    QObject::connect(watcher, &QTimer::timeout, [&, watcher, attall] {
      QDialog *list = modal_titled(QString::fromUtf8("参照ﾃﾞｰﾀ"));
      if (!list) return;
      watcher->stop();
      if (auto *lines = list->findChild<QListWidget *>(QStringLiteral("ListBox1"));
          lines && lines->count() > kChosenLine)
        lines->setCurrentRow(kChosenLine);
      QCoreApplication::processEvents();
      saved = composed(*attall, *list).save(QString::fromLocal8Bit(argv[2]), "PNG");
      list->reject();
      QTimer::singleShot(0, attall, [attall] { attall->reject(); });
    });
    watcher->start(kPollMs);
    QTimer::singleShot(kGiveUpMs, attall, [attall] { attall->reject(); });
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
  });
  host.run_input("(c:attall)");
  if (!saved) std::fprintf(stderr, "attall_screenshot: no picture written to %s\n", argv[2]);
  return saved ? 0 : 1;
}

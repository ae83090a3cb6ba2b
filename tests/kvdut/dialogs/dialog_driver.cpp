// The dialog driver: posted handlers, key presses, input-method commits and
// clicks on the offscreen platform.
#include "kvdut/dialogs/dialog_driver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace dialogtest {
namespace {

// Bounds both when_open and wait_until. It stays well below kWatchdogMs, so a window that never
// comes is reported by its own failure before the watchdog closes anything.
constexpr int kWaitMs = 5000;
constexpr int kPollMs = 10;
// A dialog or menu still open this long after its call began is closed, so
// that a failing test ends.
constexpr int kWatchdogMs = 30000;

// visualRect answers in viewport coordinates, so the events made from this point must go to
// grid.viewport(), not to the grid.
QPoint cell_centre(QAbstractItemView &grid, int col, int row) {
  return grid.visualRect(grid.model()->index(row, col)).center();
}

// Runs handler on the first widget that find() returns, polling from the
// event loop; gives up after kWaitMs. The poll ends with the modal dialog
// being driven, so that it never reaches into a later test.
void when_open(const std::function<QWidget *()> &find, const std::function<void(QWidget &)> &handler) {
  // With no modal dialog up the parent is null, and the poll then ends only by a find or by the
  // deadline.
  auto *timer = new QTimer(QApplication::activeModalWidget());
  timer->setInterval(kPollMs);
  const QDeadlineTimer deadline(kWaitMs);
  QObject::connect(timer, &QTimer::timeout, [timer, find, handler, deadline] {
    QWidget *found = find();
    // The deadline counts only while nothing is found: a window seen on a late poll is still
    // handled.
    if (!found && !deadline.hasExpired()) return;
    // Stopped before the handler runs, because the handler may spin the event loop and a further
    // tick would call it a second time on the same window.
    timer->stop();
    timer->deleteLater();
    if (found)
      handler(*found);
    else
      ADD_FAILURE() << "the expected window did not open";
  });
  timer->start();
}

// Popups go first, then the modal dialogs from the innermost outwards, each reject uncovering the
// one beneath.
void close_everything() {
  while (QWidget *popup = QApplication::activePopupWidget()) popup->close();
  while (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) dialog->reject();
}

}  // namespace

DialogSession::DialogSession(const testdxf::Builder &drawing, uintptr_t main_window, const char *application) {
  static int counter = 0;
  // Tests run in parallel processes: the name carries the process id.
  path = ::testing::TempDir() + "dialog_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + ".dxf";
  // The temporary stream is closed at the end of this statement, so the file is complete when
  // open_drawing reads it.
  std::ofstream(path, std::ios::binary) << drawing.str();
  std::string error;
  EXPECT_TRUE(host.open_drawing(path, error)) << error;
  host.main_window = main_window;
  EXPECT_TRUE(host.load_application(application, error)) << error;
}

DialogSession::~DialogSession() { std::remove(path.c_str()); }

// run_input blocks while a modal dialog is open, so the driver is queued beforehand and fires
// inside that dialog's event loop. Once drive is done the dialog is rejected if still visible,
// which lets run_input return. Without a dialog, shown receives false and drive is not called.
std::string DialogSession::run(std::string_view input, const std::function<void(QDialog &)> &drive, bool *shown) {
  bool found = false;
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    ADD_FAILURE() << "a dialog or menu was left open";
    close_everything();
  });
  watchdog.start(kWatchdogMs);
  QTimer::singleShot(0, [&found, &drive] {
    // drive may close and delete the dialog, so each later use tests the guarded pointer first.
    QPointer<QDialog> dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!dialog) return;
    found = true;
    dialog->activateWindow();
    // The key helpers send to QApplication::focusWidget(), which is null until a window of the
    // application is active.
    EXPECT_TRUE(wait_until([&] { return !dialog || dialog->isActiveWindow(); }));
    if (dialog && drive) drive(*dialog);
    if (dialog && dialog->isVisible()) dialog->reject();
  });
  // Cleared here so that the returned text holds only what this input printed.
  host.clear_transcript();
  host.run_input(testhost::cp932(input));
  QCoreApplication::processEvents();  // the driver, when no dialog came up
  if (shown) *shown = found;
  return testhost::utf8(host.transcript());
}

std::string DialogSession::handle_of(int32_t index) { return host.drawing().entities[index].handle; }

int32_t DialogSession::index_of(const std::string &handle) { return host.drawing().find_handle(handle); }

// The condition is tested before the deadline, so one that already holds returns true without
// running the event loop. qWait processes events between polls, which lets posted work make it
// true.
bool wait_until(const std::function<bool()> &condition) {
  const QDeadlineTimer deadline(kWaitMs);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(kPollMs);
  }
  return true;
}

// Reads the model, not an open editor: text being typed shows here only once it has reached the
// model.
std::string cell(QAbstractItemView &grid, int col, int row) {
  return grid.model()->index(row, col).data().toString().toStdString();
}

int current_col(QAbstractItemView &grid) { return grid.currentIndex().column(); }
int current_row(QAbstractItemView &grid) { return grid.currentIndex().row(); }

void click_cell(QAbstractItemView &grid, int col, int row) {
  const QPoint at = cell_centre(grid, col, row);
  QTest::mouseMove(grid.viewport(), at);
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
}

void double_click_cell(QAbstractItemView &grid, int col, int row) {
  const QPoint at = cell_centre(grid, col, row);
  QTest::mouseMove(grid.viewport(), at);
  QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
}

// The press fixes one corner and the move, made before the release, stretches the block to the
// other.
void drag_block(QAbstractItemView &grid, int col1, int row1, int col2, int row2) {
  QTest::mouseMove(grid.viewport(), cell_centre(grid, col1, row1));
  QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, cell_centre(grid, col1, row1));
  QTest::mouseMove(grid.viewport(), cell_centre(grid, col2, row2));
  QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, cell_centre(grid, col2, row2));
}

void type_keys(std::string_view latin1) {
  // The first key may open the cell editor: each key goes to whatever has
  // the focus by then.
  for (char c : latin1) QTest::keyClick(QApplication::focusWidget(), c);
}

// Delivers the whole string as one input-method commit, without key events. This suits Japanese
// text, which type_keys cannot send char by char.
void type_committed(const QString &text) {
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QCoreApplication::sendEvent(QApplication::focusWidget(), &commit);
}

void press(int qt_key) { QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(qt_key)); }

void press_with(int qt_key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(qt_key), modifiers);
}

// Call this before the action that opens the menu, since that action may not return until the menu
// closes.
void when_menu_opens(const std::function<void(QMenu &)> &handler) {
  when_open([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); },
            [handler](QWidget &w) { handler(static_cast<QMenu &>(w)); });
}

// While only the driven dialog is modal the cast yields null and polling goes on; it succeeds once
// a message box is on top.
void when_message_box_opens(const std::function<void(QMessageBox &)> &handler) {
  when_open([] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); },
            [handler](QWidget &w) { handler(static_cast<QMessageBox &>(w)); });
}

// Matches the action's object name, not its caption. If none matches, the menu is closed so that
// its caller is not left waiting.
void choose(QMenu &menu, const char *item) {
  for (QAction *action : menu.actions()) {
    if (action->objectName() != QLatin1String(item)) continue;
    const QPoint at = menu.actionGeometry(action).center();
    QTest::mouseMove(&menu, at);
    QTest::mouseClick(&menu, Qt::LeftButton, {}, at);
    return;
  }
  ADD_FAILURE() << "no menu item " << item;
  menu.close();
}

// Unlike when_open, this matches the window title, so a dialog already open under another title is
// passed over. The result is false if no match appeared by the time act and the pending events
// were done.
bool with_modal_dialog(const char *title, const std::function<void()> &act,
                       const std::function<void(QDialog &)> &work) {
  bool opened = false;
  QTimer watcher;
  watcher.setInterval(kPollMs);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible() || dialog->windowTitle() != QString::fromUtf8(title)) return;
    // work may run the event loop while the title still matches; a running watcher would start it
    // again.
    watcher.stop();
    opened = true;
    QPointer<QDialog> guard(dialog);
    if (work) work(*dialog);
    if (guard && guard->isVisible()) guard->reject();
  });
  watcher.start();
  act();
  // A double-click's handler is posted: it runs here, and a dialog it opens
  // runs its own event loop, in which the watcher works it.
  QCoreApplication::processEvents();
  return opened;
}

std::string cp932_bytes(const QString &text) { return testhost::cp932(text.toStdString()); }

namespace {

// The text's lines without the blanks around them, as DXF groups are compared.
std::vector<std::string> trimmed_lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    // Only spaces and CRs are trimmed: "  0\r" becomes "0", and a line of nothing else becomes
    // empty.
    const size_t first = line.find_first_not_of(" \r"), last = line.find_last_not_of(" \r");
    out.push_back(first == std::string::npos ? "" : line.substr(first, last - first + 1));
  }
  return out;
}

}  // namespace

// Each change reads as the preceding line, the old value and the new one: "1", "CR1" saved as "1",
// "CR2" gives "1:CR1>CR2". In DXF the preceding line of a value is its group code.
std::vector<std::string> saved_drawing_changes(DialogSession &s, const std::string &before) {
  const std::string saved = s.path + ".saved.dxf";
  std::string error;
  EXPECT_TRUE(s.host.save_drawing(saved, error)) << error;
  std::ifstream in(saved, std::ios::binary);
  const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(saved.c_str());
  const std::vector<std::string> before_lines = trimmed_lines(before), after_lines = trimmed_lines(after);
  // Lines are paired by position, so an added or lost line would shift all that follow; the count
  // is checked for that reason.
  EXPECT_EQ(before_lines.size(), after_lines.size());
  std::vector<std::string> changes;
  for (size_t i = 1; i < std::min(before_lines.size(), after_lines.size()); ++i)
    if (before_lines[i] != after_lines[i])
      changes.push_back(before_lines[i - 1] + ":" + before_lines[i] + ">" + after_lines[i]);
  return changes;
}

}  // namespace dialogtest

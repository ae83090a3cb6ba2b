// The main window: its widgets, its part in the host's hooks, saving and
// closing.
#include "kvdhost/gui/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QVBoxLayout>

#include "cp932/cp932.h"

namespace host::gui {
namespace {

constexpr const char *kApplicationName = "kvdhost";
constexpr const char *kUnnamed = "Drawing1.dxf";
constexpr const char *kModifiedMark = " *";
constexpr const char *kCommandPrompt = "Command:";
constexpr const char *kDxfFiles = "DXF drawings (*.dxf)";
constexpr int kWidth = 1024, kHeight = 720;
constexpr int kHistoryLines = 4;    // the command line's history shows this many lines
constexpr int kHistoryKept = 2000;  // lines of output kept
constexpr const char *kUndoCommand = "U";
constexpr const char *kRedoCommand = "REDO";
constexpr int kLinesRecalled = 500;  // lines entered that the arrow keys recall

// The host's text is in code page 932 and Qt's is Unicode, so output and prompts are converted
// here before they are shown.
QString from_cp932(std::string_view cp932) { return QString::fromStdString(cp932::to_utf8(cp932)); }

}  // namespace

// The widgets come first and the hooks after them, because the hooks use the view, the prompt and
// the history as soon as the host calls.
MainWindow::MainWindow(app::Host &host) : host_(host) {
  view_ = new DrawingView(host_, this);
  setCentralWidget(view_);

  dock_ = new QDockWidget(QStringLiteral("Command Line"), this);
  dock_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  auto *panel = new QWidget(dock_);
  auto *column = new QVBoxLayout(panel);
  column->setContentsMargins(2, 2, 2, 2);
  history_ = new QPlainTextEdit(panel);
  history_->setReadOnly(true);
  history_->setMaximumBlockCount(kHistoryKept);
  // Without focus the history never takes the keyboard from the command line.
  history_->setFocusPolicy(Qt::NoFocus);
  // The height is the text lines, the frame above and below, and 8 pixels to spare: with a line
  // spacing of 16 and a frame of 1 it is 64 + 2 + 8 = 74.
  history_->setFixedHeight(history_->fontMetrics().lineSpacing() * kHistoryLines + 2 * history_->frameWidth() + 8);
  auto *row = new QHBoxLayout;
  prompt_ = new QLabel(QString::fromLatin1(kCommandPrompt), panel);
  edit_ = new QLineEdit(panel);
  // The filter sees a key before the edit does, which lets Escape, Up and Down get a meaning of
  // their own.
  edit_->installEventFilter(this);
  row->addWidget(prompt_);
  row->addWidget(edit_, 1);
  column->addWidget(history_);
  column->addLayout(row);
  dock_->setWidget(panel);
  addDockWidget(Qt::BottomDockWidgetArea, dock_);
  connect(edit_, &QLineEdit::returnPressed, this, [this] { line_entered(); });

  QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("&Save"), QKeySequence::Save, this, [this] { save(); });
  file->addAction(QStringLiteral("Save &As..."), QKeySequence::SaveAs, this, [this] { save_as(); });
  file->addSeparator();
  file->addAction(QStringLiteral("&Close"), QKeySequence::Close, this, [this] { close(); });
  QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
  view->addAction(QStringLiteral("Zoom &Extents"), QKeySequence(Qt::Key_Home), this, [this] { host_.zoom_extents(); });

  view_->prompt_changed = [this](const std::string &text) {
    // An empty prompt brings back the standing one.
    prompt_->setText(text.empty() ? QString::fromLatin1(kCommandPrompt) : from_cp932(text).trimmed());
  };
  view_->typed_text = [this](const QString &text) {
    // Keys typed over the drawing land in the command line, and the focus moves so that the next
    // ones go there directly.
    edit_->setFocus();
    edit_->insert(text);
  };
  host_.ask_window = [this](const app::WindowPrompt &prompt) { return view_->ask(prompt); };
  host_.display_changed = [this](app::DisplayChange change, int32_t index) {
    view_->changed(change, index);
    update_title();
  };
  // The echo is chained, not replaced: the earlier receiver still gets the output, ahead of the
  // history, and the destructor puts it back.
  previous_echo_ = host_.echo;
  host_.echo = [this](std::string_view cp932) {
    if (previous_echo_) previous_echo_(cp932);
    show_output(cp932);
  };

  resize(kWidth, kHeight);
  update_title();
  // A drawing that keeps no view of its own opens showing all of it.
  if (!host_.drawing().header.count("VIEWCTR")) {
    // The aspect is width over height, 2.0 for a view of 1000 by 500; a height of 0 counts as 1 so
    // that the division holds.
    host_.view_aspect = static_cast<double>(view_->width()) / std::max(1, view_->height());
    view_->show_all_when_laid_out();
  }
  edit_->setFocus();
}

MainWindow::~MainWindow() {
  // The hooks capture this window while the host lives on, so they must be gone before the window
  // is.
  host_.ask_window = nullptr;
  host_.display_changed = nullptr;
  host_.echo = previous_echo_;
}

void MainWindow::update_title() {
  const std::string &path = host_.drawing().path;
  QString name = path.empty() ? QString::fromLatin1(kUnnamed) : QFileInfo(QString::fromLocal8Bit(path)).fileName();
  QString title = QString::fromLatin1(kApplicationName) + " - " + name;
  if (host_.modified()) title += QString::fromLatin1(kModifiedMark);
  // This runs on each display change, so the window's title is touched only when the text differs.
  if (title != windowTitle()) setWindowTitle(title);
}

void MainWindow::show_output(std::string_view cp932) {
  // textCursor() returns a copy, so writing through it at the end leaves the user's own cursor and
  // selection alone; it also works in a read-only widget.
  QTextCursor end = history_->textCursor();
  end.movePosition(QTextCursor::End);
  end.insertText(from_cp932(cp932));
  history_->verticalScrollBar()->setValue(history_->verticalScrollBar()->maximum());
}

void MainWindow::line_entered() {
  const QString text = edit_->text();
  edit_->setText(QString());  // and forgets the line's edits: Ctrl+Z then undoes the drawing, not the line
  // Empty lines are not remembered, and a line repeated at once is kept once: L, L, C is stored as
  // L, C.
  if (!text.isEmpty() && (lines_.isEmpty() || lines_.back() != text)) lines_.push_back(text);
  if (lines_.size() > kLinesRecalled) lines_.removeFirst();
  // The position goes past the newest line, so the first Up shows what was just entered. It is set
  // after the oldest line may have been removed, which changes the size.
  recalled_ = lines_.size();
  const std::string utf8 = text.toStdString();
  // While the view asks, the line is its answer: it is not echoed here and does not run as a
  // command. An empty line is passed on too.
  if (view_->asking()) {
    view_->answer_typed(cp932::from_utf8(utf8));
    return;
  }
  host_.new_line_if_needed();
  show_output(std::string(kCommandPrompt) + " " + cp932::from_utf8(utf8) + "\n");
  // With typed_line set, the line is handed over in UTF-8 and its receiver decides when it runs;
  // otherwise it runs here, converted to the host's code page.
  if (typed_line) {
    typed_line(utf8);
    return;
  }
  host_.run_input(cp932::from_utf8(utf8));
  update_title();
}

void MainWindow::recall(int step) {
  const qsizetype to = recalled_ + step;
  // Positions run from 0 to lines_.size(), the last being the empty new line. With three lines
  // kept, Up at 0 and Down at 3 do nothing.
  if (to < 0 || to > lines_.size()) return;
  recalled_ = to;
  edit_->setText(to == lines_.size() ? QString() : lines_[to]);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
  if (watched != edit_ || event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
  auto *key = static_cast<QKeyEvent *>(event);
  // On an empty command line the drawing's keys work as in the view: Ctrl+Z
  // undoes, Ctrl+Y redoes, Home shows the whole drawing.
  if (edit_->text().isEmpty() && !view_->asking()) {
    // Ctrl+Y is tested by itself because the platform's standard Redo key can be another one, such
    // as Ctrl+Shift+Z.
    const char *typed = key->matches(QKeySequence::Undo)                                     ? kUndoCommand
                        : key->matches(QKeySequence::Redo)                                   ? kRedoCommand
                        : key->key() == Qt::Key_Y && key->modifiers() == Qt::ControlModifier ? kRedoCommand
                                                                                             : nullptr;
    if (typed) {
      // The command goes through line_entered() as if typed, so it is echoed, can be recalled and
      // follows typed_line.
      edit_->setText(QString::fromLatin1(typed));
      line_entered();
      return true;
    }
    if (key->key() == Qt::Key_Home && key->modifiers() == Qt::NoModifier) {
      host_.zoom_extents();
      return true;
    }
  }
  switch (key->key()) {
    case Qt::Key_Escape:
      // Escape at the command line cancels the question the view asks.
      if (view_->asking()) QCoreApplication::sendEvent(view_, event);
      // The typed text is dropped whether or not a question was open, and the edit never sees the
      // key.
      edit_->clear();
      return true;
    case Qt::Key_Up: recall(-1); return true;
    case Qt::Key_Down: recall(1); return true;
    default: return QMainWindow::eventFilter(watched, event);
  }
}

bool MainWindow::save() {
  if (host_.drawing().path.empty()) return save_as();
  return save_to(QString::fromLocal8Bit(host_.drawing().path));
}

bool MainWindow::save_as() {
  const QString path =
      QFileDialog::getSaveFileName(this, QStringLiteral("Save Drawing As"),
                                   QString::fromLocal8Bit(host_.drawing().path), QString::fromLatin1(kDxfFiles));
  if (path.isEmpty()) return false;
  return save_to(path);
}

bool MainWindow::save_to(const QString &path) {
  // The host keeps paths in the system's local 8-bit encoding, unlike its code page 932 text, so
  // they are converted separately.
  const std::string file = path.toLocal8Bit().toStdString();
  // Another program's changes are replaced only when the user says so.
  const bool force = host_.changed_on_disk(file);
  // Only Yes goes on with force set. No is the default button, and dismissing the box also leaves
  // the file as it is.
  if (force && QMessageBox::question(this, QString::fromLatin1(kApplicationName),
                                     QStringLiteral("%1 was changed by another program since it was opened.\n"
                                                    "Replace it with this drawing?")
                                         .arg(path),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return false;
  std::string error;
  if (!host_.save_drawing(file, error, force)) {
    host_.new_line_if_needed();
    host_.print("; error: " + error + "\n");
    return false;
  }
  // The path changes only after the file is written, so a failed Save As leaves the drawing with
  // its old file.
  if (file != host_.drawing().path) host_.set_drawing_path(file);
  host_.new_line_if_needed();
  host_.print("Saved " + cp932::from_utf8(file) + ".\n");
  update_title();
  return true;
}

void MainWindow::closeEvent(QCloseEvent *event) {
  if (host_.modified()) {
    const auto choice = QMessageBox::question(
        this, QString::fromLatin1(kApplicationName),
        QStringLiteral("Save changes to %1?").arg(QFileInfo(QString::fromLocal8Bit(host_.drawing().path)).fileName()),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    // A save that fails or is cancelled in its file dialog counts as Cancel: the window stays open
    // and the changes are kept.
    if (choice == QMessageBox::Cancel || (choice == QMessageBox::Save && !save())) {
      event->ignore();
      return;
    }
    if (choice == QMessageBox::Discard) host_.discard_changes();
  }
  // A question the view asks ends with the window.
  if (view_->asking()) view_->answer_typed("");
  event->accept();
}

}  // namespace host::gui

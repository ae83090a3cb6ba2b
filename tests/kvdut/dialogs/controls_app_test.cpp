// The class library's forms through the host, with the controls application
// (compiled with code page 932 literals, as the add-on is): a modeless form
// that takes clicks after its command has returned, errors raised in its
// handlers, Ctrl+C in the grid's open editor, captions that fit and the
// Gothic font.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "kvdhost/gui/gui.h"
#include "kvdut/dialogs/dialog_driver.h"
#include "ui/message.h"

namespace {

using dialogtest::child;
using dialogtest::DialogSession;

constexpr const char *kCaption = "ｺﾝﾄﾛｰﾙ見本";

// The controls form that is shown, or nullptr.
QWidget *shown_form() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == QString::fromUtf8(kCaption)) return w;
  return nullptr;
}

// A click as the window system queues it: it reaches the control only when
// the host's command line lets the windows take their events.
void queue_click(QWidget *control) {
  const QPointF at = QRectF(control->rect()).center();
  const QPointF global = control->mapToGlobal(at);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    QCoreApplication::postEvent(
        control, new QMouseEvent(type, at, global, Qt::LeftButton,
                                 type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
}

// What the host printed between two commands, as UTF-8.
std::string between_commands(DialogSession &s) {
  s.host.clear_transcript();
  host::gui::between_commands(s.host);
  return testhost::utf8(s.host.transcript());
}

TEST(ControlsApp, a_modeless_form_takes_clicks_after_its_command_has_returned) {
  DialogSession s(testdxf::Builder{}, 0, CONTROLS_APP_PATH);
  s.run("(c:uimodeless)");
  QPointer<QWidget> form = shown_form();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(s.run("(uiforms)"), "1\n");
  for (int round = 0; round < 2; ++round) {
    queue_click(child<QWidget>(*form, "Button1"));
    // The handler ran on the host's own stack; the line it typed ran after it.
    EXPECT_EQ(between_commands(s), "\nButton1Click \nCommand: (princ \"typed\")\ntyped\n\"typed\"\n") << round;
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(s.run("(+ 1 2)"), "3\n");
  }
  // Closed by its own button, the form is freed once the event is done.
  queue_click(child<QWidget>(*form, "Button2"));
  EXPECT_EQ(between_commands(s), "\nButton2Click\n\nFormClose\n");
  EXPECT_TRUE(form.isNull());
  EXPECT_EQ(s.run("(uiforms)"), "0\n");
}

TEST(ControlsApp, a_modeless_form_left_open_is_freed_when_the_application_is_unloaded) {
  DialogSession s(testdxf::Builder{}, 0, CONTROLS_APP_PATH);
  s.run("(c:uimodeless)");
  QPointer<QWidget> form = shown_form();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(s.host.unload_application(CONTROLS_APP_PATH));
  EXPECT_TRUE(form.isNull());
  QCoreApplication::processEvents();  // nothing of the unloaded library is left to run
}

// Reported in a message box, in modal and modeless forms alike; the form
// and the host go on.
TEST(ControlsApp, an_error_raised_in_a_click_handler_shows_a_message_and_the_host_goes_on) {
  DialogSession s(testdxf::Builder{}, 0, CONTROLS_APP_PATH);
  QString shown;
  const std::string out = s.run("(c:uiform)", [&](QDialog &dialog) {
    dialogtest::type_keys("ab");  // into Edit1, first in the tab order: upper-cased
    dialogtest::when_message_box_opens([&](QMessageBox &box) {
      shown = box.text();
      box.accept();
    });
    QTest::mouseClick(child<QWidget>(dialog, "Button3"), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    QTest::mouseClick(child<QWidget>(dialog, "Button1"), Qt::LeftButton);
  });
  EXPECT_EQ(shown.toStdString(), "例外のﾃｽﾄ: AB.");
  EXPECT_EQ(out, "\nButton1Click AB\n\nFormClose\n\nShowModal 1\nCommand: (princ \"typed\")\ntyped\n\"typed\"\n");
  EXPECT_EQ(s.run("(+ 1 2)"), "3\n");

  s.run("(c:uimodeless)");
  QPointer<QWidget> form = shown_form();
  ASSERT_NE(form, nullptr);
  shown.clear();
  dialogtest::when_message_box_opens([&](QMessageBox &box) {
    shown = box.text();
    box.accept();
  });
  queue_click(child<QWidget>(*form, "Button3"));
  between_commands(s);
  // The message ends in a space: no full stop is added.
  EXPECT_EQ(shown.toStdString(), "例外のﾃｽﾄ: ");
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(s.run("(+ 1 2)"), "3\n");
}

// The form takes Ctrl+C and Ctrl+V on their release; the open editor neither
// copies nor pastes, and the cell keeps its text.
TEST(ControlsApp, ctrl_c_in_the_grids_open_editor_reaches_the_forms_key_up_handler) {
  DialogSession s(testdxf::Builder{}, 0, CONTROLS_APP_PATH);
  const std::string out = s.run("(c:uiform)", [](QDialog &dialog) {
    auto &grid = *child<QAbstractItemView>(dialog, "StringGrid1");
    dialogtest::click_cell(grid, 2, 1);
    ASSERT_NE(qobject_cast<QLineEdit *>(QApplication::focusWidget()), nullptr);
    ui::set_clipboard_text("zzz");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(dialogtest::cell(grid, 2, 1), "運転表示");
    EXPECT_EQ(ui::clipboard_text(), "zzz");
  });
  EXPECT_NE(out.find("\nStringGrid1KeyUp 67 ctrl=1 cell=運転表示\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nStringGrid1KeyUp 86 ctrl=1 cell=運転表示\n"), std::string::npos) << out;
}

// Every caption fits its control in the Japanese Gothic face.
TEST(ControlsApp, captions_fit_their_controls_in_the_gothic_face) {
  DialogSession s(testdxf::Builder{}, 0, CONTROLS_APP_PATH);
  s.run("(c:uiform)", [](QDialog &dialog) {
    EXPECT_NE(QFontInfo(dialog.font()).family().indexOf(QLatin1String("Gothic")), -1)
        << QFontInfo(dialog.font()).family().toStdString();
    EXPECT_EQ(dialog.size(), QSize(420, 300));
    for (auto *button : dialog.findChildren<QAbstractButton *>()) {
      if (button->text().isEmpty()) continue;  // the grid's corner
      const int text = button->fontMetrics().horizontalAdvance(button->text());
      EXPECT_LT(text, button->width()) << button->objectName().toStdString();
    }
    for (auto *label : dialog.findChildren<QLabel *>()) {
      const QRect shown = label->geometry().intersected(dialog.rect());
      EXPECT_EQ(shown, label->geometry()) << label->objectName().toStdString();
      const QStringList lines = label->text().split(QLatin1Char('\n'));
      EXPECT_GE(label->height(), lines.size() * label->fontMetrics().height()) << label->objectName().toStdString();
      for (const QString &line : lines) {
        if (line.contains(QLatin1Char('\t'))) continue;  // TABs stand at the label's own stops
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(line)) << label->objectName().toStdString();
      }
    }
  });
}

}  // namespace

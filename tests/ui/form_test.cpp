// The class library's forms on Qt: modal results, Esc, anchors, modeless
// showing and closing through OnClose, the kept forms, the border and client
// area, the place on the screen, the tab order, Enter and the Default button,
// and errors raised in handlers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <stdexcept>

#include "kvdut/dialogs/dialog_driver.h"
#include "ui/edit.h"
#include "ui/exception.h"
#include "ui/form.h"
#include "ui/form_owner.h"

namespace {

// Shows a form modelessly and waits until it is the active window.
void show_active(ui::Form &form) {
  form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.widget()));
}

// Lets the posted calls run (a kept form freed after its handler).
void settle() { QCoreApplication::processEvents(); }

TEST(Form, buttons_close_with_their_modal_result_and_the_close_button_with_cancel) {
  ui::Form form;
  auto *ok = new ui::Button(&form, "Button1", "OK", ui::mrOk);
  int clicked = 0;
  ok->OnClick = [&] { ++clicked; };
  QTimer::singleShot(0, [&] { QTest::mouseClick(ok->widget(), Qt::LeftButton); });
  EXPECT_EQ(form.ShowModal(), ui::mrOk);
  EXPECT_EQ(clicked, 1);
  QTimer::singleShot(0, [&] { form.widget()->close(); });
  EXPECT_EQ(form.ShowModal(), ui::mrCancel);
}

TEST(Form, esc_closes_a_form_only_through_its_cancel_button) {
  ui::Form form;
  auto *cancel = new ui::Button(&form, "Button2", "Cancel", ui::mrCancel);
  QTimer::singleShot(0, [&] {
    QTest::keyClick(form.widget(), Qt::Key_Escape);
    EXPECT_TRUE(form.widget()->isVisible());
    cancel->SetCancel(true);
    QTest::keyClick(form.widget(), Qt::Key_Escape);
  });
  EXPECT_EQ(form.ShowModal(), ui::mrCancel);
  EXPECT_FALSE(form.widget()->isVisible());
}

TEST(Form, anchored_controls_follow_the_resized_form) {
  ui::Form form;
  form.SetToolWindowSize(169, 275);  // client 161 x 248
  auto *stretched = new ui::Button(&form, "a", "a");
  auto *bottom = new ui::Button(&form, "b", "b");
  stretched->SetBounds(0, 24, 161, 190, ui::kAnchorAll);
  bottom->SetBounds(4, 216, 75, 25, ui::akLeft | ui::akBottom);
  form.widget()->show();
  form.widget()->resize(261, 348);
  EXPECT_EQ(stretched->widget()->geometry(), QRect(0, 24, 261, 290));
  EXPECT_EQ(bottom->widget()->geometry(), QRect(4, 316, 75, 25));
}

TEST(Form, a_modeless_form_takes_clicks_after_show_has_returned) {
  ui::Form form;
  auto *button = new ui::Button(&form, "Button1", "OK", ui::mrOk);
  int clicks = 0;
  button->OnClick = [&] { ++clicks; };
  show_active(form);
  EXPECT_TRUE(form.Visible());
  for (int i = 1; i <= 2; ++i) {
    QTest::mouseClick(button->widget(), Qt::LeftButton);
    EXPECT_EQ(clicks, i);
    // A modal result does not close a modeless form; it is only kept.
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.ModalResult(), ui::mrOk);
  }
  form.Hide();
  EXPECT_FALSE(form.Visible());
}

// Close and the window's close button ask OnClose; caFree frees a kept form
// once the event is done, and only hides one that nobody handed over.
TEST(Form, closing_does_what_on_close_chooses) {
  struct Case {
    ui::CloseAction action;
    bool kept;
    bool visible_after;
    bool freed;
  };
  const Case cases[] = {
      {ui::caNone, false, true, false},
      {ui::caHide, false, false, false},
      {ui::caFree, true, false, true},
      {ui::caFree, false, false, false},
  };
  for (const Case &c : cases) {
    for (const bool by_close_button : {false, true}) {
      auto *form = new ui::Form;
      std::unique_ptr<ui::Form> owned(c.kept ? nullptr : form);
      if (c.kept) ui::keep_form(form);
      int asked = 0;
      form->OnClose = [&](ui::CloseAction &action) {
        EXPECT_EQ(action, ui::caHide);
        action = c.action;
        ++asked;
      };
      show_active(*form);
      QPointer<QWidget> window = form->widget();
      if (by_close_button)
        window->close();
      else
        form->Close();
      settle();
      EXPECT_EQ(asked, 1) << c.action << by_close_button;
      EXPECT_EQ(window.isNull(), c.freed) << c.action << by_close_button;
      if (window) {
        EXPECT_EQ(window->isVisible(), c.visible_after) << c.action << by_close_button;
      }
      EXPECT_EQ(ui::kept_form_count(), c.kept && !c.freed ? 1 : 0);
      ui::free_kept_forms();
    }
  }
}

// As in the class library, a close handler that fails leaves the form open.
TEST(Form, an_error_raised_in_on_close_keeps_the_form_open) {
  ui::Form form;
  form.OnClose = [](ui::CloseAction &) { throw ui::Exception("busy"); };
  show_active(form);
  QString shown;
  dialogtest::when_message_box_opens([&](QMessageBox &box) {
    shown = box.text();
    box.accept();
  });
  form.Close();
  EXPECT_EQ(shown, "busy.");
  EXPECT_TRUE(form.Visible());
}

TEST(Form, the_end_of_a_modal_showing_asks_on_close_which_can_keep_the_form_open) {
  ui::Form form;
  auto *ok = new ui::Button(&form, "Button1", "OK", ui::mrOk);
  int asked = 0;
  form.OnClose = [&](ui::CloseAction &action) {
    if (++asked == 1) action = ui::caNone;
  };
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(ok->widget(), Qt::LeftButton);
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.ModalResult(), ui::mrNone);
    form.widget()->close();
  });
  EXPECT_EQ(form.ShowModal(), ui::mrCancel);
  EXPECT_EQ(asked, 2);
}

TEST(Form, kept_forms_live_until_freed_at_once) {
  QPointer<QWidget> first = ui::keep_form(new ui::Form)->widget();
  QPointer<QWidget> second = ui::keep_form(new ui::Form)->widget();
  EXPECT_EQ(ui::kept_form_count(), 2);
  settle();
  EXPECT_FALSE(first.isNull());
  ui::free_kept_forms();
  EXPECT_EQ(ui::kept_form_count(), 0);
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(second.isNull());
}

// A fixed tool window keeps the client area it is given; a sizeable one's
// outer size loses its frame and caption.
TEST(Form, the_border_turns_the_size_into_a_client_area) {
  ui::Form fixed;
  fixed.SetBorderStyle(ui::bsToolWindow);
  fixed.SetClientSize(212, 156);
  EXPECT_EQ(fixed.widget()->size(), QSize(212, 156));
  EXPECT_EQ(fixed.widget()->minimumSize(), fixed.widget()->maximumSize());
  EXPECT_TRUE(fixed.widget()->windowFlags().testFlag(Qt::Tool));
  ui::Form sizeable;
  sizeable.SetBorderStyle(ui::bsSizeToolWin);
  sizeable.SetSize(169, 275);
  EXPECT_EQ(sizeable.widget()->size(), QSize(161, 248));
  EXPECT_NE(sizeable.widget()->minimumSize(), sizeable.widget()->maximumSize());
  EXPECT_EQ(sizeable.ClientWidth(), 161);
}

TEST(Form, a_form_appears_in_the_centre_of_the_main_form_or_of_the_screen) {
  QWidget main_window;
  main_window.setGeometry(60, 40, 400, 300);
  main_window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_window));
  ui::set_application_window(static_cast<uintptr_t>(main_window.winId()));
  const QPoint screen_centre = QGuiApplication::primaryScreen()->availableGeometry().center();
  struct Case {
    ui::Position position;
    QPoint centre;
  };
  const Case cases[] = {{ui::poMainFormCenter, main_window.frameGeometry().center()},
                        {ui::poOwnerFormCenter, main_window.frameGeometry().center()},
                        {ui::poScreenCenter, screen_centre}};
  for (const Case &c : cases) {
    ui::Form form;
    form.SetBorderStyle(ui::bsToolWindow);
    form.SetClientSize(100, 80);
    form.SetPosition(c.position);
    form.Show();
    const QPoint centre = form.widget()->frameGeometry().center();
    EXPECT_LE((centre - c.centre).manhattanLength(), 20) << c.position << " at " << centre.x() << "," << centre.y();
  }
  ui::set_application_window(0);
}

// Off the area by the shortest way that keeps it on the screen; a form that
// covers none of it, or has no way off it, stays.
TEST(Form, keep_clear_of_moves_the_form_the_shortest_way_off_the_area) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char *what;
    QPoint at;  // the form's frame, 100 x 80
    ui::Rect area;
    QPoint after;
  };
  const Case cases[] = {
      {"up", {200, 200}, {250, 270, 270, 290}, {200, 190}},
      {"down", {200, 200}, {250, 200, 270, 210}, {200, 210}},
      {"left", {200, 200}, {280, 0, 295, screen.bottom() + 1}, {180, 200}},
      {"clear already", {200, 200}, {0, 0, 50, 50}, {200, 200}},
      {"no way off", {0, 0}, {screen.left(), screen.top(), screen.right() + 1, screen.bottom() + 1}, {0, 0}},
  };
  for (const Case &c : cases) {
    ui::Form form;
    form.SetBorderStyle(ui::bsNone);
    form.SetClientSize(100, 80);
    show_active(form);
    form.widget()->move(c.at);
    form.KeepClearOf(c.area);
    EXPECT_EQ(form.widget()->frameGeometry().topLeft(), c.after) << c.what;
  }
}

// A form without owner is a window of its own, centred on the main form all
// the same.
TEST(Form, a_form_is_owned_by_the_application_window_unless_it_asks_for_none) {
  QWidget main_window;
  main_window.setGeometry(60, 40, 400, 300);
  main_window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_window));
  ui::set_application_window(static_cast<uintptr_t>(main_window.winId()));
  ui::Form owned;
  ui::Form alone(ui::Owner::None);
  EXPECT_EQ(owned.widget()->parentWidget(), &main_window);
  EXPECT_EQ(alone.widget()->parentWidget(), nullptr);
  alone.SetBorderStyle(ui::bsToolWindow);
  alone.SetClientSize(100, 80);
  alone.SetPosition(ui::poMainFormCenter);
  alone.Show();
  const QPoint centre = alone.widget()->frameGeometry().center();
  EXPECT_LE((centre - main_window.frameGeometry().center()).manhattanLength(), 20);
  // Shown beside the main window, it stays above it: the window manager
  // keeps a transient window over the one it is transient for.
  ASSERT_NE(alone.widget()->windowHandle(), nullptr);
  EXPECT_EQ(alone.widget()->windowHandle()->transientParent(), main_window.windowHandle());
  ui::set_application_window(0);
}

TEST(Form, the_tab_order_chooses_the_first_focus_and_the_sequence) {
  ui::Form form;
  auto *a = new ui::CheckBox(&form, "a", "a", false);
  auto *b = new ui::CheckBox(&form, "b", "b", false);
  auto *c = new ui::CheckBox(&form, "c", "c", false);
  c->SetTabOrder(0);
  EXPECT_EQ(c->TabOrder(), 0);
  EXPECT_EQ(a->TabOrder(), 1);
  EXPECT_EQ(b->TabOrder(), 2);
  show_active(form);
  EXPECT_EQ(QApplication::focusWidget(), c->widget());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), a->widget());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), b->widget());
}

// Buttons never become the default by taking the focus: Enter on a check box
// presses only the form's Default button, and Enter on a button presses that
// button.
TEST(Form, enter_presses_the_focused_button_or_else_the_default_one) {
  struct Case {
    const char *focused;
    bool with_default;
    const char *pressed;  // "" for none
  };
  const Case cases[] = {
      {"CheckBox1", false, ""},     {"CheckBox1", true, "Button1"}, {"Edit1", true, "Button1"},
      {"Button2", true, "Button2"}, {"Button2", false, "Button2"},
  };
  for (const Case &c : cases) {
    ui::Form form;
    auto *check = new ui::CheckBox(&form, "CheckBox1", "x", false);
    new ui::Edit(&form, "Edit1");
    auto *one = new ui::Button(&form, "Button1", "1");
    auto *two = new ui::Button(&form, "Button2", "2");
    if (c.with_default) one->SetDefault(true);
    std::string pressed;
    one->OnClick = [&] { pressed += "Button1"; };
    two->OnClick = [&] { pressed += "Button2"; };
    show_active(form);
    dialogtest::child<QWidget>(*form.widget(), c.focused)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(pressed, c.pressed) << c.focused << c.with_default;
    EXPECT_FALSE(check->Checked());
  }
}

TEST(Form, a_buttons_key_press_hook_can_swallow_enter) {
  ui::Form form;
  auto *button = new ui::Button(&form, "Button1", "1");
  int clicks = 0, enters = 0;
  button->OnClick = [&] { ++clicks; };
  button->OnKeyPress = [&](char16_t &key) {
    if (key != 13) return;
    key = 0;
    ++enters;
  };
  show_active(form);
  button->SetFocus();
  QTest::keyClick(button->widget(), Qt::Key_Return);
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(clicks, 0);
  QTest::keyClick(button->widget(), Qt::Key_Space);
  EXPECT_EQ(clicks, 1);
}

// The box shows the message with a full stop added, under the application's
// name with the error icon; the form takes its next click as before.
TEST(Form, an_error_raised_in_a_click_handler_is_reported_and_the_form_goes_on) {
  struct Case {
    std::function<void()> raise;
    const char *shown;  // UTF-8
  };
  const Case cases[] = {
      {[] { throw ui::Exception(testhost::cp932("ファイルを開けません")); }, "ファイルを開けません."},
      {[] { throw std::runtime_error("disk full"); }, "disk full."},
      {[] { throw ui::Exception("done."); }, "done."},
      {[] { throw 42; }, "An error of unknown kind was raised."},
  };
  for (const Case &c : cases) {
    ui::Form form;
    auto *button = new ui::Button(&form, "Button1", "1");
    int clicks = 0;
    button->OnClick = [&] {
      if (++clicks == 1) c.raise();
    };
    show_active(form);
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    dialogtest::when_message_box_opens([&](QMessageBox &box) {
      text = box.text();
      title = box.windowTitle();
      icon = box.icon();
      box.accept();
    });
    QTest::mouseClick(button->widget(), Qt::LeftButton);
    EXPECT_EQ(text.toStdString(), c.shown);
    EXPECT_EQ(title, QApplication::applicationName());
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_TRUE(form.Visible());
    QTest::mouseClick(button->widget(), Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
  }
}

// A form whose creation handler fails is reported and exists all the same.
TEST(Form, an_error_raised_in_the_creation_handler_is_reported) {
  struct FailingForm : ui::Form {
    ui::Button *Button1 = nullptr;
    FailingForm() {
      DoCreate([this] {
        Button1 = new ui::Button(this, "Button1", "1");
        throw ui::Exception("creation failed");
      });
    }
  };
  QString text;
  // The report runs the message box's own loop, from which the driver answers.
  dialogtest::when_message_box_opens([&](QMessageBox &box) {
    text = box.text();
    box.accept();
  });
  FailingForm form;
  EXPECT_EQ(text, "creation failed.");
  ASSERT_NE(form.Button1, nullptr);
}

TEST(Form, set_foreground_window_activates_the_window_with_that_id) {
  QWidget main_window;
  main_window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_window));
  ui::Form form;
  show_active(form);
  ui::set_foreground_window(static_cast<uintptr_t>(main_window.winId()));
  EXPECT_TRUE(QTest::qWaitForWindowActive(&main_window));
  ui::set_foreground_window(0);  // no window: nothing happens
  EXPECT_TRUE(main_window.isActiveWindow());
}

}  // namespace

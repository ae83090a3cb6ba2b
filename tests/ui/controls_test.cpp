// The class library's edit box, memo, list box, label and speed button:
// code page 932 text kept byte for byte, the key-press hooks, letter case
// and input method, memo lines and paste, list selection, several-line
// captions, and a button that leaves the focus where it is.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "kvdut/dialogs/dialog_driver.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/internal.h"
#include "ui/label.h"
#include "ui/list_box.h"
#include "ui/memo.h"
#include "ui/message.h"
#include "ui/speed_button.h"
#include "ui/string_grid.h"
#include "ui/tab_stops.h"

namespace {

// Two code page 932 characters that read as one Unicode character each:
// text read back as shown would come back as their twins (0x81E0, 0x81E6).
constexpr const char *kTwinBytes = "\x87\x90\x87\x9a";

struct ShownForm {
  ui::Form form;
  void show() {
    form.Show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.widget()));
  }
};

TEST(Controls, code_page_932_text_comes_back_with_its_very_bytes) {
  ASSERT_NE(ui::to_cp932(ui::to_unicode(kTwinBytes)), kTwinBytes);
  ShownForm f;
  auto *edit = new ui::Edit(&f.form, "Edit1");
  auto *memo = new ui::Memo(&f.form, "Memo1");
  auto *list = new ui::ListBox(&f.form, "ListBox1");
  auto *label = new ui::Label(&f.form, "Label1");
  f.show();
  const std::string text = std::string(kTwinBytes) + "\t\x94\xd5";  // and "盤" after a TAB
  edit->SetText(text);
  memo->Lines.Add(text);
  list->Items.Add(text);
  label->SetCaption(text);
  EXPECT_EQ(edit->Text(), text);
  EXPECT_EQ(memo->Lines[0], text);
  EXPECT_EQ(memo->Text(), text + "\r\n");
  EXPECT_EQ(list->Items[0], text);
  EXPECT_EQ(label->Caption(), text);
  ui::set_clipboard_text(text);
  EXPECT_EQ(ui::clipboard_text(), text);
}

// An edit box of upper case whose key-press hook turns a space into Enter
// and takes Enter for a move to the next box, as the pour-in boxes do.
TEST(Controls, an_edit_boxs_key_press_hook_replaces_or_swallows_typed_keys) {
  ShownForm f;
  auto *first = new ui::Edit(&f.form, "Edit1");
  auto *second = new ui::Edit(&f.form, "Edit2");
  auto *button = new ui::Button(&f.form, "Button1", "OK");
  button->SetDefault(true);
  int defaults = 0, changes = 0;
  button->OnClick = [&] { ++defaults; };
  first->SetCharCase(ui::ecUpperCase);
  first->SetImeMode(ui::imClose);
  first->OnChange = [&] { ++changes; };
  first->OnKeyPress = [&](char16_t &key) {
    if (key == u' ') key = 13;
    if (key != 13) return;
    key = 0;
    second->SetFocus();
  };
  f.show();
  first->SetFocus();
  dialogtest::type_keys("cr");
  EXPECT_EQ(first->Text(), "CR");
  EXPECT_EQ(changes, 2);
  dialogtest::type_keys(" ");
  EXPECT_EQ(QApplication::focusWidget(), second->widget());
  EXPECT_EQ(first->Text(), "CR");
  // Without a hook, Enter in a box presses the Default button.
  dialogtest::type_keys("12");
  dialogtest::press(Qt::Key_Return);
  EXPECT_EQ(second->Text(), "12");
  EXPECT_EQ(defaults, 1);
  // Pasted, letters are upper-cased as typed ones are.
  first->SetFocus();
  static_cast<QLineEdit *>(first->widget())->selectAll();
  ui::set_clipboard_text("pb1");
  QTest::keyClick(first->widget(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(first->Text(), "PB1");
  // Set by the program, letters are upper-cased too; the input method stays closed.
  first->SetText("x1");
  EXPECT_EQ(first->Text(), "X1");
  EXPECT_FALSE(first->widget()->testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_TRUE(second->widget()->testAttribute(Qt::WA_InputMethodEnabled));
}

TEST(Controls, memo_lines_are_added_cleared_and_pasted_from_the_clipboard) {
  ShownForm f;
  auto *memo = new ui::Memo(&f.form, "Memo1");
  memo->SetColor(ui::clBtnFace);
  memo->SetWantTabs(true);
  memo->SetWordWrap(false);
  f.show();
  auto *edit = static_cast<QPlainTextEdit *>(memo->widget());
  EXPECT_EQ(edit->palette().color(QPalette::Base), edit->palette().color(QPalette::Button));
  EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(memo->Lines.Count(), 0);
  memo->Lines.Add("a\tb");
  memo->Lines.Add("c\td");
  EXPECT_EQ(memo->Lines.Count(), 2);
  EXPECT_EQ(memo->Lines[1], "c\td");
  EXPECT_EQ(memo->Text(), "a\tb\r\nc\td\r\n");
  memo->Clear();
  EXPECT_EQ(memo->Lines.Count(), 0);
  ui::set_clipboard_text("x\ty\tz\r\n\x94\xd5\r\n");
  memo->PasteFromClipboard();
  EXPECT_EQ(memo->Lines.Count(), 2);
  EXPECT_EQ(memo->Lines[0], "x\ty\tz");
  EXPECT_EQ(memo->Lines[1], "\x94\xd5");
  // TAB types a TAB into a memo that wants them.
  memo->SetFocus();
  edit->moveCursor(QTextCursor::End);
  QTest::keyClick(edit, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), edit);
  EXPECT_EQ(memo->Text(), "x\ty\tz\r\n\x94\xd5\r\n\t");
}

TEST(Controls, a_list_box_selects_one_item_by_click_keys_or_code) {
  ShownForm f;
  auto *list = new ui::ListBox(&f.form, "ListBox1");
  list->SetBounds(0, 0, 200, 100, ui::akLeft | ui::akTop);
  list->SetItemHeight(12);
  for (const char *item : {"RED", "A-100\t  ACME\t  note", "GREEN"}) list->Items.Add(item);
  int clicks = 0;
  list->OnClick = [&] { ++clicks; };
  f.show();
  auto *view = static_cast<QListWidget *>(list->widget());
  EXPECT_EQ(list->ItemIndex(), -1);
  EXPECT_EQ(view->visualItemRect(view->item(1)).height(), 12);
  list->SetItemIndex(0);
  EXPECT_EQ(list->ItemIndex(), 0);
  EXPECT_EQ(clicks, 0);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->item(1)).center());
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(list->Items[1], "A-100\t  ACME\t  note");
  QTest::keyClick(view, Qt::Key_Down);
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(view->selectionMode(), QAbstractItemView::SingleSelection);
  list->Items.Clear();
  EXPECT_EQ(list->Items.Count(), 0);
  EXPECT_EQ(list->ItemIndex(), -1);
}

// The second field of a TAB-parted item stands at the next tab stop, as far
// from the start as in a label.
TEST(Controls, tabs_stand_at_the_classic_tab_stops) {
  ShownForm f;
  auto *label = new ui::Label(&f.form, "Label1", "A\tB");
  auto *plain = new ui::Label(&f.form, "Label2", "A");
  f.show();
  const qreal stop = ui::tab_stop_distance(label->widget()->fontMetrics());
  EXPECT_GE(label->widget()->width(), static_cast<int>(stop));
  EXPECT_LT(label->widget()->width(), static_cast<int>(2 * stop));
  EXPECT_LT(plain->widget()->width(), static_cast<int>(stop));
}

TEST(Controls, a_label_takes_the_size_of_a_caption_of_several_lines) {
  ShownForm f;
  auto *label = new ui::Label(&f.form, "Label1", "one");
  label->SetBounds(10, 10, 5, 5, ui::akLeft | ui::akTop);
  f.show();
  const QSize one_line = label->widget()->size();
  EXPECT_GT(one_line.width(), 5);
  label->SetCaption("one\r\ntwo\r\nthree");
  EXPECT_EQ(static_cast<QLabel *>(label->widget())->text(), "one\ntwo\nthree");
  EXPECT_GE(label->widget()->height(), 3 * one_line.height() - 2);
  EXPECT_EQ(label->widget()->pos(), QPoint(10, 10));
  label->SetAutoSize(false);
  label->SetBounds(10, 10, 40, 12, ui::akLeft | ui::akTop);
  EXPECT_EQ(label->widget()->size(), QSize(40, 12));
}

// Clicking the speed button leaves the focus in the grid's open editor.
TEST(Controls, a_speed_button_never_takes_the_focus) {
  ShownForm f;
  auto *grid = new ui::StringGrid(&f.form, "StringGrid1");
  grid->SetOptions({.editing = true, .always_show_editor = true});
  grid->SetBounds(0, 0, 300, 120, ui::akLeft | ui::akTop);
  auto *speed = new ui::SpeedButton(&f.form, "SpeedButton1", "\x8e\x51\x8f\xc6");  // "参照"
  speed->SetBounds(0, 130, 40, 25, ui::akLeft | ui::akTop);
  int clicks = 0;
  speed->OnClick = [&] { ++clicks; };
  f.show();
  grid->SetFocus();
  QWidget *editor = QApplication::focusWidget();
  ASSERT_NE(qobject_cast<QLineEdit *>(editor), nullptr);
  QTest::mouseClick(speed->widget(), Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(QApplication::focusWidget(), editor);
  EXPECT_EQ(static_cast<QToolButton *>(speed->widget())->text(), QStringLiteral("参照"));
}

}  // namespace

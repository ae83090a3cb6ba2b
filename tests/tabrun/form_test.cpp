// The launcher window on the offscreen platform: settings read and written,
// the menu file's tree, the message for a missing menu, the check boxes, and
// clicks and double clicks on the tree with real mouse events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>

#include "cp932/cp932.h"
#include "launcher_fixture.h"
#include "recording_desktop.h"
#include "support/outside_check.h"
#include "tabrun/delivery.h"
#include "tabrun/form1.h"
#include "tabrun/settings.h"
#include "ui/application.h"

namespace {

using launchertest::RecordingDesktop;
using launchertest::TempFolder;

// Answers every message box with OK as soon as it shows, keeping its text.
class MessageBoxes : public QObject {
 public:
  // The filter sits on the application object, so it also sees boxes the form creates itself, to
  // which a test has no pointer.
  MessageBoxes() { qApp->installEventFilter(this); }
  ~MessageBoxes() override { qApp->removeEventFilter(this); }
  std::vector<QString> texts;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    auto *box = qobject_cast<QMessageBox *>(watched);
    if (!box || event->type() != QEvent::Show) return false;
    texts.push_back(box->text());
    // The answer waits for the event loop, since the box is still being shown while this event is
    // handled. Passing the box as context drops the call if the box is destroyed first.
    QTimer::singleShot(0, box, [box] { box->accept(); });
    return false;
  }
};

// Each test gets its own folder, program path and recording desktop. A test writes its menu and
// settings into the folder first and then calls open(), because the form reads them as it opens.
class LauncherForm : public ::testing::Test {
 protected:
  void SetUp() override {
    program = folder.path + "/tabrun";
    // The launcher reaches the desktop through this global pointer, so it has to be switched
    // before a form is opened.
    cad_desktop = &desktop;
    // One window for each mode: the first names IntelliCAD in its second field, the other AutoCAD
    // in its third.
    desktop.windows = {{100, "IntelliCADApplicationWindow", "x"}, {200, "A", "AutoCAD 2000 - [a.dwg]"}};
  }
  // The recording desktop dies with the fixture, so the global pointer must not go on pointing at
  // it.
  void TearDown() override { cad_desktop = &winmsg::system_desktop(); }
  // The caller owns the form. Destroying it writes tabrun.INI, so tests end its scope or reset it
  // before they read that file.
  std::unique_ptr<TForm1> open(std::vector<std::string> arguments = {}) {
    auto form = std::make_unique<TForm1>(program, std::move(arguments));
    form->widget()->show();
    return form;
  }
  // Looks the box up by its Qt object name; a name that matches no child gives null.
  QCheckBox *box(TForm1 &form, const char *name) { return form.widget()->findChild<QCheckBox *>(name); }
  QColor colour(TForm1 &form, const char *name) { return box(form, name)->palette().color(QPalette::WindowText); }

  TempFolder folder;
  std::string program;
  RecordingDesktop desktop;
};

const QColor kRed(255, 0, 0);
const QColor kGrey(128, 128, 128);

TEST_F(LauncherForm, defaults_give_a_150_by_120_window_in_the_top_right_corner_in_intellicad_mode) {
  folder.write("tabrun.txt", "A\tx\n");
  auto form = open();
  EXPECT_EQ(form->Width(), kDefaultWidth);
  EXPECT_EQ(form->Height(), kDefaultHeight);
  EXPECT_EQ(form->Left(), ui::screen_width() - kDefaultWidth);
  EXPECT_EQ(form->Top(), 0);
  EXPECT_EQ(cad_mode, kModeIntelliCAD);
  EXPECT_TRUE(box(*form, "CheckBox2")->isChecked());
  EXPECT_FALSE(box(*form, "CheckBox1")->isChecked());
  EXPECT_EQ(colour(*form, "CheckBox2"), kRed);
  EXPECT_EQ(colour(*form, "CheckBox1"), kGrey);
  EXPECT_TRUE(box(*form, "CheckBox1")->font().bold());
  EXPECT_TRUE(form->widget()->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(form->widget()->windowTitle(), " tabrun.txt");
}

// CheckBox1 stands for AutoCAD mode and CheckBox2 for IntelliCAD mode; the checked one is red, the
// other grey.
TEST_F(LauncherForm, checked_1_starts_in_autocad_mode_and_the_boxes_stay_exclusive) {
  folder.write("tabrun.INI", "[Form]\r\nChecked=1\r\n");
  folder.write("tabrun.txt", "A\tx\n");
  auto form = open();
  EXPECT_EQ(cad_mode, kModeAutoCAD);
  EXPECT_TRUE(box(*form, "CheckBox1")->isChecked());
  EXPECT_FALSE(box(*form, "CheckBox2")->isChecked());
  EXPECT_EQ(colour(*form, "CheckBox1"), kRed);
  EXPECT_EQ(colour(*form, "CheckBox2"), kGrey);
  // A click on either box toggles both.
  box(*form, "CheckBox2")->click();
  EXPECT_EQ(cad_mode, kModeIntelliCAD);
  EXPECT_FALSE(box(*form, "CheckBox1")->isChecked());
  EXPECT_EQ(colour(*form, "CheckBox2"), kRed);
  EXPECT_EQ(colour(*form, "CheckBox1"), kGrey);
  // CheckBox2 is already checked here, so this click clears it and the mode has to move to the
  // other box. An ordinary exclusive button group would ignore such a click.
  box(*form, "CheckBox2")->click();
  EXPECT_EQ(cad_mode, kModeAutoCAD);
  EXPECT_TRUE(box(*form, "CheckBox1")->isChecked());
  box(*form, "CheckBox1")->click();
  EXPECT_EQ(cad_mode, kModeIntelliCAD);
  EXPECT_TRUE(box(*form, "CheckBox2")->isChecked());
}

TEST_F(LauncherForm, saved_places_off_the_screen_come_back_and_the_settings_are_written_on_close) {
  const int width = ui::screen_width(), height = ui::screen_height();
  // With a width of 200, a Left of width - 10 would put 190 pixels past the right edge, so the
  // form moves to width - 200. A Top too near the bottom goes to 0, not flush with the lower edge.
  folder.write("tabrun.INI", "[Form]\r\nLeft=" + std::to_string(width - 10) + "\r\nTop=" + std::to_string(height - 10) +
                                 "\r\nWidth=200\r\nHeight=x\r\n");
  folder.write("tabrun.txt", "A\tx\n");
  {
    // The inner block ends the form's life, which writes the settings compared below.
    auto form = open();
    EXPECT_EQ(form->Left(), width - 200) << "flush right";
    EXPECT_EQ(form->Top(), 0) << "to the top";
    EXPECT_EQ(form->Width(), 200);
    EXPECT_EQ(form->Height(), kDefaultHeight) << "a value that is no integer counts as missing";
    form->SetLeft(33);
    form->SetTop(44);
    box(*form, "CheckBox1")->click();
  }
  // The whole file is compared, which fixes the order of the keys and the CRLF line ends as well
  // as the values.
  EXPECT_EQ(folder.read("tabrun.INI"), "[Form]\r\nLeft=33\r\nTop=44\r\nWidth=200\r\nHeight=" +
                                           std::to_string(kDefaultHeight) + "\r\nChecked=1\r\n");
  auto again = open();
  EXPECT_EQ(again->Left(), 33);
  EXPECT_EQ(again->Top(), 44);
  EXPECT_EQ(cad_mode, kModeAutoCAD);
}

// Closing the launcher (its close box, Alt+F4) ends the program, so that its
// settings are written: a tool window does not end the message loop by itself.
TEST_F(LauncherForm, closing_the_window_ends_the_message_loop) {
  folder.write("tabrun.txt", "A\tx\n");
  auto form = open();
  ui::quit_when_closed(form->widget());
  bool timed_out = false;
  // The close has to happen inside the running loop: a quit requested before exec() starts would
  // have no effect.
  QTimer::singleShot(50, form->widget(), [&] { form->widget()->close(); });
  // Without this guard a loop that fails to end would hang the test run; after 5 s it quits the
  // loop and the flag turns that into a failure.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    timed_out = true;
    QCoreApplication::quit();
  });
  guard.start(5000);
  QCoreApplication::exec();
  EXPECT_FALSE(timed_out) << "the loop went on after the window closed";
}

// SIGTERM (a session that logs out, kill) ends tabrun as closing does: its
// settings are written and it exits with status 0.
TEST_F(LauncherForm, sigterm_ends_tabrun_with_its_settings_written) {
  // The program keeps its settings beside itself, so a copy in the test's folder reads and writes
  // tabrun.INI there and not in the build folder.
  const std::string copy = folder.path + "/tabrun";
  std::filesystem::copy_file(TABRUN_PATH, copy);
  folder.write("tabrun.txt", "A\tx\n");
  int status = -1;
  // The shell starts tabrun in the background, gives it a second to come up, signals it and prints
  // the status from wait. Death by an unhandled SIGTERM would show as 128 + 15 = 143, so exit=0
  // shows that the program ended by itself.
  const std::string said =
      testsupport::run_command("cd " + folder.path +
                                   " && (QT_QPA_PLATFORM=offscreen ./tabrun & pid=$!; "
                                   "sleep 1; kill -TERM $pid; wait $pid; echo exit=$?) 2>/dev/null",
                               &status);
  EXPECT_NE(said.find("exit=0"), std::string::npos) << said;
  EXPECT_NE(folder.read("tabrun.INI").find("[Form]"), std::string::npos);
}

TEST_F(LauncherForm, a_missing_menu_file_is_reported_and_leaves_a_working_empty_window) {
  // Must exist before open(), because the message appears while the form opens and would otherwise
  // wait for a user.
  MessageBoxes boxes;
  // Only a txt extension is kept, so menu.dat becomes menu.dat.txt, the name expected in the
  // message.
  auto form = open({folder.path + "/menu.dat"});
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(cp932::from_utf8(boxes.texts[0].toStdString()),
            folder.path + "/menu.dat.txt" + cp932::from_utf8("ﾌｧｲﾙが見つかりません．"));
  EXPECT_EQ(form->widget()->windowTitle(), " Quillrun 1.0");
  EXPECT_EQ(launchertest::tree_of(*form)->topLevelItemCount(), 0);
  launchertest::click_empty_space(*form);
  box(*form, "CheckBox1")->click();
  EXPECT_EQ(cad_mode, kModeAutoCAD);
  // Destroying the form writes the settings, even though no menu was loaded.
  form.reset();
  EXPECT_NE(folder.read("tabrun.INI").find("Checked=1"), std::string::npos);
}

// A menu file that is there but cannot be read says why, instead of an empty tree.
TEST_F(LauncherForm, an_unreadable_menu_file_is_reported_with_its_reason) {
  // A directory under the menu's name exists but fails on reading, and does so for root too, whom
  // file permissions would not stop.
  std::filesystem::create_directory(folder.path + "/menu.txt");
  MessageBoxes boxes;
  auto form = open({folder.path + "/menu.txt"});
  ASSERT_EQ(boxes.texts.size(), 1u);
  const std::string said = cp932::from_utf8(boxes.texts[0].toStdString());
  EXPECT_NE(said.find(folder.path + "/menu.txt"), std::string::npos) << said;
  EXPECT_NE(said.find("Is a directory"), std::string::npos) << said;
  EXPECT_EQ(launchertest::tree_of(*form)->topLevelItemCount(), 0);
}

// A menu saved as UTF-8 by an editor shows the same tree as one in code page 932.
TEST_F(LauncherForm, a_menu_saved_as_utf8_reads_as_code_page_932) {
  // The first round has a byte order mark and the second none, so UTF-8 must also be recognised
  // from the text alone.
  for (const std::string &mark : {std::string("\xEF\xBB\xBF"), std::string()}) {
    folder.write("menu.txt", mark + "配線\t番号\r\n");
    auto form = open({folder.path + "/menu.txt"});
    QTreeWidget *tree = launchertest::tree_of(*form);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "配線");
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0).toStdString(), "番号");
  }
  folder.write("menu.txt", cp932::from_utf8("配線\t番号\r\n"));
  auto form = open({folder.path + "/menu.txt"});
  EXPECT_EQ(launchertest::tree_of(*form)->topLevelItem(0)->text(0).toStdString(), "配線");
}

TEST_F(LauncherForm, the_tree_follows_the_menu_file_and_the_argument_rules) {
  // Consecutive lines form a group: A gets x and y, the comment is skipped, B gets z, and the
  // later A starts a new group with w. The bare A joins that group without an item, and D; is a
  // caption because its semicolon is not at the start. That makes four top nodes.
  folder.write("menu.txt", "A\tx\r\nA\ty\r\n  ;C\tq\r\nB\tz\r\nA\tw\r\nA\r\nD;\tr\r\n");
  // This name differs from menu.txt only in case, so the two files need a file system that tells
  // case apart. The argument "menu" gets .txt added, while "menu.TXT" is used as given.
  folder.write("menu.TXT", "Upper\tcase\n");
  for (const auto &[argument, groups] :
       std::vector<std::pair<std::string, QStringList>>{{"menu", {"A", "B", "A", "D;"}}, {"menu.TXT", {"Upper"}}}) {
    auto form = open({folder.path + "/" + argument});
    QTreeWidget *tree = launchertest::tree_of(*form);
    QStringList tops;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) tops << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(tops, groups) << argument;
    if (argument == "menu") {
      EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
      EXPECT_EQ(tree->topLevelItem(1)->child(0)->text(0), "z");
      EXPECT_EQ(tree->topLevelItem(2)->childCount(), 1) << "the group line without a tab adds no item";
      EXPECT_EQ(tree->topLevelItem(2)->child(0)->text(0), "w");
      EXPECT_EQ(form->widget()->windowTitle(), " menu.txt");
    }
  }
}

TEST_F(LauncherForm, a_click_shows_the_description_and_a_double_click_runs_every_matching_line) {
  // Code page 932 captions and descriptions; the item has two identical lines.
  const std::string group = cp932::from_utf8("機器");
  // The fields are group, item, description, folder, file and command, separated by tabs.
  const std::string line =
      group + "\t" + cp932::from_utf8("一覧") + "\t" + cp932::from_utf8("説明です") + "\tC:\\lisp\tlist.lsp\tLIST\r\n";
  // The G line between the two equal lines splits them into separate groups, so the tree has three
  // top nodes. A double click on the first must still find both lines.
  folder.write("tabrun.txt", line + "G\tother\tsecond item\r\n" + line);
  auto form = open();
  QStatusBar *status = form->widget()->findChild<QStatusBar *>("StatusBar1");
  launchertest::click_empty_space(*form);
  EXPECT_TRUE(status->currentMessage().isEmpty()) << "a click with no node selected does nothing";
  EXPECT_TRUE(desktop.received.empty());

  launchertest::click_item(*form, "機器", "一覧");
  EXPECT_EQ(status->currentMessage(), "説明です");
  launchertest::click_empty_space(*form);  // the selection stays
  EXPECT_EQ(status->currentMessage(), "説明です");

  launchertest::double_click_item(*form, "機器", "一覧");
  // One line sends three strings: an escape, a load that is skipped if the command is already
  // defined, with the folder's backslash turned into a slash, and the command itself. Two matching
  // lines therefore give six strings in file order.
  const std::vector<std::string> once{"\x1B", "(if (= c:LIST nil)(load \"C:/lisp/list.lsp\"))\r", "LIST\r"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(desktop.received, twice);

  // A group node is no item: nothing runs.
  desktop.received.clear();
  QTreeWidget *tree = launchertest::tree_of(*form);
  // Node 1 is G, the group between the two equal ones.
  const QPoint on_group = tree->visualItemRect(tree->topLevelItem(1)).center();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, on_group);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, on_group);
  // Shows that the clicks really landed on the group node, so the empty record below is not due to
  // a missed target.
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1));
  EXPECT_TRUE(desktop.received.empty()) << desktop.received.size();
}

}  // namespace

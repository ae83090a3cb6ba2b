// The main window driven with real clicks, drags and keys on the offscreen
// platform: picks, window and crossing selections, the zoom command, what is
// shown over the drawing, saving and the title's mark.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "kvdhost/gui/host_display.h"
#include "kvdhost/gui/main_window.h"
#include "kvdhost/render/palette.h"
#include "kvdut/dialogs/dialog_driver.h"
#include "support/dxf_builder.h"
#include "support/host_session.h"
#include "support/recording_host.h"

namespace {

using dialogtest::wait_until;
using host::gui::MainWindow;
using testdxf::Pt;

constexpr int kWaitMs = 5000;
constexpr int kPollMs = 10;

// A host over a drawing built in code, in a main window of its own, showing
// (50,50) at the middle of a view 100 units high.
struct WindowSession {
  testhost::RecordingHost host;
  std::string path;
  std::unique_ptr<MainWindow> window;

  explicit WindowSession(const testdxf::Builder &drawing, const char *application = nullptr) {
    static int counter = 0;
    path = ::testing::TempDir() + "window_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + ".dxf";
    std::ofstream(path, std::ios::binary) << drawing.str();
    std::string error;
    EXPECT_TRUE(host.open_drawing(path, error)) << error;
    if (application) {
      EXPECT_TRUE(host.load_application(application, error)) << error;
    }
    window = std::make_unique<MainWindow>(host);
    window->resize(900, 700);
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    host.set_view({50, 50, 0}, 100);
  }
  ~WindowSession() {
    window.reset();
    std::remove(path.c_str());
  }

  host::gui::DrawingView &view() { return *window->view(); }
  // Where a drawing point shows in the view.
  QPoint pixel(Pt p) {
    const auto m = host::gui::view_of(host, view().width(), view().height()).to_pixels();
    const auto at = m.apply({p.x, p.y});
    return QPoint(static_cast<int>(std::floor(at.x)), static_cast<int>(std::floor(at.y)));
  }
  QImage picture() { return view().grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // Runs command-line input (UTF-8); `act` works the view each time it asks
  // a question, until it returns false. Returns what the host printed (UTF-8).
  std::string run(std::string_view input, const std::function<bool()> &act = {}) {
    auto *timer = new QTimer;
    timer->setInterval(kPollMs);
    const QDeadlineTimer deadline(kWaitMs);
    bool acting = static_cast<bool>(act);
    uint64_t answered = view().questions();
    QObject::connect(timer, &QTimer::timeout, [&] {
      const bool asking = view().asking();
      if (asking && answered != view().questions() && acting) {
        answered = view().questions();
        acting = act();
        return;
      }
      if (asking && deadline.hasExpired()) {
        ADD_FAILURE() << "the view's question was left unanswered";
        QTest::keyClick(&view(), Qt::Key_Escape);
      }
    });
    timer->start();
    host.clear_transcript();
    host.run_input(testhost::cp932(input));
    delete timer;
    return testhost::utf8(host.transcript());
  }

  void drag(Pt from, Pt to) {
    const QPoint a = pixel(from), b = pixel(to);
    QTest::mousePress(&view(), Qt::LeftButton, {}, a);
    QTest::mouseMove(&view(), (a + b) / 2);
    QTest::mouseMove(&view(), b);
    QTest::mouseRelease(&view(), Qt::LeftButton, {}, b);
  }
  std::string handle(int32_t index) { return host.drawing().entities[index].handle; }
};

// How many pixels of the picture have this colour inside the box around the
// segment from a to b (pixels).
int count_colour(const QImage &image, QPoint a, QPoint b, QRgb colour) {
  const QRect box = QRect(a, b).normalized().adjusted(-1, -1, 1, 1);
  int n = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      if (image.valid(x, y) && image.pixel(x, y) == colour) ++n;
  return n;
}

// The first view is chosen for the view's real size, not the size it had
// before the window was laid out: Home then changes nothing.
TEST(DrawingWindow, the_first_view_shows_the_whole_drawing_at_the_windows_real_size) {
  testdxf::Builder b;
  b.line({0, 0}, {1000, 0});  // wide: the height shown depends on the view's shape
  b.line({0, 0}, {0, 100});
  testhost::RecordingHost host;
  const std::string path = ::testing::TempDir() + "first_view_" + std::to_string(::getpid()) + ".dxf";
  std::ofstream(path, std::ios::binary) << b.str();
  std::string error;
  ASSERT_TRUE(host.open_drawing(path, error)) << error;
  MainWindow window(host);
  window.resize(900, 700);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const double first = host.variable("VIEWSIZE")->real;
  host.zoom_extents();
  EXPECT_DOUBLE_EQ(first, host.variable("VIEWSIZE")->real);
  std::remove(path.c_str());
}

TEST(DrawingWindow, a_click_picks_the_entity_under_it) {
  testdxf::Builder b;
  const auto left = b.line({10, 20}, {40, 20}).handle();
  const auto right = b.line({60, 20}, {90, 20}).handle();
  b.text("ABC", {60, 60}, 5);
  WindowSession w(b);
  // A click beside the right line, inside the pick box.
  const std::string out = w.run("(cdr (assoc 5 (entget (car (entsel)))))", [&] {
    QTest::mouseClick(&w.view(), Qt::LeftButton, {}, w.pixel({75, 20}) + QPoint(0, 2));
    return false;
  });
  EXPECT_NE(out.find("\"" + right + "\""), std::string::npos) << out;
  EXPECT_EQ(out.find(left), std::string::npos) << out;
}

// The get functions asked in the window: points come from clicks, words and
// numbers from the command line, each answer checked as typed ones are.
TEST(DrawingWindow, get_functions_take_clicks_and_typed_answers) {
  struct Answer {
    Pt click;
    const char *typed;  // typed at the command line instead of the click when set
  };
  const struct {
    const char *program;
    std::vector<Answer> answers;
    const char *printed;
  } cases[] = {
      {"(mapcar 'fix (mapcar '(lambda (v) (+ v 0.5)) (getpoint \"P: \")))", {{{30, 40}, nullptr}}, "(30 40 0)"},
      {"(mapcar 'fix (mapcar '(lambda (v) (+ v 0.5)) (getcorner '(10 10) \"C: \")))",
       {{{60, 70}, nullptr}},
       "(60 70 0)"},
      {"(progn (initget \"Last\") (getpoint \"P: \"))", {{{}, "l"}}, "\"Last\""},
      {"(getpoint \"P: \")", {{{}, "12,34"}}, "(12.0 34.0 0.0)"},
      {"(getint \"N: \")", {{{}, "x"}, {{}, "7"}}, "Requires an integer value."},
      {"(getint \"N: \")", {{{}, "x"}, {{}, "7"}}, "\n7\n"},
      {"(getkword \"K: \")", {{{}, ""}}, "nil"},  // no keywords set: nil, as documented
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.program);
    testdxf::Builder b;
    b.line({0, 0}, {100, 100});
    WindowSession w(b);
    size_t next = 0;
    const std::string out = w.run(c.program, [&] {
      if (next >= c.answers.size()) {
        QTest::keyClick(&w.view(), Qt::Key_Escape);
        return false;
      }
      const Answer &a = c.answers[next++];
      if (a.typed) {
        QLineEdit &edit = *w.window->command_edit();
        edit.setFocus();
        QTest::keyClicks(&edit, a.typed);
        QTest::keyClick(&edit, Qt::Key_Return);
      } else {
        QTest::mouseClick(&w.view(), Qt::LeftButton, {}, w.pixel(a.click));
      }
      return next < c.answers.size();
    });
    EXPECT_NE(out.find(c.printed), std::string::npos) << out;
    EXPECT_EQ(out.find("*Cancel*"), std::string::npos) << out;
  }
}

TEST(DrawingWindow, a_click_on_nothing_keeps_asking_and_escape_cancels) {
  testdxf::Builder b;
  b.line({10, 20}, {40, 20});
  WindowSession w(b);
  int asked = 0;
  const std::string out = w.run("(entsel)", [&] {
    QTest::mouseClick(&w.view(), Qt::LeftButton, {}, w.pixel({70, 70}));
    QTest::keyClick(&w.view(), Qt::Key_Escape);
    ++asked;
    return false;
  });
  EXPECT_EQ(asked, 1);
  EXPECT_NE(out.find("*Cancel*"), std::string::npos) << out;
  EXPECT_NE(out.find("nil"), std::string::npos) << out;
}

// Inside the box from (5,5) to (45,45): one line wholly, one crossing its
// edge; one line far outside.
struct SelectCase {
  const char *name;
  Pt from, to;            // the drag
  bool inside, crossing;  // selected
  bool right_click;       // the selection ends with a right click, not Enter
};

const SelectCase kSelectCases[] = {
    {"left to right is a window: only what lies inside", {5, 5}, {45, 45}, true, false, false},
    {"right to left is a crossing: also what crosses", {45, 45}, {5, 5}, true, true, false},
    {"a right click ends it as Enter does", {5, 5}, {45, 45}, true, false, true},
};

TEST(DrawingWindow, a_drag_selects_by_window_or_crossing) {
  for (const SelectCase &c : kSelectCases) {
    SCOPED_TRACE(c.name);
    testdxf::Builder b;
    b.line({10, 10}, {30, 10});  // inside
    b.line({20, 30}, {60, 30});  // crossing the right edge
    b.line({80, 80}, {90, 80});  // outside
    WindowSession w(b);
    int turn = 0;
    const std::string out = w.run("(setq s (ssget))", [&] {
      if (turn++ == 0) {
        w.drag(c.from, c.to);
        return true;
      }
      if (c.right_click)
        QTest::mouseClick(&w.view(), Qt::RightButton, {}, w.pixel({70, 70}));
      else
        QTest::keyClick(&w.view(), Qt::Key_Return);
      return false;
    });
    EXPECT_NE(out.find("Select objects:"), std::string::npos) << out;
    const std::string inside = w.run("(if (ssmemb (handent \"" + w.handle(0) + "\") s) \"yes\" \"no\")");
    const std::string crossing = w.run("(if (ssmemb (handent \"" + w.handle(1) + "\") s) \"yes\" \"no\")");
    const std::string outside = w.run("(if (ssmemb (handent \"" + w.handle(2) + "\") s) \"yes\" \"no\")");
    EXPECT_NE(inside.find(c.inside ? "yes" : "no"), std::string::npos) << inside;
    EXPECT_NE(crossing.find(c.crossing ? "yes" : "no"), std::string::npos) << crossing;
    EXPECT_NE(outside.find("no"), std::string::npos) << outside;
    // What the selection highlighted is unlit when it ends.
    EXPECT_TRUE(w.host.highlighted.empty());
  }
}

TEST(DrawingWindow, the_zoom_command_typed_in_the_dock_recentres_the_view_and_viewctr) {
  testdxf::Builder b;
  const auto at = b.circle({200, 150}, 5).handle();
  WindowSession w(b);
  w.window->command_edit()->setFocus();
  dialogtest::type_keys("ZOOM C 200,150 40");
  QTest::keyClick(w.window->command_edit(), Qt::Key_Return);
  const host::app::Variable *centre = w.host.variable("VIEWCTR");
  EXPECT_DOUBLE_EQ(centre->point[0], 200);
  EXPECT_DOUBLE_EQ(centre->point[1], 150);
  EXPECT_DOUBLE_EQ(w.host.variable("VIEWSIZE")->real, 40);
  // The circle's right-hand point now shows right of the middle of the view.
  const QImage image = w.picture();
  const QPoint middle(w.view().width() / 2, w.view().height() / 2);
  const QPoint right = w.pixel({205, 150});
  EXPECT_NEAR(right.y(), middle.y(), 1);
  EXPECT_GT(count_colour(image, right, right, host::render::aci_colour(host::render::kWhite)), 0);
  EXPECT_NE(w.window->history()->toPlainText().indexOf("ZOOM C 200,150 40"), -1);
}

// After a click in the drawing the keys typed go to the command line, as on
// a CAD host, and Enter there runs what they spelt.
TEST(DrawingWindow, typing_in_the_drawing_goes_to_the_command_line) {
  testdxf::Builder b;
  b.circle({200, 150}, 5);
  WindowSession w(b);
  QTest::mouseClick(&w.view(), Qt::LeftButton, {}, w.pixel({50, 50}));
  w.view().setFocus();
  QTest::keyClicks(&w.view(), "zoom c 200,150 40");
  QLineEdit &edit = *w.window->command_edit();
  EXPECT_EQ(edit.text(), QStringLiteral("zoom c 200,150 40"));
  EXPECT_TRUE(edit.hasFocus());
  QTest::keyClick(&edit, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(w.host.variable("VIEWSIZE")->real, 40);
  // Ctrl and Alt keys stay the drawing's.
  QTest::keyClick(&w.view(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), QString());
}

TEST(DrawingWindow, the_command_line_recalls_its_lines_on_the_arrow_keys_and_shows_output) {
  testdxf::Builder b;
  b.line({10, 50}, {90, 50});
  WindowSession w(b);
  QLineEdit &edit = *w.window->command_edit();
  edit.setFocus();
  for (const char *line : {"(+ 1 2)", "(* 6 7)"}) {
    dialogtest::type_keys(line);
    QTest::keyClick(&edit, Qt::Key_Return);
  }
  EXPECT_NE(w.window->history()->toPlainText().indexOf("42"), -1);
  QTest::keyClick(&edit, Qt::Key_Up);
  EXPECT_EQ(edit.text(), "(* 6 7)");
  QTest::keyClick(&edit, Qt::Key_Up);
  EXPECT_EQ(edit.text(), "(+ 1 2)");
  QTest::keyClick(&edit, Qt::Key_Up);  // the oldest stays
  EXPECT_EQ(edit.text(), "(+ 1 2)");
  QTest::keyClick(&edit, Qt::Key_Down);
  QTest::keyClick(&edit, Qt::Key_Down);
  EXPECT_EQ(edit.text(), "");
}

// With the focus in the command line, Ctrl+Z undoes the drawing's last step
// (it used to bring the entered line back, for Enter to run it again) and
// Ctrl+Y redoes it.
TEST(DrawingWindow, ctrl_z_and_ctrl_y_at_the_command_line_undo_and_redo) {
  testdxf::Builder b;
  b.line({10, 50}, {90, 50});
  WindowSession w(b);
  QLineEdit &edit = *w.window->command_edit();
  edit.setFocus();
  dialogtest::type_keys("(entdel (entnext))");
  QTest::keyClick(&edit, Qt::Key_Return);
  ASSERT_EQ(w.run("(entnext)"), "nil\n");
  QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), "");
  EXPECT_NE(w.run("(entnext)"), "nil\n");
  QTest::keyClick(&edit, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(w.run("(entnext)"), "nil\n");
}

TEST(DrawingWindow, wheel_and_home_keep_the_variables_following_the_view) {
  testdxf::Builder b;
  b.line({0, 0}, {1000, 500});
  WindowSession w(b);
  const QPoint at = w.pixel({50, 50});
  QWheelEvent wheel(at, w.view().mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&w.view(), &wheel);
  EXPECT_LT(w.host.variable("VIEWSIZE")->real, 100);
  // The point under the cursor stays under it.
  EXPECT_NEAR(w.host.variable("VIEWCTR")->point[0], 50, 1e-9);
  QTest::keyClick(&w.view(), Qt::Key_Home);
  EXPECT_NEAR(w.host.variable("VIEWCTR")->point[0], 500, 1e-9);
  EXPECT_NEAR(w.host.variable("VIEWCTR")->point[1], 250, 1e-9);
}

TEST(DrawingWindow, highlights_and_device_marks_show_until_a_full_redraw) {
  testdxf::Builder b;
  b.line({10, 50}, {90, 50}).color(5);
  WindowSession w(b);
  const QRgb blue = host::render::aci_colour(5);
  const QRgb lit = host::render::highlight_colour(blue);
  const QPoint a = w.pixel({10, 50}), c = w.pixel({90, 50});
  QImage image = w.picture();
  EXPECT_GT(count_colour(image, a, c, blue), 0);
  EXPECT_EQ(count_colour(image, a, c, lit), 0);

  w.run("(redraw (entnext) 3)");
  image = w.picture();
  const int lit_pixels = count_colour(image, a, c, lit);
  EXPECT_GT(lit_pixels, 0);
  EXPECT_LT(lit_pixels, c.x() - a.x());  // dashed: gaps along the line
  EXPECT_EQ(count_colour(image, a, c, blue), 0);

  // A device mark: three vectors of their own colours.
  w.run("(grdraw '(20 20) '(40 20) 1) (grdraw '(20 25) '(40 25) 2) (grdraw '(20 30) '(40 30) 3)");
  image = w.picture();
  for (int colour : {1, 2, 3}) {
    const double y = 15 + 5 * colour;
    EXPECT_GT(count_colour(image, w.pixel({20, y}), w.pixel({40, y}), host::render::aci_colour(colour)), 10) << colour;
  }

  w.run("(redraw)");
  image = w.picture();
  EXPECT_EQ(count_colour(image, a, c, lit), 0);
  EXPECT_GT(count_colour(image, a, c, blue), 0);
  for (int colour : {1, 2, 3}) {
    const double y = 15 + 5 * colour;
    EXPECT_EQ(count_colour(image, w.pixel({20, y}), w.pixel({40, y}), host::render::aci_colour(colour)), 0);
  }
}

TEST(DrawingWindow, ctrl_s_saves_and_the_title_loses_its_mark) {
  testdxf::Builder b;
  b.line({10, 50}, {90, 50});
  WindowSession w(b);
  EXPECT_FALSE(w.window->windowTitle().endsWith(" *"));
  w.run("(setq e (entget (entnext)))");
  w.run("(entmod (subst (cons 62 1) (assoc 62 e) e))");
  ASSERT_TRUE(w.host.modified());
  EXPECT_TRUE(w.window->windowTitle().endsWith(" *")) << w.window->windowTitle().toStdString();
  QTest::keyClick(w.window.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(w.host.modified());
  EXPECT_FALSE(w.window->windowTitle().endsWith(" *")) << w.window->windowTitle().toStdString();
  // The file holds the change.
  testhost::RecordingHost reread;
  std::string error;
  ASSERT_TRUE(reread.open_drawing(w.path, error)) << error;
  const host::db::Group *colour = reread.drawing().entities[0].find(62);
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->integer, 1);
}

// Another program wrote the drawing's file while it was open: Ctrl+S asks
// before replacing it, and No keeps the other program's file.
TEST(DrawingWindow, ctrl_s_over_a_file_another_program_changed_asks_first) {
  testdxf::Builder b;
  b.line({10, 50}, {90, 50});
  WindowSession w(b);
  w.run("(setq e (entget (entnext)))");
  w.run("(entmod (subst (cons 62 1) (assoc 62 e) e))");
  std::ofstream(w.path + ".theirs") << "theirs\n";
  ASSERT_EQ(std::rename((w.path + ".theirs").c_str(), w.path.c_str()), 0);
  for (const auto button : {QMessageBox::No, QMessageBox::Yes}) {
    bool asked = false;
    dialogtest::when_message_box_opens([&](QMessageBox &box) {
      asked = true;
      box.button(button)->click();
    });
    QApplication::setActiveWindow(w.window.get());  // back from the question before
    QTest::keyClick(w.window.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(asked);
    std::ifstream in(w.path);
    const std::string now{std::istreambuf_iterator<char>(in), {}};
    if (button == QMessageBox::No) {
      EXPECT_EQ(now, "theirs\n");
      EXPECT_TRUE(w.host.modified());
    } else {
      EXPECT_NE(now.find("LINE"), std::string::npos);
      EXPECT_FALSE(w.host.modified());
    }
  }
}

// Cancel keeps the window; Discard leaves the changes unsaved everywhere (the
// host saves nothing at the end, -o included); Save writes the file first.
TEST(DrawingWindow, closing_over_unsaved_changes_asks_and_does_what_was_answered) {
  const struct {
    QMessageBox::StandardButton button;
    bool stays_open, discarded, saved;
  } cases[] = {
      {QMessageBox::Cancel, true, false, false},
      {QMessageBox::Discard, false, true, false},
      {QMessageBox::Save, false, false, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.button);
    testdxf::Builder b;
    b.line({10, 50}, {90, 50});
    WindowSession w(b);
    w.run("(setq e (entget (entnext)))");
    w.run("(entmod (subst (cons 62 1) (assoc 62 e) e))");
    bool asked = false;
    dialogtest::when_message_box_opens([&](QMessageBox &box) {
      asked = true;
      box.button(c.button)->click();
    });
    w.window->close();
    EXPECT_TRUE(asked);
    EXPECT_EQ(w.window->isVisible(), c.stays_open);
    EXPECT_EQ(w.host.changes_discarded(), c.discarded);
    EXPECT_EQ(w.host.modified(), !c.saved);
  }
}

TEST(DrawingWindow, getline_picked_with_a_click_colours_the_traced_wire_red) {
  testdxf::Builder b;
  b.line({10, 50}, {50, 50});
  b.line({50, 50}, {90, 50});
  b.line({10, 20}, {90, 20});  // another wire
  WindowSession w(b, KVDUT_PATH);
  const QRgb red = host::render::aci_colour(1);
  w.run("GETLINE", [&] {
    QTest::mouseClick(&w.view(), Qt::LeftButton, {}, w.pixel({30, 50}));
    return false;
  });
  const QImage image = w.picture();
  EXPECT_GT(count_colour(image, w.pixel({10, 50}), w.pixel({90, 50}), red), 70);
  EXPECT_EQ(count_colour(image, w.pixel({10, 20}), w.pixel({90, 20}), red), 0);
}

// AttAll's pour-in window stays open beside the drawing window: a double-click
// on a row zooms this view to its device and marks it there; "元の位置" brings
// the view back to where it was.
TEST(DrawingWindow, the_attall_pour_in_window_zooms_this_view_to_the_chosen_device) {
  testdxf::Builder b;
  auto &relay = b.block("KVDCR0001");
  relay.circle({0, 0}, 5);
  relay.attdef("NAME1", {-4, 10});
  relay.attdef("NAME2", {-4, 13});
  b.insert("KVDCR0001", {70, 30}).attrib("NAME1", "CR").attrib("NAME2", "1");
  b.insert("KVDCR0001", {200, 90}).attrib("NAME1", "CR").attrib("NAME2", "2");
  WindowSession w(b, KVDUT_PATH);
  w.host.main_window = static_cast<uintptr_t>(w.window->winId());
  w.run("(sds_attall)");
  QPointer<QDialog> dialog;
  for (QWidget *top : QApplication::topLevelWidgets())
    if (auto *d = qobject_cast<QDialog *>(top); d && d->isVisible() && d->windowTitle() == "AttAll") dialog = d;
  ASSERT_NE(dialog, nullptr);
  dialog->activateWindow();
  ASSERT_TRUE(wait_until([&] { return dialog->isActiveWindow(); }));

  const QPoint middle(w.view().width() / 2, w.view().height() / 2);
  const auto centre_is = [&](Pt p) {
    const host::app::Variable *centre = w.host.variable("VIEWCTR");
    return centre->point[0] == p.x && centre->point[1] == p.y;
  };
  auto &grid = *dialogtest::child<QTableView>(*dialog, "StringGrid1");
  dialogtest::double_click_cell(grid, 2, 2);  // the second row: CR2
  ASSERT_TRUE(wait_until([&] { return centre_is({200, 90}); }));
  EXPECT_DOUBLE_EQ(w.host.variable("VIEWSIZE")->real, 100);  // the magnification is kept
  // The view shows the device at its middle, with the yellow mark at its apex.
  QCoreApplication::processEvents();
  const QPoint device = w.pixel({200, 90});
  EXPECT_NEAR(device.x(), middle.x(), 1);
  EXPECT_NEAR(device.y(), middle.y(), 1);
  const QRgb yellow = host::render::aci_colour(2);
  const double mark = 100.0 / 15;
  EXPECT_GT(count_colour(w.picture(), w.pixel({200 - mark, 90 - mark}), device, yellow), 5);

  QTest::mouseClick(dialogtest::child<QPushButton>(*dialog, "Button4"), Qt::LeftButton);
  ASSERT_TRUE(wait_until([&] { return centre_is({50, 50}); }));
  QCoreApplication::processEvents();
  const QPoint back = w.pixel({50, 50});
  EXPECT_NEAR(back.x(), middle.x(), 1);
  EXPECT_NEAR(back.y(), middle.y(), 1);
  dialog->close();
}

}  // namespace

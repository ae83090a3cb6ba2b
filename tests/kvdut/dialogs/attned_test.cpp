// AttNed through the host: the grid filled from the selected devices, the
// keys (Enter outside the grid among them), the popup menu's copy (opened
// from the heading row too), the highlight, and the value handed to LISP.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <set>

#include "kvdut/dialogs/dialog_driver.h"

namespace {

using dialogtest::cell;
using dialogtest::child;
using dialogtest::DialogSession;
using testdxf::sjis;

// Device blocks: relays named by NAME1 and NAME2, lamps by NAME0, and a
// block carrying all three.
struct Devices {
  // Tests also insert through this directly when the helpers below don't fit, and they do so
  // before the DialogSession is made from it.
  testdxf::Builder b;
  Devices() {
    auto &relay = b.block("KVDCR0001");
    relay.circle({0, 0}, 5);
    relay.attdef("NAME1", {-4, 7});
    relay.attdef("NAME2", {0, 7});
    auto &lamp = b.block("KVDPL0001");
    lamp.circle({0, 0}, 5);
    lamp.attdef("NAME0", {-4, 7});
    auto &both = b.block("KVDXX0001");
    both.attdef("NAME0", {-4, 7});
    both.attdef("NAME1", {-4, 10});
    both.attdef("NAME2", {0, 10});
    // MOTOR carries NAME0 like the lamp, so when the grid leaves it out, the block's name is the
    // reason and not a missing attribute.
    auto &motor = b.block("MOTOR");
    motor.attdef("NAME0", {-4, 7});
  }
  // Returns the insert's handle, which is what the host prints inside "<Entity name: ...>", so a
  // test can build the expected LISP value from it.
  std::string relay(testdxf::Pt at, const std::string &name1, const std::string &name2) {
    return b.insert("KVDCR0001", at).attrib("NAME1", name1).attrib("NAME2", name2).handle();
  }
  std::string lamp(testdxf::Pt at, const std::string &name0) {
    return b.insert("KVDPL0001", at).attrib("NAME0", name0).handle();
  }
};

// Rows count the heading as row 0, so the first device is row 1. The cell helpers take the column
// before the row: cell(grid, 1, 3) is the second column of the third device.
QAbstractItemView &grid_of(QDialog &dialog) { return *child<QAbstractItemView>(dialog, "StringGrid1"); }

// Runs "(sds_ATTNED)" over every device while drive works the dialog.
std::string attned(DialogSession &s, const std::function<void(QDialog &)> &drive, bool *shown = nullptr) {
  // The answer has to be queued before the run, because the command asks for its selection first.
  // Its echo, "Select objects: all", is therefore the first line of every output compared below.
  s.host.select_answers.push_back("all");
  return s.run("(sds_ATTNED)", drive, shown);
}

TEST(AttNed, grid_shows_name0_alone_or_name1_and_name2_side_by_side) {
  Devices d;
  d.relay({0, 50}, "CR", "12");
  // Carries all three names: NAME0 wins, so column 0 shows "X1", column 1 stays empty, and "A" and
  // "B" are not shown.
  d.b.insert("KVDXX0001", {10, 50}).attrib("NAME0", "X1").attrib("NAME1", "A").attrib("NAME2", "B");
  d.b.insert("KVDPL0001", {20, 50});                    // no attributes: left out
  d.b.insert("MOTOR", {30, 50}).attrib("NAME0", "M1");  // not a device
  // The drawing holds code page 932 text while cell() gives UTF-8, hence sjis() here and the plain
  // literal in the expected table.
  d.lamp({40, 50}, sjis("盤1"));
  DialogSession s(d.b);
  attned(s, [](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    // Five inserts, of which three are listed, plus the heading row make 4. The assertion stops
    // the lambda before it reads rows that don't exist.
    ASSERT_EQ(grid.model()->rowCount(), 4);
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), "");
    const char *expected[3][2] = {{"CR", "12"}, {"X1", ""}, {"盤1", ""}};
    for (int row = 1; row <= 3; ++row)
      for (int col = 0; col < 2; ++col) EXPECT_EQ(cell(grid, col, row), expected[row - 1][col]) << col << "," << row;
    // The grid opens on the first device's first column, which is why other tests can type without
    // clicking a cell first.
    EXPECT_EQ(dialogtest::current_row(grid), 1);
    EXPECT_EQ(dialogtest::current_col(grid), 0);
  });
}

TEST(AttNed, devices_are_listed_by_x_then_from_the_top) {
  Devices d;
  // Inserted in another order than the expected one: B has the smallest x (0), then C and A share
  // x = 10 and C comes first because its y is 80 against 50.
  d.lamp({10, 50}, "A");
  d.lamp({0, 20}, "B");
  d.lamp({10, 80}, "C");
  DialogSession s(d.b);
  attned(s, [](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    EXPECT_EQ(cell(grid, 0, 1) + cell(grid, 0, 2) + cell(grid, 0, 3), "BCA");
  });
}

TEST(AttNed, captions_headings_and_menu_texts_are_the_code_page_932_bytes) {
  Devices d;
  d.lamp({0, 0}, "PL1");
  DialogSession s(d.b);
  attned(s, [](QDialog &dialog) {
    using dialogtest::cp932_bytes;
    EXPECT_EQ(cp932_bytes(dialog.windowTitle()), "AttNed");
    EXPECT_EQ(cp932_bytes(child<QCheckBox>(dialog, "CheckBox2")->text()), "\x81\xAB");
    EXPECT_EQ(cp932_bytes(child<QCheckBox>(dialog, "CheckBox1")->text()), "a -> A");
    EXPECT_EQ(cp932_bytes(child<QPushButton>(dialog, "Button1")->text()), "\x8D\x58 \x90\x56");
    EXPECT_EQ(cp932_bytes(child<QPushButton>(dialog, "Button2")->text()), "\x8E\xE6\x8F\xC1");
    // Both boxes start checked. The other tests count on this: Enter moves down and typed letters
    // turn into capitals until a test clicks a box off.
    EXPECT_TRUE(child<QCheckBox>(dialog, "CheckBox2")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(dialog, "CheckBox1")->isChecked());
    auto *menu = child<QMenu>(dialog, "PopupMenu1");
    ASSERT_NE(menu, nullptr);
    const auto actions = menu->actions();
    // The separator counts as an action, so three items make 4. The assertion guards the indexing
    // that follows.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(cp932_bytes(actions[0]->text()), "\x82\xBB\x82\xCC\x82\xDC\x82\xDC\xBA\xCB\xDF\xB0");
    EXPECT_EQ(cp932_bytes(actions[1]->text()), "+1up\xBA\xCB\xDF\xB0");
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(cp932_bytes(actions[3]->text()), "\x8E\xE6\x82\xE8\x8F\xC1\x82\xB5");
    EXPECT_EQ(actions[3]->objectName(), "Cancel1");
  });
}

TEST(AttNed, typed_letters_are_upper_cased_while_a_to_A_is_checked) {
  Devices d;
  d.lamp({0, 0}, "1");
  d.lamp({10, 0}, "2");
  d.lamp({20, 0}, "3");
  DialogSession s(d.b);
  attned(s, [](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    // No click is needed: the current cell's text starts out marked, so the first key replaces "1"
    // instead of adding to it.
    dialogtest::type_keys("cr");
    EXPECT_TRUE(dialogtest::wait_until([&] { return cell(grid, 0, 1) == "CR"; })) << cell(grid, 0, 1);
    // Full-width letters from an input method pass unchanged.
    dialogtest::click_cell(grid, 0, 2);
    dialogtest::type_committed(QStringLiteral("ｃｒ"));
    EXPECT_TRUE(dialogtest::wait_until([&] { return cell(grid, 0, 2) == "ｃｒ"; })) << cell(grid, 0, 2);
    // Switches the conversion off for what is typed from now on. Row 3 is a fresh cell, so its
    // "cr" can't be confused with the earlier results.
    QTest::mouseClick(child<QCheckBox>(dialog, "CheckBox1"), Qt::LeftButton);
    dialogtest::click_cell(grid, 0, 3);
    dialogtest::type_keys("cr");
    EXPECT_TRUE(dialogtest::wait_until([&] { return cell(grid, 0, 3) == "cr"; })) << cell(grid, 0, 3);
  });
}

TEST(AttNed, every_second_enter_moves_down_and_past_the_last_row_to_update) {
  Devices d;
  d.lamp({0, 0}, "A");
  const std::string b = d.lamp({10, 0}, "B");
  d.lamp({20, 0}, "C");
  DialogSession s(d.b);
  const std::string out = attned(s, [](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    // The first Enter leaves the row at 1 and the second moves to row 2, so every move below takes
    // a pair of presses.
    dialogtest::press(Qt::Key_Return);
    EXPECT_EQ(dialogtest::current_row(grid), 1);
    dialogtest::press(Qt::Key_Return);
    EXPECT_EQ(dialogtest::current_row(grid), 2);
    // Typing between the two presses does not disarm. The first press also
    // unmarks the cell's text, as the grid's editor does, so typing appends.
    dialogtest::press(Qt::Key_Return);
    dialogtest::type_keys("x");
    dialogtest::press(Qt::Key_Return);
    EXPECT_EQ(dialogtest::current_row(grid), 3);
    EXPECT_EQ(cell(grid, 0, 2), "BX");
    // On the last row the pair has nowhere to go down: the row stays 3 and the focus passes to
    // Button1, so one more Enter hands the names back.
    dialogtest::press(Qt::Key_Return);
    dialogtest::press(Qt::Key_Return);
    EXPECT_EQ(dialogtest::current_row(grid), 3);
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>(dialog, "Button1"));
    dialogtest::press(Qt::Key_Return);  // presses "更 新"
  });
  // Each changed row comes back as entity, old name, new whole name, and the two new parts. A and
  // C were not edited, so they are missing from the list. A one-column name fills the whole name
  // and leaves both parts empty.
  EXPECT_EQ(out, "Select objects: all\n((<Entity name: " + b + "> \"B\" \"BX\" \"\" \"\"))\n");
}

TEST(AttNed, without_the_down_arrow_enter_moves_across_then_to_the_next_row) {
  Devices d;
  d.relay({0, 0}, "CR", "1");
  d.relay({10, 0}, "CR", "2");
  DialogSession s(d.b);
  attned(s, [](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    // The box starts checked, so this one click turns the downward movement off.
    QTest::mouseClick(child<QCheckBox>(dialog, "CheckBox2"), Qt::LeftButton);
    dialogtest::click_cell(grid, 0, 1);
    // Column, then row, after each pair of presses starting from (0, 1): across to (1, 1), then to
    // the start of the next row (0, 2), then (1, 2).
    const int expected[][2] = {{1, 1}, {0, 2}, {1, 2}};
    for (const auto &at : expected) {
      dialogtest::press(Qt::Key_Return);
      dialogtest::press(Qt::Key_Return);
      EXPECT_EQ(dialogtest::current_col(grid), at[0]);
      EXPECT_EQ(dialogtest::current_row(grid), at[1]);
    }
    // From the last cell the pair returns to column 0 and gives the focus to Button1, as the
    // downward order does at its end.
    dialogtest::press(Qt::Key_Return);
    dialogtest::press(Qt::Key_Return);
    EXPECT_EQ(dialogtest::current_col(grid), 0);
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>(dialog, "Button1"));
  });
}

// No button is a default one: Enter on a check box is a key like any other,
// and Enter on a button presses that button.
TEST(AttNed, enter_on_a_control_other_than_the_grid_presses_no_other_button) {
  struct Case {
    const char *focused;
    bool stays_open;
    const char *value;  // %H: the lamp's handle
  };
  // The check-box cases end in nil although "x" was typed, because the test cancels them
  // afterwards. Button1 is the one control here whose Enter hands the edit back.
  const Case cases[] = {
      {"CheckBox2", true, "nil"},
      {"CheckBox1", true, "nil"},
      {"Button2", false, "nil"},
      {"Button1", false, "((<Entity name: %H> \"PL1\" \"PL1X\" \"\" \"\"))"},
  };
  for (const Case &c : cases) {
    Devices d;
    const std::string lamp = d.lamp({0, 0}, "PL1");
    DialogSession s(d.b);
    const std::string out = attned(s, [&](QDialog &dialog) {
      dialogtest::press(Qt::Key_Return);  // the first Enter in the grid unmarks the text
      dialogtest::type_keys("x");
      QWidget *control = child<QWidget>(dialog, c.focused);
      control->setFocus();
      dialogtest::press(Qt::Key_Return);
      EXPECT_EQ(dialog.isVisible(), c.stays_open) << c.focused;
      if (auto *box = qobject_cast<QCheckBox *>(control)) {
        // Both boxes start checked, so a box still checked shows that Enter did not toggle it
        // either.
        EXPECT_TRUE(box->isChecked()) << c.focused;
      }
      if (dialog.isVisible()) QTest::mouseClick(child<QPushButton>(dialog, "Button2"), Qt::LeftButton);
    });
    std::string value = c.value;
    // The handle is known only once the drawing is built, so it is filled in here. A value of
    // "nil" has no %H and stays as it is.
    if (const auto at = value.find("%H"); at != std::string::npos) value.replace(at, 2, lamp);
    EXPECT_EQ(out, "Select objects: all\n" + value + "\n") << c.focused;
  }
}

// The heading row is row 0 of the grid: a double-click on it opens the menu
// where the pointer is, and the menu acts on the current cell.
TEST(AttNed, a_double_click_on_the_heading_row_opens_the_menu) {
  Devices d;
  d.lamp({0, 0}, "A");
  d.lamp({10, 0}, "B");
  d.lamp({20, 0}, "C");
  DialogSession s(d.b);
  attned(s, [](QDialog &dialog) {
    auto &grid = static_cast<QTableView &>(grid_of(dialog));
    QHeaderView *heading = grid.horizontalHeader();
    // Makes (0, 2) the current cell, while the double-click below lands on the heading of column
    // 1. The result "ABB" thus shows that the menu copied from the current cell and not from the
    // column under the pointer.
    dialogtest::click_cell(grid, 0, 2);
    QPoint menu_at;
    bool chosen = false;
    dialogtest::when_menu_opens([&](QMenu &menu) {
      menu_at = menu.pos();
      dialogtest::choose(menu, "N1");
      chosen = true;
    });
    const QPoint at(heading->sectionViewportPosition(1) + 10, heading->height() / 2);
    QTest::mouseMove(heading->viewport(), at);
    QTest::mouseDClick(heading->viewport(), Qt::LeftButton, {}, at);
    // The flag is set inside the menu's own callback, when the popup may still be closing, so the
    // wait also asks that no popup is left before the cells are read.
    EXPECT_TRUE(dialogtest::wait_until([&] { return chosen && !QApplication::activePopupWidget(); }));
    EXPECT_EQ(menu_at, heading->viewport()->mapToGlobal(at));
    EXPECT_EQ(cell(grid, 0, 1) + cell(grid, 0, 2) + cell(grid, 0, 3), "ABB");
  });
}

// From the keyboard: the menu key or Shift+F10 opens the menu under the
// current cell, once, whether the window system sends the menu key's press,
// its request for a menu, or both.
TEST(AttNed, the_menu_key_or_shift_f10_opens_the_menu_under_the_current_cell) {
  const auto menu_request = [] {
    // The point (1, 1) is deliberately unlike the cell's place: the menu is expected under the
    // current cell, so a menu that followed the request's own position would fail the check below.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(1, 1), QPoint(1, 1));
    QApplication::sendEvent(QApplication::focusWidget(), &request);
  };
  struct Case {
    const char *what;
    std::function<void()> keys;
  };
  const Case cases[] = {
      {"menu key", [] { dialogtest::press(Qt::Key_Menu); }},
      {"its request, then the key, as X sends them",
       [&] {
         menu_request();
         dialogtest::press(Qt::Key_Menu);
       }},
      {"the key's press, its request, its release",
       [&] {
         QTest::keyPress(QApplication::focusWidget(), Qt::Key_Menu);
         menu_request();
         QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Menu);
       }},
      {"request alone", menu_request},
      {"Shift+F10", [] { dialogtest::press_with(Qt::Key_F10, Qt::ShiftModifier); }},
  };
  for (const Case &c : cases) {
    Devices d;
    d.lamp({0, 0}, "A");
    d.lamp({10, 0}, "B");
    d.lamp({20, 0}, "C");
    DialogSession s(d.b);
    attned(s, [&](QDialog &dialog) {
      auto &grid = static_cast<QTableView &>(grid_of(dialog));
      auto *menu = child<QMenu>(dialog, "PopupMenu1");
      dialogtest::click_cell(grid, 0, 2);
      int opened = 0;
      QPoint menu_at;
      // Counts openings at the signal, so a second menu is noticed even if it closes again at
      // once.
      const auto connection = QObject::connect(menu, &QMenu::aboutToShow, [&] {
        ++opened;
        // The signal comes just before the menu is shown. The zero timer puts off reading its
        // position and sending it keys until the event loop runs again, with the menu up.
        QTimer::singleShot(0, menu, [&] {
          menu_at = menu->pos();
          QTest::keyClick(menu, Qt::Key_Down);  // the first item, "そのままｺﾋﾟｰ"
          QTest::keyClick(menu, Qt::Key_Return);
        });
      });
      c.keys();
      // The item copies row 2 downwards, so "B" in row 3 is the sign that the menu has done its
      // work.
      EXPECT_TRUE(dialogtest::wait_until([&] { return cell(grid, 0, 3) == "B"; })) << c.what;
      QTest::qWait(50);  // a second menu would open now
      // The connected lambda holds references to this function's locals, so it must not outlive
      // them.
      QObject::disconnect(connection);
      EXPECT_EQ(opened, 1) << c.what;
      // visualRect is relative to the viewport and the menu's position is worked out from the
      // grid, so the viewport's offset is added. QRect::bottom() is the last row of pixels inside
      // the rectangle: a cell with top 18 and height 18 has bottom 35, and the menu belongs at 36.
      const QRect at = grid.visualRect(grid.model()->index(2, 0)).translated(grid.viewport()->pos());
      EXPECT_EQ(menu_at, grid.mapToGlobal(QPoint(at.left(), at.bottom() + 1))) << c.what;
      EXPECT_EQ(cell(grid, 0, 1) + cell(grid, 0, 2) + cell(grid, 0, 3), "ABB") << c.what;
      // The focus is back in the cell (a menu left by a key kept it).
      dialogtest::type_keys("z");
      EXPECT_EQ(cell(grid, 0, 2), "Z") << c.what;
    });
  }
}

TEST(AttNed, esc_restores_the_text_the_cell_had_when_it_became_current) {
  Devices d;
  d.lamp({0, 0}, "PL1");
  d.lamp({10, 0}, "PL2");
  DialogSession s(d.b);
  const std::string out = attned(s, [](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    dialogtest::click_cell(grid, 0, 2);
    dialogtest::type_keys("zz");
    // The click marked the cell's text, so "zz" replaced "PL2" entirely and Esc has a whole value
    // to bring back.
    EXPECT_EQ(cell(grid, 0, 2), "ZZ");
    dialogtest::press(Qt::Key_Escape);
    EXPECT_EQ(cell(grid, 0, 2), "PL2");
    // A QDialog closes on Esc by default; here the key must stop at the cell.
    EXPECT_TRUE(dialog.isVisible());
    QTest::mouseClick(child<QPushButton>(dialog, "Button1"), Qt::LeftButton);
  });
  // The restored text equals the old name, so the row does not count as changed and the update
  // hands back nil.
  EXPECT_EQ(out, "Select objects: all\nnil\n");
}

TEST(AttNed, copy_as_is_fills_the_rows_below_in_that_column_only) {
  Devices d;
  // The rising x keeps the listing in the order R1 to R5, so a row number is also the device's
  // number.
  for (int i = 1; i <= 5; ++i) d.relay({i * 10.0, 0}, "R" + std::to_string(i), "N" + std::to_string(i));
  DialogSession s(d.b);
  attned(s, [](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    QPoint menu_at;
    dialogtest::when_menu_opens([&](QMenu &menu) {
      menu_at = menu.pos();
      dialogtest::choose(menu, "N1");
    });
    dialogtest::double_click_cell(grid, 0, 3);
    // Row 5 is the last one to be filled, so once it holds "R3" the whole column can be checked.
    EXPECT_TRUE(dialogtest::wait_until([&] { return cell(grid, 0, 5) == "R3"; }));
    // The copy starts below the source, row 3: rows 4 and 5 take "R3", while rows 1 and 2 and all
    // of column 1 keep their own text.
    const char *column0[] = {"R1", "R2", "R3", "R3", "R3"};
    const char *column1[] = {"N1", "N2", "N3", "N4", "N5"};
    for (int row = 1; row <= 5; ++row) {
      EXPECT_EQ(cell(grid, 0, row), column0[row - 1]);
      EXPECT_EQ(cell(grid, 1, row), column1[row - 1]);
    }
    // The menu opens where the pointer was.
    const QRect target = grid.visualRect(grid.model()->index(3, 0));
    EXPECT_EQ(menu_at, grid.viewport()->mapToGlobal(target.center()));
  });
}

TEST(AttNed, the_menu_cancel_item_changes_nothing) {
  Devices d;
  d.lamp({0, 0}, "A");
  d.lamp({10, 0}, "B");
  DialogSession s(d.b);
  attned(s, [](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    bool chosen = false;
    dialogtest::when_menu_opens([&](QMenu &menu) {
      dialogtest::choose(menu, "Cancel1");
      chosen = true;
    });
    dialogtest::double_click_cell(grid, 0, 1);
    EXPECT_TRUE(dialogtest::wait_until([&] { return chosen && !QApplication::activePopupWidget(); }));
    // A copy from row 1 would have put "A" here.
    EXPECT_EQ(cell(grid, 0, 2), "B");
  });
}

TEST(AttNed, the_current_rows_block_is_highlighted_and_unhighlighted_on_close) {
  Devices d;
  const std::string first = d.lamp({0, 0}, "A");
  const std::string second = d.lamp({10, 0}, "B");
  DialogSession s(d.b);
  // The host's redraw log records entities by index, not by handle, so both handles are translated
  // first.
  const int32_t a = s.index_of(first), b = s.index_of(second);
  using Log = std::vector<std::pair<int32_t, int>>;
  attned(s, [&](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    // Each entry is an entity and a redraw mode, where 3 highlights and 4 takes the highlight off.
    // Opening the dialog already highlights the first row's device.
    EXPECT_EQ(s.host.redraw_log, (Log{{a, 3}}));
    dialogtest::click_cell(grid, 1, 1);  // same row: the highlight stays
    dialogtest::click_cell(grid, 0, 2);
    // The row left behind is unhighlighted before the new one is highlighted, so one device at a
    // time stands out.
    EXPECT_EQ(s.host.redraw_log, (Log{{a, 3}, {a, 4}, {b, 3}}));
    EXPECT_EQ(s.host.highlighted, (std::set<int32_t>{b}));
  });
  // Read after the run has returned: the last entry, {b, 4}, comes from the dialog's closing and
  // not from a click.
  EXPECT_EQ(s.host.redraw_log, (Log{{a, 3}, {a, 4}, {b, 3}, {b, 4}}));
  EXPECT_TRUE(s.host.highlighted.empty());
}

// The value of "sds_ATTNED" after "更 新", printed as LISP sees it.
TEST(AttNed, update_hands_back_each_changed_row_as_name_lists) {
  struct Case {
    const char *what;
    std::function<void(QAbstractItemView &)> edit;
    const char *value;  // %H: the relay's handle
  };
  const Case cases[] = {
      {"nothing changed", [](QAbstractItemView &) {}, "nil"},
      {"column 1 retyped",
       [](QAbstractItemView &grid) {
         // The old name is the joined "CR12". With both columns filled the row comes back as
         // parts, "CR" and "13", and the whole name is left empty.
         dialogtest::click_cell(grid, 1, 1);
         dialogtest::type_keys("13");
       },
       "((<Entity name: %H> \"CR12\" \"\" \"CR\" \"13\"))"},
      {"column 1 cleared: a whole name",
       [](QAbstractItemView &grid) {
         // With column 1 empty, "CR" is all that remains, so it comes back as a whole name and
         // both parts are empty. One Backspace is enough because the click marked all of "12".
         dialogtest::click_cell(grid, 1, 1);
         dialogtest::press(Qt::Key_Backspace);
       },
       "((<Entity name: %H> \"CR12\" \"CR\" \"\" \"\"))"},
      {"Japanese typed", [](QAbstractItemView &) { dialogtest::type_committed(QStringLiteral("盤")); },
       "((<Entity name: %H> \"CR12\" \"\" \"盤\" \"12\"))"},
  };
  for (const Case &c : cases) {
    Devices d;
    const std::string relay = d.relay({0, 0}, "CR", "12");
    DialogSession s(d.b);
    const std::string out = attned(s, [&](QDialog &dialog) {
      c.edit(grid_of(dialog));
      QTest::mouseClick(child<QPushButton>(dialog, "Button1"), Qt::LeftButton);
    });
    std::string value = c.value;
    if (const auto at = value.find("%H"); at != std::string::npos) value.replace(at, 2, relay);
    EXPECT_EQ(out, "Select objects: all\n" + value + "\n") << c.what;
  }
}

TEST(AttNed, a_name0_block_with_name1_and_name2_is_handed_back_untouched) {
  Devices d;
  const std::string both =
      d.b.insert("KVDXX0001", {0, 0}).attrib("NAME0", "X1").attrib("NAME1", "A").attrib("NAME2", "B").handle();
  d.lamp({10, 0}, "PL1");
  DialogSession s(d.b);
  const std::string out =
      attned(s, [](QDialog &dialog) { QTest::mouseClick(child<QPushButton>(dialog, "Button1"), Qt::LeftButton); });
  // The old name joins all three attributes to "X1AB", while the grid shows "X1". The two differ,
  // so the row is handed back although nobody typed in it; PL1 matches its old name and is left
  // out.
  EXPECT_EQ(out, "Select objects: all\n((<Entity name: " + both + "> \"X1AB\" \"X1\" \"\" \"\"))\n");
}

// Values longer than 127 bytes are read cut at a character boundary; the old
// name joins the three values whole, however long they are together.
TEST(AttNed, long_values_are_cut_on_reading_and_the_old_name_is_joined_whole) {
  std::string board;
  for (int i = 0; i < 100; ++i) board += "盤";
  // The character takes 2 bytes in code page 932, so 127 bytes hold 63 of them (126) and the odd
  // byte is dropped. The substring is counted in this file's own encoding, hence the
  // multiplication by the literal's size.
  const std::string cut_board = board.substr(0, 63 * std::string("盤").size());  // 126 bytes in code page 932
  // Exactly at the limit, so this value must come through uncut.
  const std::string name1(127, 'A');
  Devices d;
  const std::string relay = d.relay({0, 0}, name1, sjis(board));
  DialogSession s(d.b);
  // The drawing's NAME2 is longer than what the cell shows, yet nothing is handed back: the old
  // name is built from the cut values too, so the cutting alone is no change.
  EXPECT_EQ(attned(s,
                   [&](QDialog &dialog) {
                     EXPECT_EQ(cell(grid_of(dialog), 1, 1), cut_board);
                     QTest::mouseClick(child<QPushButton>(dialog, "Button1"), Qt::LeftButton);
                   }),
            "Select objects: all\nnil\n");
  const std::string out = attned(s, [](QDialog &dialog) {
    dialogtest::type_keys("x");
    QTest::mouseClick(child<QPushButton>(dialog, "Button1"), Qt::LeftButton);
  });
  // The old name is 127 + 126 = 253 bytes in code page 932, well over the limit for a single
  // value, and must still be complete. The typed "X" replaced all of column 0.
  EXPECT_EQ(out, "Select objects: all\n((<Entity name: " + relay + "> \"" + name1 + cut_board + "\" \"\" \"X\" \"" +
                     cut_board + "\"))\n");
}

// ATTNED, the product's command, writes what AttNed hands back into the
// devices' name attributes: each part into its own tag, or the whole name
// into the first name attribute a device has. "取消" writes nothing; U takes
// a rename back.
TEST(AttNed, the_attned_command_writes_the_new_names_into_the_drawing) {
  struct Case {
    const char *what;
    const char *block;  // the device's block, its name tags (below)
    // Tag and text as inserted. They serve again after U as the values expected to be back.
    std::vector<std::pair<const char *, const char *>> names;
    std::function<void(QAbstractItemView &)> edit;
    bool update;
    // The order of the tags here sets the order in which the values are read back and compared.
    std::vector<std::pair<const char *, const char *>> after;
  };
  // Builds the edit for one cell of row 1. An empty text means clearing the cell, which needs a
  // Backspace because typing nothing would leave it unchanged. The closure copies its arguments
  // since it is called long after this function has returned.
  const auto retype = [](int col, const char *text) {
    return [=](QAbstractItemView &grid) {
      dialogtest::click_cell(grid, col, 1);
      if (*text)
        dialogtest::type_keys(text);
      else
        dialogtest::press(Qt::Key_Backspace);
    };
  };
  // Parts go to their own tags where the device has them. A lamp has just NAME0, so "PL1" and "7"
  // are joined there to "PL17". A whole name goes to the first name tag: "CR" lands in NAME1, and
  // NAME2 is emptied so that no old "12" is left behind.
  const Case cases[] = {
      {"second part",
       "KVDCR0001",
       {{"NAME1", "CR"}, {"NAME2", "12"}},
       retype(1, "13"),
       true,
       {{"NAME1", "CR"}, {"NAME2", "13"}}},
      {"parts into a whole name",
       "KVDCR0001",
       {{"NAME1", "CR"}, {"NAME2", "12"}},
       retype(1, ""),
       true,
       {{"NAME1", "CR"}, {"NAME2", ""}}},
      {"whole name", "KVDPL0001", {{"NAME0", "PL1"}}, retype(0, "pl2"), true, {{"NAME0", "PL2"}}},
      {"parts into a device named whole", "KVDPL0001", {{"NAME0", "PL1"}}, retype(1, "7"), true, {{"NAME0", "PL17"}}},
      {"a name on RYNAME", "KVDRY0001", {{"RYNAME", "K1"}}, retype(0, "k2"), true, {{"RYNAME", "K2"}}},
      {"cancelled", "KVDPL0001", {{"NAME0", "PL1"}}, retype(0, "pl2"), false, {{"NAME0", "PL1"}}},
  };
  for (const Case &c : cases) {
    Devices d;
    auto &ryname = d.b.block("KVDRY0001");
    ryname.attdef("RYNAME", {-4, 7});
    // The reference is kept because the attributes' handles are needed later to read the values
    // back.
    testdxf::Ent &device = d.b.insert(c.block, {0, 0});
    for (const auto &[tag, value] : c.names) device.attrib(tag, value);
    DialogSession s(d.b);
    // ATTNED is defined by this LISP file, so it must be loaded before the command is run by name.
    s.run("(load \"" EXAMPLES_DIR "/../kvdut/lisp/attned.lsp\")");
    s.host.select_answers.push_back("all");
    const std::string out = s.run("ATTNED", [&](QDialog &dialog) {
      c.edit(grid_of(dialog));
      QTest::mouseClick(child<QPushButton>(dialog, c.update ? "Button1" : "Button2"), Qt::LeftButton);
    });
    // The values read below are compared with their line breaks, so the command's output must not
    // leave an unfinished line for the next run.
    s.host.new_line_if_needed();  // the command ends with (princ)
    const bool said = out.find("ATTNED: 1 台の機器名を書き換えました") != std::string::npos;
    // The message counts the one renamed device and must be missing when the dialog was cancelled.
    EXPECT_EQ(said, c.update) << c.what << out;
    // Reads the texts from the drawing through LISP (group 1 is an attribute's text), not from the
    // dialog. It is a function because the same reading is needed after the command and again
    // after U.
    const auto values = [&] {
      std::vector<std::pair<const char *, std::string>> now;
      for (const auto &[tag, value] : c.after)
        now.emplace_back(tag, s.run("(cdr (assoc 1 (entget (handent \"" + device.attrib_handle(tag) + "\"))))"));
      return now;
    };
    std::vector<std::pair<const char *, std::string>> expected;
    for (const auto &[tag, value] : c.after) expected.emplace_back(tag, "\"" + std::string(value) + "\"\n");
    EXPECT_EQ(values(), expected) << c.what;
    s.run("U");
    std::vector<std::pair<const char *, std::string>> before;
    for (const auto &[tag, value] : c.after) {
      std::string old;
      // The tags are C strings, so one side is made a std::string: comparing the pointers would
      // compare addresses.
      for (const auto &[name_tag, name] : c.names)
        if (std::string(name_tag) == tag) old = name;
      before.emplace_back(tag, "\"" + old + "\"\n");
    }
    EXPECT_EQ(values(), before) << c.what << ": undone";
  }
}

TEST(AttNed, cancel_after_edits_hands_back_nothing) {
  Devices d;
  d.lamp({0, 0}, "PL1");
  DialogSession s(d.b);
  const std::string out = attned(s, [](QDialog &dialog) {
    dialogtest::type_keys("x");
    // The cell already holds "X" at this point; nil shows that an edit reaches LISP through the
    // update and not by being typed.
    QTest::mouseClick(child<QPushButton>(dialog, "Button2"), Qt::LeftButton);
  });
  EXPECT_EQ(out, "Select objects: all\nnil\n");
}

TEST(AttNed, no_dialog_when_no_device_is_selected) {
  Devices d;
  d.lamp({0, 0}, "PL1");
  const std::string motor = d.b.insert("MOTOR", {10, 0}).attrib("NAME0", "M1").handle();
  DialogSession s(d.b);
  // Two ways to have no device: an empty selection, and a selection holding just the MOTOR block.
  // attned() can't be used here because it answers "all".
  for (const std::string &answer : {std::string("none"), motor}) {
    s.host.select_answers.push_back(answer);
    // Starts as true so that the check below proves the run has set it to false.
    bool shown = true;
    const std::string out = s.run("(sds_ATTNED)", {}, &shown);
    EXPECT_FALSE(shown) << answer;
    EXPECT_EQ(out, "Select objects: " + answer + "\nnil\n");
  }
}

// "C:cmd_ATTNED" leaves no value, whether the dialog changed names, was
// cancelled or never came up.
TEST(AttNed, cmd_attned_returns_no_value_in_every_case) {
  Devices d;
  d.lamp({0, 0}, "PL1");
  DialogSession s(d.b);
  // The first drive really changes the name, so there is a list that could have leaked out as the
  // value; the second cancels.
  const std::function<void(QDialog &)> drives[] = {
      [](QDialog &dialog) {
        dialogtest::type_keys("x");
        QTest::mouseClick(child<QPushButton>(dialog, "Button1"), Qt::LeftButton);
      },
      [](QDialog &dialog) { QTest::mouseClick(child<QPushButton>(dialog, "Button2"), Qt::LeftButton); },
  };
  for (const auto &drive : drives) {
    s.host.select_answers.push_back("all");
    // The output ends after the echoed selection. "(sds_ATTNED)" would print a list or nil on the
    // next line.
    EXPECT_EQ(s.run("(C:cmd_ATTNED)", drive), "Select objects: all\n");
  }
  s.host.select_answers.push_back("none");
  EXPECT_EQ(s.run("(C:cmd_ATTNED)"), "Select objects: none\n");
  s.host.select_answers.push_back("all");
  // The same function called by its command name instead of as a LISP expression.
  EXPECT_EQ(s.run("cmd_ATTNED"), "Select objects: all\n");
}

TEST(AttNed, the_dialog_is_owned_by_the_hosts_main_window) {
  Devices d;
  d.lamp({0, 0}, "PL1");
  // Declared before the session that uses its window id, so it is destroyed after it.
  QWidget main_window;
  main_window.show();
  DialogSession owned(d.b, static_cast<uintptr_t>(main_window.winId()));
  // The host is given a native window id, and the dialog's parent must turn out to be this very
  // widget.
  attned(owned, [&](QDialog &dialog) { EXPECT_EQ(dialog.parentWidget(), &main_window); });
  // With no window id given, the dialog has no parent at all.
  DialogSession batch(d.b);
  attned(batch, [](QDialog &dialog) { EXPECT_EQ(dialog.parentWidget(), nullptr); });
}

}  // namespace

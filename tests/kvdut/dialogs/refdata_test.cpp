// The pick lists of the reference files, opened from AttAll through the
// host: the list's form, the lines a kind is offered, the values a choice
// writes into the current row, "参照" following the current cell, and the
// files that are missing, cannot be read, or are cancelled. Each test's
// reference files lie in a folder of their own beside a link to the add-on,
// which reads them from its own folder.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "kvdut/dialogs/device_data.h"
#include "kvdut/dialogs/dialog_driver.h"
#include "kvdut/dialogs/reference_folder.h"

namespace {

using dialogtest::cell;
using dialogtest::child;
using dialogtest::choose_line;
using dialogtest::DialogSession;
using dialogtest::ReferenceFolder;
using testdxf::sjis;
using Strings = std::vector<std::string>;

constexpr const char *kPickList = "参照ﾃﾞｰﾀ";
using dialogtest::kDataTags;

// Devices of three kinds, named so that they list in this order: A1 of kind
// XY, B1 of kind PL, C1 of kind CR. Every one carries the six data attributes.
struct Devices {
  testdxf::Builder b;
  Devices() {
    for (const char *name : {"KVDXY0001", "KVDPL0001", "KVDCR0001"}) {
      auto &block = b.block(name);
      block.circle({0, 0}, 5);
      block.attdef("NAME0", {-4, 8});
      double y = 0;
      for (const char *tag : kDataTags) block.attdef(tag, {-4, y -= 10});
    }
  }
  testdxf::Ent &add(const char *block, const char *name, double x, const dialogtest::DeviceData &data) {
    return dialogtest::with_data(b.insert(block, {x, 0}).attrib("NAME0", name), data);
  }
  // The three devices A1, B1 and C1.
  void add_three() {
    add("KVDXY0001", "A1", 0, {{"CNT", "1a"}, {"TYPE", "OLD-T"}, {"VOLT", "OLD-V"}, {"MAKER", "OLD-M"}});
    add("KVDPL0001", "B1", 10, {{"CNT", sjis("白")}, {"TYPE", "APW"}, {"VOLT", "AC100V"}, {"MAKER", "IDEC"}});
    add("KVDCR0001", "C1", 20, {{"CNT", "2a"}, {"TYPE", "MY2"}, {"VOLT", "DC24V"}, {"MAKER", "OMRON"}});
  }
};

QTableView &grid_of(QWidget &dialog) { return *child<QTableView>(dialog, "StringGrid1"); }
QListWidget &list_of(QDialog &picker) { return *child<QListWidget>(picker, "ListBox1"); }
QPushButton &button(QWidget &dialog, const char *name) { return *child<QPushButton>(dialog, name); }

// Columns 4 to 7 of a row (contacts or colour, part number, specification, maker), joined by "|".
std::string data_cells(QAbstractItemView &grid, int row) {
  std::string out;
  for (int c = 4; c <= 7; ++c) out += (c > 4 ? "|" : "") + cell(grid, c, row);
  return out;
}

// The list's lines as the designer sees them (UTF-8).
Strings offered(QDialog &picker) {
  Strings lines;
  QListWidget &list = list_of(picker);
  for (int i = 0; i < list.count(); ++i) lines.push_back(list.item(i)->text().toStdString());
  return lines;
}

// What one double-click on a cell did: the lines offered (none when no list opened).
struct Pick {
  bool opened = false;
  Strings lines;
};

// Double-clicks the cell; an opened list is worked by `work` (by default
// left with "取り消し").
Pick double_click(QAbstractItemView &grid, int col, int row, const std::function<void(QDialog &)> &work = {}) {
  Pick pick;
  pick.opened = dialogtest::with_modal_dialog(
      kPickList, [&] { dialogtest::double_click_cell(grid, col, row); },
      [&](QDialog &picker) {
        pick.lines = offered(picker);
        if (work)
          work(picker);
        else
          QTest::mouseClick(&button(picker, "Button2"), Qt::LeftButton);
      });
  return pick;
}

const std::string kTypes =
    "XY\tA-100\tACME\tnote\r\n"
    "XY\tA-200\t\r\n"
    "XY\t\tACME\r\n"
    "XYZ\tZ-1\tNO\r\n"
    "xy\tz-2\tNO\r\n"
    "XY\r\n"
    "PL\tAPN\t" +
    sjis("和泉") +
    "\r\n"
    "\tBLANK-KIND\r\n";

// The three devices over a part-number file and a lamp-colour file.
struct TypesAndColours {
  ReferenceFolder files;
  Devices d;
  std::optional<DialogSession> s;
  TypesAndColours() {
    files.write("kvdtypes.txt", kTypes);
    files.write("kvdcolor.txt", "PL\tRED\r\n");
    d.add_three();
    s.emplace(d.b, 0, files.app.c_str());
  }
};

// --- The list ------------------------------------------------------------------------------

TEST(PickList, the_list_is_a_fixed_tool_window_with_the_lines_of_the_rows_kind) {
  ReferenceFolder files;
  files.write("kvdtypes.txt", kTypes);
  Devices d;
  d.add_three();
  QWidget main_window;
  main_window.setGeometry(100, 80, 640, 400);
  main_window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_window));
  DialogSession s(d.b, static_cast<uintptr_t>(main_window.winId()), files.app.c_str());
  s.run("(c:attall)", [&](QDialog &dialog) {
    const Pick pick = double_click(grid_of(dialog), 5, 1, [&](QDialog &picker) {
      EXPECT_EQ(dialogtest::cp932_bytes(picker.windowTitle()), sjis(kPickList));
      EXPECT_EQ(picker.size(), QSize(212, 156));
      EXPECT_TRUE(picker.windowFlags() & Qt::Tool);
      EXPECT_EQ(picker.minimumSize(), picker.maximumSize());  // not sizeable
      EXPECT_EQ(picker.parentWidget(), &main_window);
      const QPoint centre = picker.frameGeometry().center(), main_centre = main_window.frameGeometry().center();
      EXPECT_LE((centre - main_centre).manhattanLength(), 20) << centre.x() << "," << centre.y();
      EXPECT_EQ(list_of(picker).geometry(), QRect(4, 4, 203, 101));
      EXPECT_EQ(list_of(picker).currentRow(), 0);  // the first line is selected
      EXPECT_EQ(list_of(picker).selectionMode(), QAbstractItemView::SingleSelection);
      EXPECT_EQ(list_of(picker).visualItemRect(list_of(picker).item(1)).height(), 12);
      const std::pair<const char *, QRect> buttons[] = {{"Button1", QRect(34, 122, 75, 25)},
                                                        {"Button2", QRect(112, 122, 75, 25)}};
      for (const auto &[name, place] : buttons) EXPECT_EQ(button(picker, name).geometry(), place) << name;
      EXPECT_EQ(dialogtest::cp932_bytes(button(picker, "Button1").text()), sjis("流し込み"));
      EXPECT_EQ(dialogtest::cp932_bytes(button(picker, "Button2").text()), sjis("取り消し"));
      // AttAll waits behind it: the list becomes the active window.
      EXPECT_TRUE(dialogtest::wait_until([&] { return picker.isActiveWindow(); }));
      EXPECT_FALSE(dialog.isActiveWindow());
    });
    ASSERT_TRUE(pick.opened);
    // Only "XY" and a TAB begin an offered line; XYZ, xy and a bare XY do not.
    EXPECT_EQ(pick.lines, (Strings{"A-100\t  ACME\t  note", "A-200\t  ", "\t  ACME"}));
  });
}

TEST(PickList, cr_lf_and_cr_lf_files_offer_the_same_lines) {
  for (const char *end : {"\r\n", "\r", "\n"}) {
    ReferenceFolder files;
    std::string text;
    for (const char *line : {"PL\tRED", "PL\t", "CR\tX", "PL\tGRN"}) text += std::string(line) + end;
    text += std::string("PL\tAMB\0PL\tLOST\r\n", 17);  // a NUL ends the text
    files.write("kvdcolor.txt", text);
    Devices d;
    d.add_three();
    DialogSession s(d.b, 0, files.app.c_str());
    s.run("(c:attall)", [&](QDialog &dialog) {
      const Pick pick = double_click(grid_of(dialog), 4, 2);
      EXPECT_EQ(pick.lines, (Strings{"RED", "", "GRN", "AMB"})) << testdxf::utf8(end).size();
    });
  }
}

// A file saved as UTF-8 (by today's editors, with or without the mark)
// offers the same lines as its code page 932 form.
TEST(PickList, utf8_and_code_page_932_files_offer_the_same_lines) {
  const std::string lines = "PL\t赤\r\nPL\tｱｶ\tﾒｰｶｰ\r\n";  // UTF-8 here
  for (const std::string &bytes : {sjis(lines), lines, "\xEF\xBB\xBF" + lines}) {
    ReferenceFolder files;
    files.write("kvdcolor.txt", bytes);
    Devices d;
    d.add_three();
    DialogSession s(d.b, 0, files.app.c_str());
    s.run("(c:attall)", [&](QDialog &dialog) {
      const Pick pick = double_click(grid_of(dialog), 4, 2);
      EXPECT_EQ(pick.lines, (Strings{"赤", "ｱｶ\t  ﾒｰｶｰ"})) << bytes.size();
    });
  }
}

// --- What a choice writes ------------------------------------------------------------------

// The current column chooses the file and the cells of the current row; a
// value marked absent keeps its cell, a present empty one clears it.
TEST(PickList, a_chosen_line_writes_its_values_into_the_current_row) {
  struct Case {
    const char *what;
    const char *file;
    std::string text;
    int col, row, line;
    const char *row_after;  // columns 4 to 7 of that row
  };
  const Case cases[] = {
      {"a lamp colour", "kvdcolor.txt", "PL\tRED\r\nPL\t" + sjis("緑") + "\r\n", 4, 2, 0, "RED|APW|AC100V|IDEC"},
      {"a colour in double bytes", "kvdcolor.txt", "PL\tRED\r\nPL\t" + sjis("緑") + "\r\n", 4, 2, 1,
       "緑|APW|AC100V|IDEC"},
      {"part number and maker", "kvdtypes.txt", kTypes, 5, 1, 0, "1a|A-100|OLD-V|ACME"},
      {"a TAB at the end clears the maker", "kvdtypes.txt", kTypes, 5, 1, 1, "1a|A-200|OLD-V|"},
      {"no part number keeps the cell", "kvdtypes.txt", kTypes, 5, 1, 2, "1a|OLD-T|OLD-V|ACME"},
      {"a maker in double bytes", "kvdtypes.txt", kTypes, 5, 2, 0, "白|APN|AC100V|和泉"},
      {"a specification, its second value unused", "kvdvolts.txt", "CR\tDC 24V \tX\r\n", 6, 3, 0,
       "2a|MY2|DC 24V|OMRON"},
  };
  for (const Case &c : cases) {
    ReferenceFolder files;
    files.write(c.file, c.text);
    Devices d;
    d.add_three();
    DialogSession s(d.b, 0, files.app.c_str());
    s.run("(c:attall)", [&](QDialog &dialog) {
      QAbstractItemView &grid = grid_of(dialog);
      const std::string others[] = {data_cells(grid, 1), data_cells(grid, 2), data_cells(grid, 3)};
      const Pick pick = double_click(grid, c.col, c.row, [&](QDialog &picker) { choose_line(picker, c.line); });
      ASSERT_TRUE(pick.opened) << c.what;
      EXPECT_EQ(data_cells(grid, c.row), c.row_after) << c.what;
      for (int r = 1; r <= 3; ++r) {
        if (r == c.row) continue;
        EXPECT_EQ(data_cells(grid, r), others[r - 1]) << c.what << " row " << r;
      }
    });
  }
}

// From the keyboard: F4 or Alt+Down opens the current cell's list where a
// double-click would, and never zooms; in the list Enter or a double-click
// on a line pours it in, and Esc cancels.
TEST(PickList, f4_or_alt_down_opens_the_list_and_enter_or_a_double_click_picks) {
  const auto double_click_line = [](QDialog &picker) {
    QListWidget &list = list_of(picker);
    const QPoint at = list.visualItemRect(list.item(0)).center();
    QTest::mouseMove(list.viewport(), at);
    // As a real double-click comes: a click, then a press that doubles it.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
  };
  struct Case {
    const char *what;
    int col, row;
    Qt::KeyboardModifiers mods;  // with F4, or Alt with Down
    std::function<void(QDialog &)> work;
    bool opens;
    const char *row_after;  // columns 4 to 7 of that row
  };
  const Case cases[] = {
      {"F4, Down, Enter", 5, 1, Qt::NoModifier,
       [](QDialog &) {
         dialogtest::press(Qt::Key_Down);
         dialogtest::press(Qt::Key_Return);
       },
       true, "1a|A-200|OLD-V|"},
      {"Alt+Down on a lamp's colour, a double-click", 4, 2, Qt::AltModifier, double_click_line, true,
       "RED|APW|AC100V|IDEC"},
      {"F4, Esc", 5, 1, Qt::NoModifier, [](QDialog &) { dialogtest::press(Qt::Key_Escape); }, true,
       "1a|OLD-T|OLD-V|OLD-M"},
      {"F4 on a relay's contacts", 4, 3, Qt::NoModifier, {}, false, "2a|MY2|DC24V|OMRON"},
      {"F4 on a comment", 2, 1, Qt::NoModifier, {}, false, "1a|OLD-T|OLD-V|OLD-M"},
  };
  for (const Case &c : cases) {
    TypesAndColours setup;
    DialogSession &s = *setup.s;
    s.run("(setvar \"VIEWCTR\" '(5.0 6.0 0.0))");
    s.run("(c:attall)", [&](QDialog &dialog) {
      QAbstractItemView &grid = grid_of(dialog);
      dialogtest::click_cell(grid, c.col, c.row);
      bool picked_by_work = false;
      const bool opened = dialogtest::with_modal_dialog(
          kPickList,
          [&] {
            dialogtest::press_with(c.mods == Qt::AltModifier ? Qt::Key_Down : Qt::Key_F4, c.mods);
            QCoreApplication::processEvents();
          },
          [&](QDialog &picker) {
            c.work(picker);
            picked_by_work = !picker.isVisible();
          });
      EXPECT_EQ(opened, c.opens) << c.what;
      EXPECT_EQ(picked_by_work, c.opens) << c.what << ": the list stayed open";
      EXPECT_EQ(data_cells(grid, c.row), c.row_after) << c.what;
      EXPECT_TRUE(dialog.isVisible()) << c.what;
    });
    EXPECT_EQ(s.run("(getvar \"VIEWCTR\")"), "(5.0 6.0 0.0)\n") << c.what;
  }
}

// A row without a device has an empty kind: it is offered the lines that
// begin with a TAB.
TEST(PickList, an_empty_kind_is_offered_the_lines_that_begin_with_a_tab) {
  ReferenceFolder files;
  files.write("kvdtypes.txt", kTypes);
  Devices d;
  d.b.block("KVDCR0002").circle({0, 0}, 1);  // ninth byte not "1": never listed
  d.b.insert("KVDCR0002", {0, 0});
  DialogSession s(d.b, 0, files.app.c_str());
  s.run("(c:attall)", [&](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    ASSERT_EQ(cell(grid, 0, 1), "");
    const Pick pick = double_click(grid, 5, 1, [&](QDialog &picker) { choose_line(picker, 0); });
    EXPECT_EQ(pick.lines, Strings{"BLANK-KIND"});
    EXPECT_EQ(cell(grid, 5, 1), "BLANK-KIND");
  });
}

// --- Nothing picked --------------------------------------------------------------------------

// A missing file, a file without a line of the kind, "取り消し", the close
// box, and "流し込み" with no line selected: no cell changes, and only the
// last three show the list.
TEST(PickList, nothing_changes_without_a_file_a_line_or_a_choice) {
  struct Case {
    const char *what;
    bool write_file;
    std::function<void(QDialog &)> work;
    bool opens;
  };
  const Case cases[] = {
      {"missing file", false, {}, false},
      {"no line of the kind", true, {}, false},
      {"cancelled", true, [](QDialog &p) { QTest::mouseClick(&button(p, "Button2"), Qt::LeftButton); }, true},
      {"closed", true, [](QDialog &p) { p.close(); }, true},
      {"no line selected", true,
       [](QDialog &p) {
         QListWidget &list = list_of(p);
         QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier,
                           list.visualItemRect(list.item(0)).center());  // unselects it
         ASSERT_TRUE(list.selectedItems().isEmpty());
         QTest::mouseClick(&button(p, "Button1"), Qt::LeftButton);
       },
       true},
  };
  for (const Case &c : cases) {
    ReferenceFolder files;
    const bool of_the_kind = std::string(c.what) != "no line of the kind";
    if (c.write_file) files.write("kvdtypes.txt", of_the_kind ? kTypes : "CR\tMY4\r\nPLX\tP\r\n");
    Devices d;
    d.add_three();
    DialogSession s(d.b, 0, files.app.c_str());
    const std::string out = s.run("(c:attall)", [&](QDialog &dialog) {
      QAbstractItemView &grid = grid_of(dialog);
      const Pick pick = double_click(grid, 5, 1, c.work);
      EXPECT_EQ(pick.opened, c.opens) << c.what;
      EXPECT_EQ(data_cells(grid, 1), "1a|OLD-T|OLD-V|OLD-M") << c.what;
      EXPECT_TRUE(dialog.isVisible()) << c.what;
    });
    EXPECT_EQ(out, "") << c.what;  // no message
  }
}

// A file that is there but cannot be read: the class library's error box
// names it; no cell changes and AttAll goes on.
TEST(PickList, a_file_that_cannot_be_read_is_reported_and_changes_nothing) {
  for (const char *kind_of_file : {"pipe", "failing read"}) {
    ReferenceFolder files;
    const std::string path = files.folder + "kvdtypes.txt";
    if (std::string(kind_of_file) == "pipe")
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    else
      std::filesystem::create_symlink("/proc/self/mem", path);  // reading offset 0 fails
    Devices d;
    d.add_three();
    DialogSession s(d.b, 0, files.app.c_str());
    s.run("(c:attall)", [&](QDialog &dialog) {
      QAbstractItemView &grid = grid_of(dialog);
      std::string message;
      bool picker_shown = false;
      dialogtest::when_message_box_opens([&](QMessageBox &box) {
        message = box.text().toStdString();
        EXPECT_EQ(box.icon(), QMessageBox::Critical);
        box.accept();
      });
      picker_shown = double_click(grid, 5, 1).opened;
      ASSERT_TRUE(dialogtest::wait_until([&] { return !message.empty(); })) << kind_of_file;
      EXPECT_FALSE(picker_shown) << kind_of_file;
      EXPECT_EQ(message.rfind("Cannot open file \"" + path + "\". ", 0), 0u) << message;
      EXPECT_EQ(data_cells(grid, 1), "1a|OLD-T|OLD-V|OLD-M") << kind_of_file;
      // The dialog goes on: another cell still opens its list.
      EXPECT_TRUE(dialog.isVisible());
    });
  }
}

// --- "参照" and the double-clicks ------------------------------------------------------------

// Editing mode: "参照" is enabled on the part number and specification
// columns, and on the colour column of a lamp; pressing it opens that list.
TEST(PickList, the_reference_button_follows_the_current_cell_in_the_editing_mode) {
  ReferenceFolder files;
  files.write("kvdtypes.txt", kTypes);
  files.write("kvdvolts.txt", "XY\tDC12V\r\nCR\tDC24V\r\n");
  files.write("kvdcolor.txt", "PL\tRED\r\nCR\tNO\r\n");
  Devices d;
  d.add_three();
  DialogSession s(d.b, 0, files.app.c_str());
  s.run("(c:attall)", [&](QDialog &dialog) {
    QAbstractItemView &grid = grid_of(dialog);
    QPushButton &reference = button(dialog, "Button5");
    EXPECT_FALSE(reference.isEnabled());  // the first name is current at the start
    struct Case {
      int col, row;
      bool enabled;
      Strings lines;  // offered by "参照"
    };
    const Case cases[] = {
        {5, 1, true, {"A-100\t  ACME\t  note", "A-200\t  ", "\t  ACME"}},
        {2, 1, false, {}},
        {6, 3, true, {"DC24V"}},
        {4, 2, true, {"RED"}},
        {4, 3, false, {}},  // contacts of a relay
        {7, 2, false, {}},
        {3, 2, false, {}},
    };
    for (const Case &c : cases) {
      dialogtest::click_cell(grid, c.col, c.row);
      EXPECT_EQ(reference.isEnabled(), c.enabled) << c.col << "," << c.row;
      if (!c.enabled) continue;
      Strings lines;
      const bool opened = dialogtest::with_modal_dialog(
          kPickList, [&] { QTest::mouseClick(&reference, Qt::LeftButton); },
          [&](QDialog &picker) { lines = offered(picker); });
      EXPECT_TRUE(opened) << c.col << "," << c.row;
      EXPECT_EQ(lines, c.lines) << c.col << "," << c.row;
    }
  });
}

// Pour-in mode: "参照" stays disabled, yet a double-click on the part number
// or specification opens the list and changes the grid; on a lamp's colour
// it does nothing.
TEST(PickList, in_the_pour_in_mode_only_double_clicks_open_the_list) {
  TypesAndColours setup;
  DialogSession &s = *setup.s;
  s.run("(sds_attall)");
  QDialog *dialog = nullptr;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *candidate = qobject_cast<QDialog *>(w); candidate && candidate->isVisible()) dialog = candidate;
  ASSERT_NE(dialog, nullptr);
  QAbstractItemView &grid = grid_of(*dialog);
  dialogtest::click_cell(grid, 5, 1);
  EXPECT_FALSE(button(*dialog, "Button5").isEnabled());
  const Pick pick = double_click(grid, 5, 1, [](QDialog &picker) { choose_line(picker, 0); });
  EXPECT_TRUE(pick.opened);
  EXPECT_EQ(data_cells(grid, 1), "1a|A-100|OLD-V|ACME");
  EXPECT_FALSE(double_click(grid, 4, 2).opened);
  EXPECT_EQ(data_cells(grid, 2), "白|APW|AC100V|IDEC");
  EXPECT_FALSE(button(*dialog, "Button5").isEnabled());
  dialog->close();
}

// The update writes what a pick put into the grid.
TEST(PickList, picked_values_reach_the_drawing_on_update) {
  ReferenceFolder files;
  files.write("kvdtypes.txt", kTypes);
  Devices d;
  const testdxf::Ent &device = d.add("KVDXY0001", "A1", 0, {{"TYPE", "OLD-T"}, {"MAKER", "OLD-M"}});
  DialogSession s(d.b, 0, files.app.c_str());
  s.run("(defun kvd_ryupdate_ss (ss) (princ))");
  s.run("(c:attall)", [&](QDialog &dialog) {
    ASSERT_TRUE(double_click(grid_of(dialog), 5, 1, [](QDialog &picker) { choose_line(picker, 0); }).opened);
    QTest::mouseClick(&button(dialog, "Button3"), Qt::LeftButton);
  });
  for (const auto &[tag, value] : {std::pair{"TYPE", "\"A-100\"\n"}, std::pair{"MAKER", "\"ACME\"\n"}})
    EXPECT_EQ(s.run("(cdr (assoc 1 (entget (handent \"" + device.attrib_handle(tag) + "\"))))"), value) << tag;
}

}  // namespace

// One "U" after AttAll's "更新": however many attributes the write-back
// changed, and whatever its update expression did, the drawing saves as
// the file it was read from.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <fstream>
#include <iterator>

#include "kvdut/dialogs/device_data.h"
#include "kvdut/dialogs/dialog_driver.h"

namespace {

using dialogtest::DialogSession;
using dialogtest::kDataTags;

// Binary mode keeps every byte as stored, line ends included. A file that cannot be opened reads
// as an empty string, so each save is asserted before its result is read.
std::string read(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AttAllUndo, update_of_several_rows_is_undone_by_one_u_to_the_bytes_read) {
  testdxf::Builder b;
  for (const char *name : {"KVDCR0001", "KVDPL0001"}) {
    auto &block = b.block(name);
    block.attdef("NAME0", {0, 10});
    double y = 0;
    for (const char *tag : kDataTags) block.attdef(tag, {0, y -= 5});
  }
  // D0 and D1 are KVDCR0001 at x 0 and 20, D2 is KVDPL0001 at x 40, so the edits below reach
  // devices of two different blocks.
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    dialogtest::with_data(b.insert(i == 2 ? "KVDPL0001" : "KVDCR0001", {i * 20.0, 0}).attrib("NAME0", "D" + n),
                          {{"CMT1", "c" + n}, {"TYPE", "T" + n}, {"CNT", "1a"}, {"MAKER", "M" + n}});
  }
  DialogSession s(b);
  // The product's function also changes the drawing: part of the same step.
  s.run("(defun kvd_ryupdate_ss (ss) (entmake '((0 . \"CIRCLE\") (10 0.0 0.0 0.0) (40 . 1.0))) (princ))");
  s.run("(c:attall)", [](QDialog &dialog) {
    auto &grid = *dialogtest::child<QTableView>(dialog, "StringGrid1");
    const struct {
      int col, row;
      const char *text;
    } edits[] = {{2, 1, "a"}, {5, 1, "T"}, {3, 2, "b"}, {4, 3, "GRN"}, {7, 3, "M"}};
    // Five cells in three rows are edited, two of them in row 1 and two in row 3, before the
    // single click that writes them back.
    for (const auto &e : edits) {
      dialogtest::click_cell(grid, e.col, e.row);
      dialogtest::type_keys(e.text);
    }
    QTest::mouseClick(dialogtest::child<QPushButton>(dialog, "Button3"), Qt::LeftButton);
  });
  // Neither block holds a circle, so a count of 1 shows that the redefined function ran exactly
  // once.
  EXPECT_EQ(s.run("(sslength (ssget \"X\" '((0 . \"CIRCLE\"))))"), "1\n");
  const std::string saved = s.path + ".saved.dxf";
  std::string error;
  ASSERT_TRUE(s.host.save_drawing(saved, error)) << error;
  // Without this check the last comparison would also pass if the update had written nothing.
  ASSERT_NE(read(saved), read(s.path));

  EXPECT_EQ(s.run("U"), "Undo: (c:attall)\n");
  // The second save replaces the first under the same name, so the comparison sees the state after
  // "U".
  ASSERT_TRUE(s.host.save_drawing(saved, error)) << error;
  EXPECT_EQ(read(saved), read(s.path));
  std::remove(saved.c_str());
}

}  // namespace

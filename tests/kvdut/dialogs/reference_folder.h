// The reference files of a dialog test: a folder of their own beside a link
// to the add-on, which reads them from its own folder; and a line chosen in
// the pick list.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "kvdut/dialogs/dialog_driver.h"

namespace dialogtest {

// A folder with a link to the add-on and the reference files written into it.
struct ReferenceFolder {
  std::string folder;
  std::string app;  // the add-on's path as the host loads it
  ReferenceFolder() {
    static int counter = 0;
    folder = ::testing::TempDir() + "refdata_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + "/";
    // A run that ended early may have left a folder under a process number now reused.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    app = folder + "libkvdut.so";
    std::filesystem::create_symlink(KVDUT_PATH, app);
  }
  ~ReferenceFolder() { std::filesystem::remove_all(folder); }
  void write(const char *name, const std::string &bytes) const {
    std::ofstream(folder + name, std::ios::binary) << bytes;
  }
};

// Clicks line `index` of the pick list, then "流し込み".
inline void choose_line(QDialog &picker, int index) {
  QListWidget &list = *child<QListWidget>(picker, "ListBox1");
  const QPoint at = list.visualItemRect(list.item(index)).center();
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseClick(child<QPushButton>(picker, "Button1"), Qt::LeftButton);
}

}  // namespace dialogtest

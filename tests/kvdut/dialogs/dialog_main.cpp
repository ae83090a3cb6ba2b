// The dialog tests' main: the offscreen platform and one application object
// for all tests, as the host makes it.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "kvdhost/gui/gui.h"
#include "ui/picture.h"

int main(int argc, char **argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ui::quiet_platform_notices();
  QApplication application(argc, argv);
  host::gui::use_classic_style();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

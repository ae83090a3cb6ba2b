// The launcher tests' main: the offscreen platform and one application
// object for all tests, as tabrun makes it.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

namespace {

// The offscreen platform's notices about what it leaves out are noise here.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support"))) return;
  std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char **argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qInstallMessageHandler(quiet);
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

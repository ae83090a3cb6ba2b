// tabrun_screenshot MENU OUT.png: draws the launcher window over a menu file
// on the offscreen platform, its first groups open and an item chosen, as
// docs/ shows it. Its settings go to a temporary folder.
#include <unistd.h>

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tabrun/form1.h"
#include "ui/picture.h"

namespace {

constexpr int kPictureWidth = 230;
constexpr int kPictureHeight = 260;
constexpr size_t kOpenGroups = 2;

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fputs("usage: tabrun_screenshot MENU OUT.png\n", stderr);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ui::quiet_platform_notices();
  QApplication application(argc, argv);
  char pattern[] = "/tmp/tabrun-screenshot-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string folder = pattern;
  // A window a little larger than the default, through the settings file.
  std::ofstream(folder + "/tabrun.INI") << "[Form]\r\nWidth=" << kPictureWidth << "\r\nHeight=" << kPictureHeight
                                        << "\r\n";
  bool saved = false;
  {
    TForm1 form(folder + "/tabrun", {argv[1]});
    form.widget()->show();
    const auto groups = form.TreeView1->TopLevel();
    for (size_t i = 0; i < groups.size() && i < kOpenGroups; ++i) form.TreeView1->Expand(groups[i]);
    if (!groups.empty() && !form.TreeView1->Children(groups[0]).empty()) {
      form.TreeView1->SetSelected(form.TreeView1->Children(groups[0]).front());
      form.TreeView1Click();
    }
    QCoreApplication::processEvents();
    saved = ui::framed_picture(form.widget()).save(QString::fromLocal8Bit(argv[2]), "PNG");
  }
  std::filesystem::remove_all(folder);
  if (!saved) std::fprintf(stderr, "tabrun_screenshot: cannot write %s\n", argv[2]);
  return saved ? 0 : 1;
}

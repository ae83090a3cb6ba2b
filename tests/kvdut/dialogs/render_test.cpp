// kvdhost --render of the sample drawing, checked on the picture's pixels,
// and the same picture from the drawing after python3-ezdxf read and wrote
// what we saved.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "kvdhost/render/palette.h"
#include "support/outside_check.h"

namespace {

using host::render::aci_colour;
using testsupport::run_command;
using testsupport::temp_path;

const std::string kSample = std::string(EXAMPLES_DIR) + "/sample.dxf";

// Renders a drawing with kvdhost (no add-on) and reads the picture back.
QImage render(const std::string &drawing, const std::string &name, const std::string &options = {}) {
  const std::string out = temp_path(name);
  int status = -1;
  const std::string said = run_command("QT_QPA_PLATFORM=offscreen " + std::string(KVDHOST_PATH) + " " + drawing +
                                           " --no-app --render " + out + " --size 800x500 " + options + " 2>&1",
                                       &status);
  EXPECT_EQ(status, 0) << said;
  QImage image(QString::fromStdString(out));
  std::remove(out.c_str());
  return image.convertToFormat(QImage::Format_RGB32);
}

int count(const QImage &image, const std::function<bool(QRgb)> &wanted) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (wanted(image.pixel(x, y))) ++n;
  return n;
}

int count_colour(const QImage &image, QRgb colour) {
  return count(image, [colour](QRgb p) { return p == colour; });
}

TEST(Render, the_sample_shows_its_frames_devices_wires_and_texts) {
  const QImage whole = render(kSample, "render_whole.png");
  ASSERT_EQ(whole.size(), QSize(800, 500));
  // Five A3 frames side by side in green, each about 120 by 85 pixels: at
  // least their outlines.
  EXPECT_GT(count_colour(whole, aci_colour(3)), 5 * 2 * (120 + 85));
  // Devices in yellow, wires in white.
  EXPECT_GT(count_colour(whole, aci_colour(2)), 100);
  EXPECT_GT(count_colour(whole, aci_colour(7)), 300);
  // The dark background around and between the sheets.
  EXPECT_GT(count_colour(whole, host::render::kBackground), 800 * 500 / 2);

  // The wire number "101" near its wire, zoomed in: cyan letters, smoothed.
  const QImage text = render(kSample, "render_text.png", "--view 96,253,8");
  const QColor cyan(aci_colour(4));
  const int letters = count(text, [&](QRgb p) {
    const QColor c(p);
    return c.green() > c.red() + 60 && c.blue() > c.red() + 60;
  });
  EXPECT_GT(letters, 500) << cyan.name().toStdString();
}

// Reads a DXF file with ezdxf and writes it again.
constexpr const char *kRewriteScript = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
doc.saveas(sys.argv[1] + '.ez.dxf')
print('ok')
)PY";

// A picture that cannot be written is a failure with a message, and the
// picture already at the path stays as it was (a full disk once left a
// 0-byte file and exit status 0).
TEST(Render, a_picture_that_cannot_be_written_fails_and_the_old_one_stays) {
  for (const char *name : {"render_full.png", "render_full.pdf"}) {
    const std::string link = temp_path(name);
    std::remove(link.c_str());
    ASSERT_EQ(::symlink("/dev/full", link.c_str()), 0);
    int status = -1;
    const std::string said = run_command("QT_QPA_PLATFORM=offscreen " + std::string(KVDHOST_PATH) + " " + kSample +
                                             " --no-app --render " + link + " --size 80x50 2>&1",
                                         &status);
    EXPECT_NE(status, 0) << name;
    EXPECT_NE(said.find("No space left on device"), std::string::npos) << name << ": " << said;
    std::remove(link.c_str());
  }
  const std::string kept = temp_path("render_kept.png");
  std::ofstream(kept) << "old picture";
  int status = -1;
  run_command("QT_QPA_PLATFORM=offscreen " + std::string(KVDHOST_PATH) + " " + kSample + " --no-app --render " + kept +
                  " --size 0x0 2>&1",
              &status);
  EXPECT_NE(status, 0);
  std::ifstream in(kept);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old picture");
  std::remove(kept.c_str());
}

TEST(Render, a_drawing_ezdxf_read_after_we_saved_it_gives_the_same_picture) {
  if (!testsupport::have_ezdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
  const std::string saved = temp_path("render_saved.dxf");
  int status = -1;
  run_command(std::string(KVDHOST_PATH) + " " + kSample + " --no-app -o " + saved + " 2>&1", &status);
  ASSERT_EQ(status, 0);
  const std::string said = testsupport::run_python(kRewriteScript, saved);
  ASSERT_NE(said.find("ok"), std::string::npos) << said;
  const std::string rewritten = saved + ".ez.dxf";
  const QImage ours = render(saved, "render_ours.png");
  const QImage theirs = render(rewritten, "render_theirs.png");
  std::remove(saved.c_str());
  std::remove(rewritten.c_str());
  ASSERT_EQ(ours.size(), theirs.size());
  int different = 0;
  for (int y = 0; y < ours.height(); ++y)
    for (int x = 0; x < ours.width(); ++x)
      if (ours.pixel(x, y) != theirs.pixel(x, y)) ++different;
  EXPECT_EQ(different, 0);
  EXPECT_GT(count_colour(ours, aci_colour(3)), 1000);
}

}  // namespace

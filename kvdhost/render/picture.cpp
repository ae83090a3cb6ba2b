// Picture files: an image drawn in memory and saved, or a PDF page or an
// SVG drawing drawn through the painter.
#include "kvdhost/render/picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <charconv>
#include <cmath>

#include "filesafe/atomic_write.h"
#include "kvdhost/render/palette.h"

namespace host::render {
namespace {

// Reads a picture's size, view and background from text, picks the look that suits a path, and
// turns a scene into one picture file. The path's suffix, compared without regard to case, decides
// the way: SVG and PDF are drawn through a painter on their own device, anything else into a
// QImage that write_image encodes. Each format is first completed in a memory buffer and only then
// handed to the atomic write, so an encoder or painter that fails does so before the file at the
// path is touched.
constexpr int kPdfResolution = 96;  // dots per inch: a PDF page has the picture's size on screen
constexpr QRgb kPaper = 0xFFFFFFFF;
constexpr int kLightBackground = 128;  // a background lighter than this (0..255) is inked as paper

// The end check refuses trailing text: "12a" parses as 12 but stops early, so the result is false.
// By then out already holds 12, so callers must not use it after a failure.
bool whole_number(std::string_view text, int &out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

bool real_number(std::string_view text, double &out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // from_chars also reads "inf" and "nan", which the finite check turns away.
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

bool ends_with(const std::string &path, std::string_view suffix) {
  // Without this test the subtraction below would wrap round for a path shorter than the suffix.
  // Only the path's tail is lowered, so suffixes must be passed in lower case.
  if (path.size() < suffix.size()) return false;
  std::string tail = path.substr(path.size() - suffix.size());
  for (auto &c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == suffix;
}

bool is_plot(const std::string &path) { return ends_with(path, ".pdf") || ends_with(path, ".svg"); }

}  // namespace

bool parse_size(std::string_view text, int &width, int &height) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return false;
  return whole_number(text.substr(0, x), width) && whole_number(text.substr(x + 1), height) && width >= 1 &&
         height >= 1 && width <= kLargestPicture && height <= kLargestPicture;
}

bool parse_view(std::string_view text, geom::Vec2 &centre, double &size) {
  const size_t first = text.find(',');
  if (first == std::string_view::npos) return false;
  // Only the first two commas are looked for; with "1,2,3,4" the last field is "3,4", which
  // real_number refuses because of its trailing text.
  const size_t second = text.find(',', first + 1);
  if (second == std::string_view::npos) return false;
  return real_number(text.substr(0, first), centre.x) &&
         real_number(text.substr(first + 1, second - first - 1), centre.y) &&
         real_number(text.substr(second + 1), size) && size > 0;
}

bool parse_background(std::string_view text, QRgb &out) {
  int aci = 0;
  // A whole number is settled here, so 300 is refused and never tried as a colour name.
  if (whole_number(text, aci)) {
    if (aci < 1 || aci > 255) return false;
    out = aci_colour(aci);
    return true;
  }
  const QColor colour(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  if (!colour.isValid()) return false;
  out = colour.rgb();
  return true;
}

Look picture_look(const std::string &path, const std::optional<QRgb> &background) {
  Look look;
  look.weights = is_plot(path);
  if (is_plot(path)) look.background = kPaper;
  if (background) look.background = *background;
  // Judged on the final background, after the caller's has replaced the default: a dark one on a
  // PDF keeps light ink, and a white one on a PNG gets dark ink. Line weights follow the path
  // alone.
  look.plot = qGray(look.background) >= kLightBackground;
  return look;
}

std::string not_drawn_line(const Scene &scene) {
  std::string line;
  for (const auto &[type, count] : scene.not_drawn())
    line += (line.empty() ? "not drawn: " : ", ") + std::to_string(count) + " " + type;
  return line;
}

bool write_image(const QImage &image, const std::string &path, std::string &error) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QByteArray format = QFileInfo(QString::fromLocal8Bit(path.c_str())).suffix().toLower().toLatin1();
  if (format.isEmpty()) format = "png";
  QImageWriter writer(&buffer, format);
  if (!writer.write(image)) {
    error = path + ": cannot write the picture (" + writer.errorString().toStdString() + ")";
    return false;
  }
  return filesafe::write_file_atomically(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                                         error);
}

bool save_picture(const Scene &scene, const select::SpatialIndex &index, const View &view, const Overlay &overlay,
                  const std::string &path, const Look &look, std::string &error) {
  Renderer renderer;
  renderer.set_look(look);
  if (ends_with(path, ".svg")) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(view.width, view.height));
    svg.setViewBox(QRect(0, 0, view.width, view.height));
    svg.setResolution(kPdfResolution);
    QPainter painter;
    if (!painter.begin(&svg)) {
      error = path + ": cannot write the SVG";
      return false;
    }
    renderer.draw(painter, scene, index, view, overlay);
    // The document is completed in the buffer only when painting ends, so this must come before
    // the bytes are written out.
    painter.end();
    return filesafe::write_file_atomically(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                                           error);
  }
  if (ends_with(path, ".pdf")) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setResolution(kPdfResolution);
    // With no margins the drawing starts at the page's corner. A view 800 pixels wide gives a page
    // of 800 * 72 / 96 = 600 points, which is 800 units again at 96 to the inch.
    pdf.setPageMargins({});
    // Points are 1/72 inch: the page is drawn in pixels of 1/96.
    pdf.setPageSize(
        QPageSize(QSizeF(view.width * 72.0 / kPdfResolution, view.height * 72.0 / kPdfResolution), QPageSize::Point));
    QPainter painter;
    if (!painter.begin(&pdf)) {
      error = path + ": cannot write the PDF";
      return false;
    }
    renderer.draw(painter, scene, index, view, overlay);
    painter.end();
    return filesafe::write_file_atomically(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                                           error);
  }
  QImage image(view.width, view.height, QImage::Format_RGB32);
  renderer.draw(image, scene, index, view, overlay);
  return write_image(image, path, error);
}

}  // namespace host::render

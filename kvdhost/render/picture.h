// Pictures of the drawing without a window (--render): PNG, or any image
// format Qt writes, by the file's extension, and PDF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QImage>

#include "kvdhost/render/painter.h"

namespace host::render {

// The largest picture side --size accepts, in pixels.
constexpr int kLargestPicture = 16384;

// "WxH": a picture size; false unless both are whole numbers from 1 to
// kLargestPicture.
bool parse_size(std::string_view text, int &width, int &height);
// "x,y,size": a view centre and the height it shows; false unless all three
// are finite and the size is positive.
bool parse_view(std::string_view text, geom::Vec2 &centre, double &size);

// A background colour: a name Qt knows ("white"), #RRGGBB, or a standard
// colour number 1..255; false when it is none of these.
bool parse_background(std::string_view text, QRgb &out);

// The look of a picture: a ".pdf" or ".svg" is a plot (white paper, dark
// ink, line weights); an image keeps the window's look. A background given
// replaces either, and a light one inks as a plot does.
Look picture_look(const std::string &path, const std::optional<QRgb> &background);

// Writes an image to `path` through the atomic file write, in the format its
// suffix names (PNG without one); false with a message.
bool write_image(const QImage &image, const std::string &path, std::string &error);
// Draws the scene into `path` for the view; false with a message when the
// file cannot be written. A ".pdf" path gets a PDF page of the view's size,
// an ".svg" path a drawing of that size.
bool save_picture(const Scene &scene, const select::SpatialIndex &index, const View &view, const Overlay &overlay,
                  const std::string &path, const Look &look, std::string &error);

// "not drawn: 3 ACAD_PROXY_ENTITY, 1 MESH" for what the scene could not
// draw; empty when it drew everything.
std::string not_drawn_line(const Scene &scene);

}  // namespace host::render

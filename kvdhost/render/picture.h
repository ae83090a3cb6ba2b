// Pictures of the drawing without a window (--render): PNG, or any image
// format Qt writes, by the file's extension, and PDF.
#pragma once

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

// Draws the scene into `path` for the view; false with a message when the
// file cannot be written. A ".pdf" path gets a PDF page of the view's size.
// Writes an image to `path` through the atomic file write, in the format its
// suffix names (PNG without one); false with a message.
bool write_image(const QImage &image, const std::string &path, std::string &error);
bool save_picture(const Scene &scene, const select::SpatialIndex &index, const View &view, const Overlay &overlay,
                  const std::string &path, std::string &error);

}  // namespace host::render

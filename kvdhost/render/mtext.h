// MTEXT as the display shows it: its inline codes read into styled
// stretches, then laid out in its box (wrapped at its width, lines spaced
// by its factor, placed by its attachment point and direction).
#pragma once

#include <QColor>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

#include "kvdhost/db/drawing.h"
#include "kvdhost/render/scene.h"
#include "kvdhost/render/text_place.h"

namespace host::render {

// A stretch of MTEXT with one look. Heights are in drawing units.
struct MtextStretch {
  QString text;
  double height = 0;
  double width_factor = 1;
  double slant = 0;
  std::optional<QRgb> colour;
  bool underline = false, overline = false;
  bool bold = false, italic = false;  // \f...|b1|i1;
  bool paragraph_end = false;         // a paragraph ends after it (\P)
  bool stacked = false;               // \S: `text` stands over `stacked_under`, both smaller
  QString stacked_under;
  int align = 0;  // \A: 0 bottom, 1 middle, 2 top of its line
};

// Reads the value of an MTEXT (groups 3 then 1, code page 932): \P, \~,
// \\ \{ \}, \L \l \O \o, \H, \W, \Q, \C, \c, \S, \U+XXXX, \M+NXXXX, braces,
// \A, %%d %%p %%c %%%; font, tracking and paragraph codes are read and
// passed over. Never fails: a malformed code is shown as it stands or
// dropped.
std::vector<MtextStretch> read_mtext(std::string_view cp932, double height, double width_factor, double slant);

// A piece of a laid-out MTEXT: one run of one look on one line.
struct MtextPiece {
  TextRun run;
  std::optional<QRgb> colour;
};

// The pieces of an MTEXT entity, in the coordinates it is written in.
std::vector<MtextPiece> lay_out_mtext(const db::Entity &mtext, const TextStyles &styles);

}  // namespace host::render

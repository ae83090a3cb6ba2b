// The drawing's tables that the display needs, read from the file's own
// text: the layers with their colours and states, the text styles.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kvdhost/db/drawing.h"

namespace host::dxf {

// A layer as the LAYER table defines it.
struct Layer {
  std::string name;      // code page 932
  int colour = 7;        // the standard colour index, 1..255
  bool off = false;      // a negative colour: not shown
  bool frozen = false;   // flag 1: not shown, not even inside blocks
  int flags = 0;         // group 70 as the file holds it (4: locked)
  int weight = 0;        // group 370, hundredths of a millimetre; 0 when not given
  std::string linetype;  // group 6
};

// A linetype as the LTYPE table defines it: its pattern's elements (group
// 49), dashes positive, gaps negative, dots zero; empty for a solid line.
struct Linetype {
  std::string name;         // code page 932
  std::string description;  // group 3, as the line looks in characters
  std::vector<double> pattern;
};

// A text style as the STYLE table defines it.
struct TextStyle {
  std::string name;         // code page 932
  double width_factor = 1;  // group 41
  double oblique = 0;       // group 50, radians
  int flags = 0;            // group 70
  double height = 0;        // group 40: fixed text height, 0 for none
  int generation = 0;       // group 71: 2 backwards, 4 upside down
  double last_height = 0;   // group 42
  std::string font;         // group 3: the font's file
  std::string bigfont;      // group 4: the double-byte font's file
};

// The layers of the drawing's LAYER table, in table order, then those added
// since it was loaded; empty when the file has none. Malformed records are skipped.
std::vector<Layer> read_layers(const db::Drawing &drawing);
// The same from DXF text in the given encoding ($DWGCODEPAGE for Other).
std::vector<Layer> read_layers(std::string_view text, db::Encoding encoding, std::string_view codepage);
// The linetypes of the drawing's LTYPE table, in table order.
std::vector<Linetype> read_linetypes(const db::Drawing &drawing);
// The text styles of the drawing's STYLE table, in table order.
std::vector<TextStyle> read_text_styles(const db::Drawing &drawing);

}  // namespace host::dxf

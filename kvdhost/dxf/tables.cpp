// Reading the LAYER, LTYPE and STYLE tables: a walk over the group pairs of the TABLES section
// that stops at its end; nothing else of the file is looked at.
#include "kvdhost/dxf/tables.h"
#include "cp932/cp932.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "kvdhost/dxf/codepage.h"

namespace host::dxf {
namespace {

// Turns DXF text into lists of layers, line types and text styles. Groups cuts the text into code
// and value pairs, walk_table tracks which section and table a pair belongs to, and a lambda in
// each reader fills one record from the pairs it is handed. A 0 pair both closes the record before
// it and opens the next, so a record reaches the result only once a later 0 pair arrives, and only
// if its name is not empty. The readers share no state: each walks the text from its start.
constexpr int kFrozen = 1;
constexpr int kLowestColour = 1, kHighestColour = 255;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The group pairs of DXF text, one at a time.
class Groups {
 public:
  explicit Groups(std::string_view text) : text_(text) {}
  // False at the end of the text or at a code line that is not a number.
  bool next(int &code, std::string_view &value) {
    std::string_view code_line, value_line;
    // A pair needs both lines, so a code line with no value line after it ends the walk.
    if (!line(code_line) || !line(value_line)) return false;
    code_line = trim(code_line);
    const auto [end, ec] = std::from_chars(code_line.data(), code_line.data() + code_line.size(), code);
    value = trim(value_line);
    // Checking `end` makes the whole trimmed line count: "0" passes, while "0x" or an empty line
    // stops the walk.
    return ec == std::errc() && end == code_line.data() + code_line.size();
  }

 private:
  bool line(std::string_view &out) {
    if (pos_ >= text_.size()) return false;
    const size_t end = text_.find('\n', pos_);
    // A '\r' before the line break stays in the view; trim() drops it later. The last line needs
    // no line break.
    out = text_.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
    return true;
  }
  std::string_view text_;
  size_t pos_ = 0;
};

// On false the callers clear the field they were filling. For a name that drops the whole record,
// for other fields only that text.
bool to_cp932(std::string_view raw, db::Encoding encoding, std::string_view codepage, std::string &out) {
  switch (encoding) {
    case db::Encoding::Cp932: out = decode_unicode_escapes(raw); return true;
    case db::Encoding::Utf8: out = decode_unicode_escapes(cp932::from_utf8(raw)); return true;
    case db::Encoding::Other: return codepage_to_cp932(codepage, raw, out);
  }
  return false;
}

// Text that does not start with a number, or a number too big for int, gives 0, as from_chars then
// leaves `value` alone. Trailing text is ignored: "7 x" gives 7.
int to_int(std::string_view text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Calls `record(code, value)` for each group of each record of the named
// table, with code 0 at the start of a record.
template <typename Record>
void walk_table(std::string_view text, std::string_view table, Record record) {
  Groups groups(text);
  int code = 0;
  std::string_view value;
  bool in_tables = false, section_named_next = false, table_named_next = false, in_table = false;
  while (groups.next(code, value)) {
    if (code == 0) {
      // Every 0 group ends the record before it, the table's end included.
      if (in_table) record(0, value);
      if (value == "ENDSEC" && in_tables) break;
      // Must follow the record(0, value) call above, or the last record of the table would never
      // be closed.
      if (value == "ENDTAB") in_table = false;
      table_named_next = in_tables && value == "TABLE";
      section_named_next = value == "SECTION";
      continue;
    }
    if (code == 2 && section_named_next) {
      section_named_next = false;
      // Tables come before blocks and entities: a file without them is not read through.
      if (value == "BLOCKS" || value == "ENTITIES") break;
      in_tables = value == "TABLES";
    } else if (code == 2 && table_named_next) {
      // Pairs between the table's name and its first record also go to `record`; the readers skip
      // them because in_record is still false.
      in_table = value == table;
      table_named_next = false;
    } else if (in_table) {
      record(code, value);
    }
  }
}

double to_real(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts "inf" and "nan", hence the isfinite test; these and out-of-range numbers
  // become 0.
  return ec == std::errc() && std::isfinite(value) ? value : 0;
}

}  // namespace

std::vector<Layer> read_layers(std::string_view text, db::Encoding encoding, std::string_view codepage) {
  std::vector<Layer> layers;
  bool in_record = false;
  Layer layer;
  walk_table(text, "LAYER", [&](int code, std::string_view value) {
    if (code == 0) {
      if (in_record && !layer.name.empty()) layers.push_back(layer);
      in_record = value == "LAYER";
      // Starts from defaults, so that a group absent from this record does not keep the value of
      // the one before.
      layer = Layer{};
    } else if (in_record && code == 2) {
      if (!to_cp932(value, encoding, codepage, layer.name)) layer.name.clear();
    } else if (in_record && code == 62) {
      const int colour = to_int(value);
      // The sign carries the on/off state and the magnitude the colour: -7 gives an off layer of
      // colour 7. 0 and 256 fall outside the range and give the default colour.
      layer.off = colour < 0;
      layer.colour = std::abs(colour);
      if (layer.colour < kLowestColour || layer.colour > kHighestColour) layer.colour = Layer{}.colour;
    } else if (in_record && code == 70) {
      layer.flags = to_int(value);
      layer.frozen = layer.flags & kFrozen;
    } else if (in_record && code == 370) {
      // Negative weights are stored as 0.
      layer.weight = std::max(0, to_int(value));
    } else if (in_record && code == 6) {
      if (!to_cp932(value, encoding, codepage, layer.linetype)) layer.linetype.clear();
    }
  });
  return layers;
}

std::vector<Linetype> read_linetypes(const db::Drawing &drawing) {
  std::vector<Linetype> linetypes;
  bool in_record = false;
  Linetype linetype;
  walk_table(drawing.source(), "LTYPE", [&](int code, std::string_view value) {
    if (code == 0) {
      if (in_record && !linetype.name.empty()) linetypes.push_back(linetype);
      in_record = value == "LTYPE";
      linetype = Linetype{};
    } else if (in_record && code == 2) {
      if (!to_cp932(value, drawing.encoding, drawing.codepage, linetype.name)) linetype.name.clear();
    } else if (in_record && code == 3) {
      if (!to_cp932(value, drawing.encoding, drawing.codepage, linetype.description)) linetype.description.clear();
    } else if (in_record && code == 49) {
      // Elements keep their file order, and an unreadable one still takes its place as 0.
      linetype.pattern.push_back(to_real(value));
    }
  });
  return linetypes;
}

std::vector<TextStyle> read_text_styles(const db::Drawing &drawing) {
  std::vector<TextStyle> styles;
  bool in_record = false;
  TextStyle style;
  walk_table(drawing.source(), "STYLE", [&](int code, std::string_view value) {
    if (code == 0) {
      if (in_record && !style.name.empty()) styles.push_back(style);
      in_record = value == "STYLE";
      style = TextStyle{};
    } else if (in_record && code == 2) {
      if (!to_cp932(value, drawing.encoding, drawing.codepage, style.name)) style.name.clear();
    } else if (in_record && code == 41) {
      const double factor = to_real(value);
      // Zero, negative and unreadable factors leave the default in place.
      if (factor > 0) style.width_factor = factor;
    } else if (in_record && code == 50) {
      // Degrees to radians: 15 becomes about 0.262.
      style.oblique = to_real(value) * std::numbers::pi / 180;
    } else if (in_record && code == 70) {
      style.flags = to_int(value);
    } else if (in_record && code == 40) {
      style.height = to_real(value);
    } else if (in_record && code == 71) {
      style.generation = to_int(value);
    } else if (in_record && code == 42) {
      style.last_height = to_real(value);
    } else if (in_record && code == 3) {
      if (!to_cp932(value, drawing.encoding, drawing.codepage, style.font)) style.font.clear();
    } else if (in_record && code == 4) {
      if (!to_cp932(value, drawing.encoding, drawing.codepage, style.bigfont)) style.bigfont.clear();
    }
  });
  return styles;
}

// Layers added to the drawing follow those read from its text, in the order of added_layers. Names
// are not compared, so one present in both appears twice.
std::vector<Layer> read_layers(const db::Drawing &drawing) {
  std::vector<Layer> layers = read_layers(drawing.source(), drawing.encoding, drawing.codepage);
  for (const db::AddedLayer &added : drawing.added_layers) {
    Layer layer;
    layer.name = added.name;
    layer.colour = db::kNewLayerColour;
    layer.linetype = db::kNewLayerLinetype;
    layers.push_back(std::move(layer));
  }
  return layers;
}

}  // namespace host::dxf

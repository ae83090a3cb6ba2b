// Drawings for tests, built in code: a fluent builder that writes DXF text
// (R12, R2000, R2018 UTF-8), so each test shows its geometry in a few lines.
//
//   testdxf::Builder b;                      // R2000, CRLF, code page 932
//   b.layer("SENBAN");
//   b.block("KVDCR").attdef("NAME0", {0, 0});
//   b.line({0, 0}, {100, 0});
//   b.text("R12", {40, 5}, 25).layer("SENBAN").justify(1, 1);
//   b.insert("KVDCR", {100, 0}).attrib("NAME0", "CR1");
//   std::string dxf = b.str();
//
// Strings are code page 932 bytes (testdxf::sjis("...") converts a UTF-8
// literal); an R2018 drawing converts them to UTF-8 when written. Angles are in
// degrees, as DXF holds them. Handles are given in creation order and can be
// read back with handle().
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testdxf {

struct Pt {
  double x = 0, y = 0, z = 0;
};

enum class Version { R12, R2000, R2018 };

struct Options {
  Version version = Version::R2000;
  bool crlf = true;                   // line ending: CRLF or LF
  std::string codepage = "ANSI_932";  // $DWGCODEPAGE as written
};

// UTF-8 text (a source literal) as code page 932 bytes.
std::string sjis(std::string_view utf8);
// Code page 932 bytes as UTF-8.
std::string utf8(std::string_view cp932);

class Builder;
namespace detail {
struct Writer;
}

// One entity being built; every setter returns the entity for chaining.
class Ent {
 public:
  Ent &layer(std::string name);
  Ent &color(int aci);              // group 62
  Ent &linetype(std::string name);  // group 6
  Ent &paper();                     // group 67 = 1 (model entities only)
  // TEXT, ATTDEF, ATTRIB, INSERT, POINT
  Ent &rotation(double degrees);  // group 50
  // TEXT, ATTDEF
  Ent &width(double factor);                   // group 41
  Ent &justify(int horizontal, int vertical);  // groups 72 and 73 (74 for attributes)
  Ent &align(Pt second);                       // group 11, the second alignment point
  Ent &style(std::string name);                // group 7
  // ATTDEF
  Ent &prompt(std::string text);  // group 3
  Ent &flags(int value);          // group 70 (ATTDEF, INSERT columns, polylines)
  // INSERT
  Ent &scale(double sx, double sy, double sz = 1);
  // An attribute after the INSERT. Without a position it goes where the block's
  // ATTDEF of that tag puts it (insertion point, scale and rotation applied).
  Ent &attrib(std::string tag, std::string value);
  Ent &attrib(std::string tag, std::string value, Pt at, double height = 0);
  // LWPOLYLINE, POLYLINE
  Ent &closed();
  // Extra groups written at the end of the entity (after its subclass groups).
  Ent &raw(int code, std::string value);
  Ent &raw(int code, double value);
  Ent &raw(int code, int value);
  // The entity's handle (hex); for INSERT the attributes' handles follow it.
  const std::string &handle() const { return handle_; }
  // The handle of this INSERT's attribute with this tag ("" when none).
  std::string attrib_handle(std::string_view tag) const;

 private:
  friend class Builder;
  friend class Space;
  friend struct detail::Writer;
  struct Attrib {
    std::string tag, value, handle;
    std::optional<Pt> at;
    double height = 0;
  };
  std::string type_;
  std::string handle_;
  std::string layer_ = "0";
  std::optional<int> color_;
  std::string linetype_;
  bool paper_ = false;
  std::vector<Pt> pts_;
  std::vector<double> bulges_;
  double radius_ = 0, start_ = 0, end_ = 0;  // CIRCLE, ARC (degrees)
  double height_ = 0;
  std::optional<double> rotation_, width_;
  int hjust_ = 0, vjust_ = 0;
  std::optional<Pt> align_;
  std::string style_;
  std::string text_, name_, prompt_;  // name_: block name or ATTDEF tag
  std::optional<int> flags_;
  double sx_ = 1, sy_ = 1, sz_ = 1;
  bool scaled_ = false;
  bool closed_ = false;
  std::vector<Attrib> attribs_;
  std::string seqend_handle_;
  std::vector<std::pair<int, std::string>> raw_;
  Builder *owner_ = nullptr;
};

// Where entities go: model space (the Builder itself) or a block definition.
class Space {
 public:
  Ent &line(Pt a, Pt b);
  Ent &circle(Pt centre, double radius);
  Ent &arc(Pt centre, double radius, double start_degrees, double end_degrees);
  Ent &text(std::string text, Pt at, double height);
  Ent &attdef(std::string tag, Pt at, double height = 2.5, std::string default_value = "");
  Ent &insert(std::string block, Pt at);
  Ent &lwpolyline(std::vector<Pt> vertices, std::vector<double> bulges = {});
  Ent &polyline(std::vector<Pt> vertices);
  Ent &solid(Pt a, Pt b, Pt c, Pt d);
  Ent &point(Pt at);
  // ELLIPSE: the major axis end relative to the centre, the minor to major
  // ratio, start and end parameters in radians.
  Ent &ellipse(Pt centre, Pt major, double ratio, double start = 0, double end = 6.283185307179586);
  // SPLINE from its control points with the given knots (none: a clamped
  // uniform vector is written) and weights (none: all one).
  Ent &spline(int degree, std::vector<Pt> control, std::vector<double> knots = {}, std::vector<double> weights = {});
  // SPLINE known only by its fit points.
  Ent &spline_through(std::vector<Pt> fit);
  // MTEXT with its value (\P and inline codes as written), height and box
  // width (0: none); attachment 1..9 and rotation through raw groups.
  Ent &mtext(std::string text, Pt at, double height, double width = 0, int attachment = 1);
  // HATCH over polyline loops (each closed), solid or with pattern lines.
  struct PatternLine {
    double angle_degrees = 0;
    Pt base, offset;
    std::vector<double> dashes;
  };
  Ent &hatch(std::vector<std::vector<Pt>> loops, std::vector<PatternLine> pattern = {});
  // HATCH whose boundary groups (from group 91 to the last path) are given
  // as raw groups by the caller, then the solid fill flag's groups follow.
  Ent &hatch_with_paths(bool solid);
  // Any other type: only the common groups and whatever raw() adds.
  Ent &entity(std::string type);

 protected:
  friend class Builder;
  friend struct detail::Writer;
  Ent &add(std::string type);
  std::deque<Ent> entities_;
  Builder *owner_ = nullptr;
};

class Block : public Space {
 public:
  const std::string &name() const { return name_; }

 private:
  friend class Builder;
  friend struct detail::Writer;
  std::string name_;
  Pt base_;
  std::string handle_, end_handle_, record_handle_;
};

class Builder : public Space {
 public:
  explicit Builder(Options options = {});
  Builder(const Builder &) = delete;
  Builder &operator=(const Builder &) = delete;

  // A layer in the LAYER table (layer "0" is always there).
  Builder &layer(std::string name, int color = 7, std::string linetype = "CONTINUOUS");
  // A linetype in the LTYPE table: dashes positive, gaps negative, dots zero.
  Builder &linetype(std::string name, std::vector<double> pattern);
  // A text style in the STYLE table with its width factor and oblique angle (degrees).
  Builder &text_style(std::string name, double width_factor, double oblique_degrees = 0);
  // A header variable written after the standard ones: $NAME, code, value.
  Builder &header(std::string name, int code, std::string value);
  // A block definition; add its entities to the returned block.
  Block &block(std::string name, Pt base = {});
  // The drawing as DXF text.
  std::string str() const;
  // Writes str() to a file; false when it cannot be written.
  bool save(const std::string &path) const;

  std::string next_handle();
  const Options &options() const { return options_; }
  const Block *find_block(std::string_view name) const;

 private:
  Options options_;
  unsigned long handle_counter_ = 0x30;
  struct Layer {
    std::string name, linetype, handle;
    int color = 7;
  };
  std::vector<Layer> layers_;
  struct Style {
    std::string name, handle;
    double width_factor = 1, oblique = 0;
  };
  std::vector<Style> styles_;
  struct Linetype {
    std::string name, handle;
    std::vector<double> pattern;
  };
  std::vector<Linetype> linetypes_;
  std::deque<Block> blocks_;
  std::vector<std::pair<std::string, std::pair<int, std::string>>> extra_header_;
};

}  // namespace testdxf

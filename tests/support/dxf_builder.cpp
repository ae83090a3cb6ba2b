// The test drawing builder: collects tables, blocks and entities, and writes
// them as DXF text of the chosen version when asked.
#include "tests/support/dxf_builder.h"

#include <iconv.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace testdxf {
namespace {

// Collects a drawing in memory through chained calls and turns it into DXF text in one pass.
// Space's methods append Ent objects that store points, settings and raw groups, and they draw
// handles from the owning Builder's counter as they are created, so the order of calls decides the
// handles. Builder::str() then writes header, tables, blocks and entities in turn: Out formats the
// groups, detail::Writer knows the layout of the entities. Attribute positions are worked out
// during writing, so a block may be defined after the INSERT that names it. Writing changes
// nothing in the Builder, so it can go on growing afterwards.
constexpr double kPi = 3.14159265358979323846;

// Fixed handles of the tables and objects every drawing has; entities,
// layers and blocks are numbered from Builder::handle_counter_ on.
enum FixedHandle : unsigned {
  kVportTable = 0x1,
  kLtypeTable,
  kLayerTable,
  kStyleTable,
  kViewTable,
  kUcsTable,
  kAppidTable,
  kDimstyleTable,
  kBlockRecordTable,
  kVportActive,
  kLtypeByBlock,
  kLtypeByLayer,
  kLtypeContinuous,
  kLayerZero,
  kStyleStandard,
  kAppidAcad,
  kDimstyleStandard,
  kModelRecord,
  kPaperRecord,
  kModelBlock,
  kModelEnd,
  kPaperBlock,
  kPaperEnd,
  kRootDictionary,
  // Enumerators count up from 1, so this last one is 0x19. The list must stay below 0x30, where
  // Builder::handle_counter_ starts, or a fixed handle would collide with one given to an entity,
  // layer or block.
  kGroupDictionary
};

// Uppercase hexadecimal without a prefix, so 0xAB gives "AB". Places that need the number again
// read it back with std::stoul in base 16.
std::string hex(unsigned long h) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%lX", h);
  return buf;
}

std::string convert(std::string_view text, const char *to, const char *from) {
  iconv_t cd = iconv_open(to, from);
  // When iconv does not know one of the encodings, the text is returned unconverted.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  // Four output bytes for one input byte leave room to spare: a one-byte half-width katakana of
  // CP932 becomes three bytes in UTF-8. The spare tail is cut off by the resize at the end.
  std::string out(text.size() * 4 + 16, '\0');
  char *in = const_cast<char *>(text.data());
  size_t in_left = text.size();
  char *o = out.data();
  size_t o_left = out.size();
  while (in_left > 0) {
    // iconv moves both pointers and lowers both counts as far as it gets. After a failure the loop
    // therefore goes on from the byte that stopped it, without converting earlier text again.
    if (iconv(cd, &in, &in_left, &o, &o_left) != static_cast<size_t>(-1)) break;
    // Not convertible: keep the byte, so a test sees what it passed.
    *o++ = *in++;
    // The counts must move together with the pointers, or the next iconv call would read or write
    // past its buffer.
    --in_left;
    --o_left;
  }
  iconv_close(cd);
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

// Groups of one drawing's text, in the chosen line ending and encoding.
struct Out {
  std::string text;
  const char *eol = "\r\n";
  // When set, s() converts values from CP932 to UTF-8. Entities and tables hold CP932 whatever the
  // version, so the conversion belongs here, at the moment of writing.
  bool utf8 = false;

  void code(int c) {
    char buf[16];
    // Group codes are right-aligned to three columns: 0 is written with two leading spaces, 100
    // with none.
    std::snprintf(buf, sizeof buf, "%3d", c);
    text += buf;
    text += eol;
  }
  void s(int c, std::string_view v) {
    code(c);
    if (utf8)
      text += convert(v, "UTF-8", "CP932");
    else
      text += v;
    text += eol;
  }
  void i(int c, long v) {
    code(c);
    char buf[32];
    // Codes 60 to 79 hold 16-bit integers and are padded to six columns; other integers, such as
    // the vertex count in group 90, are written without padding.
    std::snprintf(buf, sizeof buf, c >= 60 && c <= 79 ? "%6ld" : "%ld", v);
    text += buf;
    text += eol;
  }
  void r(int c, double v) {
    code(c);
    char buf[64];
    // to_chars gives the shortest text that reads back as the same double, and it ignores the
    // locale, so the decimal separator is a point.
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    std::string_view num(buf, static_cast<size_t>(res.ptr - buf));
    text += num;
    // A whole number gets ".0" so that it still reads as a real: 100 becomes "100.0", while 0.5
    // and 1e+30 stay as they are. The "n" in the set keeps inf and nan from getting the suffix.
    if (num.find_first_of(".eEn") == std::string_view::npos) text += ".0";
    text += eol;
  }
  // The coordinates of one point lie ten codes apart: p(11, pt) writes x in 11, y in 21 and z in
  // 31. Two-dimensional points, such as LWPOLYLINE vertices, leave the last one out.
  void p(int c, Pt pt, bool with_z = true) {
    r(c, pt.x);
    r(c + 10, pt.y);
    if (with_z) r(c + 20, pt.z);
  }
  void h(int c, unsigned long handle) { s(c, hex(handle)); }
};

void table_head(Out &o, bool modern, const char *name, unsigned handle, int count) {
  o.s(0, "TABLE");
  o.s(2, name);
  if (modern) {
    o.h(5, handle);
    o.s(330, "0");
    o.s(100, "AcDbSymbolTable");
  }
  // The count comes from the caller and is not checked, so it has to be changed together with the
  // records written after this head.
  o.i(70, count);
  if (modern && std::string_view(name) == "DIMSTYLE") o.s(100, "AcDbDimStyleTable");
}

void record_head(Out &o, bool modern, const char *type, unsigned long handle, unsigned table, const char *subclass) {
  o.s(0, type);
  // An R12 record has just its type and handle here; owner handles and subclass markers belong to
  // the later versions.
  if (!modern) {
    o.h(5, handle);
    return;
  }
  // In the later versions a DIMSTYLE record carries its handle in group 105, the other record
  // types in group 5.
  o.h(std::string_view(type) == "DIMSTYLE" ? 105 : 5, handle);
  o.h(330, table);
  o.s(100, "AcDbSymbolTableRecord");
  o.s(100, subclass);
}

// A block-local point placed by an INSERT at `at` with scales and rotation.
Pt transform(Pt local, Pt base, Pt at, double sx, double sy, double rotation_deg) {
  // The base point is subtracted before scaling and the rotation comes last; another order would
  // move the result whenever the base is not the origin or the two scales differ.
  double x = (local.x - base.x) * sx, y = (local.y - base.y) * sy;
  double a = rotation_deg * kPi / 180;
  double c = std::cos(a), s = std::sin(a);
  // Quarter turns exactly, so tests can compare positions with ==.
  double quarters = rotation_deg / 90;
  if (quarters == std::floor(quarters)) {
    static const double kCos[] = {1, 0, -1, 0}, kSin[] = {0, 1, 0, -1};
    // The inner fmod keeps the sign of a negative angle, so 4 is added before the second one. For
    // -90 degrees, quarters is -1, then 3, which picks cosine 0 and sine -1.
    int q = static_cast<int>(std::fmod(std::fmod(quarters, 4) + 4, 4));
    c = kCos[q];
    s = kSin[q];
  }
  // Example: local (10, 0), base (0, 0), scales 2 and rotation 90 give x = 20 and y = 0 after
  // scaling; placed at (100, 50) the point lands on (100, 70). z is shifted but not scaled.
  return {at.x + x * c - y * s, at.y + x * s + y * c, at.z + local.z - base.z};
}

}  // namespace

std::string sjis(std::string_view utf8_text) { return convert(utf8_text, "CP932", "UTF-8"); }
std::string utf8(std::string_view cp932) { return convert(cp932, "UTF-8", "CP932"); }

// ---- Ent ------------------------------------------------------------------

Ent &Ent::layer(std::string name) {
  layer_ = std::move(name);
  return *this;
}
Ent &Ent::color(int aci) {
  color_ = aci;
  return *this;
}
Ent &Ent::linetype(std::string name) {
  linetype_ = std::move(name);
  return *this;
}
Ent &Ent::paper() {
  paper_ = true;
  return *this;
}
Ent &Ent::rotation(double degrees) {
  // The value is optional, so rotation(0) still writes group 50, whereas an entity that was not
  // given a rotation has no such group.
  rotation_ = degrees;
  return *this;
}
Ent &Ent::width(double factor) {
  width_ = factor;
  return *this;
}
Ent &Ent::justify(int horizontal, int vertical) {
  hjust_ = horizontal;
  vjust_ = vertical;
  return *this;
}
Ent &Ent::align(Pt second) {
  align_ = second;
  return *this;
}
Ent &Ent::style(std::string name) {
  style_ = std::move(name);
  return *this;
}
Ent &Ent::prompt(std::string text) {
  prompt_ = std::move(text);
  return *this;
}
Ent &Ent::flags(int value) {
  flags_ = value;
  return *this;
}
Ent &Ent::scale(double sx, double sy, double sz) {
  sx_ = sx;
  sy_ = sy;
  sz_ = sz;
  // Remembers that scale() was called, so that scale(1, 1) writes its three groups too.
  scaled_ = true;
  return *this;
}
Ent &Ent::attrib(std::string tag, std::string value) {
  attribs_.push_back({std::move(tag), std::move(value), owner_->next_handle(), std::nullopt, 0});
  // SEQEND takes its handle with the first attribute and keeps it. For an INSERT with handle 30
  // and two attributes added at once, the attributes get 31 and 33 and SEQEND gets 32.
  if (seqend_handle_.empty()) seqend_handle_ = owner_->next_handle();
  return *this;
}
Ent &Ent::attrib(std::string tag, std::string value, Pt at, double height) {
  attribs_.push_back({std::move(tag), std::move(value), owner_->next_handle(), at, height});
  if (seqend_handle_.empty()) seqend_handle_ = owner_->next_handle();
  return *this;
}
Ent &Ent::closed() {
  closed_ = true;
  return *this;
}
Ent &Ent::raw(int code, std::string value) {
  raw_.emplace_back(code, std::move(value));
  return *this;
}
Ent &Ent::raw(int code, double value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, res.ptr);
  // Same rule as Out::r(). The text is made here because raw_ holds strings, which are later
  // written through Out::s() unchanged but for the encoding.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  raw_.emplace_back(code, std::move(text));
  return *this;
}
Ent &Ent::raw(int code, int value) {
  raw_.emplace_back(code, std::to_string(value));
  return *this;
}
// With a repeated tag, the handle of the attribute added first is returned.
std::string Ent::attrib_handle(std::string_view tag) const {
  for (const Attrib &a : attribs_)
    if (a.tag == tag) return a.handle;
  return "";
}

// ---- Space ----------------------------------------------------------------

Ent &Space::add(std::string type) {
  // entities_ is a deque, so the returned reference stays valid while more entities are appended.
  // A vector would move its elements and break references held by a test.
  Ent &e = entities_.emplace_back();
  e.type_ = std::move(type);
  // The entity keeps the Builder because attrib() needs further handles later. owner_ must
  // therefore be set before the first add(); Builder's constructor and Builder::block() do this.
  e.owner_ = owner_;
  e.handle_ = owner_->next_handle();
  return e;
}

Ent &Space::line(Pt a, Pt b) {
  Ent &e = add("LINE");
  e.pts_ = {a, b};
  return e;
}

Ent &Space::circle(Pt centre, double radius) {
  Ent &e = add("CIRCLE");
  e.pts_ = {centre};
  e.radius_ = radius;
  return e;
}

Ent &Space::arc(Pt centre, double radius, double start_degrees, double end_degrees) {
  Ent &e = add("ARC");
  e.pts_ = {centre};
  e.radius_ = radius;
  e.start_ = start_degrees;
  e.end_ = end_degrees;
  return e;
}

Ent &Space::text(std::string text, Pt at, double height) {
  Ent &e = add("TEXT");
  e.pts_ = {at};
  e.text_ = std::move(text);
  e.height_ = height;
  return e;
}

Ent &Space::attdef(std::string tag, Pt at, double height, std::string default_value) {
  Ent &e = add("ATTDEF");
  e.pts_ = {at};
  e.name_ = std::move(tag);
  e.text_ = std::move(default_value);
  e.height_ = height;
  return e;
}

Ent &Space::insert(std::string block, Pt at) {
  Ent &e = add("INSERT");
  e.pts_ = {at};
  e.name_ = std::move(block);
  return e;
}

Ent &Space::lwpolyline(std::vector<Pt> vertices, std::vector<double> bulges) {
  Ent &e = add("LWPOLYLINE");
  e.pts_ = std::move(vertices);
  e.bulges_ = std::move(bulges);
  return e;
}

Ent &Space::polyline(std::vector<Pt> vertices) {
  Ent &e = add("POLYLINE");
  e.pts_ = std::move(vertices);
  // VERTEX and SEQEND handles follow the POLYLINE's.
  for (size_t i = 0; i <= e.pts_.size(); ++i) owner_->next_handle();
  return e;
}

Ent &Space::solid(Pt a, Pt b, Pt c, Pt d) {
  Ent &e = add("SOLID");
  e.pts_ = {a, b, c, d};
  return e;
}

Ent &Space::point(Pt at) {
  Ent &e = add("POINT");
  e.pts_ = {at};
  return e;
}

Ent &Space::entity(std::string type) { return add(std::move(type)); }

namespace {
void raw_point(Ent &e, int code, Pt p) { e.raw(code, p.x).raw(code + 10, p.y).raw(code + 20, p.z); }
}  // namespace

Ent &Space::ellipse(Pt centre, Pt major, double ratio, double start, double end) {
  Ent &e = add("ELLIPSE");
  e.raw(100, std::string("AcDbEllipse"));
  raw_point(e, 10, centre);
  raw_point(e, 11, major);
  return e.raw(40, ratio).raw(41, start).raw(42, end);
}

Ent &Space::spline(int degree, std::vector<Pt> control, std::vector<double> knots, std::vector<double> weights) {
  if (knots.empty()) {
    // Clamped knots: degree + 1 zeros, the inner values, then the last value degree + 1 times.
    // Degree 3 with 6 control points gives 0 0 0 0 1 2 3 3 3 3, which is 6 + 3 + 1 = 10 knots.
    // There must be more control points than the degree, as the unsigned subtraction would wrap
    // below that.
    const size_t n = control.size();
    for (int i = 0; i <= degree; ++i) knots.push_back(0);
    for (size_t i = 1; i + static_cast<size_t>(degree) < n; ++i) knots.push_back(static_cast<double>(i));
    for (int i = 0; i <= degree; ++i) knots.push_back(static_cast<double>(n - static_cast<size_t>(degree)));
  }
  Ent &e = add("SPLINE");
  // Flag 8 marks a planar spline and 4 a rational one, so weights turn 8 into 12. Their number is
  // not written or checked; pass one for each control point.
  e.raw(100, std::string("AcDbSpline")).raw(70, weights.empty() ? 8 : 12).raw(71, degree);
  e.raw(72, static_cast<int>(knots.size())).raw(73, static_cast<int>(control.size())).raw(74, 0);
  for (double k : knots) e.raw(40, k);
  for (double w : weights) e.raw(41, w);
  for (Pt p : control) raw_point(e, 10, p);
  return e;
}

Ent &Space::spline_through(std::vector<Pt> fit) {
  Ent &e = add("SPLINE");
  // Knot and control point counts are zero because the curve is described by its fit points alone,
  // whose count goes in group 74 and whose coordinates go in group 11.
  e.raw(100, std::string("AcDbSpline")).raw(70, 8).raw(71, 3).raw(72, 0).raw(73, 0);
  e.raw(74, static_cast<int>(fit.size()));
  for (Pt p : fit) raw_point(e, 11, p);
  return e;
}

Ent &Space::mtext(std::string text, Pt at, double height, double width, int attachment) {
  Ent &e = add("MTEXT");
  e.raw(100, std::string("AcDbMText"));
  raw_point(e, 10, at);
  e.raw(40, height).raw(41, width).raw(71, attachment).raw(72, 1);
  // Values longer than 250 bytes go in 3 groups first, the rest in the 1 group.
  constexpr size_t kChunk = 250;
  size_t i = 0;
  // The comparison is strict, so a text of exactly 250 bytes stays whole in group 1. 600 bytes
  // give two 3 groups of 250 and a 1 group of 100. The 1 group is written even for an empty text.
  for (; text.size() - i > kChunk; i += kChunk) e.raw(3, text.substr(i, kChunk));
  return e.raw(1, text.substr(i));
}

Ent &Space::hatch(std::vector<std::vector<Pt>> loops, std::vector<PatternLine> pattern) {
  Ent &e = add("HATCH");
  e.raw(100, std::string("AcDbHatch"));
  raw_point(e, 10, {});
  e.raw(210, 0.0).raw(220, 0.0).raw(230, 1.0);
  // An empty pattern list is what selects a solid fill; the name and the flag in group 70 must
  // both follow that choice.
  e.raw(2, std::string(pattern.empty() ? "SOLID" : "USER")).raw(70, pattern.empty() ? 1 : 0).raw(71, 0);
  e.raw(91, static_cast<int>(loops.size()));
  for (const auto &loop : loops) {
    // Type 2 marks a polyline path; 72 says it has no bulges and 73 that it is closed. So the
    // caller does not repeat the first point at the end, and four corners give a count of 4 in
    // group 93.
    e.raw(92, 2).raw(72, 0).raw(73, 1).raw(93, static_cast<int>(loop.size()));
    for (Pt p : loop) e.raw(10, p.x).raw(20, p.y);
    e.raw(97, 0);
  }
  e.raw(75, 0).raw(76, 1);
  // The angle, scale and line definitions are written for pattern fills and left out of solid
  // ones. Group 78 must equal the number of lines that follow, and group 79 the number of dashes
  // of its line.
  if (!pattern.empty()) {
    e.raw(52, 0.0).raw(41, 1.0).raw(77, 0).raw(78, static_cast<int>(pattern.size()));
    for (const PatternLine &l : pattern) {
      e.raw(53, l.angle_degrees).raw(43, l.base.x).raw(44, l.base.y).raw(45, l.offset.x).raw(46, l.offset.y);
      e.raw(79, static_cast<int>(l.dashes.size()));
      for (double d : l.dashes) e.raw(49, d);
    }
  }
  return e.raw(98, 0);
}

Ent &Space::hatch_with_paths(bool solid) {
  Ent &e = add("HATCH");
  e.raw(100, std::string("AcDbHatch"));
  raw_point(e, 10, {});
  e.raw(210, 0.0).raw(220, 0.0).raw(230, 1.0);
  // Nothing after group 71 is written here. raw_ keeps the order of calls, so the caller's raw()
  // calls continue from this point, and must also supply the closing groups that hatch() writes
  // for itself.
  return e.raw(2, std::string("SOLID")).raw(70, solid ? 1 : 0).raw(71, 0);
}

// ---- Builder ----------------------------------------------------------------

Builder::Builder(Options options) : options_(std::move(options)) { owner_ = this; }

// The counter is raised after use and has no way back, so handles are unique within one Builder.
// The first one is "30".
std::string Builder::next_handle() { return hex(handle_counter_++); }

Builder &Builder::layer(std::string name, int color, std::string linetype) {
  layers_.push_back({std::move(name), std::move(linetype), next_handle(), color});
  return *this;
}

Builder &Builder::linetype(std::string name, std::vector<double> pattern) {
  linetypes_.push_back({std::move(name), next_handle(), std::move(pattern)});
  return *this;
}

Builder &Builder::text_style(std::string name, double width_factor, double oblique_degrees) {
  styles_.push_back({std::move(name), next_handle(), width_factor, oblique_degrees});
  return *this;
}

Builder &Builder::header(std::string name, int code, std::string value) {
  extra_header_.push_back({std::move(name), {code, std::move(value)}});
  return *this;
}

Block &Builder::block(std::string name, Pt base) {
  Block &b = blocks_.emplace_back();
  b.owner_ = this;
  b.name_ = std::move(name);
  b.base_ = base;
  // A block takes three handles in a row, for its record, BLOCK and ENDBLK. The record's is taken
  // for R12 too, although no BLOCK_RECORD is written there, so the same calls give the same
  // handles in every version.
  b.record_handle_ = next_handle();
  b.handle_ = next_handle();
  b.end_handle_ = next_handle();
  return b;
}

// Searches in order of definition: the first block of that name is returned, or null when there is
// none. The comparison is exact, including case.
const Block *Builder::find_block(std::string_view name) const {
  for (const Block &b : blocks_)
    if (b.name_ == name) return &b;
  return nullptr;
}

namespace detail {

// Holds references to the Out and Builder of one str() call and must not outlive them. The Builder
// is needed to look up the block behind an INSERT's attributes.
struct Writer {
  Out &o;
  const Builder &b;
  bool modern;

  void common(const Ent &e, const std::string &owner, const char *type, const std::string &handle,
              const std::string &layer) {
    o.s(0, type);
    o.s(5, handle);
    if (modern) {
      o.s(330, owner);
      o.s(100, "AcDbEntity");
    }
    if (e.paper_) o.i(67, 1);
    o.s(8, layer);
    if (!e.linetype_.empty()) o.s(6, e.linetype_);
    if (e.color_) o.i(62, *e.color_);
  }

  void subclass(const char *name) {
    if (modern) o.s(100, name);
  }

  // Groups shared by TEXT, ATTDEF and ATTRIB in their first AcDbText part.
  void text_body(Pt at, double height, const std::string &value, std::optional<double> rotation,
                 std::optional<double> width, const std::string &style, int hjust, int vjust, std::optional<Pt> align) {
    subclass("AcDbText");
    o.p(10, at);
    o.r(40, height);
    o.s(1, value);
    if (rotation) o.r(50, *rotation);
    if (width) o.r(41, *width);
    if (!style.empty()) o.s(7, style);
    if (hjust) o.i(72, hjust);
    // Justified text is placed by its second point, so either value being nonzero calls for group
    // 11. justify(0, 2) writes no group 72 but still writes the point, which is the insertion
    // point unless align() gave another.
    if (hjust || vjust) o.p(11, align ? *align : at);
  }

  void entity(const Ent &e, const std::string &owner) {
    const std::string &t = e.type_;
    common(e, owner, t.c_str(), e.handle_, e.layer_);
    // The branches below index pts_ without checking its size. Types with fixed points must
    // therefore come from their own Space method; entity("LINE") would leave pts_ empty.
    if (t == "LINE") {
      subclass("AcDbLine");
      o.p(10, e.pts_[0]);
      o.p(11, e.pts_[1]);
    } else if (t == "CIRCLE" || t == "ARC") {
      subclass("AcDbCircle");
      o.p(10, e.pts_[0]);
      o.r(40, e.radius_);
      if (t == "ARC") {
        subclass("AcDbArc");
        o.r(50, e.start_);
        o.r(51, e.end_);
      }
    } else if (t == "TEXT") {
      text_body(e.pts_[0], e.height_, e.text_, e.rotation_, e.width_, e.style_, e.hjust_, e.vjust_, e.align_);
      subclass("AcDbText");
      // Vertical justification stays out of text_body() because its code differs: 73 for TEXT, in
      // the second AcDbText part, but 74 for ATTDEF and ATTRIB.
      if (e.vjust_) o.i(73, e.vjust_);
    } else if (t == "ATTDEF") {
      text_body(e.pts_[0], e.height_, e.text_, e.rotation_, e.width_, e.style_, e.hjust_, e.vjust_, e.align_);
      subclass("AcDbAttributeDefinition");
      o.s(3, e.prompt_);
      o.s(2, e.name_);
      o.i(70, e.flags_.value_or(0));
      if (e.vjust_) o.i(74, e.vjust_);
    } else if (t == "INSERT") {
      subclass("AcDbBlockReference");
      // Tells the reader that ATTRIB entities follow, up to a SEQEND. It must be set under the
      // same condition that calls attribs() below.
      if (!e.attribs_.empty()) o.i(66, 1);
      o.s(2, e.name_);
      o.p(10, e.pts_[0]);
      if (e.scaled_) {
        o.r(41, e.sx_);
        o.r(42, e.sy_);
        o.r(43, e.sz_);
      }
      if (e.rotation_) o.r(50, *e.rotation_);
    } else if (t == "LWPOLYLINE") {
      subclass("AcDbPolyline");
      o.i(90, static_cast<long>(e.pts_.size()));
      // The closed bit is combined with the caller's flags, so closed().flags(128) writes 129.
      o.i(70, (e.closed_ ? 1 : 0) | e.flags_.value_or(0));
      for (size_t i = 0; i < e.pts_.size(); ++i) {
        o.p(10, e.pts_[i], false);
        // bulges_ may be shorter than the vertex list; missing and zero bulges are left out, which
        // means a straight segment.
        if (i < e.bulges_.size() && e.bulges_[i] != 0) o.r(42, e.bulges_[i]);
      }
    } else if (t == "POLYLINE") {
      subclass("AcDb2dPolyline");
      o.i(66, 1);
      // The POLYLINE itself carries a zero point; the coordinates are in the VERTEX entities that
      // vertices() writes.
      o.p(10, {});
      o.i(70, (e.closed_ ? 1 : 0) | e.flags_.value_or(0));
    } else if (t == "SOLID") {
      subclass("AcDbTrace");
      for (int i = 0; i < 4; ++i) o.p(10 + i, e.pts_[static_cast<size_t>(i)]);
    } else if (t == "POINT") {
      subclass("AcDbPoint");
      o.p(10, e.pts_[0]);
      if (e.rotation_) o.r(50, *e.rotation_);
    }
    // Raw groups have to come before the attributes and vertices: those start new entities with
    // their own 0 group, and a raw group written after them would belong to the SEQEND. A type
    // with no branch above gets just the common groups and these.
    for (const auto &[code, value] : e.raw_) o.s(code, value);
    if (t == "INSERT" && !e.attribs_.empty()) attribs(e);
    if (t == "POLYLINE") vertices(e);
  }

  void attribs(const Ent &ins) {
    const Block *blk = b.find_block(ins.name_);
    double rot = ins.rotation_.value_or(0);
    for (const Ent::Attrib &a : ins.attribs_) {
      // The search does not stop at a match, so with two ATTDEFs of one tag the last one counts.
      // With an unknown block or tag, def stays null and the INSERT's own position and layer are
      // used.
      const Ent *def = nullptr;
      if (blk)
        for (const Ent &d : blk->entities_)
          if (d.type_ == "ATTDEF" && d.name_ == a.tag) def = &d;
      Pt at = ins.pts_[0];
      double height = a.height;
      int hjust = 0, vjust = 0;
      std::optional<double> rotation;
      // A position given by the caller wins over the ATTDEF's, and the justification then stays at
      // zero, since it is copied along with the derived position.
      if (a.at) {
        at = *a.at;
      } else if (def) {
        at = transform(def->pts_[0], blk->base_, ins.pts_[0], ins.sx_, ins.sy_, rot);
        hjust = def->hjust_;
        vjust = def->vjust_;
      }
      // A height of 0 means not given. An ATTDEF of height 2.5 in an INSERT with y scale 2 gives
      // 5; without an ATTDEF, 2.5 is used.
      if (def && height == 0) height = def->height_ * ins.sy_;
      if (height == 0) height = 2.5;
      // The INSERT's angle and the ATTDEF's add up: 90 and 45 give 135. If the INSERT is not
      // turned and the ATTDEF has no angle set, group 50 is left out.
      if (rot != 0 || (def && def->rotation_)) rotation = rot + (def ? def->rotation_.value_or(0) : 0);
      o.s(0, "ATTRIB");
      o.s(5, a.handle);
      if (modern) {
        o.s(330, ins.handle_);
        o.s(100, "AcDbEntity");
      }
      if (ins.paper_) o.i(67, 1);
      o.s(8, def ? def->layer_ : ins.layer_);
      text_body(at, height, a.value, rotation, def ? def->width_ : std::nullopt, def ? def->style_ : std::string(),
                hjust, vjust, std::nullopt);
      subclass("AcDbAttribute");
      o.s(2, a.tag);
      o.i(70, 0);
      if (vjust) o.i(74, vjust);
    }
    seqend(ins, ins.seqend_handle_);
  }

  void seqend(const Ent &parent, const std::string &handle) {
    o.s(0, "SEQEND");
    o.s(5, handle);
    if (modern) {
      o.s(330, parent.handle_);
      o.s(100, "AcDbEntity");
    }
    if (parent.paper_) o.i(67, 1);
    o.s(8, parent.layer_);
  }

  void vertices(const Ent &pl) {
    // Rebuilds the handles that Space::polyline() reserved. With handle 30 and three points, the
    // vertices get 31 to 33 and SEQEND gets 34.
    unsigned long h = std::stoul(pl.handle_, nullptr, 16);
    for (const Pt &p : pl.pts_) {
      o.s(0, "VERTEX");
      o.s(5, hex(++h));
      if (modern) {
        o.s(330, pl.handle_);
        o.s(100, "AcDbEntity");
      }
      if (pl.paper_) o.i(67, 1);
      o.s(8, pl.layer_);
      subclass("AcDbVertex");
      subclass("AcDb2dVertex");
      o.p(10, p);
      o.i(70, 0);
    }
    seqend(pl, hex(h + 1));
  }
};

}  // namespace detail

std::string Builder::str() const {
  Out o;
  o.eol = options_.crlf ? "\r\n" : "\n";
  // Decides whether owner handles, subclass markers, the CLASSES and OBJECTS sections and the
  // BLOCK_RECORD table are written.
  bool modern = options_.version != Version::R12;
  o.utf8 = options_.version == Version::R2018;
  detail::Writer w{o, *this, modern};
  const char *acadver = options_.version == Version::R12     ? "AC1009"
                        : options_.version == Version::R2000 ? "AC1015"
                                                             : "AC1032";
  // The next free handle, so it lies above those in use; a program that adds to the drawing starts
  // numbering there.
  unsigned long seed = handle_counter_;

  o.s(0, "SECTION");
  o.s(2, "HEADER");
  o.s(9, "$ACADVER");
  o.s(1, acadver);
  o.s(9, "$DWGCODEPAGE");
  o.s(3, options_.codepage);
  // Handles are optional in R12, so the header has to say that they are present.
  if (!modern) {
    o.s(9, "$HANDLING");
    o.i(70, 1);
  }
  o.s(9, "$HANDSEED");
  o.s(5, hex(seed));
  for (const auto &[name, value] : extra_header_) {
    o.s(9, name);
    o.s(value.first, value.second);
  }
  o.s(0, "ENDSEC");

  if (modern) {
    o.s(0, "SECTION");
    o.s(2, "CLASSES");
    o.s(0, "ENDSEC");
  }

  o.s(0, "SECTION");
  o.s(2, "TABLES");
  table_head(o, modern, "VPORT", kVportTable, 1);
  record_head(o, modern, "VPORT", kVportActive, kVportTable, "AcDbViewportTableRecord");
  o.s(2, "*ACTIVE");
  o.i(70, 0);
  o.p(10, {0, 0}, false);
  o.p(11, {1, 1}, false);
  o.p(12, {0, 0}, false);
  o.r(40, 100);
  o.r(41, 1);
  o.s(0, "ENDTAB");

  // The count has to match the skip in the loop below: R12 lists one built-in linetype, later
  // versions three. With two linetypes added, that makes 3 or 5.
  table_head(o, modern, "LTYPE", kLtypeTable, (modern ? 3 : 1) + static_cast<int>(linetypes_.size()));
  struct Lt {
    const char *name;
    unsigned handle;
    const char *desc;
  };
  const Lt ltypes[] = {
      {"ByBlock", kLtypeByBlock, ""}, {"ByLayer", kLtypeByLayer, ""}, {"Continuous", kLtypeContinuous, "Solid line"}};
  for (const Lt &lt : ltypes) {
    if (!modern && lt.handle != kLtypeContinuous) continue;
    record_head(o, modern, "LTYPE", lt.handle, kLtypeTable, "AcDbLinetypeTableRecord");
    o.s(2, modern ? lt.name : "CONTINUOUS");
    o.i(70, 0);
    o.s(3, lt.desc);
    o.i(72, 65);
    o.i(73, 0);
    o.r(40, 0);
  }
  for (const Linetype &lt : linetypes_) {
    record_head(o, modern, "LTYPE", std::stoul(lt.handle, nullptr, 16), kLtypeTable, "AcDbLinetypeTableRecord");
    o.s(2, lt.name);
    o.i(70, 0);
    o.s(3, "");
    o.i(72, 65);
    o.i(73, static_cast<long>(lt.pattern.size()));
    double total = 0;
    // Gaps are negative, so the total pattern length is a sum of absolute values: 10, -5, 0, -5
    // gives 20.
    for (double v : lt.pattern) total += std::abs(v);
    o.r(40, total);
    for (double v : lt.pattern) {
      o.r(49, v);
      if (modern) o.i(74, 0);
    }
  }
  o.s(0, "ENDTAB");

  table_head(o, modern, "LAYER", kLayerTable, static_cast<int>(layers_.size()) + 1);
  auto layer_record = [&](const std::string &name, unsigned long handle, int color, const std::string &ltype) {
    record_head(o, modern, "LAYER", handle, kLayerTable, "AcDbLayerTableRecord");
    o.s(2, name);
    o.i(70, 0);
    o.i(62, color);
    std::string lt = ltype;
    // The table above writes this linetype as "Continuous" or, in R12, "CONTINUOUS". Both
    // spellings are brought to the one in use, so that the layer's reference matches the table
    // entry.
    if (modern && (lt == "CONTINUOUS" || lt == "Continuous")) lt = "Continuous";
    if (!modern && lt == "Continuous") lt = "CONTINUOUS";
    o.s(6, lt);
  };
  layer_record("0", kLayerZero, 7, "CONTINUOUS");
  for (const Layer &l : layers_) layer_record(l.name, std::stoul(l.handle, nullptr, 16), l.color, l.linetype);
  o.s(0, "ENDTAB");

  table_head(o, modern, "STYLE", kStyleTable, static_cast<int>(styles_.size()) + 1);
  record_head(o, modern, "STYLE", kStyleStandard, kStyleTable, "AcDbTextStyleTableRecord");
  o.s(2, modern ? "Standard" : "STANDARD");
  o.i(70, 0);
  o.r(40, 0);
  o.r(41, 1);
  o.r(50, 0);
  o.i(71, 0);
  o.r(42, 2.5);
  o.s(3, "txt");
  o.s(4, "");
  for (const Style &st : styles_) {
    record_head(o, modern, "STYLE", std::stoul(st.handle, nullptr, 16), kStyleTable, "AcDbTextStyleTableRecord");
    o.s(2, st.name);
    o.i(70, 0);
    o.r(40, 0);
    o.r(41, st.width_factor);
    o.r(50, st.oblique);
    o.i(71, 0);
    o.r(42, 2.5);
    o.s(3, "txt");
    o.s(4, "");
  }
  o.s(0, "ENDTAB");

  table_head(o, modern, "VIEW", kViewTable, 0);
  o.s(0, "ENDTAB");
  table_head(o, modern, "UCS", kUcsTable, 0);
  o.s(0, "ENDTAB");

  table_head(o, modern, "APPID", kAppidTable, 1);
  record_head(o, modern, "APPID", kAppidAcad, kAppidTable, "AcDbRegAppTableRecord");
  o.s(2, "ACAD");
  o.i(70, 0);
  o.s(0, "ENDTAB");

  table_head(o, modern, "DIMSTYLE", kDimstyleTable, 1);
  record_head(o, modern, "DIMSTYLE", kDimstyleStandard, kDimstyleTable, "AcDbDimStyleTableRecord");
  o.s(2, modern ? "Standard" : "STANDARD");
  o.i(70, 0);
  o.s(0, "ENDTAB");

  if (modern) {
    // The two extra records are model and paper space, which are written before the defined
    // blocks.
    table_head(o, modern, "BLOCK_RECORD", kBlockRecordTable, static_cast<int>(blocks_.size()) + 2);
    record_head(o, modern, "BLOCK_RECORD", kModelRecord, kBlockRecordTable, "AcDbBlockTableRecord");
    o.s(2, "*Model_Space");
    record_head(o, modern, "BLOCK_RECORD", kPaperRecord, kBlockRecordTable, "AcDbBlockTableRecord");
    o.s(2, "*Paper_Space");
    for (const Block &blk : blocks_) {
      record_head(o, modern, "BLOCK_RECORD", std::stoul(blk.record_handle_, nullptr, 16), kBlockRecordTable,
                  "AcDbBlockTableRecord");
      o.s(2, blk.name_);
    }
    o.s(0, "ENDTAB");
  }
  o.s(0, "ENDSEC");

  // BLOCKS: the two layout blocks (R2000+), then each definition.
  o.s(0, "SECTION");
  o.s(2, "BLOCKS");
  auto block_begin = [&](const std::string &name, const std::string &handle, const std::string &record, Pt base,
                         bool paper) {
    o.s(0, "BLOCK");
    o.s(5, handle);
    if (modern) {
      o.s(330, record);
      o.s(100, "AcDbEntity");
    }
    if (paper) o.i(67, 1);
    o.s(8, "0");
    if (modern) o.s(100, "AcDbBlockBegin");
    o.s(2, name);
    o.i(70, 0);
    o.p(10, base);
    o.s(3, name);
    o.s(1, "");
  };
  auto block_end = [&](const std::string &handle, const std::string &record, bool paper) {
    o.s(0, "ENDBLK");
    o.s(5, handle);
    if (modern) {
      o.s(330, record);
      o.s(100, "AcDbEntity");
    }
    if (paper) o.i(67, 1);
    o.s(8, "0");
    if (modern) o.s(100, "AcDbBlockEnd");
  };
  // Both layout blocks are written empty: their entities go in the ENTITIES section and refer to
  // the layout's record through their owner handle.
  if (modern) {
    block_begin("*Model_Space", hex(kModelBlock), hex(kModelRecord), {}, false);
    block_end(hex(kModelEnd), hex(kModelRecord), false);
    block_begin("*Paper_Space", hex(kPaperBlock), hex(kPaperRecord), {}, true);
    block_end(hex(kPaperEnd), hex(kPaperRecord), true);
  }
  for (const Block &blk : blocks_) {
    block_begin(blk.name_, blk.handle_, blk.record_handle_, blk.base_, false);
    // In the later versions a block's entities are owned by its BLOCK_RECORD, not by the BLOCK
    // entity, so the record's handle is passed.
    for (const Ent &e : blk.entities_) w.entity(e, blk.record_handle_);
    block_end(blk.end_handle_, blk.record_handle_, false);
  }
  o.s(0, "ENDSEC");

  o.s(0, "SECTION");
  o.s(2, "ENTITIES");
  // paper() has two effects that must agree: group 67 in the entity, and here the paper space
  // record as its owner.
  for (const Ent &e : entities_) w.entity(e, hex(e.paper_ ? kPaperRecord : kModelRecord));
  o.s(0, "ENDSEC");

  if (modern) {
    o.s(0, "SECTION");
    o.s(2, "OBJECTS");
    o.s(0, "DICTIONARY");
    // The two dictionaries point at each other: the root lists the group dictionary in group 350,
    // and that one names the root as its owner in group 330. The root's own owner is 0, meaning
    // none.
    o.h(5, kRootDictionary);
    o.s(330, "0");
    o.s(100, "AcDbDictionary");
    o.i(281, 1);
    o.s(3, "ACAD_GROUP");
    o.h(350, kGroupDictionary);
    o.s(0, "DICTIONARY");
    o.h(5, kGroupDictionary);
    o.h(330, kRootDictionary);
    o.s(100, "AcDbDictionary");
    o.i(281, 1);
    o.s(0, "ENDSEC");
  }
  o.s(0, "EOF");
  return o.text;
}

bool Builder::save(const std::string &path) const {
  // Binary mode keeps the line endings that str() chose. In text mode, Windows would turn each
  // "\n" into "\r\n" and spoil both the LF and the CRLF form.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  std::string text = str();
  f.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(f);
}

}  // namespace testdxf

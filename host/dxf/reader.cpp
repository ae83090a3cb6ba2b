// The DXF reader: one pass over the text as string views, cutting it into
// chunks the writer re-emits and interpreting header, blocks and entities.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "host/dxf/codepage.h"
#include "host/dxf/dxf.h"
#include "host/dxf/dxf_text.h"

namespace host::dxf {
namespace {

using db::Chunk;
using db::Drawing;
using db::Encoding;
using db::Entity;
using db::Group;
using db::ValueKind;

constexpr std::string_view kBinarySentinel = "AutoCAD Binary DXF";
constexpr std::string_view kDwgMagic = "AC10";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kDefaultCodepage = "ANSI_932";
constexpr std::string_view kR12 = "AC1009";
// Compared with $ACADVER as text in decide_encoding. The version names have equal length, so text
// order is version order: "AC1009" sorts before "AC1021".
constexpr std::string_view kFirstUtf8Version = "AC1021";
// Used as a divisor to size the reserves in run(). A file with shorter entities still loads, its
// vectors just grow.
constexpr size_t kFewestBytesPerEntity = 96;  // a short R12 LINE

// One code line and one value line as read. The view points into Drawing::source, so a RawGroup is
// usable only while that string stays unmoved and unchanged.
struct RawGroup {
  int code = 0;
  // Not trimmed, because blanks can be part of a text; callers trim where a name or number is
  // expected.
  std::string_view value;  // without the line ending
  // The value stands on the following line, which is why errors about a value report line + 1.
  uint32_t line = 0;       // line number of the code
  size_t start = 0;        // offset of the code line
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// True only if the whole trimmed text is one number that fits: " 70" gives 70, while "7x", an
// empty text or an overflow gives false. `v` means something only after true, since "7x" has
// already stored 7.
bool parse_int(std::string_view s, int64_t &v) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

// A finite number: "nan" and "inf", which from_chars takes, are bad numbers.
bool parse_real(std::string_view s, double &v) {
  s = trim(s);
  // from_chars accepts no leading '+', so it is taken off first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  // Checking ptr rejects trailing characters, as in "1.5mm", and ec rejects values out of range,
  // such as "1e999".
  return res.ec == std::errc() && res.ptr == s.data() + s.size() && std::isfinite(v);
}

// Folds ASCII letters only; bytes of 0x80 and above must match exactly.
bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Runs once over one Drawing. run() gathers records into rec_, and the other methods interpret
// rec_ and fill the drawing and its layout. text_ is a view of d.source, so the source must be set
// before construction and left alone while parsing.
class Parser {
 public:
  Parser(std::string_view name, Drawing &d) : name_(name), d_(d), text_(d.source) {}

  // Parses the whole text; false with error() set.
  bool run();
  const std::string &error() const { return error_; }

 private:
  // Returns false in every case, so that callers can write `return fail(...)`.
  bool fail(uint32_t line, const std::string &message) {
    error_ = std::string(name_) + ": line " + std::to_string(line) + ": " + message;
    return false;
  }

  // Takes lines ended by "\n" or "\r\n", and a last line with no ending. An ending at the very end
  // of the text does not start another, empty line.
  bool next_line(std::string_view &out) {
    if (pos_ >= text_.size()) return false;
    const char *b = text_.data() + pos_;
    size_t rest = text_.size() - pos_;
    const void *nl = std::memchr(b, '\n', rest);
    size_t len = nl ? static_cast<size_t>(static_cast<const char *>(nl) - b) : rest;
    out = std::string_view(b, len);
    if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
    pos_ += nl ? len + 1 : len;
    ++line_;
    return true;
  }

  // Reads the next group into `g`; false at the end of the text or on error
  // (then error_ is set).
  bool read_group(RawGroup &g) {
    // Taken before the code line is consumed, so that it can serve as the end of the previous
    // record and the start of this one.
    g.start = pos_;
    std::string_view code_line;
    if (!next_line(code_line)) return false;
    g.line = line_;
    int64_t code = 0;
    // The 16-bit range check is what makes the cast to int16_t in convert_groups lossless. A blank
    // line where a code belongs also fails here.
    if (!parse_int(code_line, code) || code < -32768 || code > 32767) {
      fail(g.line, "group code '" + std::string(code_line.substr(0, 40)) + "' is not a number");
      return false;
    }
    g.code = static_cast<int>(code);
    if (!next_line(g.value)) {
      fail(g.line, "group " + std::to_string(code) + " has no value (truncated file)");
      return false;
    }
    return true;
  }

  bool convert_string(std::string_view raw, std::string &out) const;
  // Converts raw groups [from, to) into database groups; false with error_ set.
  bool convert_groups(size_t from, size_t to, std::vector<Group> &out);
  // How many groups convert_groups makes of raw groups [from, to).
  size_t joined_count(size_t from, size_t to) const;
  bool read_header();
  bool decide_encoding(uint32_t line);
  // Closes the stretch of text not yet covered by a chunk. It has to run before another chunk is
  // pushed, or the layout would lose file order; an empty stretch adds nothing.
  void flush_raw(size_t upto) {
    if (upto > raw_start_) d_.layout.push_back({Chunk::Kind::Raw, raw_start_, upto - raw_start_});
    raw_start_ = upto;
  }
  bool add_entity(std::string_view type, size_t start, size_t end, bool in_block);
  void note_block_record();
  void put_block_entities_first();
  bool start_block();
  // Adds a zero-length marker where the model entities end. The first call wins and later ones do
  // nothing. `new_section` is true when the marker lies outside an ENTITIES section.
  void place_model_end(size_t at, bool new_section) {
    if (model_end_placed_) return;
    flush_raw(at);
    Chunk c{Chunk::Kind::ModelEnd, at, 0};
    c.new_section = new_section;
    d_.layout.push_back(c);
    model_end_placed_ = true;
  }

  std::string_view name_;
  Drawing &d_;
  std::string_view text_;
  size_t pos_ = 0;
  uint32_t line_ = 0;
  std::string error_;

  std::vector<RawGroup> rec_;       // the current record: its 0 group and the rest
  std::vector<Group> scratch_;      // a BLOCK record's groups
  // Offset of the first byte that no chunk in d_.layout covers yet.
  size_t raw_start_ = 0;
  bool model_end_placed_ = false;
  // Set by decide_encoding; from then on run() refuses a HEADER section, since text may already
  // have been converted.
  bool encoding_known_ = false;
  // Index into d_.blocks of the block being read, or -1 between blocks.
  int32_t current_block_ = -1;
  bool block_after_model_ = false;  // a BLOCKS section after ENTITIES: reorder at the end
  // The $HANDSEED value as hexadecimal text, turned into a number at the end of run().
  std::string handseed_;
};

// Whatever the file's encoding, the result is meant to be CP932 text. False comes from a failed
// code page conversion, which convert_groups reports with the line.
bool Parser::convert_string(std::string_view raw, std::string &out) const {
  switch (d_.encoding) {
    case Encoding::Cp932:
      // The search is a quick filter to spare most texts the decoder. A backslash byte can also be
      // the second half of a two-byte CP932 character, so a hit does not prove there is an escape.
      out = cp932_well_formed(raw.find('\\') == std::string_view::npos ? std::string(raw)
                                                                        : decode_unicode_escapes(raw));
      return true;
    case Encoding::Utf8: {
      // ASCII without a backslash has the same bytes in UTF-8 and CP932, so it can be copied
      // without conversion.
      bool plain = true;
      for (unsigned char c : raw)
        if (c >= 0x80 || c == '\\') {
          plain = false;
          break;
        }
      if (plain)
        out.assign(raw);
      else
        out = decode_unicode_escapes(utf8_to_cp932(raw));
      return true;
    }
    case Encoding::Other:
      return codepage_to_cp932(d_.codepage, raw, out);
  }
  return false;
}

// Joins adjacent x, y and z groups into one point: codes 10, 20, 30 become one group with has_z
// set, and 10, 20 one without. Groups in another order are not joined. On failure, `out` keeps
// what was converted before the bad value.
bool Parser::convert_groups(size_t from, size_t to, std::vector<Group> &out) {
  for (size_t i = from; i < to; ++i) {
    const RawGroup &r = rec_[i];
    Group g;
    g.code = static_cast<int16_t>(r.code);
    ValueKind kind = db::value_kind(r.code);
    if (kind == ValueKind::Point) {
      if (i + 1 < to && rec_[i + 1].code == r.code + 10) {
        g.kind = ValueKind::Point;
        const RawGroup &y = rec_[i + 1];
        if (!parse_real(r.value, g.point[0])) return fail(r.line + 1, "bad number '" + std::string(r.value) + "'");
        if (!parse_real(y.value, g.point[1])) return fail(y.line + 1, "bad number '" + std::string(y.value) + "'");
        // Steps onto y, and the z branch steps onto z, so that the loop's own increment lands on
        // the first group after the point.
        ++i;
        g.has_z = i + 1 < to && rec_[i + 1].code == r.code + 20;
        if (g.has_z) {
          const RawGroup &z = rec_[++i];
          if (!parse_real(z.value, g.point[2])) return fail(z.line + 1, "bad number '" + std::string(z.value) + "'");
        }
        out.push_back(std::move(g));
        continue;
      }
      // For example, a 10 followed by a 40 goes through the Real case below instead of failing.
      kind = ValueKind::Real;  // an x without its y: kept as a plain real
    }
    g.kind = kind;
    switch (kind) {
      case ValueKind::Real:
        if (!parse_real(r.value, g.real))
          return fail(r.line + 1, "bad number '" + std::string(r.value.substr(0, 40)) + "' in group " + std::to_string(r.code));
        // The database holds radians: 180 in the file becomes about 3.14159.
        if (db::is_angle_code(r.code)) g.real = degrees_to_radians(g.real);
        break;
      // The three widths share one 64-bit field; `kind` keeps them apart.
      case ValueKind::Int16:
      case ValueKind::Int32:
      case ValueKind::Int64:
        if (!parse_int(r.value, g.integer))
          return fail(r.line + 1, "bad integer '" + std::string(r.value.substr(0, 40)) + "' in group " + std::to_string(r.code));
        break;
      default:
        if (!convert_string(r.value, g.text))
          return fail(r.line + 1, "text cannot be converted from " + d_.codepage);
        break;
    }
    out.push_back(std::move(g));
  }
  return true;
}

// Follows the joining rule of convert_groups, so the two should change together. Codes 8, 10, 20,
// 30, 40 count as 3. The result only sizes a reserve, so a wrong count would cost memory or a
// reallocation, not correctness.
size_t Parser::joined_count(size_t from, size_t to) const {
  size_t n = 0;
  for (size_t i = from; i < to; ++i, ++n) {
    int code = rec_[i].code;
    if (!db::is_point_code(code) || i + 1 >= to || rec_[i + 1].code != code + 10) continue;
    ++i;
    if (i + 1 < to && rec_[i + 1].code == code + 20) ++i;
  }
  return n;
}

// The version is tested first: from AC1021 on, text is UTF-8 whatever $DWGCODEPAGE says. `line` is
// used only for the error message.
bool Parser::decide_encoding(uint32_t line) {
  encoding_known_ = true;
  if (d_.acadver >= kFirstUtf8Version) {
    d_.encoding = Encoding::Utf8;
    return true;
  }
  if (iequal(d_.codepage, kDefaultCodepage)) {
    d_.encoding = Encoding::Cp932;
    return true;
  }
  std::string probe;
  // A trial conversion whose output is dropped. It shows whether the converter knows the code
  // page, so that an unknown one is reported here and not at some later text.
  if (!codepage_to_cp932(d_.codepage, "", probe))
    return fail(line, "unknown code page '" + d_.codepage + "'");
  d_.encoding = Encoding::Other;
  return true;
}

// rec_ holds 0 SECTION, 2 HEADER and the variables.
bool Parser::read_header() {
  // Where an unknown code page is reported: the section's first line, until $DWGCODEPAGE gives a
  // better one.
  uint32_t codepage_line = rec_.empty() ? 1 : rec_[0].line;
  bool have_version = false;
  // A first pass for the variables that steer the reading. It must finish before any text is
  // converted, because $DWGCODEPAGE may stand after variables that hold text. The bound keeps
  // rec_[i + 1] valid.
  for (size_t i = 0; i + 1 < rec_.size(); ++i) {
    if (rec_[i].code != 9) continue;
    std::string_view var = trim(rec_[i].value);
    const RawGroup &v = rec_[i + 1];
    if (var == "$ACADVER" && v.code == 1) {
      d_.acadver = std::string(trim(v.value));
      have_version = true;
    } else if (var == "$DWGCODEPAGE" && v.code == 3) {
      d_.codepage = std::string(trim(v.value));
      codepage_line = v.line + 1;
    } else if (var == "$HANDSEED" && v.code == 5) {
      // The view points into text_, so the pointer difference is the value's offset. Just the
      // value's bytes become a HandSeed chunk; the code line before and the line ending after it
      // stay raw.
      size_t at = static_cast<size_t>(v.value.data() - text_.data());
      flush_raw(at);
      d_.layout.push_back({Chunk::Kind::HandSeed, at, v.value.size()});
      raw_start_ = at + v.value.size();
      handseed_ = std::string(trim(v.value));
    }
  }
  // Without $ACADVER the file counts as R12, so its code page decides the encoding.
  if (!have_version) d_.acadver = std::string(kR12);
  // Has to come before convert_groups below, which reads d_.encoding.
  if (!decide_encoding(codepage_line)) return false;

  // Variables: every group after a 9 up to the next 9.
  size_t i = 2;
  while (i < rec_.size() && rec_[i].code != 9) ++i;
  // Variables are stored without their '$', so "$INSUNITS" is found under "INSUNITS". A variable
  // that appears twice keeps the later groups.
  while (i < rec_.size()) {
    std::string_view var = trim(rec_[i].value);
    if (!var.empty() && var.front() == '$') var.remove_prefix(1);
    size_t end = i + 1;
    while (end < rec_.size() && rec_[end].code != 9) ++end;
    std::vector<Group> groups;
    if (!convert_groups(i + 1, end, groups)) return false;
    d_.header[std::string(var)] = std::move(groups);
    i = end;
  }
  return true;
}

// A BLOCK_RECORD in TABLES: *Model_Space's handle owns model entities.
void Parser::note_block_record() {
  std::string_view name, handle;
  for (const RawGroup &g : rec_) {
    if (g.code == 2) name = trim(g.value);
    if (g.code == 5) handle = trim(g.value);
  }
  // Setting the owner here keeps add_entity from taking it from an entity's 330 group.
  if (iequal(name, "*Model_Space") && !handle.empty()) d_.model_space_owner = std::string(handle);
}

bool Parser::start_block() {
  db::Block block;
  scratch_.clear();
  if (!convert_groups(1, rec_.size(), scratch_)) return false;
  bool named = false;
  // Group 2 names the block and wins over group 3 in either order: a 2 overwrites an earlier 3,
  // and `named` makes a later 3 ignored.
  for (const Group &g : scratch_) {
    if (g.code == 2 && g.kind == ValueKind::String) {
      block.name = g.text;
      named = true;
    } else if (g.code == 3 && g.kind == ValueKind::String && !named) {
      block.name = g.text;
    } else if (g.code == 10 && g.kind == ValueKind::Point) {
      block.base = g.point;
    } else if (g.code == 70 && g.kind == ValueKind::Int16) {
      block.flags = static_cast<int32_t>(g.integer);
    }
  }
  // The size before push_back is the index the block is about to get.
  current_block_ = static_cast<int32_t>(d_.blocks.size());
  d_.block_index.emplace(cp932_upper(block.name), current_block_);
  d_.blocks.push_back(std::move(block));
  return true;
}

// Turns rec_ into an entity and its layout chunk covering [start, end). With `in_block`,
// current_block_ must be a valid index; run() checks that before calling.
bool Parser::add_entity(std::string_view type, size_t start, size_t end, bool in_block) {
  Entity e;
  e.groups.reserve(joined_count(1, rec_.size()));
  if (!convert_groups(1, rec_.size(), e.groups)) return false;
  e.type.assign(type);
  e.raw_offset = start;
  e.raw_length = end - start;
  for (const Group &g : e.groups) {
    // The first group 5 is the handle; later ones do not replace it.
    if (g.code == 5 && e.handle.empty()) e.handle = g.text;
    if (g.code == 67 && g.integer == 1 && !in_block) e.space = db::Space::Paper;
    if (g.code == 330 && !in_block && d_.model_space_owner.empty() && e.space == db::Space::Model)
      d_.model_space_owner = g.text;
  }
  // Raw text before the entity goes first, then the entity's chunk, and raw_start_ moves to `end`,
  // so the chunks stay in file order without gaps or overlaps.
  flush_raw(start);
  Chunk c{Chunk::Kind::Entity, start, end - start};
  c.index = static_cast<int32_t>(d_.entities.size());
  if (in_block) {
    e.space = db::Space::Block;
    e.block = current_block_;
    d_.blocks[static_cast<size_t>(current_block_)].entities.push_back(c.index);
    // first_model counts the block entities so far, and equals the new index as long as nothing
    // else came between. After two block entities and one model entity, the next block entity has
    // index 3 while first_model is 2, so a reorder is needed.
    if (d_.first_model != c.index) block_after_model_ = true;
    ++d_.first_model;
  }
  d_.entities.push_back(std::move(e));
  d_.layout.push_back(c);
  raw_start_ = end;
  return true;
}

// Rare files have BLOCKS after ENTITIES; the database keeps block entities first.
void Parser::put_block_entities_first() {
  // A stable partition: pass 0 takes block entities, pass 1 the rest. Model, block, model, block
  // gives new_index {2, 0, 3, 1}. Pass 1 tests `space` again on entities already moved out, so
  // moving an Entity must leave that field intact.
  std::vector<int32_t> new_index(d_.entities.size());
  std::vector<Entity> ordered;
  ordered.reserve(d_.entities.size());
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < d_.entities.size(); ++i) {
      bool block = d_.entities[i].space == db::Space::Block;
      if (block != (pass == 0)) continue;
      new_index[i] = static_cast<int32_t>(ordered.size());
      ordered.push_back(std::move(d_.entities[i]));
    }
  d_.entities = std::move(ordered);
  // The chunks keep their file order and offsets; only the entity each one refers to is
  // renumbered.
  for (Chunk &c : d_.layout)
    if (c.kind == Chunk::Kind::Entity) c.index = new_index[static_cast<size_t>(c.index)];
  for (db::Block &b : d_.blocks)
    for (int32_t &i : b.entities) i = new_index[static_cast<size_t>(i)];
}

// None is the state between sections. Records in Other sections are not interpreted and stay in
// the raw text.
enum class Section { None, Header, Tables, Blocks, Entities, Other };

bool Parser::run() {
  if (text_.substr(0, kDwgMagic.size()) == kDwgMagic)
    return fail(1, "this is a DWG drawing, not DXF");
  if (text_.substr(0, kBinarySentinel.size()) == kBinarySentinel)
    return fail(1, "binary DXF is not supported; save the drawing as ASCII DXF");
  // raw_start_ stays 0, so the mark remains part of the first raw chunk.
  if (text_.substr(0, kUtf8Bom.size()) == kUtf8Bom) pos_ = kUtf8Bom.size();

  {
    size_t nl = text_.find('\n');
    // The first line decides for the drawing; a text without any line break gets "\r\n".
    d_.line_end = (nl != std::string_view::npos && nl > 0 && text_[nl - 1] == '\r') ? "\r\n" : "\n";
    if (nl == std::string_view::npos) d_.line_end = "\r\n";
  }
  // These defaults hold for a file without a HEADER section.
  d_.acadver = std::string(kR12);
  d_.codepage = std::string(kDefaultCodepage);
  d_.encoding = Encoding::Cp932;
  // Growing by doubling would touch every entity twice; pages reserved but
  // never used cost nothing.
  d_.entities.reserve(text_.size() / kFewestBytesPerEntity + 1);
  d_.layout.reserve(text_.size() / kFewestBytesPerEntity + 16);

  RawGroup g;
  bool have = read_group(g);
  // Groups before the first 0 (comments) stay raw.
  while (have && g.code != 0) have = read_group(g);
  // read_group returns false both at the end of the text and on an error; error_ tells them apart.
  if (!error_.empty()) return false;

  Section section = Section::None;
  bool saw_eof = false;
  // `g` is one group of lookahead: when a record is complete, it already holds the 0 group that
  // opens the next one.
  while (have) {
    // One record: a 0 group and everything up to the next 0 group.
    rec_.clear();
    rec_.push_back(g);
    std::string_view type = trim(rec_[0].value);
    if (type == "EOF") {  // whatever follows is kept as it is
      saw_eof = true;
      // If no marker was placed earlier, the model ends here, just before EOF.
      place_model_end(rec_[0].start, section != Section::Entities);
      break;
    }
    while ((have = read_group(g)) && g.code != 0) rec_.push_back(g);
    if (!error_.empty()) return false;
    size_t start = rec_[0].start;
    // The record runs to the next 0 group, or to the end of the text when there is none.
    size_t end = have ? g.start : pos_;
    if (type == "SECTION") {
      std::string_view name = rec_.size() > 1 && rec_[1].code == 2 ? trim(rec_[1].value) : "";
      section = name == "HEADER"     ? Section::Header
                : name == "TABLES"   ? Section::Tables
                : name == "BLOCKS"   ? Section::Blocks
                : name == "ENTITIES" ? Section::Entities
                                     : Section::Other;
      if (name == "OBJECTS") place_model_end(start, true);
      // The header decides how all text is read: a later one would change
      // that for what was read before it.
      if (section == Section::Header && encoding_known_)
        return fail(rec_[0].line, "a HEADER section after the drawing's content, or a second one");
      if (section == Section::Header && !read_header()) return false;
      continue;
    }
    if (type == "ENDSEC") {
      if (section == Section::Entities) place_model_end(start, false);
      section = Section::None;
      // A block left open by a missing ENDBLK must not collect entities from a later BLOCKS
      // section.
      current_block_ = -1;
      continue;
    }
    // The first record of content fixes the encoding if no header did, because the calls below may
    // convert text.
    if (!encoding_known_ && !decide_encoding(rec_[0].line)) return false;
    switch (section) {
      case Section::Tables:
        if (type == "BLOCK_RECORD") note_block_record();
        break;
      case Section::Blocks:
        if (type == "BLOCK") {
          if (!start_block()) return false;
        } else if (type == "ENDBLK") {
          // BLOCK and ENDBLK records get no chunk of their own; like anything outside an open
          // block, they stay raw.
          current_block_ = -1;
        } else if (current_block_ >= 0) {
          if (!add_entity(type, start, end, true)) return false;
        }
        break;
      case Section::Entities:
        if (!add_entity(type, start, end, false)) return false;
        break;
      default:
        break;
    }
  }
  if (!saw_eof) return fail(line_ + 1, "the file ends without EOF (truncated?)");
  // Covers the remainder, including EOF and what follows it, so that the chunks account for the
  // text to its last byte.
  flush_raw(text_.size());

  // Must run before the handles are indexed below, since handle_index stores positions in
  // d_.entities.
  if (block_after_model_) put_block_entities_first();
  d_.loaded_count = static_cast<int32_t>(d_.entities.size());

  uint64_t max_handle = 0;
  for (size_t i = 0; i < d_.entities.size(); ++i) {
    const std::string &h = d_.entities[i].handle;
    if (h.empty()) continue;
    uint64_t v = 0;
    // Handles are hexadecimal: "2F" is 47. One that cannot be read leaves v at 0 and does not
    // affect the maximum.
    std::from_chars(h.data(), h.data() + h.size(), v, 16);
    if (v > max_handle) max_handle = v;
    d_.handle_index.emplace(cp932_upper(h), static_cast<int32_t>(i));
  }
  uint64_t seed = 0;
  auto res = std::from_chars(handseed_.data(), handseed_.data() + handseed_.size(), seed, 16);
  // A missing, unreadable or zero seed is replaced by one past the highest entity handle: with 2F
  // as the highest, 30 in hexadecimal.
  if (res.ec != std::errc() || seed == 0) seed = max_handle + 1;
  d_.next_handle = seed;
  return true;
}

}  // namespace

// Parses into a local drawing, so on failure `out` is unchanged and just `error` is set. The
// source is moved in before the Parser is built, because the parser's views point into it.
bool parse_dxf(std::string text, std::string_view name, db::Drawing &out, std::string &error) {
  db::Drawing d;
  d.source = std::move(text);
  Parser parser(name, d);
  if (!parser.run()) {
    error = parser.error();
    return false;
  }
  out = std::move(d);
  return true;
}

bool load_dxf(const std::string &path, db::Drawing &out, std::string &error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // The size and the mapping below rely on a regular file; a directory or a pipe is refused.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + ": not a regular file";
    ::close(fd);
    return false;
  }
  // Mapped and copied once: cheaper than zero-filling a buffer and reading into it.
  std::string text;
  auto size = static_cast<size_t>(st.st_size);
  // mmap fails for a length of 0. An empty file therefore skips it and gets the parser's error
  // about the missing EOF.
  if (size > 0) {
    void *map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
      // errno is turned into text before close, which could overwrite it.
      error = path + ": cannot read: " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    ::madvise(map, size, MADV_SEQUENTIAL);
    text.assign(static_cast<const char *>(map), size);
    ::munmap(map, size);
  }
  ::close(fd);
  if (!parse_dxf(std::move(text), path, out, error)) return false;
  // Set after parsing, because parse_dxf replaces the whole drawing.
  out.path = path;
  return true;
}

}  // namespace host::dxf

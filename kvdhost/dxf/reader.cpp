// The DXF reader: one pass over the text as string views, cutting it into
// chunks the writer re-emits and interpreting header, blocks and entities.
// The ENTITIES section, most of a large drawing, takes a fast path: its
// values are checked but not kept, entities remember where their text lies
// and decode it when first asked, and a large section is read in two halves
// at once. Anything that path does not expect sends the whole file through
// the plain path, which reads every value and names the line of any fault.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <thread>

#include "cp932/cp932.h"
#include "kvdhost/db/group_text.h"
#include "kvdhost/db/huge_pages.h"
#include "kvdhost/dxf/codepage.h"
#include "kvdhost/dxf/dxf.h"

namespace host::dxf {
namespace {

using db::Chunk;
using db::degrees_to_radians;
using db::Drawing;
using db::Encoding;
using db::Entity;
using db::Group;
using db::SourceText;
using db::ValueKind;

constexpr std::string_view kBinarySentinel = "AutoCAD Binary DXF";
constexpr std::string_view kDwgMagic = "AC10";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kDefaultCodepage = "ANSI_932";
constexpr std::string_view kR12 = "AC1009";
constexpr std::string_view kFirstUtf8Version = "AC1021";
constexpr size_t kFewestBytesPerEntity = 96;  // a short R12 LINE
constexpr size_t kSmallestMappedFile = 16u << 20;

struct RawGroup {
  int code = 0;
  std::string_view value;  // without the line ending
  uint32_t line = 0;       // line number of the code
  size_t start = 0;        // offset of the code line
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool parse_int(std::string_view s, int64_t &v) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

// A decimal as CAD programs write most numbers ("-12.5"), read without a
// call: at most 15 significant digits are an exact integer, a power of ten up
// to 1e22 is exact, and one division of the two rounds correctly, so this is
// the double from_chars gives. False for anything else, left to from_chars.
bool plain_decimal(std::string_view s, double &v) {
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr int kMostDigits = 15;
  size_t i = 0;
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) ++i;
  uint64_t mantissa = 0;
  int significant = 0, decimals = 0, digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
    ++digits;
    if (mantissa != 0 && ++significant > kMostDigits) return false;
    if (point && ++decimals > 22) return false;
  }
  if (digits == 0) return false;
  v = static_cast<double>(mantissa) / kPowersOfTen[decimals];
  if (negative) v = -v;
  return true;
}

// A finite number: "nan" and "inf", which from_chars takes, are bad numbers.
bool parse_real(std::string_view s, double &v) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  if (plain_decimal(s, v)) return true;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  return res.ec == std::errc() && res.ptr == s.data() + s.size() && std::isfinite(v);
}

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

// How the values of one file are read into code page 932.
struct Codec {
  Encoding encoding = Encoding::Cp932;
  std::string_view codepage;
};

bool convert_string(const Codec &codec, std::string_view raw, std::string &out) {
  switch (codec.encoding) {
    case Encoding::Cp932:
      out =
          cp932::well_formed(raw.find('\\') == std::string_view::npos ? std::string(raw) : decode_unicode_escapes(raw));
      return true;
    case Encoding::Utf8: {
      bool plain = true;
      for (unsigned char c : raw)
        if (c >= 0x80 || c == '\\') {
          plain = false;
          break;
        }
      if (plain)
        out.assign(raw);
      else
        out = decode_unicode_escapes(cp932::from_utf8(raw));
      return true;
    }
    case Encoding::Other: return codepage_to_cp932(codec.codepage, raw, out);
  }
  return false;
}

// Why a group could not be read: the line and message, for the caller to name the file.
struct Fault {
  uint32_t line = 0;
  std::string message;
};

// Converts raw groups [from, to) into database groups: points joined, angles
// in radians. False with `fault` set when a value is bad.
bool convert_groups(const std::vector<RawGroup> &rec, size_t from, size_t to, const Codec &codec,
                    std::vector<Group> &out, Fault &fault) {
  auto bad = [&](uint32_t line, std::string message) {
    fault = {line, std::move(message)};
    return false;
  };
  for (size_t i = from; i < to; ++i) {
    const RawGroup &r = rec[i];
    Group g;
    g.code = static_cast<int16_t>(r.code);
    ValueKind kind = db::value_kind(r.code);
    if (kind == ValueKind::Point) {
      if (i + 1 < to && rec[i + 1].code == r.code + 10) {
        g.kind = ValueKind::Point;
        const RawGroup &y = rec[i + 1];
        if (!parse_real(r.value, g.point[0])) return bad(r.line + 1, "bad number '" + std::string(r.value) + "'");
        if (!parse_real(y.value, g.point[1])) return bad(y.line + 1, "bad number '" + std::string(y.value) + "'");
        ++i;
        g.has_z = i + 1 < to && rec[i + 1].code == r.code + 20;
        if (g.has_z) {
          const RawGroup &z = rec[++i];
          if (!parse_real(z.value, g.point[2])) return bad(z.line + 1, "bad number '" + std::string(z.value) + "'");
        }
        out.push_back(std::move(g));
        continue;
      }
      kind = ValueKind::Real;  // an x without its y: kept as a plain real
    }
    g.kind = kind;
    switch (kind) {
      case ValueKind::Real:
        if (!parse_real(r.value, g.real))
          return bad(r.line + 1,
                     "bad number '" + std::string(r.value.substr(0, 40)) + "' in group " + std::to_string(r.code));
        if (db::is_angle_code(r.code)) g.real = degrees_to_radians(g.real);
        break;
      case ValueKind::Int16:
      case ValueKind::Int32:
      case ValueKind::Int64:
        if (!parse_int(r.value, g.integer))
          return bad(r.line + 1,
                     "bad integer '" + std::string(r.value.substr(0, 40)) + "' in group " + std::to_string(r.code));
        break;
      default:
        if (!convert_string(codec, r.value, g.text))
          return bad(r.line + 1, "text cannot be converted from " + std::string(codec.codepage));
        break;
    }
    out.push_back(std::move(g));
  }
  return true;
}

// How many groups convert_groups makes of raw groups [from, to).
size_t joined_count(const std::vector<RawGroup> &rec, size_t from, size_t to) {
  size_t n = 0;
  for (size_t i = from; i < to; ++i, ++n) {
    int code = rec[i].code;
    if (!db::is_point_code(code) || i + 1 >= to || rec[i + 1].code != code + 10) continue;
    ++i;
    if (i + 1 < to && rec[i + 1].code == code + 20) ++i;
  }
  return n;
}

// One line of the text from `pos`, without its line ending; pos moves past it.
bool take_line(std::string_view text, size_t &pos, std::string_view &out) {
  if (pos >= text.size()) return false;
  const char *b = text.data() + pos;
  size_t rest = text.size() - pos;
  const void *nl = std::memchr(b, '\n', rest);
  size_t len = nl ? static_cast<size_t>(static_cast<const char *>(nl) - b) : rest;
  out = std::string_view(b, len);
  if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
  pos += nl ? len + 1 : len;
  return true;
}

// take_line without a call per line: up to `last_newline`, the offset of the
// text's last '\n', a line's end is found without looking at the text's end.
inline bool quick_line(std::string_view text, size_t &pos, std::string_view &out, size_t last_newline) {
  if (pos > last_newline || last_newline >= text.size()) return take_line(text, pos, out);
  const char *b = text.data() + pos, *p = b;
  while (*p != '\n') ++p;
  size_t len = static_cast<size_t>(p - b);
  pos += len + 1;
  if (len > 0 && b[len - 1] == '\r') --len;
  out = std::string_view(b, len);
  return true;
}

// The groups of an entity whose text was checked when the file was read.
void decode_entity(const SourceText &source, size_t offset, size_t length, std::vector<Group> &out) {
  std::string_view text = source.text.substr(offset, length);
  std::vector<RawGroup> rec;
  size_t pos = 0;
  std::string_view code_line, value;
  while (take_line(text, pos, code_line) && take_line(text, pos, value)) {
    int64_t code = 0;
    if (!parse_int(code_line, code)) break;
    rec.push_back({static_cast<int>(code), value, 0, 0});
  }
  out.clear();
  out.reserve(joined_count(rec, 1, rec.size()));
  Fault fault;
  convert_groups(rec, 1, rec.size(), Codec{source.encoding, source.codepage}, out, fault);
}

// --- The fast path through ENTITIES -----------------------------------------

// What a part of the ENTITIES section holds: its entities in order, with
// the extents found on the way, and where it stopped.
// An entity as the second half's reader notes it, made into an Entity when
// the halves are joined: a fifth of an Entity's size, so the half in waiting
// costs little memory.
struct Record {
  size_t offset = 0;
  uint32_t length = 0;
  uint32_t handle_at = 0;  // the handle's text, from offset
  uint16_t handle_length = 0;
  uint8_t type = 0;  // into Part::types
  db::Space space = db::Space::Model;
};

struct Part {
  std::vector<Entity> entities;    // the first half: entities as they are kept
  std::vector<Record> records;     // the second half: records to join
  std::vector<std::string> types;  // the records' types
  std::vector<db::Box> extents;
  size_t stop = 0;      // offset of the record that ended the part
  uint64_t lines = 0;   // lines read up to there
  bool ok = true;       // false: something the fast path does not take
  bool joined = false;  // reached `join_at` exactly
  std::string owner;    // the first 330 of a model-space entity, when any
  bool has_owner = false;
};

// Group codes by what the fast path checks in their values.
enum class Check : uint8_t { None, Real, Integer };

struct CheckTable {
  std::array<Check, 1072> by_code{};
  CheckTable() {
    for (int code = 0; code < static_cast<int>(by_code.size()); ++code) {
      ValueKind kind = db::value_kind(code);
      by_code[static_cast<size_t>(code)] = kind == ValueKind::Real || kind == ValueKind::Point ? Check::Real
                                           : kind == ValueKind::String                         ? Check::None
                                                                                               : Check::Integer;
    }
  }
  Check of(int code) const {
    if (code < 0) return Check::None;
    if (static_cast<size_t>(code) < by_code.size()) return by_code[static_cast<size_t>(code)];
    return db::value_kind(code) == ValueKind::String ? Check::None : Check::Real;
  }
};

const CheckTable &check_table() {
  static const CheckTable table;
  return table;
}

// A group code line as CAD programs write it: spaces, digits, nothing else.
bool fast_code(std::string_view line, int &code) {
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  bool negative = i < line.size() && line[i] == '-';
  if (negative) ++i;
  size_t first = i;
  int v = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9' && i - first < 6) v = v * 10 + (line[i++] - '0');
  if (i == first) return false;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i != line.size()) return false;
  code = negative ? -v : v;
  return code >= std::numeric_limits<int16_t>::min() && code <= std::numeric_limits<int16_t>::max();
}

// Integers are often written right-aligned in six columns.
std::string_view without_leading_spaces(std::string_view value) {
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  return value;
}

// A number as CAD programs write it; anything else is left to the plain path.
bool fast_real(std::string_view value, double &v) {
  value = without_leading_spaces(value);
  if (plain_decimal(value, v)) return true;
  auto res = std::from_chars(value.data(), value.data() + value.size(), v);
  return res.ec == std::errc() && res.ptr == value.data() + value.size() && std::isfinite(v);
}

bool fast_integer(std::string_view value, int64_t &v) {
  value = without_leading_spaces(value);
  auto res = std::from_chars(value.data(), value.data() + value.size(), v);
  return res.ec == std::errc() && res.ptr == value.data() + value.size();
}

// Text that reads the same in every encoding the fast path takes.
bool plain_ascii(std::string_view value) {
  for (unsigned char c : value)
    if (c >= 0x80 || c == '\\') return false;
  return true;
}

bool ends_entities(std::string_view type) { return type == "ENDSEC" || type == "SECTION" || type == "EOF"; }

// Reads entities from the record at `pos` up to the record that ends the
// section, or up to `join_at` when a record starts exactly there. Values are
// checked as the plain path would check them; an entity's groups are not kept.
// Where scan_part puts what it reads: Entities or Records.
struct EntitySink {
  const SourceText *source;
  Part &part;
  bool add(std::string_view type, std::string_view handle, db::Space space, size_t offset, size_t length) {
    Entity e;
    e.type.assign(type);
    e.handle.assign(handle);
    e.space = space;
    e.raw_offset = offset;
    e.raw_length = length;
    e.read_later(source);
    part.entities.push_back(std::move(e));
    return true;
  }
};

struct RecordSink {
  Part &part;
  bool add(std::string_view type, std::string_view handle, db::Space space, size_t offset, size_t length) {
    // Types repeat: the last one, then the few before it.
    size_t t = part.types.size();
    if (t > 0 && part.types[last_] == type) {
      t = last_;
    } else {
      for (size_t k = 0; k < part.types.size(); ++k)
        if (part.types[k] == type) t = k;
      if (t == part.types.size()) {
        if (t > std::numeric_limits<uint8_t>::max()) return false;
        part.types.emplace_back(type);
      }
      last_ = t;
    }
    const size_t handle_at = handle.empty() ? 0 : static_cast<size_t>(handle.data() - source_text.data()) - offset;
    if (length > std::numeric_limits<uint32_t>::max() || handle.size() > std::numeric_limits<uint16_t>::max())
      return false;
    part.records.push_back({offset, static_cast<uint32_t>(length), static_cast<uint32_t>(handle_at),
                            static_cast<uint16_t>(handle.size()), static_cast<uint8_t>(t), space});
    return true;
  }
  std::string_view source_text;
  size_t last_ = 0;
};

template <typename Sink>
void scan_part(std::string_view text, size_t pos, size_t join_at, Sink &sink, Part &part) {
  const void *nl = text.empty() ? nullptr : ::memrchr(text.data(), '\n', text.size());
  const size_t last_newline = nl ? static_cast<size_t>(static_cast<const char *>(nl) - text.data()) : text.size();
  const CheckTable &checks = check_table();
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  std::string_view line, value;
  size_t record = pos;
  int first_code = -1;
  // The record's 0 group is read before the loop; each turn reads one entity.
  if (!quick_line(text, pos, line, last_newline) || !fast_code(line, first_code) || first_code != 0 ||
      !quick_line(text, pos, value, last_newline)) {
    part.ok = false;
    return;
  }
  for (;;) {
    std::string_view type = trim(value);
    if (ends_entities(type)) break;
    if (record == join_at) {
      part.joined = true;
      break;
    }
    const size_t entity_start = record;
    std::string_view handle;
    db::Space space = db::Space::Model;
    bool is_line = type == "LINE";
    int seen = 0;  // LINE: 1 after 10, 2 after 10 20, 3 after 11, 4 after 11 21
    bool just_first10 = false, just_first11 = false;
    bool first10 = true, first11 = true;
    db::Box box{kNone, kNone, kNone, kNone};
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    part.lines += 2;
    for (;;) {
      size_t group_start = pos;
      int code = 0;
      if (!quick_line(text, pos, line, last_newline)) {  // the file ends inside the section
        part.ok = false;
        return;
      }
      if (!fast_code(line, code) || !quick_line(text, pos, value, last_newline)) {
        part.ok = false;
        return;
      }
      if (code == 0) {
        record = group_start;
        break;
      }
      part.lines += 2;
      const bool after_first10 = just_first10, after_first11 = just_first11;
      just_first10 = just_first11 = false;
      switch (checks.of(code)) {
        case Check::Real: {
          double v = 0;
          if (!fast_real(value, v)) {
            part.ok = false;
            return;
          }
          if (is_line) {
            if (code == 10 && first10) {
              first10 = false;
              just_first10 = true;
              x0 = v;
              seen |= 1;
            } else if (code == 20 && after_first10) {
              y0 = v;
              seen |= 2;
            } else if (code == 11 && first11) {
              first11 = false;
              just_first11 = true;
              x1 = v;
              seen |= 4;
            } else if (code == 21 && after_first11) {
              y1 = v;
              seen |= 8;
            }
          }
          break;
        }
        case Check::Integer: {
          int64_t v = 0;
          if (!fast_integer(value, v)) {
            part.ok = false;
            return;
          }
          if (code == 67 && v == 1) space = db::Space::Paper;
          break;
        }
        case Check::None:
          // The first 5 and 330 that say something, as the plain reading takes them.
          if (code == 5 && handle.empty()) {
            if (!plain_ascii(value)) {
              part.ok = false;
              return;
            }
            handle = value;
          } else if (code == 330 && !part.has_owner && space == db::Space::Model && !value.empty()) {
            if (!plain_ascii(value)) {
              part.ok = false;
              return;
            }
            part.owner.assign(value);
            part.has_owner = true;
          }
          break;
      }
    }
    // The first 10 must have had its 20 right after it, and the first 11 its 21.
    if (is_line && seen == 15) box = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    if (!sink.add(type, handle, space, entity_start, record - entity_start)) {
      part.ok = false;
      return;
    }
    part.extents.push_back(box);
  }
  part.stop = record;
}

// Where a record probably starts at or after `from`: a 0 code line, then a
// line of capitals (an entity type), then a group code. The first half's
// reader confirms it by arriving there.
size_t likely_record_start(std::string_view text, size_t from) {
  size_t pos = from;
  std::string_view line;
  // Start at a line's beginning.
  if (!take_line(text, pos, line)) return std::string_view::npos;
  while (pos < text.size()) {
    size_t at = pos;
    int code = -1;
    if (!take_line(text, pos, line)) break;
    if (!fast_code(line, code) || code != 0) continue;
    size_t after = pos;
    std::string_view type, next;
    if (!take_line(text, after, type) || !take_line(text, after, next)) break;
    bool capitals = !type.empty();
    for (char c : type)
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) capitals = false;
    int next_code = 0;
    if (capitals && fast_code(next, next_code) && !ends_entities(type)) return at;
  }
  return std::string_view::npos;
}

class Parser {
 public:
  Parser(std::string_view name, Drawing &d, bool fast) : name_(name), d_(d), text_(d.source()), fast_(fast) {}

  // Parses the whole text; false with error() set.
  bool run();
  const std::string &error() const { return error_; }
  // The fast path met something it does not take: read the file the plain way.
  bool needs_plain_reading() const { return plain_needed_; }

 private:
  bool fail(uint32_t line, const std::string &message) {
    error_ = std::string(name_) + ": line " + std::to_string(line) + ": " + message;
    return false;
  }

  bool next_line(std::string_view &out) {
    if (!take_line(text_, pos_, out)) return false;
    ++line_;
    return true;
  }

  // Reads the next group into `g`; false at the end of the text or on error
  // (then error_ is set).
  bool read_group(RawGroup &g) {
    g.start = pos_;
    std::string_view code_line;
    if (!next_line(code_line)) return false;
    g.line = line_;
    int64_t code = 0;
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

  Codec codec() const { return Codec{d_.encoding, d_.codepage}; }
  // Converts rec_[from, to) into database groups; false with error_ set.
  bool convert_groups(size_t from, size_t to, std::vector<Group> &out) {
    Fault fault;
    if (host::dxf::convert_groups(rec_, from, to, codec(), out, fault)) return true;
    return fail(fault.line, fault.message);
  }
  size_t joined_count(size_t from, size_t to) const { return host::dxf::joined_count(rec_, from, to); }
  // Reads the ENTITIES section from the record at `at` on the fast path;
  // false when the plain path must read the file instead.
  bool read_entities_fast(size_t at, uint32_t line);
  void index_handles();
  bool read_header();
  bool decide_encoding(uint32_t line);
  void flush_raw(size_t upto) {
    if (upto > raw_start_) d_.layout.push_back({Chunk::Kind::Raw, raw_start_, upto - raw_start_});
    raw_start_ = upto;
  }
  bool add_entity(std::string_view type, size_t start, size_t end, bool in_block);
  void note_block_record();
  // A TABLE record: whether the records after it are the (first) LAYER table's.
  void note_table();
  void place_layer_end(size_t at) {
    flush_raw(at);
    d_.layout.push_back({Chunk::Kind::LayerEnd, at, 0});
    d_.has_layer_table = true;
    in_layer_table_ = false;
  }
  void put_block_entities_first();
  bool start_block();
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

  std::vector<RawGroup> rec_;   // the current record: its 0 group and the rest
  std::vector<Group> scratch_;  // a BLOCK record's groups
  size_t raw_start_ = 0;
  bool model_end_placed_ = false;
  bool in_layer_table_ = false;
  bool encoding_known_ = false;
  int32_t current_block_ = -1;
  bool block_after_model_ = false;  // a BLOCKS section after ENTITIES: reorder at the end
  std::string handseed_;
  bool fast_ = true;
  bool plain_needed_ = false;
};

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
  if (!codepage_to_cp932(d_.codepage, "", probe)) return fail(line, "unknown code page '" + d_.codepage + "'");
  d_.encoding = Encoding::Other;
  return true;
}

// rec_ holds 0 SECTION, 2 HEADER and the variables.
bool Parser::read_header() {
  uint32_t codepage_line = rec_.empty() ? 1 : rec_[0].line;
  bool have_version = false;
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
      size_t at = static_cast<size_t>(v.value.data() - text_.data());
      flush_raw(at);
      d_.layout.push_back({Chunk::Kind::HandSeed, at, v.value.size()});
      raw_start_ = at + v.value.size();
      handseed_ = std::string(trim(v.value));
    }
  }
  if (!have_version) d_.acadver = std::string(kR12);
  if (!decide_encoding(codepage_line)) return false;

  // Variables: every group after a 9 up to the next 9.
  size_t i = 2;
  while (i < rec_.size() && rec_[i].code != 9) ++i;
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
  if (iequal(name, "*Model_Space") && !handle.empty()) d_.model_space_owner = std::string(handle);
}

void Parser::note_table() {
  std::string_view name, handle;
  for (const RawGroup &g : rec_) {
    if (g.code == 2) name = trim(g.value);
    if (g.code == 5) handle = trim(g.value);
  }
  in_layer_table_ = name == "LAYER" && !d_.has_layer_table;
  if (in_layer_table_) d_.layer_table_handle = std::string(handle);
}

bool Parser::start_block() {
  db::Block block;
  scratch_.clear();
  if (!convert_groups(1, rec_.size(), scratch_)) return false;
  bool named = false;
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
  current_block_ = static_cast<int32_t>(d_.blocks.size());
  d_.block_index.emplace(cp932::upper(block.name), current_block_);
  d_.blocks.push_back(std::move(block));
  return true;
}

bool Parser::add_entity(std::string_view type, size_t start, size_t end, bool in_block) {
  Entity e;
  std::vector<Group> groups;
  groups.reserve(joined_count(1, rec_.size()));
  if (!convert_groups(1, rec_.size(), groups)) return false;
  e.set_groups(std::move(groups));
  e.type.assign(type);
  e.raw_offset = start;
  e.raw_length = end - start;
  for (const Group &g : e.groups()) {
    if (g.code == 5 && e.handle.empty()) e.handle = g.text;
    if (g.code == 67 && g.integer == 1 && !in_block) e.space = db::Space::Paper;
    if (g.code == 330 && !in_block && d_.model_space_owner.empty() && e.space == db::Space::Model)
      d_.model_space_owner = g.text;
  }
  flush_raw(start);
  Chunk c{Chunk::Kind::Entity, start, end - start};
  c.index = static_cast<int32_t>(d_.entities.size());
  if (in_block) {
    e.space = db::Space::Block;
    e.block = current_block_;
    d_.blocks[static_cast<size_t>(current_block_)].entities.push_back(c.index);
    if (d_.first_model != c.index) block_after_model_ = true;
    ++d_.first_model;
  }
  d_.entities.push_back(std::move(e));
  d_.layout.push_back(c);
  raw_start_ = end;
  return true;
}

bool Parser::read_entities_fast(size_t at, uint32_t line) {
  // Below this a second thread costs more than it saves.
  constexpr size_t kSmallestSplit = 8u << 20;
  const SourceText *source = d_.source_text.get();
  Part first, second;
  size_t split = std::string_view::npos;
  if (text_.size() - at >= kSmallestSplit) split = likely_record_start(text_, at + (text_.size() - at) / 2);
  // The second half on a thread of its own; what it throws (out of memory)
  // is thrown again here once both halves are done.
  std::exception_ptr helper_failure;
  std::thread helper;
  struct Joiner {
    std::thread &t;
    ~Joiner() {
      if (t.joinable()) t.join();
    }
  } joiner{helper};
  if (split != std::string_view::npos) {
    helper = std::thread([&] {
      try {
        second.records.reserve((text_.size() - split) / kFewestBytesPerEntity + 1);
        second.extents.reserve(second.records.capacity());
        db::prefer_huge_pages_for(second.records);
        db::prefer_huge_pages_for(second.extents);
        RecordSink sink{second, text_};
        scan_part(text_, split, std::string_view::npos, sink, second);
      } catch (...) {
        helper_failure = std::current_exception();
      }
    });
  }
  // The first half's entities go straight into the drawing.
  first.entities = std::move(d_.entities);
  size_t base = first.entities.size();
  first.extents = std::move(d_.load_extents);
  first.extents.reserve(first.entities.capacity());
  db::prefer_huge_pages_for(first.extents);
  first.extents.resize(base, db::Box{std::numeric_limits<double>::quiet_NaN(), 0, 0, 0});
  EntitySink sink{source, first};
  scan_part(text_, at, split, sink, first);
  if (helper.joinable()) helper.join();
  d_.entities = std::move(first.entities);
  if (helper_failure && first.joined) std::rethrow_exception(helper_failure);
  if (!first.ok || (first.joined && !second.ok)) {
    plain_needed_ = true;
    return false;
  }
  Part &last = first.joined ? second : first;
  if (first.joined) {
    for (const Record &r : second.records) {
      Entity e;
      e.type = second.types[r.type];
      e.handle.assign(text_.substr(r.offset + r.handle_at, r.handle_length));
      e.space = r.space;
      e.raw_offset = r.offset;
      e.raw_length = r.length;
      e.read_later(source);
      d_.entities.push_back(std::move(e));
    }
    second.records = {};
    first.extents.insert(first.extents.end(), second.extents.begin(), second.extents.end());
    first.lines += second.lines;
    if (!first.has_owner && second.has_owner) {
      first.owner = std::move(second.owner);
      first.has_owner = true;
    }
  }
  d_.load_extents = std::move(first.extents);
  if (first.has_owner && d_.model_space_owner.empty()) d_.model_space_owner = first.owner;
  const size_t count = d_.entities.size() - base;
  if (count > 0) {
    flush_raw(at);
    Chunk c{Chunk::Kind::Entities, at, last.stop - at};
    c.index = static_cast<int32_t>(base);
    c.count = static_cast<int32_t>(count);
    d_.layout.push_back(c);
    raw_start_ = last.stop;
  }
  pos_ = last.stop;
  line_ = static_cast<uint32_t>(line - 1 + first.lines);
  return true;
}

void Parser::index_handles() {
  uint64_t max_handle = 0;
  // Most files write handles rising with the drawing order: then the
  // entities are their own index.
  bool rising = true;
  uint64_t last = 0;
  for (const Entity &e : d_.entities) {
    uint64_t v = 0;
    if (!db::HandleIndex::plain_number(e.handle, v) || v <= last) {
      rising = false;
      break;
    }
    last = v;
  }
  if (rising) {
    d_.handle_index.build_in_entity_order(d_.entities.size());
    max_handle = last;
  } else {
    std::vector<db::HandleIndex::Entry> numbered;
    numbered.reserve(d_.entities.size());
    db::prefer_huge_pages_for(numbered);
    for (size_t i = 0; i < d_.entities.size(); ++i) {
      const std::string &h = d_.entities[i].handle;
      if (h.empty()) continue;
      uint64_t v = 0;
      if (db::HandleIndex::plain_number(h, v)) {
        numbered.push_back({v, static_cast<int32_t>(i)});
      } else {
        std::from_chars(h.data(), h.data() + h.size(), v, 16);
        d_.handle_index.add(h, static_cast<int32_t>(i));
      }
      if (v > max_handle) max_handle = v;
    }
    d_.handle_index.build(std::move(numbered));
  }
  uint64_t seed = 0;
  auto res = std::from_chars(handseed_.data(), handseed_.data() + handseed_.size(), seed, 16);
  if (res.ec != std::errc() || seed == 0) seed = max_handle + 1;
  d_.next_handle = seed;
}

// Rare files have BLOCKS after ENTITIES; the database keeps block entities first.
void Parser::put_block_entities_first() {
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
  if (!d_.load_extents.empty()) {
    std::vector<db::Box> extents(d_.entities.size(), db::Box{std::numeric_limits<double>::quiet_NaN(), 0, 0, 0});
    for (size_t i = 0; i < d_.load_extents.size() && i < new_index.size(); ++i)
      extents[static_cast<size_t>(new_index[i])] = d_.load_extents[i];
    d_.load_extents = std::move(extents);
  }
  for (Chunk &c : d_.layout)
    if (c.kind == Chunk::Kind::Entity || c.kind == Chunk::Kind::Entities)
      c.index = new_index[static_cast<size_t>(c.index)];  // a run stays contiguous
  for (db::Block &b : d_.blocks)
    for (int32_t &i : b.entities) i = new_index[static_cast<size_t>(i)];
}

enum class Section { None, Header, Tables, Blocks, Entities, Other };

bool Parser::run() {
  if (text_.substr(0, kDwgMagic.size()) == kDwgMagic) return fail(1, "this is a DWG drawing, not DXF");
  if (text_.substr(0, kBinarySentinel.size()) == kBinarySentinel)
    return fail(1, "binary DXF is not supported; save the drawing as ASCII DXF");
  if (text_.substr(0, kUtf8Bom.size()) == kUtf8Bom) pos_ = kUtf8Bom.size();

  {
    size_t nl = text_.find('\n');
    d_.line_end = (nl != std::string_view::npos && nl > 0 && text_[nl - 1] == '\r') ? "\r\n" : "\n";
    if (nl == std::string_view::npos) d_.line_end = "\r\n";
  }
  d_.acadver = std::string(kR12);
  d_.codepage = std::string(kDefaultCodepage);
  d_.encoding = Encoding::Cp932;
  // Growing by doubling would touch every entity twice; pages reserved but
  // never used cost nothing.
  d_.entities.reserve(text_.size() / kFewestBytesPerEntity + 1);
  db::prefer_huge_pages_for(d_.entities);

  RawGroup g;
  bool have = read_group(g);
  // Groups before the first 0 (comments) stay raw.
  while (have && g.code != 0) have = read_group(g);
  if (!error_.empty()) return false;

  Section section = Section::None;
  bool saw_eof = false;
  while (have) {
    // One record: a 0 group and everything up to the next 0 group.
    rec_.clear();
    rec_.push_back(g);
    std::string_view type = trim(rec_[0].value);
    if (type == "EOF") {  // whatever follows is kept as it is
      saw_eof = true;
      place_model_end(rec_[0].start, section != Section::Entities);
      break;
    }
    while ((have = read_group(g)) && g.code != 0) rec_.push_back(g);
    if (!error_.empty()) return false;
    size_t start = rec_[0].start;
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
      current_block_ = -1;
      continue;
    }
    if (!encoding_known_ && !decide_encoding(rec_[0].line)) return false;
    if (section == Section::Entities && fast_ && d_.encoding != Encoding::Other && !model_end_placed_) {
      // Back to this record's start: the fast path reads the section from there.
      if (!read_entities_fast(start, rec_[0].line)) return false;
      have = read_group(g);
      if (!error_.empty()) return false;
      continue;
    }
    switch (section) {
      case Section::Tables:
        if (type == "BLOCK_RECORD") note_block_record();
        if (type == "TABLE") note_table();
        if (type == "ENDTAB" && in_layer_table_) place_layer_end(start);
        break;
      case Section::Blocks:
        if (type == "BLOCK") {
          if (!start_block()) return false;
        } else if (type == "ENDBLK") {
          current_block_ = -1;
        } else if (current_block_ >= 0) {
          if (!add_entity(type, start, end, true)) return false;
        }
        break;
      case Section::Entities:
        if (!add_entity(type, start, end, false)) return false;
        break;
      default: break;
    }
  }
  if (!saw_eof) return fail(line_ + 1, "the file ends without EOF (truncated?)");
  flush_raw(text_.size());

  if (block_after_model_) put_block_entities_first();
  d_.loaded_count = static_cast<int32_t>(d_.entities.size());

  index_handles();
  return true;
}

}  // namespace

namespace {

// Parses the text `source` holds; the drawing keeps it. The fast path first;
// the plain path when that meets anything it does not take.
bool parse_source(std::unique_ptr<SourceText> source, std::string_view name, db::Drawing &out, std::string &error,
                  ReadPath path) {
  for (bool fast : {true, false}) {
    if (fast && path == ReadPath::Plain) continue;
    db::Drawing d;
    d.source_text = std::move(source);
    Parser parser(name, d, fast);
    if (parser.run()) {
      d.source_text->encoding = d.encoding;
      d.source_text->codepage = d.codepage;
      d.source_text->decode = decode_entity;
      out = std::move(d);
      return true;
    }
    if (!parser.needs_plain_reading()) {
      error = parser.error();
      return false;
    }
    source = std::move(d.source_text);
  }
  error = std::string(name) + ": cannot be read";
  return false;
}

}  // namespace

bool parse_dxf(std::string text, std::string_view name, db::Drawing &out, std::string &error, ReadPath path) {
  auto source = std::make_unique<SourceText>();
  source->owned = std::move(text);
  source->text = source->owned;
  return parse_source(std::move(source), name, out, error, path);
}

bool load_dxf(const std::string &path, db::Drawing &out, std::string &error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + ": not a regular file";
    ::close(fd);
    return false;
  }
  auto source = std::make_unique<SourceText>();
  const auto size = static_cast<size_t>(st.st_size);
  // A large file is mapped under a lease (it costs no copy and no fresh
  // memory); others, and any that cannot be leased, are read whole.
  if (size >= kSmallestMappedFile && source->mapped.map(fd, size)) {
    source->text = std::string_view(source->mapped.data(), size);
    if (!parse_source(std::move(source), path, out, error, ReadPath::Fast)) return false;
    out.path = path;
    return true;
  }
  source->buffer = db::HugeBuffer(size);
  size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, source->buffer.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = path + ": cannot read: " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;  // shortened while we read: what is there is read
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  source->text = std::string_view(source->buffer.data(), got);
  if (!parse_source(std::move(source), path, out, error, ReadPath::Fast)) return false;
  out.path = path;
  return true;
}

}  // namespace host::dxf

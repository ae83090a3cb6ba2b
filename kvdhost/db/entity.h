// One drawing entity as the host keeps it: its groups in file order, with
// points joined and angles in radians, as an application sees it in entget.
// An entity read from a file keeps only where its text lies; its groups are
// decoded from that text the first time anyone asks for them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kvdhost/db/huge_pages.h"
#include "kvdhost/db/leased_map.h"

namespace host::db {

// How a group's value is held, decided by its DXF group code. (Declared before
// the Point type so the enumerator does not shadow it.)
enum class ValueKind : uint8_t { String, Real, Point, Int16, Int32, Int64 };

using Point = std::array<double, 3>;

// An axis-aligned box in world coordinates.
struct Box {
  double minx = 0, miny = 0, maxx = 0, maxy = 0;
};

// The kind a group code carries (published DXF ranges; unknown codes are strings).
ValueKind value_kind(int code);
// True for codes whose value is an angle: degrees in files, radians in lists.
bool is_angle_code(int code);
// True for the first code of a point (10-18, 110-112, 210, 1010-1013).
bool is_point_code(int code);

struct Group {
  int16_t code = 0;
  ValueKind kind = ValueKind::String;
  bool has_z = true;    // points only: the file gave a z coordinate
  Point point{};        // Point
  double real = 0;      // Real (angles in radians)
  int64_t integer = 0;  // Int16, Int32, Int64
  std::string text;     // String: code page 932 bytes

  static Group of_string(int code, std::string_view s);
  static Group of_real(int code, double v);
  static Group of_int(int code, int64_t v);
  static Group of_point(int code, Point p, bool has_z = true);
};

// How the file's text is encoded; the database always holds code page 932.
enum class Encoding : uint8_t { Cp932, Utf8, Other };

// The bytes of the file a drawing was read from, and how to read an entity's
// groups out of them. Owned by the drawing; its entities point into it.
struct SourceText {
  // Decodes the groups after the 0 group of the entity text [offset, offset +
  // length). The text was checked when the file was read, so this cannot fail.
  using DecodeFn = void (*)(const SourceText &source, size_t offset, size_t length, std::vector<Group> &out);

  LeasedMap mapped;       // the bytes, when a large file is mapped
  HugeBuffer buffer;      // the bytes, when a file is read
  std::string owned;      // the bytes, when handed over as a string
  std::string_view text;  // whichever of these holds them
  Encoding encoding = Encoding::Cp932;
  std::string codepage = "ANSI_932";
  DecodeFn decode = nullptr;
};

enum class Space : uint8_t { Model, Paper, Block };

struct Entity {
  std::string type;    // group 0, e.g. "LINE"
  std::string handle;  // group 5, hex; may be empty in R12 files
  Space space = Space::Model;
  bool deleted = false;
  bool modified = false;  // written from groups instead of the raw bytes
  int32_t block = -1;     // index into Drawing::blocks for Space::Block
  // Exact bytes as read (offset and length into the drawing's source); len 0 when new.
  size_t raw_offset = 0;
  size_t raw_length = 0;

  Entity() = default;
  // A copy carries its groups decoded, so it never depends on the drawing's text.
  Entity(const Entity &other);
  Entity &operator=(const Entity &other);
  Entity(Entity &&) noexcept = default;
  Entity &operator=(Entity &&) noexcept = default;

  // Every group after 0, in file order (5 included), decoded on first use.
  const std::vector<Group> &groups() const;
  // The same groups, to be changed in place (the caller marks it modified).
  std::vector<Group> &groups_to_change();
  // Replaces the groups.
  void set_groups(std::vector<Group> groups);
  // Makes the entity read its groups from `source` when first asked.
  void read_later(const SourceText *source) {
    source_ = source;
    decoded_ = false;
    groups_.clear();
  }
  // True while the groups still lie undecoded in the file's text.
  bool undecoded() const { return source_ && !decoded_; }
  // Lets go of decoded groups that the file's text still holds as they are,
  // to be decoded again when next asked for (memory for one-off readers).
  void forget_groups() const {
    if (!source_ || !decoded_ || modified) return;
    std::vector<Group>().swap(groups_);
    decoded_ = false;
  }

  // The first group with this code, or nullptr.
  const Group *find(int code) const;
  Group *find(int code);

 private:
  void decode() const;

  mutable std::vector<Group> groups_;
  const SourceText *source_ = nullptr;  // the text the entity was read from, if any
  mutable bool decoded_ = true;         // groups_ holds the groups
};

}  // namespace host::db

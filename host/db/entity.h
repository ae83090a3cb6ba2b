// One drawing entity as the host keeps it: its groups in file order, with
// points joined and angles in radians, as an application sees it in entget.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::db {

// How a group's value is held, decided by its DXF group code. (Declared before
// the Point type so the enumerator does not shadow it.)
enum class ValueKind : uint8_t { String, Real, Point, Int16, Int32, Int64 };

using Point = std::array<double, 3>;

// The kind a group code carries (published DXF ranges; unknown codes are strings).
ValueKind value_kind(int code);
// True for codes whose value is an angle: degrees in files, radians in lists.
bool is_angle_code(int code);
// True for the first code of a point (10-18, 110-112, 210, 1010-1013).
bool is_point_code(int code);

struct Group {
  int16_t code = 0;
  ValueKind kind = ValueKind::String;
  bool has_z = true;      // points only: the file gave a z coordinate
  Point point{};          // Point
  double real = 0;        // Real (angles in radians)
  int64_t integer = 0;    // Int16, Int32, Int64
  std::string text;       // String: code page 932 bytes

  static Group of_string(int code, std::string_view s);
  static Group of_real(int code, double v);
  static Group of_int(int code, int64_t v);
  static Group of_point(int code, Point p, bool has_z = true);
};

enum class Space : uint8_t { Model, Paper, Block };

struct Entity {
  std::string type;            // group 0, e.g. "LINE"
  std::string handle;          // group 5, hex; may be empty in R12 files
  std::vector<Group> groups;   // every group after 0, in file order (5 included)
  Space space = Space::Model;
  int32_t block = -1;          // index into Drawing::blocks for Space::Block
  bool deleted = false;
  bool modified = false;       // written from groups instead of the raw bytes
  // Exact bytes as read (offset and length into Drawing::source); len 0 when new.
  size_t raw_offset = 0;
  size_t raw_length = 0;

  // The first group with this code, or nullptr.
  const Group *find(int code) const;
  Group *find(int code);
};

}  // namespace host::db

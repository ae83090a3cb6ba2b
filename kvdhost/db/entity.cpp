// Group codes and their value kinds, group constructors and entity look-ups.
#include "kvdhost/db/entity.h"

namespace host::db {

// The tests form a ladder: each upper bound counts on the lines above having taken the lower
// codes, so their order matters. Code 62 fails <= 59 and passes <= 79, giving Int16.
ValueKind value_kind(int code) {
  // Must come first: 10 would otherwise pass as Real, as 20 does.
  if (is_point_code(code)) return ValueKind::Point;
  if (code < 0) return ValueKind::String;
  if (code <= 9) return ValueKind::String;
  if (code <= 59) return ValueKind::Real;
  if (code <= 79) return ValueKind::Int16;
  if (code <= 89) return ValueKind::String;
  if (code <= 99) return ValueKind::Int32;
  if (code <= 109) return ValueKind::String;  // 100, 102, 105 and the unassigned rest
  if (code <= 149) return ValueKind::Real;
  if (code <= 159) return ValueKind::String;
  if (code <= 169) return ValueKind::Int64;
  if (code <= 179) return ValueKind::Int16;
  if (code <= 209) return ValueKind::String;
  if (code <= 239) return ValueKind::Real;
  if (code <= 269) return ValueKind::String;
  if (code <= 299) return ValueKind::Int16;  // 270-289 and the 290-299 booleans
  if (code <= 369) return ValueKind::String;
  if (code <= 389) return ValueKind::Int16;
  if (code <= 399) return ValueKind::String;
  if (code <= 409) return ValueKind::Int16;
  if (code <= 419) return ValueKind::String;
  if (code <= 429) return ValueKind::Int32;
  if (code <= 439) return ValueKind::String;
  if (code <= 459) return ValueKind::Int32;
  if (code <= 469) return ValueKind::Real;
  if (code <= 481) return ValueKind::String;
  if (code == 999) return ValueKind::String;
  if (code >= 1000 && code <= 1009) return ValueKind::String;
  // 1010-1013 were taken as points above, so this catches 1014 onwards.
  if (code >= 1010 && code <= 1059) return ValueKind::Real;
  if (code >= 1060 && code <= 1070) return ValueKind::Int16;
  if (code == 1071) return ValueKind::Int32;
  return ValueKind::String;
}

bool is_angle_code(int code) { return code >= 50 && code <= 58; }

// Only a point's first code counts; 20 and 30 are plain reals here.
bool is_point_code(int code) {
  return (code >= 10 && code <= 18) || (code >= 110 && code <= 112) || code == 210 || (code >= 1010 && code <= 1013);
}

Group Group::of_string(int code, std::string_view s) {
  Group g;
  g.code = static_cast<int16_t>(code);
  g.kind = ValueKind::String;
  g.text.assign(s);
  return g;
}

Group Group::of_real(int code, double v) {
  Group g;
  g.code = static_cast<int16_t>(code);
  g.kind = ValueKind::Real;
  g.real = v;
  return g;
}

Group Group::of_int(int code, int64_t v) {
  Group g;
  g.code = static_cast<int16_t>(code);
  ValueKind k = value_kind(code);
  // A code that carries no integer still gets an integer kind, so of_int(40, 2) is held as Int32;
  // normalise_kinds in entity_list.cpp turns such a group into a Real.
  g.kind = (k == ValueKind::Int16 || k == ValueKind::Int32 || k == ValueKind::Int64) ? k : ValueKind::Int32;
  g.integer = v;
  return g;
}

Group Group::of_point(int code, Point p, bool has_z) {
  Group g;
  g.code = static_cast<int16_t>(code);
  g.kind = ValueKind::Point;
  g.point = p;
  g.has_z = has_z;
  return g;
}

// groups() decodes the other entity first if need be. source_ and decoded_ keep their defaults,
// null and true, while the raw offsets are carried over for a drawing that holds the same bytes.
Entity::Entity(const Entity &other)
    : type(other.type),
      handle(other.handle),
      space(other.space),
      deleted(other.deleted),
      modified(other.modified),
      block(other.block),
      raw_offset(other.raw_offset),
      raw_length(other.raw_length),
      groups_(other.groups()) {}

Entity &Entity::operator=(const Entity &other) {
  if (this == &other) return *this;
  type = other.type;
  handle = other.handle;
  space = other.space;
  deleted = other.deleted;
  modified = other.modified;
  block = other.block;
  raw_offset = other.raw_offset;
  raw_length = other.raw_length;
  groups_ = other.groups();
  // With no source, forget_groups leaves the groups alone; they could not be decoded again.
  source_ = nullptr;
  decoded_ = true;
  return *this;
}

// Needs a source_ that is not null. It fills mutable members from const calls, so threads that may
// be first to read the same entity need a lock of their own.
void Entity::decode() const {
  decoded_ = true;
  groups_.clear();
  if (source_->decode) source_->decode(*source_, raw_offset, raw_length, groups_);
}

// The reference is to the entity's own vector: forget_groups empties it and set_groups replaces
// its contents.
const std::vector<Group> &Entity::groups() const {
  if (!decoded_) decode();
  return groups_;
}

std::vector<Group> &Entity::groups_to_change() {
  if (!decoded_) decode();
  return groups_;
}

void Entity::set_groups(std::vector<Group> groups) {
  // Set so that a later groups() does not decode the file's text over the new groups. modified is
  // left to the caller, as apply_groups does.
  decoded_ = true;
  groups_ = std::move(groups);
}

const Group *Entity::find(int code) const {
  for (const Group &g : groups())
    if (g.code == code) return &g;
  return nullptr;
}

// The pointer lasts only until groups are added, removed or forgotten, and a change made through
// it does not set modified.
Group *Entity::find(int code) {
  for (Group &g : groups_to_change())
    if (g.code == code) return &g;
  return nullptr;
}

}  // namespace host::db

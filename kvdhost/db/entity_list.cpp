// Entity lists as applications see them: listed defaults, entmod's
// replacement and entmake's new entity laid out in the right subclasses.
#include "kvdhost/db/entity_list.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>

#include "cp932/cp932.h"
#include "kvdhost/db/group_text.h"

namespace host::db {
namespace {

constexpr int kColourByLayer = 256;
constexpr int kFirstXdataCode = 1000;

// A group a CAD host lists even when the file leaves it out.
struct ListedDefault {
  std::string_view type;  // "" for every entity
  int code;
  bool real;
  double value;
  std::string_view subclass;  // the marker whose part holds it
  int occurrence;             // 2 for TEXT's second AcDbText
  std::array<int, 4> after;   // codes it follows when present, in preference
};

const ListedDefault kListedDefaults[] = {
    {"", 62, false, kColourByLayer, "AcDbEntity", 1, {8}},
    {"TEXT", 50, true, 0, "AcDbText", 1, {1, 40}},
    {"TEXT", 41, true, 1, "AcDbText", 1, {50, 1, 40}},
    {"TEXT", 72, false, 0, "AcDbText", 1, {71, 7, 51, 41}},
    {"TEXT", 73, false, 0, "AcDbText", 2, {}},
    {"ATTRIB", 50, true, 0, "AcDbText", 1, {1, 40}},
    {"ATTRIB", 41, true, 1, "AcDbText", 1, {50, 1, 40}},
    {"ATTRIB", 72, false, 0, "AcDbText", 1, {71, 7, 51, 41}},
    {"ATTRIB", 74, false, 0, "AcDbAttribute", 1, {73, 70, 2}},
    {"INSERT", 41, true, 1, "AcDbBlockReference", 1, {10}},
    {"INSERT", 42, true, 1, "AcDbBlockReference", 1, {41}},
    {"INSERT", 43, true, 1, "AcDbBlockReference", 1, {42}},
    {"INSERT", 50, true, 0, "AcDbBlockReference", 1, {43}},
};

bool applies(const ListedDefault &d, std::string_view type) { return d.type.empty() || d.type == type; }

bool has_code(const std::vector<Group> &groups, int code) {
  return std::any_of(groups.begin(), groups.end(), [&](const Group &g) { return g.code == code; });
}

Group default_group(const ListedDefault &d) {
  return d.real ? Group::of_real(d.code, d.value) : Group::of_int(d.code, static_cast<int64_t>(d.value));
}

bool holds_default(const Group &g, const ListedDefault &d) {
  if (d.real) return g.kind == ValueKind::Real && g.real == d.value;
  return (g.kind == ValueKind::Int16 || g.kind == ValueKind::Int32 || g.kind == ValueKind::Int64) &&
         g.integer == static_cast<int64_t>(d.value);
}

bool is_marker(const Group &g, std::string_view name) {
  return g.code == 100 && g.kind == ValueKind::String && g.text == name;
}

size_t xdata_start(const std::vector<Group> &groups) {
  for (size_t i = 0; i < groups.size(); ++i)
    if (groups[i].code >= kFirstXdataCode) return i;
  return groups.size();
}

// Where a listed default goes: after the preferred code in its subclass part,
// else at the end of that part (the whole list before xdata when the file has
// no subclass markers).
size_t default_position(const std::vector<Group> &groups, const ListedDefault &d) {
  size_t limit = xdata_start(groups);
  size_t begin = 0, end = limit;
  bool any_marker = false;
  int seen = 0;
  for (size_t i = 0; i < limit; ++i) {
    if (groups[i].code != 100) continue;
    if (any_marker && seen == d.occurrence) {
      end = i;
      break;
    }
    if (is_marker(groups[i], d.subclass)) {
      ++seen;
      if (seen == d.occurrence) {
        begin = i + 1;
        any_marker = true;
      }
    }
  }
  if (seen > 0 && seen < d.occurrence) begin = end = limit;  // the part is missing: at the end
  for (int code : d.after) {
    if (code == 0) break;
    for (size_t i = end; i-- > begin;)
      if (groups[i].code == code) return i + 1;
  }
  return end;
}

void normalise_kinds(std::vector<Group> &groups) {
  for (Group &g : groups) {
    ValueKind want = value_kind(g.code);
    bool integral = g.kind == ValueKind::Int16 || g.kind == ValueKind::Int32 || g.kind == ValueKind::Int64;
    if (want == ValueKind::Real && integral) {
      g.real = static_cast<double>(g.integer);
      g.kind = ValueKind::Real;
    } else if ((want == ValueKind::Int16 || want == ValueKind::Int32 || want == ValueKind::Int64) && integral) {
      g.kind = want;
    }
  }
}

std::string upper(std::string_view s) { return cp932::upper(s); }

// Text as a drawing holds it: a lead byte without its trail byte becomes '?'.
void well_formed_text(std::vector<Group> &groups) {
  for (Group &g : groups)
    if (g.kind == ValueKind::String) g.text = cp932::well_formed(std::move(g.text));
}

// A DXF file cannot hold nan or infinity; such a value is refused where it
// enters, and an angle is kept as a save reads it back, so that every saved
// drawing loads again with the same values.
bool hold_all_as_saved(std::vector<Group> &groups, std::string_view operation, std::string &error) {
  for (Group &g : groups) {
    if (hold_as_saved(g)) continue;
    error = std::string(operation) + ": group " + std::to_string(g.code) + " is not a finite number";
    return false;
  }
  return true;
}

// ---- entmake's layouts ------------------------------------------------------

struct TypeLayout {
  std::string_view type;
  std::array<std::string_view, 2> subclasses;  // part 0 and part 1 ("" when absent)
  std::array<int, 4> required;                 // 0 ends the list
  std::array<int, 5> second_part;              // codes that go into part 1
};

const TypeLayout kLayouts[] = {
    {"LINE", {"AcDbLine", ""}, {10, 11}, {}},
    {"POINT", {"AcDbPoint", ""}, {10}, {}},
    {"CIRCLE", {"AcDbCircle", ""}, {10, 40}, {}},
    {"ARC", {"AcDbCircle", "AcDbArc"}, {10, 40, 50, 51}, {50, 51}},
    {"TEXT", {"AcDbText", "AcDbText"}, {10, 40, 1}, {73}},
    {"ATTRIB", {"AcDbText", "AcDbAttribute"}, {10, 40, 1, 2}, {2, 70, 73, 74, 280}},
    {"INSERT", {"AcDbBlockReference", ""}, {2, 10}, {}},
    {"LWPOLYLINE", {"AcDbPolyline", ""}, {10}, {}},
    {"POLYLINE", {"AcDb2dPolyline", ""}, {}, {}},
    {"VERTEX", {"AcDbVertex", "AcDb2dVertex"}, {10}, {10, 40, 41, 42, 70}},
    {"SOLID", {"AcDbTrace", ""}, {10, 11, 12}, {}},
    {"SEQEND", {"", ""}, {}, {}},
};

// Groups of the AcDbEntity part, after 8.
bool is_common_code(int code) {
  switch (code) {
    case 6:
    case 48:
    case 60:
    case 62:
    case 284:
    case 347:
    case 370:
    case 380:
    case 390:
    case 420:
    case 430:
    case 440: return true;
    default: return false;
  }
}

// Groups entmake makes itself, whatever the list says.
bool is_made_code(int code) {
  return code == -1 || code == 0 || code == 5 || code == 100 || code == 102 || code == 330;
}

bool in_list(const std::array<int, 5> &codes, int code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end() && code != 0;
}

// LWPOLYLINE: count and flags first, then the other groups, then the vertices
// each with its width and bulge groups.
std::vector<Group> lwpolyline_part(std::vector<Group> part) {
  std::vector<Group> head, other, vertices, tail;
  int64_t count = 0;
  bool in_vertex = false;
  Group flags = Group::of_int(70, 0);
  for (Group &g : part) {
    if (g.code == 90) continue;
    if (g.code == 70) {
      flags = g;
      continue;
    }
    if (g.code == 10) {
      in_vertex = true;
      ++count;
      g.has_z = false;
      g.point[2] = 0;
      vertices.push_back(g);
      continue;
    }
    bool vertex_group = g.code == 40 || g.code == 41 || g.code == 42 || g.code == 91;
    if (in_vertex && vertex_group)
      vertices.push_back(g);
    else if (g.code == 210)
      tail.push_back(g);
    else
      other.push_back(g);
  }
  head.push_back(Group::of_int(90, count));
  head.push_back(flags);
  head.insert(head.end(), other.begin(), other.end());
  head.insert(head.end(), vertices.begin(), vertices.end());
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The INSERT or POLYLINE that an ATTRIB, VERTEX or SEQEND made now belongs to.
std::string sub_entity_owner(const Drawing &d) {
  for (size_t i = d.entities.size(); i-- > 0;) {
    const Entity &e = d.entities[i];
    if (e.deleted || e.space == Space::Block) continue;
    if (Drawing::is_sub_entity(e.type) && e.type != "SEQEND") continue;
    if (e.type == "INSERT" || e.type == "POLYLINE") return e.handle;
    break;
  }
  return d.model_space_owner;
}

// A result buffer's point always has a z, so entmod from an application sees
// 3D points: a point the entity held in 2D (the n-th of its code, or its last
// one for points added after them) stays 2D while its z is 0.
void keep_2d_points(const std::vector<Group> &old_groups, std::vector<Group> &groups) {
  std::map<int, std::vector<bool>> was_2d;  // by code, in order
  for (const Group &old : old_groups)
    if (old.kind == ValueKind::Point) was_2d[old.code].push_back(!old.has_z);
  std::map<int, size_t> seen;
  for (Group &g : groups) {
    if (g.kind != ValueKind::Point) continue;
    size_t nth = seen[g.code]++;
    auto it = was_2d.find(g.code);
    if (it == was_2d.end() || !g.has_z || g.point[2] != 0) continue;
    if (nth < it->second.size() ? it->second[nth] : it->second.back()) g.has_z = false;
  }
}

}  // namespace

std::vector<Group> entity_view(const Entity &entity) {
  std::vector<Group> out = entity.groups();
  auto handle = std::find_if(out.begin(), out.end(), [](const Group &g) { return g.code == 5; });
  if (handle != out.end() && handle != out.begin()) std::rotate(out.begin(), handle, handle + 1);
  for (const ListedDefault &d : kListedDefaults) {
    if (!applies(d, entity.type) || has_code(out, d.code)) continue;
    size_t at = default_position(out, d);
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), default_group(d));
  }
  return out;
}

bool apply_groups(Entity &entity, std::vector<Group> groups, std::string &error) {
  auto handle = std::find_if(groups.begin(), groups.end(), [](const Group &g) { return g.code == 5; });
  if (handle != groups.end()) {
    if (handle->kind != ValueKind::String || upper(handle->text) != upper(entity.handle)) {
      error = "entmod cannot change an entity's handle";
      return false;
    }
  } else if (!entity.handle.empty()) {
    groups.insert(groups.begin(), Group::of_string(5, entity.handle));
  }
  normalise_kinds(groups);
  well_formed_text(groups);
  if (!hold_all_as_saved(groups, "entmod", error)) return false;
  keep_2d_points(entity.groups(), groups);
  // A default that was only listed is not written while it keeps its value.
  for (const ListedDefault &d : kListedDefaults) {
    if (!applies(d, entity.type) || has_code(entity.groups(), d.code)) continue;
    auto first = std::find_if(groups.begin(), groups.end(), [&](const Group &g) { return g.code == d.code; });
    if (first == groups.end() || !holds_default(*first, d)) continue;
    if (std::count_if(groups.begin(), groups.end(), [&](const Group &g) { return g.code == d.code; }) == 1)
      groups.erase(first);
  }
  if (entity.space != Space::Block) {
    const Group *paper = nullptr;
    for (const Group &g : groups)
      if (g.code == 67) paper = &g;
    entity.space = paper && paper->integer == 1 ? Space::Paper : Space::Model;
  }
  entity.set_groups(std::move(groups));
  entity.modified = true;
  return true;
}

bool make_entity(Drawing &drawing, const std::string &type, std::vector<Group> groups, const std::string &current_layer,
                 Entity &out, std::string &error) {
  std::string name = upper(type);
  const TypeLayout *layout = nullptr;
  for (const TypeLayout &l : kLayouts)
    if (l.type == name) layout = &l;
  if (!layout) {
    error = "entmake: cannot make an entity of type " + type;
    return false;
  }
  std::erase_if(groups, [](const Group &g) { return is_made_code(g.code); });
  normalise_kinds(groups);
  well_formed_text(groups);
  if (!hold_all_as_saved(groups, "entmake", error)) return false;
  for (int code : layout->required) {
    if (code == 0) break;
    if (!has_code(groups, code)) {
      error = "entmake: " + name + " needs group " + std::to_string(code);
      return false;
    }
  }
  if (name == "INSERT") {
    const Group *block = nullptr;
    for (const Group &g : groups)
      if (g.code == 2) block = &g;
    if (!block || block->kind != ValueKind::String || !drawing.find_block(block->text)) {
      error = "entmake: block " + (block ? block->text : std::string()) + " is not defined";
      return false;
    }
  }
  if (name == "SOLID" && !has_code(groups, 13)) {
    for (const Group &g : groups)
      if (g.code == 12) {
        Group last = g;
        last.code = 13;
        groups.push_back(last);
        break;
      }
  }
  if ((name == "ATTRIB" || name == "POLYLINE") && !has_code(groups, 70)) groups.push_back(Group::of_int(70, 0));
  if (name == "POLYLINE") {
    if (!has_code(groups, 66)) groups.insert(groups.begin(), Group::of_int(66, 1));
    if (!has_code(groups, 10)) groups.push_back(Group::of_point(10, {0, 0, 0}));
  }

  Entity e;
  e.type = name;
  e.space = Space::Model;
  std::vector<Group> layer, paper, common, parts[2], xdata;
  for (Group &g : groups) {
    if (g.code == 8)
      layer.push_back(std::move(g));
    else if (g.code == 67)
      paper.push_back(std::move(g));
    else if (g.code >= kFirstXdataCode)
      xdata.push_back(std::move(g));
    else if (is_common_code(g.code))
      common.push_back(std::move(g));
    else
      parts[!layout->subclasses[1].empty() && in_list(layout->second_part, g.code) ? 1 : 0].push_back(std::move(g));
  }
  if (layer.empty()) layer.push_back(Group::of_string(8, current_layer.empty() ? "0" : current_layer));
  if (name == "LWPOLYLINE") parts[0] = lwpolyline_part(std::move(parts[0]));
  for (const Group &g : paper)
    if (g.integer == 1) e.space = Space::Paper;

  e.handle = drawing.make_handle();
  e.groups_to_change().push_back(Group::of_string(5, e.handle));
  bool modern = drawing.has_subclasses();
  if (modern) {
    std::string owner = Drawing::is_sub_entity(name) ? sub_entity_owner(drawing) : drawing.model_space_owner;
    if (!owner.empty()) e.groups_to_change().push_back(Group::of_string(330, owner));
    e.groups_to_change().push_back(Group::of_string(100, "AcDbEntity"));
  }
  auto append = [&](std::vector<Group> &v) {
    for (Group &g : v) e.groups_to_change().push_back(std::move(g));
  };
  append(paper);
  e.groups_to_change().push_back(std::move(layer.front()));
  append(common);
  for (int p = 0; p < 2; ++p) {
    if (modern && !layout->subclasses[static_cast<size_t>(p)].empty())
      e.groups_to_change().push_back(Group::of_string(100, layout->subclasses[static_cast<size_t>(p)]));
    append(parts[p]);
  }
  append(xdata);
  e.modified = true;
  out = std::move(e);
  return true;
}

}  // namespace host::db

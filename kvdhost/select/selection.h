// Selection over a drawing: the modes, filter lists, the spatial index that
// keeps geometric queries proportional to what they find, and selection sets.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "kvdhost/db/drawing.h"
#include "kvdhost/geom/geom.h"
#include "kvdhost/select/filter.h"
#include "kvdhost/select/spatial_index.h"

namespace host::select {

// ssget over one drawing. The engine reads the drawing it was made over; the
// host calls entity_changed after each entmod, entmake and entdel.
//
// Modes (ASCII case ignored), each giving entity indices in drawing order:
//   "X"          every entity of model and paper space that passes the filter
//   "W"  p1 p2   entirely inside the window (corners in any order)
//   "C"  p1 p2   inside the window or crossing its edge
//   "F"  p1..pn  crossing or touching the open fence polyline (n >= 2)
//   "CP" p1..pn  inside or crossing the closed polygon (n >= 3)
//   "WP" p1..pn  entirely inside the closed polygon (n >= 3)
// The geometric modes select model-space entities only. Block-definition
// entities are never selected, nor ATTRIB, VERTEX and SEQEND (they belong to
// their INSERT or POLYLINE, whose shape includes them).
class SelectionEngine {
 public:
  explicit SelectionEngine(const db::Drawing &drawing);

  // Runs a selection: true with `out` (cleared first) in drawing order, which
  // may be empty; false with a message for an unknown mode, the wrong number
  // of points or a malformed filter.
  bool select(std::string_view mode, const std::vector<geom::Vec2> &points, const std::vector<db::Group> &filter,
              std::vector<int32_t> &out, std::string &error) const;
  // Keeps the index current after entities[index] was modified, made or
  // deleted. A changed ATTRIB or VERTEX updates its owner; a changed block
  // definition entity re-indexes the drawing (any INSERT may show it).
  void entity_changed(int32_t index);
  // Re-indexes everything, e.g. after the drawing was reloaded.
  void rebuild() { index_.rebuild(); }
  const SpatialIndex &index() const { return index_; }

 private:
  const db::Drawing &drawing_;
  SpatialIndex index_;
};

// Selection sets as host objects: ids start at 1 and are never reused, so a
// freed set's id is refused afterwards. Members are entity indices in the
// order they were added, each once. A member that is deleted later stays a
// member, as in a CAD host; entget of it fails, and a set made by a new
// selection no longer finds it.
class SelectionSets {
 public:
  // A new empty set; its id.
  int64_t create();
  // A new set holding these members (duplicates dropped, order kept); its id.
  int64_t create(const std::vector<int32_t> &members);
  // True while the set exists.
  bool exists(int64_t id) const;
  // Adds the entity at the end unless it is a member already; false when the
  // set does not exist.
  bool add(int64_t id, int32_t entity);
  // Removes the entity, keeping the order of the others; false when the set
  // does not exist or the entity is not a member.
  bool remove(int64_t id, int32_t entity);
  // True when the set exists and holds the entity.
  bool contains(int64_t id, int32_t entity) const;
  // The number of members, or -1 when the set does not exist.
  int64_t length(int64_t id) const;
  // The member at `position` (0-based); false when there is none.
  bool member_at(int64_t id, int64_t position, int32_t &entity) const;
  // The members in order, or nullptr when the set does not exist.
  const std::vector<int32_t> *members(int64_t id) const;
  // Frees the set; false when it does not exist (already freed included).
  bool free(int64_t id);
  // How many sets exist now.
  size_t count() const { return sets_.size(); }

 private:
  struct Set {
    std::vector<int32_t> order;
    std::unordered_set<int32_t> members;
  };
  int64_t next_id_ = 1;
  std::map<int64_t, Set> sets_;
};

}  // namespace host::select

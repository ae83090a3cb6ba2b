// An R-tree over the extents of model-space entities, so that a window or
// fence query costs in proportion to what it finds, not to the drawing. It
// is built when first asked: a session that never selects by geometry never
// pays for it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kvdhost/db/drawing.h"
#include "kvdhost/geom/geom.h"

namespace host::select {

// True for entities the geometric modes can select: model space, not
// deleted, and not a part of another entity (ATTRIB, VERTEX, SEQEND).
bool is_indexed(const db::Entity &entity);
// True for ATTRIB, VERTEX and SEQEND: they belong to the entity before them.
bool is_sub_entity(const db::Entity &entity);

class SpatialIndex {
 public:
  // Indexes every model-space entity of the drawing (bulk-loaded).
  explicit SpatialIndex(const db::Drawing &drawing);
  ~SpatialIndex();
  SpatialIndex(const SpatialIndex &) = delete;
  SpatialIndex &operator=(const SpatialIndex &) = delete;

  // Indexes the whole drawing again when next asked, e.g. after a block
  // definition changed or another drawing was loaded.
  void rebuild();
  // Takes entities[index] as it is now: made, modified, deleted or undeleted.
  void update(int32_t index);
  // Drops entities[index] from the index (after entdel; update does it too).
  void remove(int32_t index);

  // Appends the entities whose extent meets the box / the segment, unsorted.
  void query_box(const geom::Box &box, std::vector<int32_t> &out) const;
  void query_segment(geom::Vec2 a, geom::Vec2 b, std::vector<int32_t> &out) const;
  // The extent kept for entities[index]; false when it is not indexed.
  bool extent(int32_t index, geom::Box &out) const;
  // How many entities are indexed.
  size_t size() const;
  // The box around everything indexed; false when nothing is.
  bool bounds(geom::Box &out) const;

 private:
  struct Tree;
  // Indexes the drawing as it is now.
  void build() const;
  // The extent of entities[index], leaving the groups it decoded for that
  // undecoded again: building the index must not decode the whole drawing.
  bool extent_forgetting_text(size_t index, geom::Box &box) const;

  const db::Drawing &drawing_;
  mutable bool stale_ = true;
  mutable std::unique_ptr<Tree> tree_;
  mutable std::vector<geom::Box> extents_;  // by entity index, valid where indexed_ is set
  mutable std::vector<uint8_t> indexed_;
};

}  // namespace host::select

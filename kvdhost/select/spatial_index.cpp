// The spatial index on Boost.Geometry's R-tree (R*-tree splits, packed when
// built in bulk), with each entity's extent kept so it can be removed again.
// Built when first asked; the extents the reader found are taken over.
#define BOOST_ALLOW_DEPRECATED_HEADERS
#include "kvdhost/select/spatial_index.h"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <cmath>
#include <iterator>

#include "kvdhost/db/huge_pages.h"

namespace host::select {
namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using BPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using BSegment = bg::model::segment<BPoint>;
using Value = std::pair<BBox, int32_t>;
constexpr size_t kNodeCapacity = 16;

BBox to_bbox(const geom::Box &b) { return BBox(BPoint(b.minx, b.miny), BPoint(b.maxx, b.maxy)); }
// Stored extents are grown by the touch distance, so that the index finds
// every candidate the exact tests would count as touching.
BBox stored_bbox(const geom::Box &b) {
  constexpr double g = geom::kTouchDistance;
  return BBox(BPoint(b.minx - g, b.miny - g), BPoint(b.maxx + g, b.maxy + g));
}

// Appends only the entity index of each value the query yields.
struct IndexOutput {
  std::vector<int32_t> *out;
  using difference_type = std::ptrdiff_t;
  using value_type = void;
  using pointer = void;
  using reference = void;
  using iterator_category = std::output_iterator_tag;
  IndexOutput &operator=(const Value &v) {
    out->push_back(v.second);
    return *this;
  }
  IndexOutput &operator*() { return *this; }
  IndexOutput &operator++() { return *this; }
  IndexOutput operator++(int) { return *this; }
};

// A coordinate read as nan or inf would corrupt the tree: such entities stay out.
bool finite(const geom::Box &b) {
  return std::isfinite(b.minx) && std::isfinite(b.miny) && std::isfinite(b.maxx) && std::isfinite(b.maxy);
}

}  // namespace

struct SpatialIndex::Tree {
  bgi::rtree<Value, bgi::rstar<kNodeCapacity>> rtree;
};

bool is_sub_entity(const db::Entity &entity) { return db::Drawing::is_sub_entity(entity.type); }

bool is_indexed(const db::Entity &entity) {
  return !entity.deleted && entity.space == db::Space::Model && !is_sub_entity(entity);
}

SpatialIndex::SpatialIndex(const db::Drawing &drawing) : drawing_(drawing), tree_(std::make_unique<Tree>()) {}

SpatialIndex::~SpatialIndex() = default;

void SpatialIndex::rebuild() {
  stale_ = true;
  tree_ = std::make_unique<Tree>();
  extents_ = {};
  indexed_ = {};
}

void SpatialIndex::build() const {
  stale_ = false;
  const size_t n = drawing_.entities.size();
  // The extents the reader found: for an entity still as read, its extent.
  extents_ = std::move(drawing_.load_extents);
  drawing_.load_extents.clear();
  const size_t found = extents_.size();
  extents_.resize(n, geom::Box{});
  indexed_.assign(n, 0);
  std::vector<Value> values;
  values.reserve(n);
  db::prefer_huge_pages_for(values);
  for (size_t i = 0; i < n; ++i) {
    const db::Entity &e = drawing_.entities[i];
    if (!is_indexed(e)) continue;
    geom::Box box = extents_[i];
    const bool as_read = i < found && !e.modified && !std::isnan(box.minx);
    if (!as_read && !extent_forgetting_text(i, box)) continue;
    if (!finite(box)) continue;
    extents_[i] = box;
    indexed_[i] = 1;
    values.emplace_back(stored_bbox(box), static_cast<int32_t>(i));
  }
  tree_->rtree = bgi::rtree<Value, bgi::rstar<kNodeCapacity>>(values.begin(), values.end());
}

bool SpatialIndex::extent_forgetting_text(size_t index, geom::Box &box) const {
  // The entity and the sub-entities after it, which its shape reads too.
  size_t end = index + 1;
  while (end < drawing_.entities.size() && is_sub_entity(drawing_.entities[end])) ++end;
  std::vector<size_t> undecoded;
  for (size_t j = index; j < end; ++j)
    if (drawing_.entities[j].undecoded()) undecoded.push_back(j);
  const bool found = geom::entity_extent(drawing_, static_cast<int32_t>(index), box);
  for (size_t j : undecoded) drawing_.entities[j].forget_groups();
  return found;
}

void SpatialIndex::remove(int32_t index) {
  if (stale_) return;  // the build will take the entity as it is then
  if (index < 0 || static_cast<size_t>(index) >= indexed_.size() || !indexed_[index]) return;
  tree_->rtree.remove(Value(stored_bbox(extents_[index]), index));
  indexed_[index] = 0;
}

void SpatialIndex::update(int32_t index) {
  if (stale_) return;
  if (index < 0 || static_cast<size_t>(index) >= drawing_.entities.size()) return;
  if (static_cast<size_t>(index) >= indexed_.size()) {
    extents_.resize(drawing_.entities.size());
    indexed_.resize(drawing_.entities.size(), 0);
  }
  remove(index);
  if (!is_indexed(drawing_.entities[index])) return;
  geom::Box box;
  if (!geom::entity_extent(drawing_, index, box) || !finite(box)) return;
  extents_[index] = box;
  indexed_[index] = 1;
  tree_->rtree.insert(Value(stored_bbox(box), index));
}

void SpatialIndex::query_box(const geom::Box &box, std::vector<int32_t> &out) const {
  if (stale_) build();
  tree_->rtree.query(bgi::intersects(to_bbox(box)), IndexOutput{&out});
}

void SpatialIndex::query_segment(geom::Vec2 a, geom::Vec2 b, std::vector<int32_t> &out) const {
  if (stale_) build();
  tree_->rtree.query(bgi::intersects(BSegment(BPoint(a.x, a.y), BPoint(b.x, b.y))), IndexOutput{&out});
}

bool SpatialIndex::extent(int32_t index, geom::Box &out) const {
  if (stale_) build();
  if (index < 0 || static_cast<size_t>(index) >= indexed_.size() || !indexed_[index]) return false;
  out = extents_[index];
  return true;
}

size_t SpatialIndex::size() const {
  if (stale_) build();
  return tree_->rtree.size();
}

bool SpatialIndex::bounds(geom::Box &out) const {
  if (stale_) build();
  if (tree_->rtree.empty()) return false;
  const BBox b = tree_->rtree.bounds();
  constexpr double g = geom::kTouchDistance;  // as stored_bbox grew each extent
  out = {b.min_corner().get<0>() + g, b.min_corner().get<1>() + g, b.max_corner().get<0>() - g,
         b.max_corner().get<1>() - g};
  return true;
}

}  // namespace host::select

// The spatial index: a packed tree of the extents known at once, sorted along
// a Hilbert curve and cut into nodes of kFanout (every level in one array),
// and Boost.Geometry's R-tree (R*-tree splits) for what changes later.
#define BOOST_ALLOW_DEPRECATED_HEADERS
#include "host/select/spatial_index.h"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <unordered_map>

#include "host/db/huge_pages.h"

namespace host::select {
namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using BPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using BSegment = bg::model::segment<BPoint>;
using Value = std::pair<BBox, int32_t>;
constexpr size_t kNodeCapacity = 16;
constexpr size_t kFanout = 16;
constexpr int32_t kNowhere = -1;
constexpr int32_t kInTree = -2;
constexpr int kHilbertOrder = 16;  // a 65536 x 65536 grid over the drawing

BBox to_bbox(const geom::Box &b) { return BBox(BPoint(b.minx, b.miny), BPoint(b.maxx, b.maxy)); }
// Stored extents are grown by the touch distance, so that the index finds
// every candidate the exact tests would count as touching.
geom::Box grown(const geom::Box &b) {
  constexpr double g = geom::kTouchDistance;
  return {b.minx - g, b.miny - g, b.maxx + g, b.maxy + g};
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

bool overlap(const geom::Box &a, const geom::Box &b) {
  return a.minx <= b.maxx && b.minx <= a.maxx && a.miny <= b.maxy && b.miny <= a.maxy;
}

void include(geom::Box &into, const geom::Box &b) {
  into.minx = std::min(into.minx, b.minx);
  into.miny = std::min(into.miny, b.miny);
  into.maxx = std::max(into.maxx, b.maxx);
  into.maxy = std::max(into.maxy, b.maxy);
}

// The Hilbert curve four levels at a time: for each state (swapped, flipped)
// and four bits of x and of y, the eight bits of the position and the state
// after them.
struct HilbertTables {
  std::array<std::array<uint8_t, 256>, 4> digits{}, next{};
  HilbertTables() {
    for (int state = 0; state < 4; ++state)
      for (int in = 0; in < 256; ++in) {
        int s = state, d = 0;
        for (int level = 3; level >= 0; --level) {
          int xb = (in >> (4 + level)) & 1, yb = (in >> level) & 1;
          int rx = (s & 1) ? yb : xb, ry = (s & 1) ? xb : yb;
          if (s & 2) {
            rx ^= 1;
            ry ^= 1;
          }
          d = d << 2 | ((3 * rx) ^ ry);
          if (ry == 0) s ^= rx == 1 ? 3 : 1;
        }
        digits[static_cast<size_t>(state)][static_cast<size_t>(in)] = static_cast<uint8_t>(d);
        next[static_cast<size_t>(state)][static_cast<size_t>(in)] = static_cast<uint8_t>(s);
      }
  }
};

// The position of (x, y) along the Hilbert curve of the 65536 x 65536 grid.
uint32_t hilbert_key(uint32_t x, uint32_t y) {
  static const HilbertTables t;
  uint32_t d = 0;
  size_t state = 0;
  for (int chunk = kHilbertOrder / 4 - 1; chunk >= 0; --chunk) {
    const size_t in = ((x >> (4 * chunk)) & 15) << 4 | ((y >> (4 * chunk)) & 15);
    d = d << 8 | t.digits[state][in];
    state = t.next[state][in];
  }
  return d;
}

// Sorts (key << 32 | position) pairs by key, two passes of 16 bits.
void radix_sort(std::vector<uint64_t> &v) {
  std::vector<uint64_t> tmp(v.size());
  std::vector<uint32_t> count(size_t{1} << 16);
  for (int pass = 0; pass < 2; ++pass) {
    const int shift = 32 + 16 * pass;
    std::fill(count.begin(), count.end(), 0);
    for (uint64_t x : v) ++count[(x >> shift) & 0xFFFF];
    uint32_t sum = 0;
    for (uint32_t &c : count) {
      uint32_t n = c;
      c = sum;
      sum += n;
    }
    for (uint64_t x : v) tmp[count[(x >> shift) & 0xFFFF]++] = x;
    v.swap(tmp);
  }
}

}  // namespace

// The extents indexed at once: entries sorted along the curve, each level
// of nodes one array of boxes; node j of a level covers the kFanout nodes
// (or entries) from j * kFanout of the level below.
struct SpatialIndex::Packed {
  struct Entry {
    geom::Box box;       // the entity's extent
    int32_t index = 0;   // kNowhere once removed
  };
  std::vector<Entry> entries;
  std::vector<std::vector<geom::Box>> levels;  // levels[0]: boxes of groups of entries
  size_t live = 0;
  mutable bool bounds_known = false;
  mutable bool any = false;
  mutable geom::Box bounds_box;

  void build(std::vector<Entry> sorted) {
    entries = std::move(sorted);
    live = entries.size();
    levels.clear();
    bounds_known = false;
    if (entries.empty()) return;
    std::vector<geom::Box> level((entries.size() + kFanout - 1) / kFanout);
    for (size_t j = 0; j < level.size(); ++j) {
      level[j] = entries[j * kFanout].box;
      for (size_t k = j * kFanout + 1; k < std::min(entries.size(), (j + 1) * kFanout); ++k)
        include(level[j], entries[k].box);
    }
    levels.push_back(std::move(level));
    while (levels.back().size() > 1) {
      const std::vector<geom::Box> &below = levels.back();
      std::vector<geom::Box> up((below.size() + kFanout - 1) / kFanout);
      for (size_t j = 0; j < up.size(); ++j) {
        up[j] = below[j * kFanout];
        for (size_t k = j * kFanout + 1; k < std::min(below.size(), (j + 1) * kFanout); ++k) include(up[j], below[k]);
      }
      levels.push_back(std::move(up));
    }
  }

  // Visits the live entries under the nodes `meets` lets through.
  template <typename Meets>
  void query(const Meets &meets, std::vector<int32_t> &out) const {
    if (levels.empty()) return;
    struct Item {
      int level;
      size_t node;
    };
    Item stack[64 * kFanout];
    size_t top = 0;
    stack[top++] = {static_cast<int>(levels.size()) - 1, 0};
    while (top > 0) {
      const Item item = stack[--top];
      if (!meets(levels[static_cast<size_t>(item.level)][item.node])) continue;
      const size_t first = item.node * kFanout;
      if (item.level == 0) {
        const size_t last = std::min(entries.size(), first + kFanout);
        for (size_t k = first; k < last; ++k)
          if (entries[k].index >= 0 && meets(entries[k].box)) out.push_back(entries[k].index);
        continue;
      }
      const size_t last = std::min(levels[static_cast<size_t>(item.level) - 1].size(), first + kFanout);
      for (size_t k = last; k-- > first;) stack[top++] = {item.level - 1, k};
    }
  }

  bool bounds(geom::Box &out) const {
    if (!bounds_known) {
      any = false;
      for (const Entry &e : entries) {
        if (e.index < 0) continue;
        if (!any) bounds_box = e.box;
        include(bounds_box, e.box);
        any = true;
      }
      bounds_known = true;
    }
    if (any) out = bounds_box;
    return any;
  }
};

struct SpatialIndex::Tree {
  bgi::rtree<Value, bgi::rstar<kNodeCapacity>> rtree;
  std::unordered_map<int32_t, geom::Box> boxes;  // extents; the tree holds them grown
};

bool is_sub_entity(const db::Entity &entity) { return db::Drawing::is_sub_entity(entity.type); }

bool is_indexed(const db::Entity &entity) {
  return !entity.deleted && entity.space == db::Space::Model && !is_sub_entity(entity);
}

SpatialIndex::SpatialIndex(const db::Drawing &drawing)
    : drawing_(drawing), packed_(std::make_unique<Packed>()), tree_(std::make_unique<Tree>()) {}

SpatialIndex::~SpatialIndex() = default;

void SpatialIndex::rebuild() {
  stale_ = true;
  packed_ = std::make_unique<Packed>();
  tree_ = std::make_unique<Tree>();
  where_ = {};
}

void SpatialIndex::build() const {
  stale_ = false;
  const size_t n = drawing_.entities.size();
  // The extents the reader found: for an entity still as read, its extent.
  // The same array then holds every indexed entity's extent until the packed
  // tree is made from it.
  std::vector<geom::Box> boxes = std::move(drawing_.load_extents);
  drawing_.load_extents.clear();
  const size_t found = boxes.size();
  boxes.resize(n, geom::Box{std::numeric_limits<double>::quiet_NaN(), 0, 0, 0});
  tree_ = std::make_unique<Tree>();
  where_.assign(n, kNowhere);

  std::vector<int32_t> indexed;
  indexed.reserve(n);
  db::prefer_huge_pages_for(indexed);
  geom::Box all{};
  for (size_t i = 0; i < n; ++i) {
    const db::Entity &e = drawing_.entities[i];
    if (!is_indexed(e)) continue;
    const bool as_read = i < found && !e.modified && !std::isnan(boxes[i].minx);
    if (!as_read && !extent_forgetting_text(i, boxes[i])) continue;
    if (!finite(boxes[i])) continue;
    if (indexed.empty()) all = boxes[i];
    include(all, boxes[i]);
    indexed.push_back(static_cast<int32_t>(i));
  }

  // Along the curve through the centres, so that neighbours share nodes.
  std::vector<uint64_t> keys(indexed.size());
  const double w = all.maxx - all.minx, h = all.maxy - all.miny;
  const double cells = static_cast<double>((1u << kHilbertOrder) - 1);
  for (size_t k = 0; k < indexed.size(); ++k) {
    const geom::Box &b = boxes[static_cast<size_t>(indexed[k])];
    double cx = w > 0 ? ((b.minx + b.maxx) / 2 - all.minx) / w : 0;
    double cy = h > 0 ? ((b.miny + b.maxy) / 2 - all.miny) / h : 0;
    auto gx = static_cast<uint32_t>(std::clamp(cx, 0.0, 1.0) * cells);
    auto gy = static_cast<uint32_t>(std::clamp(cy, 0.0, 1.0) * cells);
    keys[k] = static_cast<uint64_t>(hilbert_key(gx, gy)) << 32 | static_cast<uint32_t>(indexed[k]);
  }
  indexed = {};
  radix_sort(keys);
  std::vector<Packed::Entry> sorted;
  sorted.reserve(keys.size());
  db::prefer_huge_pages_for(sorted);
  for (size_t k = 0; k < keys.size(); ++k) {
    const auto i = static_cast<int32_t>(keys[k] & 0xFFFFFFFFu);
    sorted.push_back({boxes[static_cast<size_t>(i)], i});
    where_[static_cast<size_t>(i)] = static_cast<int32_t>(k);
  }
  boxes = {};
  keys = {};
  packed_->build(std::move(sorted));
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
  if (index < 0 || static_cast<size_t>(index) >= where_.size()) return;
  const int32_t at = where_[static_cast<size_t>(index)];
  if (at >= 0) {
    packed_->entries[static_cast<size_t>(at)].index = kNowhere;
    --packed_->live;
    packed_->bounds_known = false;
  } else if (at == kInTree) {
    auto it = tree_->boxes.find(index);
    if (it != tree_->boxes.end()) {
      tree_->rtree.remove(Value(to_bbox(grown(it->second)), index));
      tree_->boxes.erase(it);
    }
  }
  where_[static_cast<size_t>(index)] = kNowhere;
}

void SpatialIndex::update(int32_t index) {
  if (stale_) return;
  if (index < 0 || static_cast<size_t>(index) >= drawing_.entities.size()) return;
  if (static_cast<size_t>(index) >= where_.size()) where_.resize(drawing_.entities.size(), kNowhere);
  remove(index);
  if (!is_indexed(drawing_.entities[index])) return;
  geom::Box box;
  if (!geom::entity_extent(drawing_, index, box) || !finite(box)) return;
  tree_->boxes[index] = box;
  tree_->rtree.insert(Value(to_bbox(grown(box)), index));
  where_[static_cast<size_t>(index)] = kInTree;
}

void SpatialIndex::query_box(const geom::Box &box, std::vector<int32_t> &out) const {
  if (stale_) build();
  // Everything within the touch distance is a candidate; the exact tests decide.
  constexpr double g = 2 * geom::kTouchDistance;
  const geom::Box near{box.minx - g, box.miny - g, box.maxx + g, box.maxy + g};
  packed_->query([&](const geom::Box &b) { return overlap(b, near); }, out);
  if (!tree_->rtree.empty()) tree_->rtree.query(bgi::intersects(to_bbox(box)), IndexOutput{&out});
}

void SpatialIndex::query_segment(geom::Vec2 a, geom::Vec2 b, std::vector<int32_t> &out) const {
  if (stale_) build();
  const geom::Segment s{a, b};
  packed_->query([&](const geom::Box &box) { return geom::segment_touches_box(s, box); }, out);
  if (!tree_->rtree.empty())
    tree_->rtree.query(bgi::intersects(BSegment(BPoint(a.x, a.y), BPoint(b.x, b.y))), IndexOutput{&out});
}

bool SpatialIndex::extent(int32_t index, geom::Box &out) const {
  if (stale_) build();
  if (index < 0 || static_cast<size_t>(index) >= where_.size()) return false;
  const int32_t at = where_[static_cast<size_t>(index)];
  if (at >= 0) {
    out = packed_->entries[static_cast<size_t>(at)].box;
    return true;
  }
  if (at != kInTree) return false;
  out = tree_->boxes.at(index);
  return true;
}

size_t SpatialIndex::size() const {
  if (stale_) build();
  return packed_->live + tree_->rtree.size();
}

bool SpatialIndex::bounds(geom::Box &out) const {
  if (stale_) build();
  geom::Box packed, tree;
  const bool have_packed = packed_->bounds(packed);
  const bool have_tree = !tree_->rtree.empty();
  if (have_tree) {
    const BBox b = tree_->rtree.bounds();
    constexpr double g = geom::kTouchDistance;  // as grown() widened each extent
    tree = {b.min_corner().get<0>() + g, b.min_corner().get<1>() + g, b.max_corner().get<0>() - g,
            b.max_corner().get<1>() - g};
  }
  if (!have_packed && !have_tree) return false;
  out = have_packed ? packed : tree;
  if (have_packed && have_tree) include(out, tree);
  return true;
}

}  // namespace host::select

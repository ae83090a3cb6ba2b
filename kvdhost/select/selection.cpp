// The selection modes over the spatial index and exact shape tests, and the
// store of selection sets.
#include "kvdhost/select/selection.h"

#include <algorithm>

namespace host::select {
namespace {

// Windows take exactly this many points; the fence and polygon counts below are minimums.
constexpr size_t kWindowPoints = 2;
constexpr size_t kFenceMinPoints = 2;
constexpr size_t kPolygonMinPoints = 3;

enum class Mode { All, Window, Crossing, Fence, CrossingPolygon, WindowPolygon, Unknown };

Mode parse_mode(std::string_view text) {
  std::string m(text);
  for (char &c : m)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (m == "X") return Mode::All;
  if (m == "W") return Mode::Window;
  if (m == "C") return Mode::Crossing;
  if (m == "F") return Mode::Fence;
  if (m == "CP") return Mode::CrossingPolygon;
  if (m == "WP") return Mode::WindowPolygon;
  return Mode::Unknown;
}

// Needs at least one point, which the count check in select ensures before calling it.
geom::Box bounds(const std::vector<geom::Vec2> &points) {
  geom::Box b{points[0].x, points[0].y, points[0].x, points[0].y};
  for (geom::Vec2 p : points)
    b = {std::min(b.minx, p.x), std::min(b.miny, p.y), std::max(b.maxx, p.x), std::max(b.maxy, p.y)};
  return b;
}

}  // namespace

// Keeps a reference, so the drawing must outlive the engine. The index is not built here but at
// the first geometric query, so a host that only uses "X" never pays for it.
SelectionEngine::SelectionEngine(const db::Drawing &drawing) : drawing_(drawing), index_(drawing) {}

// Mode, point count and filter are checked before any entity is looked at, so a refused call
// leaves `out` empty. "X" then scans the entities directly; the other modes take candidates from
// the index, test them exactly and apply the filter last.
bool SelectionEngine::select(std::string_view mode_text, const std::vector<geom::Vec2> &points,
                             const std::vector<db::Group> &filter_groups, std::vector<int32_t> &out,
                             std::string &error) const {
  out.clear();
  Mode mode = parse_mode(mode_text);
  if (mode == Mode::Unknown) {
    error = "ssget: unknown selection mode \"" + std::string(mode_text) + "\"";
    return false;
  }
  bool window = mode == Mode::Window || mode == Mode::Crossing;
  bool polygon = mode == Mode::CrossingPolygon || mode == Mode::WindowPolygon;
  if ((window && points.size() != kWindowPoints) || (mode == Mode::Fence && points.size() < kFenceMinPoints) ||
      (polygon && points.size() < kPolygonMinPoints)) {
    error = "ssget: mode \"" + std::string(mode_text) + "\" got " + std::to_string(points.size()) +
            " points, which is not enough or too many";
    return false;
  }
  Filter filter;
  if (!filter.compile(filter_groups, error)) return false;

  if (mode == Mode::All) {
    for (size_t i = 0; i < drawing_.entities.size(); ++i) {
      const db::Entity &e = drawing_.entities[i];
      // The geometric modes get these exclusions from the index, but this scan has to make them
      // itself.
      if (e.deleted || e.space == db::Space::Block || is_sub_entity(e)) continue;
      if (filter.matches(e)) out.push_back(static_cast<int32_t>(i));
    }
    return true;
  }

  std::vector<int32_t> candidates;
  geom::Box window_box = window ? geom::box_of(points[0], points[1]) : bounds(points);
  if (mode == Mode::Fence) {
    // n points make n - 1 segments, with none from the last point back to the first. An entity
    // near two segments is appended twice.
    for (size_t i = 0; i + 1 < points.size(); ++i) index_.query_segment(points[i], points[i + 1], candidates);
  } else {
    index_.query_box(window_box, candidates);
  }
  // The index answers in its own order; drawing order is entity order.
  std::sort(candidates.begin(), candidates.end());
  // unique only drops neighbours that are equal, so it depends on the sort: 7, 3, 7 becomes 3, 7,
  // 7 and then 3, 7.
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

  for (int32_t i : candidates) {
    geom::Box extent;
    // Gives the entity's real extent. The index stores it grown by the touch distance, so a
    // candidate may lie just outside the query and still needs the tests below.
    if (!index_.extent(i, extent)) continue;
    // For the polygon modes window_box is the polygon's bounding box, so this is only a first test
    // there.
    bool inside_window = geom::box_within(extent, window_box);
    bool hit = false;
    switch (mode) {
      // The extent alone settles a window, so no shape has to be built.
      case Mode::Window: hit = inside_window; break;
      case Mode::Crossing:
        hit = inside_window || geom::shape_touches_box(geom::entity_shape(drawing_, i), window_box);
        break;
      case Mode::Fence: hit = geom::shape_crosses_fence(geom::entity_shape(drawing_, i), points); break;
      case Mode::CrossingPolygon: hit = geom::shape_touches_polygon(geom::entity_shape(drawing_, i), points); break;
      // A shape inside the polygon also lies within its bounding box, so the costlier shape test
      // is skipped for extents that stick out.
      case Mode::WindowPolygon:
        hit = inside_window && geom::shape_inside_polygon(geom::entity_shape(drawing_, i), points);
        break;
      default: break;
    }
    // The filter may have to list all the entity's groups, so it runs only on geometric hits.
    if (hit && filter.matches(drawing_.entities[i])) out.push_back(i);
  }
  return true;
}

// Call it after the drawing has changed, since the index reads the entity's new state. An index
// outside the drawing is ignored.
void SelectionEngine::entity_changed(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= drawing_.entities.size()) return;
  const db::Entity &e = drawing_.entities[index];
  if (e.space == db::Space::Block) {
    // Only marks the index as outdated; the next query pays for the build, so a run of block edits
    // costs one build.
    index_.rebuild();
    return;
  }
  // An attribute or vertex changes its owner's shape: the nearest INSERT or
  // POLYLINE before it.
  int32_t owner = index;
  while (owner >= 0 && is_sub_entity(drawing_.entities[owner])) --owner;
  // With a POLYLINE at 4 and its vertices at 5 to 7, a change to 7 walks back to 4 and updates
  // that extent. The walk ends at -1 when no owner precedes the entity.
  if (owner != index && owner >= 0) index_.update(owner);
  index_.update(index);
}

int64_t SelectionSets::create() {
  int64_t id = next_id_++;
  // Looking up a new key in the map inserts an empty set.
  sets_[id];
  return id;
}

int64_t SelectionSets::create(const std::vector<int32_t> &members) {
  int64_t id = create();
  // Goes through add, so 5, 2, 5 becomes 5, 2.
  for (int32_t e : members) add(id, e);
  return id;
}

bool SelectionSets::exists(int64_t id) const { return sets_.count(id) != 0; }

bool SelectionSets::add(int64_t id, int32_t entity) {
  auto it = sets_.find(id);
  if (it == sets_.end()) return false;
  // The hash set finds duplicates quickly and the vector keeps the order. Both must hold the same
  // entities, so each change has to touch both.
  if (it->second.members.insert(entity).second) it->second.order.push_back(entity);
  return true;
}

bool SelectionSets::remove(int64_t id, int32_t entity) {
  auto it = sets_.find(id);
  if (it == sets_.end() || it->second.members.erase(entity) == 0) return false;
  auto &order = it->second.order;
  // The entity was in the hash set, so find cannot return end() here. The search and the shift
  // take time proportional to the set's length.
  order.erase(std::find(order.begin(), order.end(), entity));
  return true;
}

bool SelectionSets::contains(int64_t id, int32_t entity) const {
  auto it = sets_.find(id);
  return it != sets_.end() && it->second.members.count(entity) != 0;
}

int64_t SelectionSets::length(int64_t id) const {
  auto it = sets_.find(id);
  return it == sets_.end() ? -1 : static_cast<int64_t>(it->second.order.size());
}

// A negative position is refused before the cast to size_t would make it huge. `entity` is left
// untouched on failure.
bool SelectionSets::member_at(int64_t id, int64_t position, int32_t &entity) const {
  auto it = sets_.find(id);
  if (it == sets_.end() || position < 0 || position >= static_cast<int64_t>(it->second.order.size())) return false;
  entity = it->second.order[static_cast<size_t>(position)];
  return true;
}

// The pointer leads into the stored set: later add and remove calls show through it, and it is
// dangling once that set is freed. Creating or freeing other sets doesn't move it, as map elements
// stay in place.
const std::vector<int32_t> *SelectionSets::members(int64_t id) const {
  auto it = sets_.find(id);
  return it == sets_.end() ? nullptr : &it->second.order;
}

// next_id_ is not turned back, so the id is not given out again.
bool SelectionSets::free(int64_t id) { return sets_.erase(id) != 0; }

}  // namespace host::select

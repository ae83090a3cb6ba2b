// Making the scene: each entity through the geometry's shapes, texts by
// their boxes, block references as placements of their block's parts.
#include "kvdhost/render/scene.h"

#include <algorithm>
#include <cmath>

#include "cp932/cp932.h"
#include "kvdhost/dxf/tables.h"
#include "kvdhost/geom/hatch.h"
#include "kvdhost/render/mtext.h"
#include "kvdhost/render/palette.h"
#include "kvdhost/render/strokes.h"
#include "kvdhost/render/text_place.h"

namespace host::render {
namespace {

// Turns the drawing's entities into flat arrays that can be drawn without reading the entities
// again. An item or a block owns a run of consecutive parts, and a part names a run in the array
// of its kind: segments, arcs, curves, points, areas, texts or instances. A block's parts are made
// once for each linetype passed into it and shown through instances that carry a placement. Since
// runs must stay unbroken, the blocks an entity needs are made before its own first part is added.
// A full rebuild fills everything; a single change appends new parts and abandons the old ones
// until too many have gathered.
constexpr const char *kLayerZero = "0";
constexpr int kMaxBlockDepth = 32;             // blocks nested deeper than this are not drawn
constexpr size_t kKeptDroppedParts = 1 << 20;  // parts of remade items left before all is made again
constexpr uint8_t kNotMade = 0, kBeingMade = 1, kMade = 2;
// ATTRIB and ATTDEF flags (group 70).
constexpr int64_t kInvisible = 1, kConstant = 2;
// Line weights (group 370): hundredths of a millimetre, or by layer.
constexpr int64_t kWeightByLayer = -1, kMaxWeight = 211;
// Pattern pieces of one hatch at most; a finer pattern reads as filled and is filled.
constexpr size_t kMaxHatchPieces = 200'000;

// The types the scene draws (ATTRIB, VERTEX and SEQEND with their owner;
// VIEWPORT belongs to paper space).
bool drawn_type(const std::string &type) {
  static const char *const kDrawn[] = {"LINE",   "ARC",    "CIRCLE", "LWPOLYLINE", "POLYLINE",  "SOLID",
                                       "TRACE",  "3DFACE", "POINT",  "ELLIPSE",    "SPLINE",    "LEADER",
                                       "TEXT",   "ATTDEF", "MTEXT",  "INSERT",     "DIMENSION", "HATCH",
                                       "ATTRIB", "VERTEX", "SEQEND", "VIEWPORT"};
  for (const char *t : kDrawn)
    if (type == t) return true;
  return false;
}

int64_t integer_of(const db::Entity &e, int code, int64_t fallback) {
  const db::Group *g = e.find(code);
  // A group holding a string or a point counts as absent; a real is cut towards zero.
  if (!g || g->kind == db::ValueKind::String || g->kind == db::ValueKind::Point) return fallback;
  return g->kind == db::ValueKind::Real ? static_cast<int64_t>(g->real) : g->integer;
}

std::string layer_name(const db::Entity &e) {
  const db::Group *g = e.find(8);
  return g && g->kind == db::ValueKind::String ? g->text : std::string(kLayerZero);
}

bool is_reference(const std::string &type) { return type == "INSERT" || type == "DIMENSION"; }

constexpr const char *kByBlockName = "BYBLOCK";

// Group 6, upper-cased; empty when none.
std::string linetype_name(const db::Entity &e) {
  const db::Group *g = e.find(6);
  return g && g->kind == db::ValueKind::String ? cp932::upper(g->text) : std::string();
}

}  // namespace

Scene::Scene(const db::Drawing &drawing, const select::SpatialIndex &index) : drawing_(drawing), index_(index) {
  rebuild();
}

const db::Entity &Scene::entity(int32_t index) const { return drawing_.entities[index]; }

// The layer, style and linetype tables are read here and nowhere else, so a change to them needs a
// rebuild. They come first because build_item looks things up in them. The arrays are emptied
// together, as parts, areas and curves hold offsets into one another's storage.
void Scene::rebuild() {
  layers_.clear();
  for (const dxf::Layer &l : dxf::read_layers(drawing_))
    layers_[cp932::upper(l.name)] = {aci_colour(l.colour), static_cast<int16_t>(l.weight), l.off, l.frozen, l.linetype};
  styles_ = text_styles_of(drawing_);
  linetypes_ = linetypes_of(drawing_);
  not_drawn_.clear();
  for (const db::Entity &e : drawing_.entities)
    if (!e.deleted && e.space != db::Space::Paper && !drawn_type(e.type)) ++not_drawn_[e.type];
  items_.assign(drawing_.entities.size(), Item{});
  parts_.clear();
  segments_.clear();
  arcs_.clear();
  curves_.clear();
  curve_points_.clear();
  points_.clear();
  areas_.clear();
  area_corners_.clear();
  texts_.clear();
  instances_.clear();
  blocks_.assign(drawing_.blocks.size(), BlockParts{});
  block_state_.assign(drawing_.blocks.size(), kNotMade);
  block_height_.assign(drawing_.blocks.size(), 0);
  // The first slots stand for the drawing's blocks one to one, each its own source with no
  // linetype passed in. block_for appends its variants after them.
  block_source_.resize(drawing_.blocks.size());
  for (size_t b = 0; b < block_source_.size(); ++b) block_source_[b] = static_cast<int32_t>(b);
  block_linetype_.assign(drawing_.blocks.size(), std::string());
  block_variants_.clear();
  takes_linetype_.assign(drawing_.blocks.size(), false);
  // A nested INSERT whose linetype is BYBLOCK marks its block as well, which is how a linetype
  // travels down through several levels.
  for (size_t b = 0; b < drawing_.blocks.size(); ++b)
    for (int32_t i : drawing_.blocks[b].entities)
      if (i >= 0 && static_cast<size_t>(i) < drawing_.entities.size() && linetype_name(entity(i)) == kByBlockName)
        takes_linetype_[b] = true;
  dropped_parts_ = 0;
  for (size_t i = 0; i < items_.size(); ++i) build_item(static_cast<int32_t>(i));
}

// build_item takes the extent from the spatial index, so the index must already know of the change
// when this is called. A changed sub-entity, such as a vertex, remakes the item of its owner.
void Scene::entity_changed(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= drawing_.entities.size()) return;
  const db::Entity &e = entity(index);
  // Any reference may show a block's entity: everything is made again.
  if (e.space == db::Space::Block) {
    rebuild();
    return;
  }
  if (db::Drawing::is_sub_entity(e.type)) index = owner_of(index);
  if (index < 0) return;
  if (items_.size() < drawing_.entities.size()) items_.resize(drawing_.entities.size());
  // Counted before build_item resets the item and its part count. The old parts stay in parts_
  // with no item naming them.
  dropped_parts_ += items_[index].part_count;
  build_item(index);
  // Both limits must be passed. With 1,500,000 parts the fixed limit of 1,048,576 decides; with
  // 3,000,000 more than half, 1,500,000, must be abandoned, so a large scene is not remade too
  // often.
  if (dropped_parts_ > kKeptDroppedParts && dropped_parts_ > parts_.size() / 2) rebuild();
}

// Walks back to the nearest entity that is not a sub-entity, relying on sub-entities being stored
// right after their owner; gives -1 when there is none.
int32_t Scene::owner_of(int32_t index) const {
  while (index >= 0 && db::Drawing::is_sub_entity(entity(index).type)) --index;
  return index;
}

LayerLook Scene::layer(const std::string &name) const {
  // Keys are stored in upper case, so the name must be raised the same way. An unknown layer
  // counts as visible and white.
  auto it = layers_.find(cp932::upper(name));
  if (it != layers_.end()) return it->second;
  return {aci_colour(kWhite), 0, false, false, {}};
}

bool Scene::item_shown(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < items_.size() && items_[index].shown;
}

bool Scene::extent(geom::Box &out) const { return index_.bounds(out); }

// A colour that depends on the placement is marked in `from` instead of being settled, because one
// set of block parts serves many references. Inside a block, BYLAYER on layer 0 means the
// reference's layer; on another layer it is that layer's own colour.
Paint Scene::paint_of(const db::Entity &e, bool in_block) const {
  const std::string layer_of = layer_name(e);
  const bool zero = in_block && layer_of == kLayerZero;
  Paint paint;
  paint.on_reference_layer = zero;
  const int64_t number = integer_of(e, 62, kByLayer);
  const db::Group *true_colour = e.find(420);
  // A true colour wins over a colour number, except over BYBLOCK. Only its low 24 bits are used,
  // and the alpha is set to opaque.
  if (true_colour && number != kByBlock && true_colour->kind != db::ValueKind::String) {
    paint.colour = 0xFF000000 | static_cast<QRgb>(integer_of(e, 420, 0) & 0xFFFFFF);
  } else if (number == kByBlock) {
    paint.colour = aci_colour(kWhite);
    if (in_block) paint.from = ColourFrom::Reference;
  } else if (number == kByLayer) {
    paint.colour = layer(layer_of).colour;
    if (zero) paint.from = ColourFrom::ReferenceLayer;
  } else {
    // The sign is dropped: -3 is drawn in colour 3.
    paint.colour = aci_colour(static_cast<int>(std::abs(number)));
  }
  const int64_t weight = integer_of(e, 370, kWeightByLayer);
  // A weight of 25 is kept as 25 and -1 takes the layer's weight; 0, -2 or 212 leave the default
  // of Paint.
  if (weight > 0 && weight <= kMaxWeight) paint.weight = static_cast<int16_t>(weight);
  if (weight == kWeightByLayer) paint.weight = layer(layer_of).weight;
  return paint;
}

// The item is reset first, so an early return leaves nothing of its former parts behind.
void Scene::build_item(int32_t index) {
  Item &item = items_[index];
  item = Item{};
  geom::Box box;
  if (!index_.extent(index, box)) return;  // not drawn in model space
  const db::Entity &e = entity(index);
  const LayerLook look = layer(layer_name(e));
  // An INSERT on a layer that is off still shows what lies on other layers.
  if (look.frozen || (look.off && !is_reference(e.type))) return;
  // Called only for its effect of making the block and those nested in it. Made later, inside
  // append_parts, their parts would land in the middle of this item's run and be taken for its
  // own.
  if (is_reference(e.type)) block_for(e, {}, true, 0);
  item.box = box;
  item.first_part = static_cast<uint32_t>(parts_.size());
  item.part_count = append_parts(index, false, {});
  // An MTEXT's box is the one its lines were laid out in.
  if (e.type == "MTEXT") {
    // True because the box already holds the index's extent: the laid-out texts widen it instead
    // of starting a new one.
    bool any = true;
    grow_box(item.box, any, item.first_part, item.part_count);
  }
  item.dot = paint_of(e, false).colour;
  item.shown = item.part_count > 0;
}

// Makes the parts of a slot, inner blocks first. Meeting a block that is still being made means it
// contains itself, directly or through others, and that inner reference is left out. A block
// refused for its depth stays unmade, so a shallower reference can still make it.
bool Scene::build_block(int32_t block, int depth) {
  if (block_state_[block] == kMade) return true;
  if (block_state_[block] == kBeingMade || depth >= kMaxBlockDepth) return false;
  block_state_[block] = kBeingMade;
  const db::Block &definition = drawing_.blocks[block_source_[block]];
  // A copy, not a reference: block_for below may append to block_linetype_ and move its strings.
  const std::string linetype = block_linetype_[block];
  // The blocks it shows are made first, so that its own parts stay together.
  int height = 0;
  for (int32_t i : definition.entities) {
    if (i < 0 || static_cast<size_t>(i) >= drawing_.entities.size() || !is_reference(entity(i).type)) continue;
    const int32_t inner = block_for(entity(i), linetype, true, depth + 1);
    // Height counts the levels beneath: a block of plain entities has 0, a block showing that one
    // has 1. Inner blocks that could not be made do not count.
    if (inner >= 0) height = std::max(height, block_height_[inner] + 1);
  }
  block_height_[block] = height;
  BlockParts parts;
  parts.first_part = static_cast<uint32_t>(parts_.size());
  for (int32_t i : definition.entities) {
    if (i < 0 || static_cast<size_t>(i) >= drawing_.entities.size()) continue;
    const db::Entity &e = entity(i);
    if (e.deleted || db::Drawing::is_sub_entity(e.type)) continue;
    parts.part_count += append_parts(i, true, linetype);
  }
  // Inner blocks already have their boxes by now, so the instances among these parts can be
  // measured through them.
  grow_box(parts.box, parts.has_box, parts.first_part, parts.part_count);
  if (parts.part_count > 0) parts.dot = parts_[parts.first_part].paint;
  blocks_[block] = parts;
  block_state_[block] = kMade;
  return true;
}

// `since` is the size of parts_ when the entity began. Parts before it are never grown, as they
// belong to another item or block, which would then draw this entity too.
void Scene::add_part(Part::Kind kind, const Paint &paint, uint32_t first, uint32_t count, uint32_t since,
                     Part::Role role, float pattern_step) {
  if (count == 0) return;
  // Pattern parts are never merged, as each carries its own step.
  if (role != Part::Plain) {
    parts_.push_back({kind, role, paint, first, count, pattern_step});
    return;
  }
  // The entity's previous part of this kind and paint just grows.
  if (parts_.size() > since) {
    // After a part with first 10 and count 4, a run of the same kind and paint starting at 14 only
    // raises the count. A gap in the array or any difference in paint starts a new part.
    Part &last = parts_.back();
    if (last.kind == kind && last.role == Part::Plain && last.paint.colour == paint.colour &&
        last.paint.from == paint.from && last.paint.on_reference_layer == paint.on_reference_layer &&
        last.paint.weight == paint.weight && last.first + last.count == first) {
      last.count += count;
      return;
    }
  }
  parts_.push_back({kind, Part::Plain, paint, first, count, 0});
}

// Gives the linetype that BYBLOCK parts inside the referenced block take. BYBLOCK on the reference
// hands on what it received from outside, and BYLAYER or no name takes its layer's. An empty
// result stands for a continuous line.
std::string Scene::passed_linetype(const db::Entity &reference, const std::string &outer) const {
  std::string name = linetype_name(reference);
  if (name == kByBlockName) return outer;
  if (name.empty() || name == "BYLAYER") name = cp932::upper(layer(layer_name(reference)).linetype);
  return name == "CONTINUOUS" || name == kByBlockName ? std::string() : name;
}

// Returns the slot in blocks_ that shows this reference, or -1. With `make` false it appends
// nothing and finds only blocks already made, so it can be called in the middle of a run of parts.
int32_t Scene::block_for(const db::Entity &reference, const std::string &outer, bool make, int depth) {
  const db::Block *block = geom::referenced_block(drawing_, reference);
  if (!block) return -1;
  auto slot = static_cast<int32_t>(block - drawing_.blocks.data());
  // A block of its own for each linetype its BYBLOCK parts are drawn in.
  const std::string linetype = passed_linetype(reference, outer);
  // Blocks without BYBLOCK linetypes look the same under every reference and share one slot.
  // Otherwise two references passing DASHED share one variant, and one passing HIDDEN gets
  // another.
  if (!linetype.empty() && takes_linetype_[slot]) {
    const auto key = std::make_pair(slot, linetype);
    auto it = block_variants_.find(key);
    if (it == block_variants_.end()) {
      if (!make) return -1;
      it = block_variants_.emplace(key, static_cast<int32_t>(blocks_.size())).first;
      // These five arrays grow in step, so that the new slot is valid in all of them.
      // takes_linetype_ does not grow, as it is asked only about the drawing's own slots.
      blocks_.emplace_back();
      block_state_.push_back(kNotMade);
      block_height_.push_back(0);
      block_source_.push_back(slot);
      block_linetype_.push_back(linetype);
    }
    slot = it->second;
  }
  if (make) return build_block(slot, depth) ? slot : -1;
  return block_state_[slot] == kMade ? slot : -1;
}

// Returns how many parts were added, which can be fewer than the runs appended, since add_part
// merges them. The caller must have made any referenced block beforehand.
uint32_t Scene::append_parts(int32_t index, bool in_block, const std::string &byblock_linetype) {
  const db::Entity &e = entity(index);
  const auto since = static_cast<uint32_t>(parts_.size());
  const std::string layer_of = layer_name(e);
  const LayerLook look = layer(layer_of);
  const bool zero = in_block && layer_of == kLayerZero;
  // Layer 0 inside a block is not tested here, as such an entity follows the layer of each
  // reference, which is not known yet. A reference on a layer that is off goes on, while a frozen
  // layer drops it whole.
  if (in_block && !zero && (look.frozen || (look.off && !is_reference(e.type)))) return 0;
  const Paint paint = paint_of(e, in_block);

  if (e.type == "TEXT" || e.type == "ATTDEF") {
    const int64_t flags = integer_of(e, 70, 0);
    // A block's attribute definitions show only when constant.
    if (e.type == "ATTDEF" && (!(flags & kConstant) || (flags & kInvisible))) return 0;
    append_text(e, paint, since);
  } else if (is_reference(e.type)) {
    append_reference(index, e, paint, look, zero, since, byblock_linetype);
  } else if (e.type == "HATCH") {
    append_hatch(e, paint, since);
  } else if (e.type == "MTEXT") {
    append_mtext(e, paint, since);
  } else if (auto bands = polyline_bands(drawing_, index); !bands.empty()) {
    // Each band filled on its own: where they overlap at a corner they stay filled.
    for (auto &band : bands) append_outlines({std::move(band)}, paint, since);
  } else {
    const std::vector<double> pattern = pattern_of(drawing_, e, look.linetype, linetypes_, byblock_linetype);
    // Splines and ellipses as the curves they are; dashed ones are dashed along their flattened points.
    const bool curve = pattern.empty() && (e.type == "SPLINE" || e.type == "ELLIPSE");
    // When append_curve finds no complete piece it has added nothing, and the entity goes on to be
    // drawn from its flattened shape.
    if (curve && append_curve(e.type == "SPLINE" ? geom::spline_pieces(geom::spline_of(e)) : geom::ellipse_pieces(e),
                              paint, since))
      return static_cast<uint32_t>(parts_.size()) - since;
    geom::Shape shape = geom::entity_shape(drawing_, index);
    dash_shape(shape, pattern);
    // Added after the dashing, so the arrow is not broken up by the pattern.
    if (e.type == "LEADER") add_leader_arrow(drawing_, e, shape);
    append_shape(shape, paint, since);
  }
  return static_cast<uint32_t>(parts_.size()) - since;
}

void Scene::append_reference(int32_t index, const db::Entity &e, const Paint &paint, const LayerLook &look, bool zero,
                             uint32_t since, const std::string &byblock_linetype) {
  // Made before this entity's parts began: never made here.
  if (const int32_t b = block_for(e, byblock_linetype, false, 0); b >= 0) {
    // build_block accepts a block already made at whatever depth it is met, so a deep chain can
    // build up when its inner blocks were made first. The height test catches that: with a height
    // of 32 no instance is added.
    if (block_height_[b] < kMaxBlockDepth) {
      Instance instance;
      instance.block = b;
      instance.colour = paint;
      // A reference that itself lies on layer 0 of a block has no settled layer colour, so the
      // question passes on to the reference outside it. A layer that is off does not remove the
      // instance; it is recorded in layer_off.
      instance.layer_colour = {look.colour, zero ? ColourFrom::ReferenceLayer : ColourFrom::Own, zero};
      instance.on_layer_zero = zero;
      instance.layer_off = !zero && look.off;
      const auto first = static_cast<uint32_t>(instances_.size());
      // A DIMENSION's picture is drawn where it stands.
      const std::vector<geom::Affine> places =
          e.type == "INSERT" ? geom::insert_placements(drawing_, e) : std::vector<geom::Affine>{geom::Affine{}};
      for (const geom::Affine &place : places) {
        instance.place = place;
        instances_.push_back(instance);
      }
      add_part(Part::Instances, paint, first, static_cast<uint32_t>(places.size()), since);
    }
  }
  if (e.type != "INSERT") return;
  // The attributes that follow, each on its own layer; BYBLOCK ones take the INSERT's colour.
  for (size_t j = static_cast<size_t>(index) + 1; j < drawing_.entities.size(); ++j) {
    const db::Entity &a = entity(static_cast<int32_t>(j));
    if (a.type != "ATTRIB") break;
    if (a.deleted || (integer_of(a, 70, 0) & kInvisible) || layer(layer_name(a)).hidden()) continue;
    Paint attribute = paint_of(a, false);
    if (integer_of(a, 62, kByLayer) == kByBlock) attribute = paint;
    append_text(a, attribute, since);
  }
}

void Scene::append_shape(const geom::Shape &shape, const Paint &paint, uint32_t since) {
  auto first = static_cast<uint32_t>(segments_.size());
  segments_.insert(segments_.end(), shape.segments.begin(), shape.segments.end());
  add_part(Part::Segments, paint, first, static_cast<uint32_t>(shape.segments.size()), since);
  first = static_cast<uint32_t>(arcs_.size());
  arcs_.insert(arcs_.end(), shape.arcs.begin(), shape.arcs.end());
  add_part(Part::Arcs, paint, first, static_cast<uint32_t>(shape.arcs.size()), since);
  first = static_cast<uint32_t>(points_.size());
  points_.insert(points_.end(), shape.points.begin(), shape.points.end());
  add_part(Part::Points, paint, first, static_cast<uint32_t>(shape.points.size()), since);
  first = static_cast<uint32_t>(areas_.size());
  for (const auto &outline : shape.areas) {
    // The offset is taken before the corners are inserted. With 100 corners stored, outlines of 4
    // and 3 corners become 100, 4 and 104, 3.
    areas_.push_back({static_cast<uint32_t>(area_corners_.size()), static_cast<uint32_t>(outline.size())});
    area_corners_.insert(area_corners_.end(), outline.begin(), outline.end());
  }
  add_part(Part::Areas, paint, first, static_cast<uint32_t>(shape.areas.size()), since);
}

bool Scene::append_curve(const geom::BezierPieces &pieces, const Paint &paint, uint32_t since) {
  const auto size = static_cast<size_t>(pieces.degree) + 1;
  if (pieces.points.size() < size) return false;
  const auto first = static_cast<uint32_t>(curves_.size());
  // Pieces do not share end points. Degree 3 takes 4 points each, so 8 points give curves starting
  // at 0 and 4 past what is stored; points left over at the end belong to no curve. The offsets
  // count on the points being inserted after this loop.
  for (size_t k = 0; k + size <= pieces.points.size(); k += size)
    curves_.push_back({static_cast<uint32_t>(curve_points_.size() + k), pieces.degree});
  curve_points_.insert(curve_points_.end(), pieces.points.begin(), pieces.points.end());
  add_part(Part::Curves, paint, first, static_cast<uint32_t>(curves_.size() - first), since);
  return true;
}

void Scene::append_text(const db::Entity &text, const Paint &paint, uint32_t since) {
  TextRun run;
  if (!place_text(text, styles_, run)) return;
  const auto first = static_cast<uint32_t>(texts_.size());
  texts_.push_back(std::move(run));
  add_part(Part::Texts, paint, first, 1, since);
}

// The outlines of one call are joined into one figure by marking each to join the next.
void Scene::append_outlines(const std::vector<std::vector<geom::Vec2>> &outlines, const Paint &paint, uint32_t since) {
  const auto first = static_cast<uint32_t>(areas_.size());
  for (const auto &outline : outlines) {
    areas_.push_back({static_cast<uint32_t>(area_corners_.size()), static_cast<uint32_t>(outline.size()), true});
    area_corners_.insert(area_corners_.end(), outline.begin(), outline.end());
  }
  if (areas_.size() == first) return;
  // Ends the figure. add_part may merge the next call's areas into the same part, and without this
  // the two figures would run together, as with the bands of a polyline.
  areas_.back().joins_next = false;
  add_part(Part::Areas, paint, first, static_cast<uint32_t>(areas_.size() - first), since);
}

void Scene::append_hatch(const db::Entity &e, const Paint &paint, uint32_t since) {
  geom::Hatch hatch = geom::read_hatch(e);
  // A -z extrusion mirrors the hatch's own coordinates in x.
  const db::Group *extrusion = e.find(210);
  const bool mirrored = extrusion && extrusion->kind == db::ValueKind::Point && extrusion->point[2] < 0;
  auto place = [mirrored](geom::Vec2 &p) {
    if (mirrored) p.x = -p.x;
  };
  std::vector<geom::Segment> pieces;
  // The pattern is cut in the hatch's own coordinates, so this must come before the loops are
  // mirrored; the pieces are mirrored by themselves further down. A solid hatch, or one for which
  // this call fails, is filled instead.
  const bool lines = !hatch.solid && geom::hatch_pattern_segments(hatch, kMaxHatchPieces, pieces);
  for (auto &loop : hatch.loops)
    for (geom::Vec2 &p : loop) place(p);
  if (!lines) {
    append_outlines(hatch.loops, paint, since);
    return;
  }
  for (geom::Segment &piece : pieces) place(piece.a), place(piece.b);
  const auto step = static_cast<float>(geom::hatch_line_step(hatch));
  const auto first = static_cast<uint32_t>(segments_.size());
  segments_.insert(segments_.end(), pieces.begin(), pieces.end());
  add_part(Part::Segments, paint, first, static_cast<uint32_t>(pieces.size()), since, Part::PatternLines, step);
  const auto first_area = static_cast<uint32_t>(areas_.size());
  // Passing the present size of parts_ keeps the outlines from merging into an earlier part, so
  // parts_.back() is this hatch's fill alone. When no area was added, back() would be some other
  // part, hence the test before its role is changed.
  append_outlines(hatch.loops, paint, static_cast<uint32_t>(parts_.size()));
  if (areas_.size() > first_area) {
    parts_.back().role = Part::PatternFill;
    parts_.back().pattern_step = step;
  }
}

void Scene::append_mtext(const db::Entity &e, const Paint &paint, uint32_t since) {
  for (MtextPiece &piece : lay_out_mtext(e, styles_)) {
    Paint own = paint;
    // A colour set within the text replaces the entity's, even one taken from the reference, but
    // the piece still lies on the entity's layer and keeps that mark.
    if (piece.colour) own = {*piece.colour, ColourFrom::Own, paint.on_reference_layer};
    const auto first = static_cast<uint32_t>(texts_.size());
    texts_.push_back(std::move(piece.run));
    add_part(Part::Texts, own, first, 1, since);
  }
}

// Widens the box by the given parts. A false has_box means that nothing is in it yet, and it stays
// false when the parts hold no geometry.
void Scene::grow_box(geom::Box &box, bool &has_box, uint32_t first_part, uint32_t count) const {
  for (uint32_t p = first_part; p < first_part + count; ++p) {
    const Part &part = parts_[p];
    for (uint32_t k = part.first; k < part.first + part.count; ++k) {
      switch (part.kind) {
        case Part::Segments:
          geom::extend_box(box, has_box, segments_[k].a);
          geom::extend_box(box, has_box, segments_[k].b);
          break;
        case Part::Arcs: {
          const geom::Box a = geom::arc_extent(arcs_[k]);
          geom::extend_box(box, has_box, {a.minx, a.miny});
          geom::extend_box(box, has_box, {a.maxx, a.maxy});
          break;
        }
        case Part::Points: geom::extend_box(box, has_box, points_[k]); break;
        case Part::Curves:
          // The curve lies within its control points.
          for (int i = 0; i <= curves_[k].degree; ++i)
            geom::extend_box(box, has_box, curve_points_[curves_[k].first + static_cast<uint32_t>(i)].at);
          break;
        case Part::Areas:
          for (uint32_t v = areas_[k].first; v < areas_[k].first + areas_[k].count; ++v)
            geom::extend_box(box, has_box, area_corners_[v]);
          break;
        case Part::Texts: {
          // Its width is known once measured: the box reaches that far on either side.
          const TextRun &t = texts_[k];
          const double height = std::hypot(t.along.x, t.along.y);
          if (!(height > 0)) break;
          // Expresses the width in lengths of `along`: with a length of 2 and an estimated width
          // of 10, w is 5, and the corners lie 10 units to each side of the text's point.
          const double w = estimated_width(t) / height;
          for (double sx : {-w, w})
            for (double sy : {-1.0, 1.0})
              geom::extend_box(box, has_box,
                               {t.at.x + t.along.x * sx + t.up.x * sy, t.at.y + t.along.y * sx + t.up.y * sy});
          break;
        }
        case Part::Instances: {
          const Instance &in = instances_[k];
          const BlockParts &inner = blocks_[in.block];
          if (!inner.has_box) break;
          // All four corners are placed, since two opposite ones are not enough once turned: a
          // unit square turned by 45 degrees puts its diagonal upright, with no width at all. The
          // result encloses the block but may be larger than what it shows.
          const geom::Box &b = inner.box;
          for (geom::Vec2 corner : {geom::Vec2{b.minx, b.miny}, geom::Vec2{b.maxx, b.miny}, geom::Vec2{b.maxx, b.maxy},
                                    geom::Vec2{b.minx, b.maxy}})
            geom::extend_box(box, has_box, in.place.apply(corner));
          break;
        }
      }
    }
  }
}

}  // namespace host::render

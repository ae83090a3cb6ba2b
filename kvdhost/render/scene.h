// What the display draws, made from the drawing once and kept current entity
// by entity: each model-space entity's parts in the coordinates it is written
// in with their colours resolved, and each block definition once, drawn
// through the placements of the references that show it.
#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "kvdhost/db/drawing.h"
#include "kvdhost/dxf/tables.h"
#include "kvdhost/geom/curves.h"
#include "kvdhost/geom/geom.h"
#include "kvdhost/select/spatial_index.h"

namespace host::render {

// Where a part takes its colour from: its own (resolved when the scene is
// made), the block reference that shows it (BYBLOCK), or that reference's
// layer (BYLAYER on layer "0" inside a block).
enum class ColourFrom : uint8_t { Own, Reference, ReferenceLayer };

struct Paint {
  QRgb colour = 0;  // ColourFrom::Own
  ColourFrom from = ColourFrom::Own;
  bool on_reference_layer = false;  // on layer "0" in a block: hidden with the reference's layer
  int16_t weight = 0;               // line weight in hundredths of a millimetre; 0 when none is given
};

// One kind of primitive of one entity in one paint: a range of the scene's
// list of that kind.
// A hatch's pattern lines are drawn while they stand apart on screen; closer
// than a pixel or so they read as a fill, and its outline is filled instead.
struct Part {
  enum Kind : uint8_t { Segments, Arcs, Points, Areas, Texts, Instances, Curves };
  enum Role : uint8_t { Plain, PatternLines, PatternFill };
  Kind kind = Segments;
  Role role = Plain;
  Paint paint;
  uint32_t first = 0, count = 0;
  float pattern_step = 0;  // PatternLines and PatternFill: the distance between the lines
};

// A filled outline: a range of the scene's area corners. Outlines that join
// the next one are filled together with it, even-odd (a hatch's islands).
struct Area {
  uint32_t first = 0, count = 0;
  bool joins_next = false;
};

// A Bezier piece of a curve: its degree + 1 control points in the scene's
// curve points from `first`; the painter flattens it for the view.
struct CurvePiece {
  uint32_t first = 0;
  int degree = 1;
};

// A TEXT, ATTRIB or constant ATTDEF, or a piece of an MTEXT: what it shows
// and where. The painter measures the characters and sets them so that
// capitals stand `up` tall, from `at` by the justification.
struct TextRun {
  enum Vertical : uint8_t { Baseline, Bottom, Middle, Top };
  std::string value;      // code page 932, control codes included
  QString laid_out;       // an MTEXT piece, already decoded (value is then empty)
  double laid_width = 0;  // an MTEXT piece's width as laid out, in drawing units
  geom::Vec2 at;          // the point it is aligned on
  geom::Vec2 along;       // the baseline's direction, as long as the height
  geom::Vec2 up;          // up the capitals, as long as the height
  double width_factor = 1;
  double slant = 0;    // tan of the oblique angle
  double align_x = 0;  // share of the width before `at`: 0 left, 0.5 centre, 1 right
  Vertical vertical = Baseline;
  double fit = 0;                            // aligned and fit: the baseline's length
  bool fit_height = false;                   // aligned: the height follows the length
  bool underline = false, overline = false;  // an MTEXT piece's
  bool bold = false, italic = false;
};

// A block reference's placement of its block, and what its parts inherit.
struct Instance {
  int32_t block = -1;          // into the scene's blocks
  geom::Affine place;          // block coordinates to the reference's own
  Paint colour;                // the reference's colour, for BYBLOCK parts
  Paint layer_colour;          // its layer's colour, for BYLAYER parts on layer "0"
  bool on_layer_zero = false;  // it passes the layer it is shown on down instead
  bool layer_off = false;      // its own layer is off: its layer "0" parts hide
};

// What a model-space entity draws.
struct Item {
  geom::Box box;            // its extent, as the spatial index keeps it
  uint32_t first_part = 0;  // its parts
  uint32_t part_count = 0;
  QRgb dot = 0;        // the colour it shows as when smaller than a pixel
  bool shown = false;  // drawn at all: it has an extent, its layer is shown
};

// A block definition's parts in block coordinates, and their extent.
struct BlockParts {
  uint32_t first_part = 0, part_count = 0;
  geom::Box box;
  bool has_box = false;
  Paint dot;  // the paint of its first part, for a reference smaller than a pixel
};

// The state of a layer the display needs.
struct LayerLook {
  QRgb colour = 0;
  int16_t weight = 0;
  bool off = false, frozen = false;
  std::string linetype;
  bool hidden() const { return off || frozen; }
};

class Scene {
 public:
  // Makes the scene of the drawing; the index gives each entity's extent.
  Scene(const db::Drawing &drawing, const select::SpatialIndex &index);

  // Everything again (the drawing was replaced or a block changed).
  void rebuild();
  // Keeps the scene current after drawing.entities[index] was made,
  // modified or deleted (an attribute or vertex updates its owner).
  void entity_changed(int32_t index);

  const std::vector<Item> &items() const { return items_; }
  const std::vector<Part> &parts() const { return parts_; }
  const std::vector<geom::Segment> &segments() const { return segments_; }
  const std::vector<geom::Arc> &arcs() const { return arcs_; }
  const std::vector<CurvePiece> &curves() const { return curves_; }
  const std::vector<geom::WeightedPoint> &curve_points() const { return curve_points_; }
  const std::vector<geom::Vec2> &points() const { return points_; }
  const std::vector<Area> &areas() const { return areas_; }
  const std::vector<geom::Vec2> &area_corners() const { return area_corners_; }
  const std::vector<TextRun> &texts() const { return texts_; }
  const std::vector<Instance> &instances() const { return instances_; }
  const std::vector<BlockParts> &blocks() const { return blocks_; }
  // The box around every shown item; false when nothing is shown.
  bool extent(geom::Box &out) const;
  // The look of a layer by name (code page 932, any case); unknown layers
  // are white and shown.
  LayerLook layer(const std::string &name) const;
  // True when entities[index] is on a layer that is shown (off and frozen
  // layers hide an entity from view and from picks).
  bool item_shown(int32_t index) const;
  // The entity types the scene cannot draw, each with how many entities of
  // it the drawing and its blocks hold.
  const std::map<std::string, size_t> &not_drawn() const { return not_drawn_; }

 private:
  void build_item(int32_t index);
  // Appends the parts of entities[index] (in a block when `in_block`); the
  // number of parts appended. The blocks it shows must be made already.
  // `byblock_linetype` is what BYBLOCK linetypes are drawn in (upper-cased; empty: solid).
  uint32_t append_parts(int32_t index, bool in_block, const std::string &byblock_linetype);
  // Appends a part, or grows the last one when it is of the same kind and
  // paint and was appended since part `since` (the same entity's).
  void add_part(Part::Kind kind, const Paint &paint, uint32_t first, uint32_t count, uint32_t since,
                Part::Role role = Part::Plain, float pattern_step = 0);
  void append_reference(int32_t index, const db::Entity &reference, const Paint &paint, const LayerLook &look,
                        bool on_layer_zero, uint32_t since, const std::string &byblock_linetype);
  void append_shape(const geom::Shape &shape, const Paint &paint, uint32_t since);
  void append_text(const db::Entity &text, const Paint &paint, uint32_t since);
  // A curve as itself, flattened by the painter for each view; false when it
  // has too few points to be one.
  bool append_curve(const geom::BezierPieces &pieces, const Paint &paint, uint32_t since);
  void append_hatch(const db::Entity &hatch, const Paint &paint, uint32_t since);
  void append_mtext(const db::Entity &mtext, const Paint &paint, uint32_t since);
  void append_outlines(const std::vector<std::vector<geom::Vec2>> &outlines, const Paint &paint, uint32_t since);
  // Makes the parts of block `block` on first use, `depth` references down;
  // false while it is being made (a block inside itself shows nothing of
  // itself) or when it lies too deep.
  bool build_block(int32_t block, int depth);
  // The scene block a reference shows, inside a block whose BYBLOCK linetype
  // is `outer`: one per drawing block and linetype its BYBLOCK parts take.
  // Made when `make` (false when it cannot be); -1 when none is made.
  int32_t block_for(const db::Entity &reference, const std::string &outer, bool make, int depth);
  // The linetype a reference gives its block's BYBLOCK parts.
  std::string passed_linetype(const db::Entity &reference, const std::string &outer) const;
  Paint paint_of(const db::Entity &entity, bool in_block) const;
  void grow_box(geom::Box &box, bool &has_box, uint32_t first_part, uint32_t count) const;
  int32_t owner_of(int32_t index) const;
  // The entity as it is now.
  const db::Entity &entity(int32_t index) const;

  const db::Drawing &drawing_;
  const select::SpatialIndex &index_;
  std::unordered_map<std::string, LayerLook> layers_;               // by upper-cased name
  std::unordered_map<std::string, dxf::TextStyle> styles_;          // by upper-cased name
  std::unordered_map<std::string, std::vector<double>> linetypes_;  // patterns by upper-cased name
  std::map<std::string, size_t> not_drawn_;
  std::vector<Item> items_;
  std::vector<Part> parts_;
  std::vector<geom::Segment> segments_;
  std::vector<geom::Arc> arcs_;
  std::vector<CurvePiece> curves_;
  std::vector<geom::WeightedPoint> curve_points_;
  std::vector<geom::Vec2> points_;
  std::vector<Area> areas_;
  std::vector<geom::Vec2> area_corners_;
  std::vector<TextRun> texts_;
  std::vector<Instance> instances_;
  std::vector<BlockParts> blocks_;
  std::vector<uint8_t> block_state_;                                   // not made, being made, made
  std::vector<int> block_height_;                                      // how deep the references inside a made block go
  std::vector<int32_t> block_source_;                                  // per scene block, the drawing's block it shows
  std::vector<std::string> block_linetype_;                            // per scene block, its BYBLOCK parts' linetype
  std::vector<bool> takes_linetype_;                                   // per drawing block: it has BYBLOCK linetypes
  std::map<std::pair<int32_t, std::string>, int32_t> block_variants_;  // by drawing block and linetype
  size_t dropped_parts_ = 0;                                           // parts of items made again, no longer used
};

}  // namespace host::render

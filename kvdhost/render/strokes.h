// How an entity's lines are stroked: dashed by its linetype (scaled), and
// polylines with widths as filled bands.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "kvdhost/db/drawing.h"
#include "kvdhost/dxf/tables.h"
#include "kvdhost/geom/geom.h"

namespace host::render {

// Linetype patterns by upper-cased name.
using Linetypes = std::unordered_map<std::string, std::vector<double>>;
Linetypes linetypes_of(const db::Drawing &drawing);

// The pattern the entity is drawn with, scaled by its group 48 and the
// drawing's $LTSCALE: its own linetype (group 6), else its layer's; empty for
// a solid line (CONTINUOUS, BYBLOCK, unknown names, patterns without a dash).
// BYBLOCK takes `byblock_linetype`, the linetype of the reference that shows it.
std::vector<double> pattern_of(const db::Drawing &drawing, const db::Entity &entity, const std::string &layer_linetype,
                               const Linetypes &linetypes, const std::string &byblock_linetype = {});

// The shape's segments and arcs replaced by the dashes of the pattern
// (chains of joined segments dashed as one line); left whole when the
// dashes would be too many to draw.
void dash_shape(geom::Shape &shape, const std::vector<double> &pattern);

// A LEADER's arrowhead (group 71 = 1): a filled triangle at its first
// vertex along its first segment, $DIMASZ x $DIMSCALE long; nothing without.
void add_leader_arrow(const db::Drawing &drawing, const db::Entity &leader, geom::Shape &shape);

// A LWPOLYLINE's or POLYLINE's segments as filled bands when it has widths
// (group 43, or 40 and 41 per vertex or as its default); empty without.
std::vector<std::vector<geom::Vec2>> polyline_bands(const db::Drawing &drawing, int32_t index);

}  // namespace host::render

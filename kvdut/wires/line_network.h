// Tracing the network of lines that forms one wire: end-to-end contact of
// BYLAYER lines (arcs crossed, never recorded) and branches at "*KOUTEN" blocks.
#pragma once

#include "sds/sds.h"

// Half the side of the crossing window laid around a point.
constexpr double kSearchHalfWidth = 0.001;
// The greatest distance at which a line or arc end touches the current point.
constexpr double kEndContactTolerance = 0.1;

// Copies the entity's type (its first group 0) into type (128 bytes); leaves
// it unchanged when the entity cannot be read. RTNORM always.
int get_entity_type(const sds_name entity, char *type);
// The first group 10 into first and the first group 11 into second (the scan
// stops there); a missing group leaves its point unchanged. RTERROR when the
// entity cannot be read.
int get_line_ends(const sds_name entity, sds_point first, sds_point second);
// get_line_ends for callers that need both ends: false when the entity cannot
// be read or lacks group 10 or group 11, as entities that are not lines do.
bool read_line_ends(const sds_name entity, sds_point first, sds_point second);
// The polar points of the arc's start and end angles from its centre at its
// radius. RTERROR when the arc cannot be read.
int get_arc_ends(const sds_name arc, sds_point start, sds_point end);
// Adds the start entity and every BYLAYER line walked over from its two ends
// to set. A walk never crosses back over an arc it has crossed. RTNORM.
int trace_line_chain(const sds_name start, const sds_name set);
// Adds to found every junction block crossed by a line of lines that is not
// in seen. RTNORM.
int find_junctions(const sds_name lines, const sds_name seen, const sds_name found);
// Adds to found every BYLAYER line through the insertion point of a junction
// block of junctions that is not in known. RTNORM.
int find_lines_at_junctions(const sds_name junctions, const sds_name known, const sds_name found);
// Makes result a new set holding every line of the network reached from the
// start line, the start itself first; the caller frees it. RTERROR only when
// the host cannot make a set.
int trace_wire_network(const sds_name start, sds_name result);

// The entity as an application sees it in an entity list, and the way back:
// defaults a CAD host always lists, entmod's replacement and entmake's new
// entity with the groups a DXF reader expects.
#pragma once

#include <string>
#include <vector>

#include "kvdhost/db/drawing.h"

namespace host::db {

// The entity's groups as listed by entget, after -1 and 0: the file's groups
// in file order (5 first when present), plus the groups a CAD host always
// lists with their defaults where the file leaves them out (62 = 256 BYLAYER
// for every entity; for TEXT and ATTRIB 50 = 0, 41 = 1, 72 = 0, 73 = 0 or 74 for
// ATTRIB; for INSERT 41/42/43 = 1, 50 = 0).
std::vector<Group> entity_view(const Entity &entity);

// Replaces the entity's groups with `groups` (an entity list without -1 and 0);
// a listed default the file did not have is dropped again when it still has
// its default value. A point the entity held in 2D stays 2D while its z is 0
// (an application's result buffers give every point a z). Marks the entity modified. False with a message when the
// list would change the handle or holds a real or point that is not finite.
// An angle is kept as a save reads it back (hold_as_saved).
bool apply_groups(Entity &entity, std::vector<Group> groups, std::string &error);

// A new model-space entity of `type` from `groups` (without 0): a new handle,
// the owner and subclass markers a DXF reader expects for the drawing's
// version, layer `current_layer` when no 8 is given. False with a message when
// a required group is missing (LINE 10/11, CIRCLE 10/40, ARC 10/40/50/51,
// TEXT 10/40/1, INSERT 2 of a defined block and 10, ...), the type is unknown
// or a real or point is not finite.
bool make_entity(Drawing &drawing, const std::string &type, std::vector<Group> groups, const std::string &current_layer,
                 Entity &out, std::string &error);

}  // namespace host::db

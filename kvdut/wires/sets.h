// Small conveniences over the host's selection sets used by the wire functions.
#pragma once

#include <cstdint>

#include "sds/sds.h"

// Makes out a new empty set; false when the host cannot.
bool make_empty_set(sds_name out);
// The number of members; 0 for a set the host does not know.
int32_t set_length(const sds_name set);
// True when entity is a member of set.
bool set_holds(const sds_name set, const sds_name entity);
// Adds entity to set; false when the host refused it.
bool add_to_set(const sds_name set, const sds_name entity);
// Adds every member of from to to, in from's order.
void add_all_members(const sds_name from, const sds_name to);

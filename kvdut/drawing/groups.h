// Reading single DXF groups of an entity: the first occurrence of a group code.
#pragma once

#include <cstddef>

#include "kvdut/drawing/text.h"
#include "sds/sds.h"

// Each returns RTNORM and leaves its output untouched when the entity is
// unknown or has no such group; callers set their output first.

// The first point group of that code (three doubles).
int get_group_point(const sds_name entity, int group, sds_point out);
// The first entity-name group of that code.
int get_group_ename(const sds_name entity, int group, sds_name out);
// The first group of that code, which must be a text group, cut at a
// character boundary to fit.
int get_group_string(const sds_name entity, int group, char *out, size_t capacity = kTextSize);

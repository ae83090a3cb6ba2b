// Block attributes: the walk over a block reference's ATTRIBs, and reading or
// writing one attribute's value by tag (tags compared byte for byte, with case).
#pragma once

#include <functional>

#include "kvdut/drawing/text.h"
#include "sds/sds.h"

// One complete tag and value pair as the walk offers it. The list and the
// value node belong to the walk and live only while the pair is offered.
struct AttributePair {
  sds_name attribute;         // the ATTRIB entity
  char tag[kTextSize];        // group 2, cut at a character boundary
  char value[kTextSize];      // group 1, cut at a character boundary
  struct resbuf *list;        // the ATTRIB's group list
  struct resbuf *value_node;  // the group 1 node that gave the value
};

// Returns true to end the walk.
using AttributeVisitor = std::function<bool(const AttributePair &pair)>;

// How a walk ended.
enum class WalkEnd { NoAttributes, Seqend, Visitor, OutOfEntities };

// Offers the block reference's tag and value pairs in drawing order. Visits
// nothing unless its first group 66 is 1; ends at the first SEQEND, at the end
// of the entities, or when the visitor asks; entities other than ATTRIB are
// stepped over.
WalkEnd walk_attributes(const sds_name block, const AttributeVisitor &visit);

// The value of the first attribute with this tag into out (kTextSize bytes);
// out is not written when there is none. RTNORM always.
int get_attrib_value(const sds_name block, const char *tag, char *out);
// The values of the first attributes with these tags, read in one walk:
// out[i] (kTextSize bytes) receives tags[i]'s; an output whose tag the block
// lacks is not written. RTNORM always.
int get_attrib_values(const sds_name block, const char *const *tags, char *const *out, size_t count);
// Replaces the value of the first attribute with this tag (cut to kTextSize)
// and redisplays it. RTNORM when changed; RTERROR when the block has no
// attributes, no attribute has the tag, or the host refused the change.
int set_attrib_value(const sds_name block, const char *tag, const char *text);

// Device names: NAME0, NAME1 and NAME2 joined, or RYNAME whole.
#pragma once

#include "kvdut/drawing/text.h"
#include "sds/sds.h"

// The composed name (part 0, 1 and 2 joined, cut at a character boundary to
// kTextSize) into out, always written. RTNORM when a NAME0 or RYNAME attribute
// was found, RTERROR otherwise (a block with only NAME1 and NAME2 still gives them).
int get_device_name(const sds_name block, char *out);
// The three parts (each kTextSize bytes, emptied first); the same result rule.
int get_device_name_parts(const sds_name block, char *part0, char *part1, char *part2);
// The parts joined into out (kTextSize bytes), cut at a character boundary.
void compose_device_name(const char *part0, const char *part1, const char *part2, char *out);

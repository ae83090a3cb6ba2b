// "sds_get_sqcnt_in_all": the devices of a drawing set, sorted into four
// categories by block name.
#pragma once

#include "kvdut/drawing/text.h"
#include "sds/sds.h"

constexpr int kCategoryCount = 4;

// The six string arguments, in order.
enum CountArgument {
  kCategoryPattern0,
  kCategoryPattern1,
  kCategoryPattern2,
  kCategoryPattern3,
  kDeviceNamePattern,
  kSetPrefix,
  kCountArgumentCount
};

// "sds_get_sqcnt_in_all": (pattern0 pattern1 pattern2 pattern3 name-pattern prefix)
// -> four lists of entity names; nil with fewer than six strings.
int get_sqcnt_in_all(struct resbuf *args);
// Adds each device whose name matches the name pattern and which lies strictly
// inside a frame numbered prefix + "-" to the set of the first category whose
// block-name pattern it matches, in whole-drawing selection order. RTNORM.
int classify_devices(const char (*texts)[kTextSize], const sds_name sets[kCategoryCount]);

// The order in which the editing dialogs list device blocks: by insertion
// point, column by column from the left, each column from the top.
#pragma once

#include "sds/sds.h"

// -1 when a comes first, 1 when b does, 0 when both points have the same x
// and y (compared exactly; z is not used).
int compare_insertion_points(const sds_point a, const sds_point b);

// The host's view as the device dialogs move it: zooming to a point, and the
// device mark, a small temporary triangle at a device.
#pragma once

#include "sds/sds.h"

// Centres the host's view on the point with its zoom command, keeping the
// magnification; the command's result is not looked at.
void zoom_to_point(const sds_point point);
// Draws the device mark with its apex at the point: three yellow temporary
// vectors a fifteenth of VIEWSIZE long; nothing when VIEWSIZE is not a real.
void draw_device_mark(const sds_point point);
// The insertion point (group 10) of a block reference; false when the
// entity is unknown or has none.
bool insertion_point(const sds_name entity, sds_point out);

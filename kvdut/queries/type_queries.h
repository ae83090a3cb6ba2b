// The device name and type queries: "sds_get_sqname", "sds_get_sqtype",
// "sds_get_sqtype1" and "sds_get_sqtype2", and the two searches behind them.
#pragma once

#include "kvdut/drawing/frames.h"
#include "sds/sds.h"

// "sds_get_sqname": the composed name of the first RTENAME argument; "" without one.
int get_sqname(struct resbuf *args);
// "sds_get_sqtype": (pattern name number) -> TYPE by window search over the frame table.
int get_sqtype(struct resbuf *args);
// "sds_get_sqtype1": the same over the frame list.
int get_sqtype1(struct resbuf *args);
// "sds_get_sqtype2": (pattern name number) -> TYPE by placing devices on sheets.
int get_sqtype2(struct resbuf *args);

// The drawing-set key of a drawing number (kTextSize bytes): the number cut
// right after its first dash that is not its first byte; the whole number
// when there is none.
void drawing_set_key(const char *number, char *key);
// True when the drawing number begins with the key (bytes, with case).
bool in_drawing_set(const char *number, const char *key);

// Window search: frame by frame of the drawing set, the first device of the
// pattern named `name` inside the frame's window; its TYPE into type
// (kTextSize bytes; empty when it has none, and the search still ends there).
// RTNORM when found; RTERROR, with type untouched, otherwise. A frame without
// extent (unusable SIZE) is passed over.
int find_type_in_frames(const char *pattern, const char *name, const char *number, const FrameTable &frames,
                        char *type);
int find_type_in_frames(const char *pattern, const char *name, const char *number, const FrameRecord *frames,
                        char *type);
// Location search: the first device of the whole-drawing selection named
// `name` whose insertion point lies in a frame of the set (the first frame of
// the list containing it decides); its TYPE as above.
int find_type_by_location(const char *pattern, const char *name, const char *number, const FrameRecord *frames,
                          char *type);

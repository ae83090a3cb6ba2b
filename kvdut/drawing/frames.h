// Drawing frames: the ZUWAKU* block references that mark the sheets, their
// drawing numbers and extents, collected as a list or a table.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "kvdut/drawing/text.h"
#include "sds/sds.h"

// The block-name pattern of the drawing frames.
constexpr const char *kFramePattern = "ZUWAKU*";

struct FrameRecord {
  sds_name entity;         // the frame's block reference
  char number[kTextSize];  // its DWGNO; empty when it has none
  sds_point insertion;     // group 10
  sds_point corner;        // insertion + SIZE x scale; the insertion itself when SIZE is unusable
  FrameRecord *next;       // list form only
};

// Frees every record of a list, iteratively.
struct FrameListDeleter {
  void operator()(FrameRecord *head) const;
};
// A frame list in the order of the host's selection; owns its records.
using FrameList = std::unique_ptr<FrameRecord, FrameListDeleter>;

// The table starts with room for kFrameTableSlots and grows past it, so a
// drawing of more sheets keeps them all.
constexpr size_t kFrameTableSlots = 100;
struct FrameTable {
  std::vector<FrameRecord> records;
};

// The insertion point, x scale, width and height of a frame block reference.
// RTNORM; RTERROR when SIZE is missing or has no comma (width and height are
// then not written). Insertion point and scale are written when present.
int get_frame_geometry(const sds_name frame, sds_point insertion, double *scale, double *width, double *height);
// Every block reference matching the pattern, as a list; empty when none.
FrameList collect_frames(const char *pattern);
// The same into the table (cleared first); returns the number of records.
size_t collect_frame_table(const char *pattern, FrameTable &table);
// True when the point lies strictly inside the frame's rectangle (z ignored).
bool frame_contains(const FrameRecord &frame, const sds_point point);

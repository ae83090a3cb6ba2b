// An index over a frame list that finds the first frame, in the list's own
// order, whose rectangle strictly contains a point, without trying every
// frame: a grid of cells over the frames, each cell naming the frames that
// reach into it.
#pragma once

#include <cstdint>
#include <vector>

#include "kvdut/drawing/frames.h"

struct FrameIndex {
  std::vector<const FrameRecord *> frames;  // the frames that can contain a point, in list order
  double origin_x = 0, origin_y = 0;        // the grid's lower left corner
  double cell_width = 1, cell_height = 1;
  int columns = 1, rows = 1;
  std::vector<uint32_t> cell_start;   // cell c names cell_frames[cell_start[c] .. cell_start[c + 1])
  std::vector<uint32_t> cell_frames;  // positions in `frames`, ascending within a cell
  std::vector<uint32_t> wide;         // frames reaching into too many cells, checked for every point
};

// Indexes the frames of a list; the index refers to the list's records,
// which must outlive it.
FrameIndex build_frame_index(const FrameRecord *list);
// The first frame of the list that contains the point (frame_contains), or
// nullptr when none does.
const FrameRecord *find_frame(const FrameIndex &index, const sds_point point);

// The frame index: cells sized after the frames, frames named in every cell
// they reach, and a merge of a cell's frames with the wide ones by list order.
#include "kvdut/drawing/frame_index.h"

#include <algorithm>
#include <cmath>

namespace {

// Cells along a frame's side, so that a frame laid beside others shares its
// cells with few of them.
constexpr double kCellsPerFrameSide = 2.0;
// At most this many cells per frame in all, and a grid of at least this many.
constexpr double kCellsPerFrame = 8.0;
constexpr double kMinimumCells = 64.0;
constexpr double kMaxCellsAlong = 1e8;
// A frame reaching into more cells is checked for every point instead.
constexpr int64_t kMaxCellsPerFrame = 64;

// A frame whose rectangle is empty contains no point.
bool can_contain(const FrameRecord &f) { return f.insertion[0] < f.corner[0] && f.insertion[1] < f.corner[1]; }

bool finite(const FrameRecord &f) {
  return std::isfinite(f.insertion[0]) && std::isfinite(f.insertion[1]) && std::isfinite(f.corner[0]) &&
         std::isfinite(f.corner[1]);
}

// The cell along one axis that holds the coordinate. Monotone in v, so a point
// strictly inside a frame falls between the cells of the frame's two edges.
int cell_of(double v, double origin, double size, int count) {
  const double t = (v - origin) / size;
  if (!(t > 0)) return 0;
  if (t >= count) return count - 1;
  return static_cast<int>(t);
}

// The width of one of `count` cells over [low, high], without overflow; 1
// when the span gives none.
double cell_size(double low, double high, int count) {
  const double size = high / count - low / count;
  return size > 0 && std::isfinite(size) ? size : 1.0;
}

struct CellRange {
  int x0, x1, y0, y1;
  int64_t count() const { return int64_t(x1 - x0 + 1) * (y1 - y0 + 1); }
};

CellRange cells_of(const FrameIndex &ix, const FrameRecord &f) {
  return {cell_of(f.insertion[0], ix.origin_x, ix.cell_width, ix.columns),
          cell_of(f.corner[0], ix.origin_x, ix.cell_width, ix.columns),
          cell_of(f.insertion[1], ix.origin_y, ix.cell_height, ix.rows),
          cell_of(f.corner[1], ix.origin_y, ix.cell_height, ix.rows)};
}

// How many cells of about half a mean frame cover [low, high]; at least 1.
double cells_along(double low, double high, double mean) {
  const double count = (high / mean - low / mean) * kCellsPerFrameSide;
  return count >= 1 ? std::min(count, kMaxCellsAlong) : 1.0;
}

// Grid dimensions after the frames' mean size, within the cell budget.
void size_grid(FrameIndex &ix, double low_x, double low_y, double high_x, double high_y, double mean_w, double mean_h,
               size_t finite_frames) {
  double columns = cells_along(low_x, high_x, mean_w);
  double rows = cells_along(low_y, high_y, mean_h);
  const double budget = std::max(kMinimumCells, kCellsPerFrame * static_cast<double>(finite_frames));
  if (columns * rows > budget) {
    // Shrunk alike along both axes, unless one of them would have no cell.
    const double shrink = std::sqrt(budget / (columns * rows));
    if (columns * shrink < 1) {
      columns = 1;
      rows = budget;
    } else if (rows * shrink < 1) {
      rows = 1;
      columns = budget;
    } else {
      columns *= shrink;
      rows *= shrink;
    }
  }
  ix.columns = static_cast<int>(columns);
  ix.rows = static_cast<int>(rows);
  ix.origin_x = low_x;
  ix.origin_y = low_y;
  ix.cell_width = cell_size(low_x, high_x, ix.columns);
  ix.cell_height = cell_size(low_y, high_y, ix.rows);
}

}  // namespace

FrameIndex build_frame_index(const FrameRecord *list) {
  FrameIndex ix;
  double low_x = 0, low_y = 0, high_x = 0, high_y = 0, sum_w = 0, sum_h = 0;
  size_t finite_frames = 0;
  for (const FrameRecord *f = list; f; f = f->next) {
    if (!can_contain(*f)) continue;
    ix.frames.push_back(f);
    if (!finite(*f)) continue;
    low_x = finite_frames ? std::min(low_x, f->insertion[0]) : f->insertion[0];
    low_y = finite_frames ? std::min(low_y, f->insertion[1]) : f->insertion[1];
    high_x = finite_frames ? std::max(high_x, f->corner[0]) : f->corner[0];
    high_y = finite_frames ? std::max(high_y, f->corner[1]) : f->corner[1];
    sum_w += f->corner[0] / 2 - f->insertion[0] / 2;  // halved: never overflows
    sum_h += f->corner[1] / 2 - f->insertion[1] / 2;
    ++finite_frames;
  }
  if (finite_frames > 0) {
    const double n = static_cast<double>(finite_frames);
    const double mean_w = sum_w / n * 2, mean_h = sum_h / n * 2;
    if (mean_w > 0 && mean_h > 0 && std::isfinite(mean_w) && std::isfinite(mean_h))
      size_grid(ix, low_x, low_y, high_x, high_y, mean_w, mean_h, finite_frames);
  }

  // Counted, then filled: each cell's frames stay in list order.
  const size_t cells = static_cast<size_t>(ix.columns) * static_cast<size_t>(ix.rows);
  ix.cell_start.assign(cells + 1, 0);
  std::vector<CellRange> ranges(ix.frames.size());
  for (size_t k = 0; k < ix.frames.size(); ++k) {
    ranges[k] = cells_of(ix, *ix.frames[k]);
    if (!finite(*ix.frames[k]) || ranges[k].count() > kMaxCellsPerFrame) {
      ix.wide.push_back(static_cast<uint32_t>(k));
      continue;
    }
    for (int y = ranges[k].y0; y <= ranges[k].y1; ++y)
      for (int x = ranges[k].x0; x <= ranges[k].x1; ++x) ++ix.cell_start[static_cast<size_t>(y) * ix.columns + x + 1];
  }
  for (size_t c = 0; c < cells; ++c) ix.cell_start[c + 1] += ix.cell_start[c];
  ix.cell_frames.resize(ix.cell_start[cells]);
  std::vector<uint32_t> filled(ix.cell_start.begin(), ix.cell_start.end() - 1);
  size_t next_wide = 0;
  for (size_t k = 0; k < ix.frames.size(); ++k) {
    if (next_wide < ix.wide.size() && ix.wide[next_wide] == k) {
      ++next_wide;
      continue;
    }
    for (int y = ranges[k].y0; y <= ranges[k].y1; ++y)
      for (int x = ranges[k].x0; x <= ranges[k].x1; ++x)
        ix.cell_frames[filled[static_cast<size_t>(y) * ix.columns + x]++] = static_cast<uint32_t>(k);
  }
  return ix;
}

const FrameRecord *find_frame(const FrameIndex &ix, const sds_point point) {
  if (ix.frames.empty()) return nullptr;
  const size_t cell = static_cast<size_t>(cell_of(point[1], ix.origin_y, ix.cell_height, ix.rows)) * ix.columns +
                      static_cast<size_t>(cell_of(point[0], ix.origin_x, ix.cell_width, ix.columns));
  const uint32_t *in_cell = ix.cell_frames.data() + ix.cell_start[cell];
  const uint32_t *cell_end = ix.cell_frames.data() + ix.cell_start[cell + 1];
  auto wide = ix.wide.begin();
  // Both lists ascend: the first candidate in list order that contains the point wins.
  while (in_cell != cell_end || wide != ix.wide.end()) {
    const bool from_cell = wide == ix.wide.end() || (in_cell != cell_end && *in_cell < *wide);
    const uint32_t k = from_cell ? *in_cell++ : *wide++;
    if (frame_contains(*ix.frames[k], point)) return ix.frames[k];
  }
  return nullptr;
}

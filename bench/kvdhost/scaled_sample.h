// The sample drawing scaled up: its model-space entities copied on a grid,
// each copy moved and given handles of its own, until the drawing holds a
// given number of entities.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bench {

struct ScaledSample {
  std::string dxf;      // the drawing's text
  size_t entities = 0;  // entities in its ENTITIES section (attributes and SEQENDs included)
  size_t copies = 0;
  double cell_width = 0, cell_height = 0;  // the grid's pitch
  double sample_x = 0, sample_y = 0;       // the lower left corner of the sample's own extent
  size_t columns = 0;
};

// The sample's text repeated on a grid (of about 16:10 overall) until at
// least `entities` entities; empty `dxf` when the sample cannot be read.
ScaledSample scale_up(std::string_view sample_dxf, size_t entities);

}  // namespace bench

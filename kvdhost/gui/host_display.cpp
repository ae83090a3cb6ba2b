// Reading the host's variables and display state for the renderer.
#include "kvdhost/gui/host_display.h"

#include "kvdhost/app/host.h"

namespace host::gui {

render::View view_of(const app::Host &host, int width, int height) {
  render::View view;
  const app::Variable *centre = host.variable("VIEWCTR");
  const app::Variable *size = host.variable("VIEWSIZE");
  if (centre) view.centre = {centre->point[0], centre->point[1]};
  // A missing, zero or negative VIEWSIZE leaves the size a new View starts with.
  if (size && size->real > 0) view.size = size->real;
  // The picture is at least 1 by 1: a width of 0 becomes 1.
  view.width = std::max(1, width);
  view.height = std::max(1, height);
  return view;
}

render::Overlay overlay_of(const app::Host &host) {
  render::Overlay overlay;
  // This points at the host's own highlights, so the overlay must not outlive the host.
  overlay.highlighted = &host.highlighted;
  for (const app::TempVector &v : host.temp_vectors)
    overlay.vectors.push_back({{v.from[0], v.from[1]}, {v.to[0], v.to[1]}, v.colour, v.highlight != 0});
  return overlay;
}

}  // namespace host::gui

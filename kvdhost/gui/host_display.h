// The host's state as the display draws it: the view from VIEWCTR and
// VIEWSIZE, the highlights and temporary vectors over the drawing.
#pragma once

#include "kvdhost/render/painter.h"

namespace host::app {
class Host;
}

namespace host::gui {

// The host's view on a picture of this size.
render::View view_of(const app::Host &host, int width, int height);
// What the host shows over its drawing.
render::Overlay overlay_of(const app::Host &host);

}  // namespace host::gui

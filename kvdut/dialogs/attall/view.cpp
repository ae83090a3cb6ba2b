// Zoom and device mark through the host's command, variables and temporary vectors.
#include "kvdut/dialogs/attall/view.h"

#include "kvdut/drawing/dxf_groups.h"

namespace {

constexpr const char *kZoomCommand = "zoom";
constexpr const char *kZoomCentre = "C";
constexpr const char *kKeepMagnification = "";

constexpr const char *kViewSize = "VIEWSIZE";
// A VIEWSIZE of 300 gives two sides 20 long, so the mark keeps about the same size on screen at
// every zoom.
constexpr double kMarkFraction = 15.0;  // the mark is VIEWSIZE / 15 long
// The angles are about 210 and 240 degrees, so the sides open by 30 degrees and the one closing
// them is shorter: about 10.4 for sides of 20.
constexpr double kMarkAngle1 = 3.6652;  // radians: down and to the left of the apex
constexpr double kMarkAngle2 = 4.1888;
constexpr int kMarkColour = 2;  // yellow
constexpr int kNoHighlight = 0;

}  // namespace

void zoom_to_point(const sds_point point) {
  sds_command(RTSTR, kZoomCommand, RTSTR, kZoomCentre, RTPOINT, point, RTSTR, kKeepMagnification, 0);
}

void draw_device_mark(const sds_point point) {
  struct resbuf size {};
  // The type is tested before rreal is read, because only a RTREAL result fills that member of the
  // union.
  if (sds_getvar(kViewSize, &size) != RTNORM || size.restype != RTREAL) return;
  const double length = size.resval.rreal / kMarkFraction;
  sds_point p1, p2;
  sds_polar(point, kMarkAngle1, length, p1);
  sds_polar(point, kMarkAngle2, length, p2);
  sds_grdraw(point, p1, kMarkColour, kNoHighlight);
  sds_grdraw(point, p2, kMarkColour, kNoHighlight);
  sds_grdraw(p1, p2, kMarkColour, kNoHighlight);
}

bool insertion_point(const sds_name entity, sds_point out) {
  struct resbuf *list = sds_entget(entity);
  bool found = false;
  // Stops at the first group 10 and copies its coordinates before the list holding them is
  // released.
  for (const struct resbuf *rb = list; rb && !found; rb = rb->rbnext) {
    if (rb->restype != kFirstPointGroup) continue;
    for (int i = 0; i < 3; ++i) out[i] = rb->resval.rpoint[i];
    found = true;
  }
  sds_relrb(list);
  return found;
}

// What the wire-number functions share: a real group reader, a line's
// reduced angle and the direction test of a wire-number text.
#include "kvdut/wires/wire_text.h"

#include <cmath>

int get_group_real(const sds_name entity, int group, double *out) {
  struct resbuf *list = sds_entget(entity);
  for (const struct resbuf *rb = list; rb; rb = rb->rbnext)
    if (rb->restype == group) {
      *out = rb->resval.rreal;
      break;
    }
  sds_relrb(list);
  return RTNORM;
}

double reduced_line_angle(const sds_point p1, const sds_point p2) {
  double a = sds_angle(p1, p2);
  while (a >= kHalfTurn) a -= kHalfTurn;
  return a;
}

bool runs_along(double line_angle, double rotation) {
  double d = std::fabs(line_angle - rotation);
  if (d >= kHalfTurn) d -= kHalfTurn;
  return d <= kAngleTolerance;
}

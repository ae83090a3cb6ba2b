// The hand-over of a changed-type set through a LISP symbol and typed input.
#include "kvdut/devices/hand_over.h"

void hand_over_selection(const sds_name set) {
  int32_t length = 0;
  if (sds_sslength(set, &length) == RTNORM && length > 0) {
    struct resbuf *value = sds_buildlist(RTPICKS, set, 0);
    if (value) {
      sds_putsym(kSelectionSymbol, value);
      sds_relrb(value);
    }
  } else {
    sds_ssfree(set);
  }
  sds_sendmessage(kUpdateExpression);
}

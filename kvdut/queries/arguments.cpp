// String arguments by type, in order.
#include "kvdut/queries/arguments.h"

// Walks the list once and stops at the wanted count; texts beyond the returned count stay
// unwritten.
int take_string_arguments(const struct resbuf *args, char (*texts)[kTextSize], int wanted) {
  int found = 0;
  for (const struct resbuf *rb = args; rb && found < wanted; rb = rb->rbnext)
    if (rb->restype == RTSTR) copy_text(texts[found++], kTextSize, rb->resval.rstring);
  return found;
}

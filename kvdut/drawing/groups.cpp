// The group readers: fetch the entity's list, copy the first matching group.
#include "kvdut/drawing/groups.h"

namespace {

// The first group of that code in the list, or nullptr.
const struct resbuf *first_group(const struct resbuf *list, int group) {
  for (const struct resbuf *rb = list; rb; rb = rb->rbnext)
    if (rb->restype == group) return rb;
  return nullptr;
}

}  // namespace

int get_group_point(const sds_name entity, int group, sds_point out) {
  struct resbuf *list = sds_entget(entity);
  if (const struct resbuf *rb = first_group(list, group))
    for (int i = 0; i < 3; ++i) out[i] = rb->resval.rpoint[i];
  sds_relrb(list);
  return RTNORM;
}

int get_group_ename(const sds_name entity, int group, sds_name out) {
  struct resbuf *list = sds_entget(entity);
  if (const struct resbuf *rb = first_group(list, group)) {
    out[0] = rb->resval.rlname[0];
    out[1] = rb->resval.rlname[1];
  }
  sds_relrb(list);
  return RTNORM;
}

int get_group_string(const sds_name entity, int group, char *out, size_t capacity) {
  struct resbuf *list = sds_entget(entity);
  if (const struct resbuf *rb = first_group(list, group)) copy_text(out, capacity, rb->resval.rstring);
  sds_relrb(list);
  return RTNORM;
}

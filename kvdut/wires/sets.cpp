// Small conveniences over the host's selection sets used by the wire functions.
#include "kvdut/wires/sets.h"

// Two null names make sds_ssadd create a set, which the caller must free.
bool make_empty_set(sds_name out) { return sds_ssadd(nullptr, nullptr, out) == RTNORM; }

int32_t set_length(const sds_name set) {
  int32_t length = 0;
  if (sds_sslength(set, &length) != RTNORM) return 0;
  return length;
}

bool set_holds(const sds_name set, const sds_name entity) { return sds_ssmemb(entity, set) == RTNORM; }

bool add_to_set(const sds_name set, const sds_name entity) {
  // Only receives the set's name back; set itself grows in place.
  sds_name same;
  return sds_ssadd(entity, set, same) == RTNORM;
}

void add_all_members(const sds_name from, const sds_name to) {
  const int32_t n = set_length(from);
  sds_name member;
  // A failed read or add skips that member without telling the caller.
  for (int32_t i = 0; i < n; ++i)
    if (sds_ssname(from, i, member) == RTNORM) add_to_set(to, member);
}

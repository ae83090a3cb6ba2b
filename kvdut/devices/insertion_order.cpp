// Device order by insertion point.
#include "kvdut/devices/insertion_order.h"

int compare_insertion_points(const sds_point a, const sds_point b) {
  if (a[0] != b[0]) return a[0] < b[0] ? -1 : 1;
  if (a[1] != b[1]) return a[1] > b[1] ? -1 : 1;
  return 0;
}

// Result-buffer allocation and sds_buildlist: out of memory, they answer null.
#include <cstdarg>
#include <cstdlib>
#include <new>

#include "kvdhost/values/convert.h"
#include "sds/sds.h"

using host::values::RbKind;

extern "C" {

// Allocates, chains and releases result buffers, with the kind of each type code deciding which
// field is filled and what must be freed. Building a list allocates node by node, and on an
// unknown type or lack of memory releases what it has through sds_relrb, so a caller gets a
// complete list or null.
struct resbuf *sds_newrb(int type) {
  if (host::values::rb_kind(type) == RbKind::Invalid) return nullptr;
  try {
    return host::values::new_node(type);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

int sds_relrb(struct resbuf *list) {
  while (list) {
    // The link must be read before the node is freed.
    struct resbuf *next = list->rbnext;
    // Only string nodes own a second allocation.
    if (host::values::rb_kind(list->restype) == RbKind::String) std::free(list->resval.rstring);
    std::free(list);
    list = next;
  }
  return RTNORM;
}

struct resbuf *sds_buildlist(int type, ...) {
  struct resbuf *head = nullptr, *last = nullptr;
  va_list ap;
  va_start(ap, type);
  try {
    for (; type != 0; type = va_arg(ap, int)) {
      const RbKind kind = host::values::rb_kind(type);
      // The size of an unknown type's argument is unknown too, so reading cannot go on.
      if (kind == RbKind::Invalid) {
        sds_relrb(head);
        head = nullptr;
        break;
      }
      // The node is linked before it is filled, so that the release below reaches it if copying a
      // string runs out of memory.
      struct resbuf *rb = host::values::new_node(type);
      (head ? last->rbnext : head) = rb;
      last = rb;
      switch (kind) {
        case RbKind::Real: rb->resval.rreal = va_arg(ap, double); break;
        case RbKind::Point: {
          const double *p = va_arg(ap, const double *);
          for (int i = 0; i < 3 && p; ++i) rb->resval.rpoint[i] = p[i];
          if (type == RTPOINT) rb->resval.rpoint[2] = 0;
          break;
        }
        // Shorts are promoted to int when passed as variable arguments.
        case RbKind::Short: rb->resval.rint = static_cast<short>(va_arg(ap, int)); break;
        case RbKind::Long: rb->resval.rlong = va_arg(ap, int32_t); break;
        case RbKind::String: {
          const char *s = va_arg(ap, const char *);
          rb->resval.rstring = host::values::copy_string(s ? s : "");
          break;
        }
        case RbKind::Name: {
          const int32_t *n = va_arg(ap, const int32_t *);
          if (n) rb->resval.rlname[0] = n[0], rb->resval.rlname[1] = n[1];
          break;
        }
        default: break;
      }
    }
  } catch (const std::bad_alloc &) {
    sds_relrb(head);
    head = nullptr;
  }
  va_end(ap);
  return head;
}

}  // extern "C"

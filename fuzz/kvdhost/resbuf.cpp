// Conversions between LISP values, result buffers and entity groups, as
// applications and LISP hand them over. The first byte chooses the input:
// even, LISP text whose expressions are converted to chains and back; odd, a
// chain of result buffers built from the bytes (any type code, any value),
// as an application may pass one, converted to LISP values, entity groups
// and a filter, and given to entmake, entmod and ssget. Conversions are stable
// after one round, and the drawing still saves and loads again.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cp932/cp932.h"
#include "fuzz/support/fuzz_support.h"
#include "kvdhost/lisp/interp.h"
#include "kvdhost/select/filter.h"
#include "kvdhost/values/convert.h"
#include "sds/sds.h"

namespace {

using host::lisp::Value;

// Type codes a chain is built from; a selector past the table takes the next
// two bytes as the code, whatever they are.
const short kTypes[] = {RTNONE, RTREAL, RTPOINT, RTSHORT, RTANG, RTSTR,  RTENAME, RTPICKS, RTORINT, RT3DPOINT, RTLONG,
                        RTVOID, RTLB,   RTLE,    RTDOTE,  RTNIL, RTDXF0, RTT,     -5,      -4,      -3,        -2,
                        -1,     1,      2,       3,       5,     6,      7,       8,       10,      11,        12,
                        13,     38,     39,      40,      41,    42,     50,      51,      62,      66,        67,
                        70,     71,     72,      73,      74,    90,     100,     160,     210,     330,       410,
                        999,    1000,   1002,    1010,    1040,  1070,   1071};

struct Bytes {
  const uint8_t *p;
  size_t left;
  bool take(void *out, size_t n) {
    if (left < n) return false;
    std::memcpy(out, p, n);
    p += n;
    left -= n;
    return true;
  }
};

// A chain from the bytes; ends where the bytes do.
struct resbuf *chain_from(Bytes in) {
  struct resbuf *head = nullptr, *last = nullptr;
  uint8_t selector;
  while (in.take(&selector, 1)) {
    short type = 0;
    if (selector < std::size(kTypes))
      type = kTypes[selector];
    else if (!in.take(&type, sizeof type))
      break;
    struct resbuf *rb = host::values::new_node(type);
    (head ? last->rbnext : head) = rb;
    last = rb;
    switch (host::values::rb_kind(type)) {
      case host::values::RbKind::Real: in.take(&rb->resval.rreal, sizeof rb->resval.rreal); break;
      case host::values::RbKind::Point: in.take(rb->resval.rpoint, sizeof rb->resval.rpoint); break;
      case host::values::RbKind::Short: in.take(&rb->resval.rint, sizeof rb->resval.rint); break;
      case host::values::RbKind::Long: in.take(&rb->resval.rlong, sizeof rb->resval.rlong); break;
      case host::values::RbKind::Name: in.take(rb->resval.rlname, sizeof rb->resval.rlname); break;
      case host::values::RbKind::String: {
        uint8_t length = 0;
        in.take(&length, 1);
        std::string text(length, '\0');
        if (!in.take(text.data(), length)) text.clear();
        rb->resval.rstring = host::values::copy_string(text.c_str());  // up to a NUL, as C strings go
        break;
      }
      default: break;
    }
  }
  return head;
}

// A value's printed form after one more trip through a chain must not change.
void check_value_round_trip(const Value &v) {
  struct resbuf *chain = host::values::value_to_chain(v);
  const Value once = host::values::node_to_value(chain);
  sds_relrb(chain);
  chain = host::values::value_to_chain(once);
  const Value twice = host::values::node_to_value(chain);
  sds_relrb(chain);
  if (host::lisp::print_value(once, true) != host::lisp::print_value(twice, true))
    fuzzsupport::fail("a value changes on its second trip through result buffers");
}

// Entity groups taken from a chain come back the same from the chain made of them.
void check_group_round_trip(const struct resbuf *chain) {
  std::vector<host::db::Group> groups, again;
  std::string type, again_type, error;
  int32_t name[2] = {0, 0}, again_name[2] = {0, 0};
  if (!host::values::chain_to_groups(chain, groups, type, name, error)) return;
  struct resbuf *made = host::values::groups_to_chain(name, type, groups);
  const bool ok = host::values::chain_to_groups(made, again, again_type, again_name, error);
  sds_relrb(made);
  if (!ok) fuzzsupport::fail("groups from a chain do not convert back: " + error);
  if (std::string diff = fuzzsupport::group_difference(groups, again); !diff.empty())
    fuzzsupport::fail("groups change on a trip through a chain: " + diff);
}

void lisp_text(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  if (cp932::is_valid_utf8(text)) text = cp932::from_utf8(text);
  std::vector<Value> forms;
  try {
    forms = host::lisp::read_all(text);
  } catch (const host::lisp::LispError &) {
    return;
  }
  for (const Value &v : forms) {
    check_value_round_trip(v);
    std::vector<host::db::Group> groups, again;
    std::string type, error;
    Value ename;
    if (!host::values::list_to_groups(v, groups, type, ename, error)) continue;
    const Value listed = host::values::groups_to_list(ename, type, groups);
    if (!host::values::list_to_groups(listed, again, type, ename, error))
      fuzzsupport::fail("an entity list does not convert back: " + error);
    if (std::string diff = fuzzsupport::group_difference(groups, again); !diff.empty())
      fuzzsupport::fail("groups change on a trip through an entity list: " + diff);
    const sds_name name = {host::app::Host::kDrawingNumber, 0};
    struct resbuf *chain = host::values::groups_to_chain(name, type, groups);
    check_group_round_trip(chain);
    // An application sees the same values, each point with a z and each text
    // up to its first NUL (result buffers hold C strings).
    std::string chain_type;
    int32_t chain_name[2];
    again.clear();
    if (!host::values::chain_to_groups(chain, again, chain_type, chain_name, error))
      fuzzsupport::fail("an entity list's chain does not convert back: " + error);
    sds_relrb(chain);
    for (host::db::Group &g : groups) {
      if (g.kind == host::db::ValueKind::String) g.text.resize(std::strlen(g.text.c_str()));
      if (g.kind != host::db::ValueKind::Point || g.has_z) continue;
      g.has_z = true;
      g.point[2] = 0;
    }
    if (std::string diff = fuzzsupport::group_difference(groups, again); !diff.empty())
      fuzzsupport::fail("an application sees other values than LISP: " + diff);
  }
}

void chain_bytes(fuzzsupport::FuzzHost &h, const uint8_t *data, size_t size) {
  struct resbuf *chain = chain_from({data, size});
  check_value_round_trip(host::values::chain_to_list(chain));
  check_value_round_trip(host::values::node_to_value(chain));
  struct resbuf *copy = host::values::copy_chain(chain);
  sds_relrb(copy);
  check_group_round_trip(chain);

  std::vector<host::db::Group> filter_groups;
  std::string error;
  if (host::values::chain_to_filter(chain, filter_groups, error)) {
    host::select::Filter filter;
    filter.compile(filter_groups, error);
    for (const host::db::Entity &e : h.host.drawing().entities) filter.matches(e);
  }
  sds_name set;
  if (sds_ssget("X", nullptr, nullptr, chain, set) == RTNORM) sds_ssfree(set);
  sds_entmake(chain);
  sds_entmod(chain);
  sds_relrb(chain);
  fuzzsupport::check_saved_drawing_reloads(h.host.drawing());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  fuzzsupport::FuzzHost h;
  try {
    if (data[0] % 2 == 0)
      lisp_text(data + 1, size - 1);
    else
      chain_bytes(h, data + 1, size - 1);
  } catch (const std::bad_alloc &) {
    // The memory budget ran out: the conversions raise it; nothing else to check.
  }
  return 0;
}

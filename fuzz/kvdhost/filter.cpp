// Selection filters from arbitrary LISP text: the first expression read is
// taken as an ssget filter list, checked, and matched against every entity of
// the fixture drawing; the same list goes through ssget at the command line.
#include <cstdint>
#include <string>
#include <vector>

#include "cp932/cp932.h"
#include "fuzz/support/fuzz_support.h"
#include "kvdhost/lisp/interp.h"
#include "kvdhost/select/filter.h"
#include "kvdhost/values/convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  if (cp932::is_valid_utf8(text)) text = cp932::from_utf8(text);
  fuzzsupport::FuzzHost h;
  host::lisp::Value list;
  try {
    std::vector<host::lisp::Value> forms = host::lisp::read_all(text);
    if (forms.empty()) return 0;
    list = forms.front();
  } catch (const host::lisp::LispError &) {
    return 0;
  } catch (const std::bad_alloc &) {
    return 0;
  }
  std::vector<host::db::Group> groups;
  std::string error;
  if (!host::values::list_to_filter(list, groups, error)) return 0;
  host::select::Filter filter;
  const bool valid = filter.compile(groups, error);
  size_t passed = 0;
  for (const host::db::Entity &e : h.host.drawing().entities)
    if (filter.matches(e)) ++passed;
  if (!valid && passed != 0) fuzzsupport::fail("a malformed filter matched");
  h.host.lisp().set_global("FUZZ-FILTER", list);
  h.host.run_input("(ssget \"X\" fuzz-filter)");
  return 0;
}

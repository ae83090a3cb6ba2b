// The DXF reader on arbitrary text: a refusal always says why; the fast and
// the plain reading agree on every input; what loads is saved byte for byte
// while unmodified, and loads again to the same entities when every entity
// is written from its groups; extents and selections run over whatever loaded.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "kvdhost/select/selection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  host::db::Drawing d;
  std::string error;
  host::db::Drawing plain;
  std::string plain_error;
  const bool plain_loaded = host::dxf::parse_dxf(text, "fuzz.dxf", plain, plain_error, host::dxf::ReadPath::Plain);
  if (!host::dxf::parse_dxf(text, "fuzz.dxf", d, error)) {
    if (error.find("fuzz.dxf: line ") != 0) fuzzsupport::fail("refusal without file and line: " + error);
    if (plain_loaded || plain_error != error) fuzzsupport::fail("the plain reading says otherwise: " + plain_error);
    return 0;
  }
  if (!plain_loaded) fuzzsupport::fail("only the fast reading loads: " + plain_error);
  if (std::string diff = fuzzsupport::entity_difference(plain, d); !diff.empty())
    fuzzsupport::fail("the fast reading differs: " + diff);
  if (host::dxf::write_dxf(d) != text) fuzzsupport::fail("an unmodified drawing is not saved byte for byte");

  host::select::SelectionEngine engine(d);
  std::vector<int32_t> found;
  engine.select("X", {}, {}, found, error);
  engine.select("C", {{-1000, -1000}, {1000, 1000}}, {}, found, error);
  engine.select("F", {{-1e6, -1}, {1e6, 1}}, {}, found, error);

  for (host::db::Entity &e : d.entities) e.modified = true;
  fuzzsupport::check_saved_drawing_reloads(d);
  return 0;
}

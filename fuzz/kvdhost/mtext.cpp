// The MTEXT reader on arbitrary bytes: it always ends, every stretch it gives
// has a positive finite height and width factor.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "fuzz/support/fuzz_support.h"
#include "kvdhost/render/mtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  for (const auto &s : host::render::read_mtext(text, 2.5, 1, 0)) {
    if (!(s.height > 0) || !std::isfinite(s.height)) fuzzsupport::fail("a stretch without a height");
    if (!(s.width_factor > 0) || !std::isfinite(s.width_factor)) fuzzsupport::fail("a stretch without a width");
  }
  return 0;
}

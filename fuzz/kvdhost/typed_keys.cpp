// Characters typed into the host's window from outside (characters posted or
// copy-data), in pieces of any size as they arrive: gathered into command
// lines, each run at the command line of a host over the fixture drawing as
// the window's endpoint runs it. No line holds a CR, nothing after a NUL byte
// is typed, and the drawing still saves and loads again.
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "kvdhost/app/typed_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = data[0] % 16 + 1;
  const std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
  fuzzsupport::FuzzHost h;
  host::app::PendingLine pending;
  std::vector<host::app::TypedEvent> events;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    const std::string_view part = bytes.substr(at, piece);
    type_characters(pending, part, events);
    if (part.find('\0') != std::string_view::npos) break;  // as a message ends at its NUL
  }
  for (const host::app::TypedEvent &e : events) {
    if (e.text.find('\r') != std::string::npos) fuzzsupport::fail("a typed line holds a CR");
    if (e.kind == host::app::TypedEvent::Line) h.host.run_input(e.text);
  }
  fuzzsupport::check_saved_drawing_reloads(h.host.drawing());
  return 0;
}

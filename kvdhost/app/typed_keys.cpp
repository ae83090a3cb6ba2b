// Typed characters into command lines.
#include "kvdhost/app/typed_keys.h"

namespace host::app {
namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kEscape = '\x1B';
constexpr char kCtrlC = '\x03';

}  // namespace

// The pending text outlives the call: "ab" and then "c\r" in the next call give one Line "abc".
void type_characters(PendingLine &pending, std::string_view bytes, std::vector<TypedEvent> &events) {
  for (const char c : bytes) {
    if (c == '\0') return;
    if (c == kCarriageReturn) {
      events.push_back({TypedEvent::Line, std::move(pending.text)});
      // A moved-from string has no specified content, so it is emptied before the next line
      // starts.
      pending.text.clear();
    } else if (c == kEscape || c == kCtrlC) {
      events.push_back({TypedEvent::Cancel, {}});
      pending.text.clear();
    } else {
      pending.text.push_back(c);
    }
  }
}

}  // namespace host::app

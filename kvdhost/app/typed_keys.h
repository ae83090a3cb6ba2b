// Characters typed into the host's window from outside, gathered into
// command lines: CR ends a line, Escape or Ctrl+C drops the pending one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host::app {

// What a run of typed characters amounts to, in order.
struct TypedEvent {
  enum Kind { Line, Cancel } kind;
  std::string text;  // Line: the line without its CR
};

// The line being typed.
struct PendingLine {
  std::string text;
};

// Takes typed bytes (code page 932) into the pending line; appends a Line for
// each CR and a Cancel for each Escape or Ctrl+C, which also drops the
// pending text. A zero byte and the bytes after it are not typed.
void type_characters(PendingLine &pending, std::string_view bytes, std::vector<TypedEvent> &events);

}  // namespace host::app

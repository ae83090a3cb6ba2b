// Errors raised in event handlers: the class library's exception, and how an
// error that a handler raised is reported (a message box; the form goes on).
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace ui {

// An error whose message is code page 932 text, for the class library to report.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string &cp932_message) : std::runtime_error(cp932_message) {}
};

// Inside a catch block: reports the error being handled as the class library
// reports one that an event handler raised, in a message box with the error
// icon (show_error). An exception of another kind shows its what() text.
void handle_exception();
// The same, reported from the event loop once the current event is done
// (for errors raised while a control paints itself).
void handle_exception_later();

// Runs an event handler; an error it raises is reported and ends only the
// handler, never the program. True when the handler ran to its end.
template <typename Handler>
bool guarded(Handler &&handler) {
  try {
    std::forward<Handler>(handler)();
    return true;
  } catch (...) {
    handle_exception();
    return false;
  }
}

}  // namespace ui

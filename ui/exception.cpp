// Reporting errors raised in event handlers.
#include "ui/exception.h"

#include <QObject>

#include "ui/form_dialog.h"
#include "ui/message.h"

namespace ui {
namespace {

constexpr const char *kUnknownError = "An error of unknown kind was raised";

// The message of the error being handled.
std::string current_message() {
  try {
    throw;
  } catch (const std::exception &e) {
    return e.what();
  } catch (...) {
    return kUnknownError;
  }
}

}  // namespace

void handle_exception() { show_error(current_message()); }

// Posted through the class library's own object, so that a report still
// waiting when the library is unloaded is dropped with it.
void handle_exception_later() {
  QMetaObject::invokeMethod(
      posting_context(), [message = current_message()] { show_error(message); }, Qt::QueuedConnection);
}

}  // namespace ui

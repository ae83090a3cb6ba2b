// Reporting errors raised in event handlers.
#include "ui/exception.h"

#include <QApplication>
#include <QPointer>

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

void handle_exception_later() {
  QCoreApplication *application = QCoreApplication::instance();
  if (!application) return;
  QMetaObject::invokeMethod(application, [message = current_message()] { show_error(message); },
                            Qt::QueuedConnection);
}

}  // namespace ui

// Message boxes over QMessageBox and the clipboard over QClipboard.
#include "ui/message.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>

#include "ui/form.h"
#include "ui/internal.h"

namespace ui {
namespace {

void show_box(QMessageBox::Icon icon, std::string_view cp932_text) {
  if (!windows_available()) return;
  // Over the modal form that raised it, if any.
  QWidget *owner = QApplication::activeModalWidget();
  QMessageBox box(icon, QApplication::applicationName(), to_unicode(cp932_text), QMessageBox::Ok,
                  owner ? owner : application_window());
  box.exec();
}

}  // namespace

std::string invalid_integer_message(std::string_view cp932_text) {
  return "'" + std::string(cp932_text) + "' is not a valid integer value";
}

void ShowMessage(std::string_view cp932_text) { show_box(QMessageBox::NoIcon, cp932_text); }

void show_error(std::string_view cp932_text) { show_box(QMessageBox::Critical, cp932_text); }

std::string clipboard_text() {
  if (!windows_available()) return {};
  return to_cp932(QGuiApplication::clipboard()->text());
}

void set_clipboard_text(std::string_view cp932_text) {
  if (!windows_available()) return;
  QGuiApplication::clipboard()->setText(to_unicode(cp932_text));
}

}  // namespace ui

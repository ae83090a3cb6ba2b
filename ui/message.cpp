// Message boxes over QMessageBox and the clipboard over QClipboard.
#include "ui/message.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>

#include "ui/form.h"
#include "ui/form_dialog.h"
#include "ui/internal.h"

namespace ui {
namespace {

constexpr char kFullStop = '.';

// The clipboard's text as this library last set it: its bytes, and the
// Unicode text they became.
std::string g_clipboard_bytes;
QString g_clipboard_shown;

void show_box(QMessageBox::Icon icon, std::string_view cp932_text) {
  if (!windows_available()) return;
  // Over the modal form that raised it, else over the active one.
  QWidget *owner = QApplication::activeModalWidget();
  if (!owner) owner = QApplication::activeWindow();
  QMessageBox box(icon, QApplication::applicationName(), to_unicode(cp932_text), QMessageBox::Ok,
                  owner ? owner : application_window());
  box.exec();
}

}  // namespace

std::string invalid_integer_message(std::string_view cp932_text) {
  // Appended, not "'" + ...: g++ 12 warns wrongly about an overlap there.
  std::string text = "'";
  text.append(cp932_text).append("' is not a valid integer value");
  return text;
}

std::string file_open_message(std::string_view cp932_path, std::string_view reason) {
  return "Cannot open file \"" + std::string(cp932_path) + "\". " + std::string(reason);
}

void ShowMessage(std::string_view cp932_text) { show_box(QMessageBox::NoIcon, cp932_text); }

void ShowMessageLater(std::string_view cp932_text) {
  QMetaObject::invokeMethod(
      posting_context(), [text = std::string(cp932_text)] { ShowMessage(text); }, Qt::QueuedConnection);
}

// A double-byte character's bytes are all past '.', so the last byte tells.
void show_error(std::string_view cp932_text) {
  std::string text(cp932_text);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > kFullStop) text += kFullStop;
  show_box(QMessageBox::Critical, text);
}

std::string clipboard_text() {
  if (!windows_available()) return {};
  const QString text = QGuiApplication::clipboard()->text();
  if (!text.isEmpty() && text == g_clipboard_shown) return g_clipboard_bytes;
  return to_cp932(text);
}

void set_clipboard_text(std::string_view cp932_text) {
  if (!windows_available()) return;
  g_clipboard_bytes.assign(cp932_text);
  g_clipboard_shown = to_unicode(cp932_text);
  QGuiApplication::clipboard()->setText(g_clipboard_shown);
}

}  // namespace ui

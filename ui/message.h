// Message boxes and the clipboard's text, with code page 932 texts.
#pragma once

#include <string>
#include <string_view>

namespace ui {

// The class library's message for a text that is no valid integer value.
std::string invalid_integer_message(std::string_view cp932_text);
// A modal message box with an OK button, titled with the application's name.
void ShowMessage(std::string_view cp932_text);
// The same with the error icon, as an unhandled error is reported.
void show_error(std::string_view cp932_text);

// The clipboard's text ("" when it holds none) and setting it.
std::string clipboard_text();
void set_clipboard_text(std::string_view cp932_text);

}  // namespace ui

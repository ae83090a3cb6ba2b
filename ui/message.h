// Message boxes and the clipboard's text, with code page 932 texts.
#pragma once

#include <string>
#include <string_view>

namespace ui {

// The class library's message for a text that is no valid integer value.
std::string invalid_integer_message(std::string_view cp932_text);
// The class library's message for a file that is there but cannot be opened
// or read: its path and the system's reason.
std::string file_open_message(std::string_view cp932_path, std::string_view reason);
// A modal message box with an OK button, titled with the application's name.
void ShowMessage(std::string_view cp932_text);
// The same, shown from the event loop once the event being handled is done:
// a box opened inside a key's handling would take the focus from the cell
// editor, which closes under the handler.
void ShowMessageLater(std::string_view cp932_text);
// ShowMessage with the error icon, as an error raised in an event handler is
// reported: a full stop is added to a text that does not end in one (or in
// another character up to '.', as a comma or a space).
void show_error(std::string_view cp932_text);

// The clipboard's text ("" when it holds none) and setting it. A text read
// back as it was set comes back with the very bytes it was set with.
std::string clipboard_text();
void set_clipboard_text(std::string_view cp932_text);

}  // namespace ui

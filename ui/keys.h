// Typed characters as the class library's key-press handlers see them, shared
// by the controls that have one. Internal to the class library.
#pragma once

#include <QKeyEvent>
#include <QString>

#include <functional>
#include <memory>

namespace ui {

constexpr char16_t kEnterKey = 13;
constexpr char16_t kEscapeKey = 27;
constexpr char16_t kBackspaceKey = 8;

// The characters a key types: Enter, Esc and Backspace by their codes, a
// letter with Ctrl as its control code (Ctrl+C is 3), otherwise the key's
// text; empty for keys that type nothing (arrows, Tab).
QString typed_text(const QKeyEvent *event);

enum class Typed { Pass, Changed, Swallowed };
// Runs a key-press handler over each character of `text`, which it may
// change or swallow (set to 0); `text` becomes what is left. A handler that
// raises an error swallows its character. Pass when nothing changed.
Typed run_key_press(const std::function<void(char16_t &key)> &handler, QString &text);

// The key event that types `text` instead (Enter and Esc by their keys).
std::unique_ptr<QKeyEvent> retyped(const QKeyEvent *event, const QString &text);

// Ctrl+C, Ctrl+X or Ctrl+V: the keys a form may take over from an editor.
bool is_clipboard_key(const QKeyEvent *event);

// The class library's code of a key (VK_ codes, a letter or digit as its
// upper-case character); 0 for a key it has no code for.
int virtual_key(const QKeyEvent *event);
// The Shift, Alt and Ctrl keys among these, as ShiftState flags.
int shift_state(Qt::KeyboardModifiers mods);

// ASCII letters a to z as upper case; other characters unchanged.
QString ascii_upper(QString text);

}  // namespace ui

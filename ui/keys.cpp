// Typed characters and the key-press handlers over them.
#include "ui/keys.h"

#include "ui/exception.h"
#include "ui/string_grid.h"

namespace ui {

// Turns Qt key events into the characters and key codes that the class library's handlers work
// with, and turns a handler's answer back into a Qt event. A typed key goes through typed_text,
// then run_key_press, and on Changed the new text can be made into an event by retyped. Key codes
// and modifier flags take a separate path through virtual_key and shift_state. Nothing here keeps
// state between calls.
QString typed_text(const QKeyEvent *event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QString(QChar(kEnterKey));
    case Qt::Key_Escape: return QString(QChar(kEscapeKey));
    case Qt::Key_Backspace: return QString(QChar(kBackspaceKey));
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return {};
    default: break;
  }
  const Qt::KeyboardModifiers mods = event->modifiers();
  // Ctrl together with Alt is left out because AltGr can arrive as that pair, and the character it
  // types must come through as text.
  if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
    if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
      return QString(QChar(static_cast<char16_t>(event->key() - Qt::Key_A + 1)));
    return {};
  }
  return event->text();
}

// An empty text with a handler set comes out as Swallowed, while without a handler it is Pass.
Typed run_key_press(const std::function<void(char16_t &key)> &handler, QString &text) {
  if (!handler) return Typed::Pass;
  QString kept;
  for (QChar c : text) {
    char16_t key = c.unicode();
    // The handler may have altered the key before it failed, so the key is zeroed whatever it
    // holds by then.
    if (!guarded([&] { handler(key); })) key = 0;
    if (key != 0) kept.append(QChar(key));
  }
  if (kept.isEmpty()) return Typed::Swallowed;
  if (kept == text) return Typed::Pass;
  text = kept;
  return Typed::Changed;
}

// The caller owns the new event. Other texts keep the original key code, so the text and the key
// may then differ.
std::unique_ptr<QKeyEvent> retyped(const QKeyEvent *event, const QString &text) {
  int key = event->key();
  if (text == QChar(kEnterKey))
    key = Qt::Key_Return;
  else if (text == QChar(kEscapeKey))
    key = Qt::Key_Escape;
  return std::make_unique<QKeyEvent>(event->type(), key, event->modifiers(), text, event->isAutoRepeat(),
                                     static_cast<quint16>(event->count()));
}

bool is_clipboard_key(const QKeyEvent *event) {
  // The keypad flag only tells where the key sits. The other modifiers must be exactly Ctrl, so
  // Ctrl+Shift+C does not count.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods != Qt::ControlModifier) return false;
  return event->key() == Qt::Key_C || event->key() == Qt::Key_X || event->key() == Qt::Key_V;
}

int virtual_key(const QKeyEvent *event) {
  const int key = event->key();
  // Qt's codes for these keys equal their ASCII characters, so they need no table entry.
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
  // F5 gives n = 5, and so 0x70 + 5 - 1 = 0x74.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return vk_function_key(key - Qt::Key_F1 + 1);
  struct Code {
    int qt, vk;
  };
  // Backtab is Qt's key for Shift+Tab. It shares Tab's code, and Shift is told apart through
  // shift_state.
  static constexpr Code kCodes[] = {
      {Qt::Key_Backspace, VK_BACK},  {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
      {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Shift, VK_SHIFT},
      {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},      {Qt::Key_Escape, VK_ESCAPE},
      {Qt::Key_Space, VK_SPACE},     {Qt::Key_PageUp, VK_PRIOR},  {Qt::Key_PageDown, VK_NEXT},
      {Qt::Key_End, VK_END},         {Qt::Key_Home, VK_HOME},     {Qt::Key_Left, VK_LEFT},
      {Qt::Key_Up, VK_UP},           {Qt::Key_Right, VK_RIGHT},   {Qt::Key_Down, VK_DOWN},
      {Qt::Key_Insert, VK_INSERT},   {Qt::Key_Delete, VK_DELETE}, {Qt::Key_Menu, VK_APPS},
  };
  for (const Code &code : kCodes)
    if (code.qt == key) return code.vk;
  return 0;
}

// Shift with Ctrl gives 1 | 4 = 5. Other modifiers, such as the keypad flag, are dropped.
int shift_state(Qt::KeyboardModifiers mods) {
  return (mods & Qt::ShiftModifier ? ssShift : 0) | (mods & Qt::AltModifier ? ssAlt : 0) |
         (mods & Qt::ControlModifier ? ssCtrl : 0);
}

// Works on its own copy, so the caller's string stays as it was.
QString ascii_upper(QString text) {
  for (QChar &c : text)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - u'a' + u'A');
  return text;
}

}  // namespace ui

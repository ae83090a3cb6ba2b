// Typed characters and the key-press handlers over them.
#include "ui/keys.h"

#include "ui/exception.h"

namespace ui {

QString typed_text(const QKeyEvent *event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QString(QChar(kEnterKey));
    case Qt::Key_Escape: return QString(QChar(kEscapeKey));
    case Qt::Key_Backspace: return QString(QChar(kBackspaceKey));
    case Qt::Key_Tab:
    // Tab and Backtab give an empty string here even though Qt may put a tab character in the
    // event's text.
    case Qt::Key_Backtab: return {};
    default: break;
  }
  const Qt::KeyboardModifiers mods = event->modifiers();
  // Ctrl together with Alt falls through to the event's own text, because AltGr is reported as
  // Ctrl+Alt on some platforms and types real characters.
  if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
    // Ctrl+V, for instance, gives 22: V is 21 letters after A, plus 1.
    if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
      return QString(QChar(static_cast<char16_t>(event->key() - Qt::Key_A + 1)));
    return {};
  }
  return event->text();
}

// When all characters are swallowed, `text` itself stays untouched and only the result tells. An
// empty `text` with a handler set also gives Swallowed, since emptiness is tested before equality.
Typed run_key_press(const std::function<void(char16_t &key)> &handler, QString &text) {
  if (!handler) return Typed::Pass;
  QString kept;
  for (QChar c : text) {
    char16_t key = c.unicode();
    // The handler may have changed key before it raised the error, so key is cleared here.
    if (!guarded([&] { handler(key); })) key = 0;
    if (key != 0) kept.append(QChar(key));
  }
  if (kept.isEmpty()) return Typed::Swallowed;
  if (kept == text) return Typed::Pass;
  text = kept;
  return Typed::Changed;
}

std::unique_ptr<QKeyEvent> retyped(const QKeyEvent *event, const QString &text) {
  int key = event->key();
  // Other texts keep the original key code, so an "a" changed to "b" still carries Key_A.
  if (text == QChar(kEnterKey))
    key = Qt::Key_Return;
  else if (text == QChar(kEscapeKey))
    key = Qt::Key_Escape;
  return std::make_unique<QKeyEvent>(event->type(), key, event->modifiers(), text, event->isAutoRepeat(),
                                     static_cast<quint16>(event->count()));
}

bool is_clipboard_key(const QKeyEvent *event) {
  // The comparison is exact, so Ctrl+Shift+C does not count.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods != Qt::ControlModifier) return false;
  return event->key() == Qt::Key_C || event->key() == Qt::Key_X || event->key() == Qt::Key_V;
}

QString ascii_upper(QString text) {
  for (QChar &c : text)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - u'a' + u'A');
  return text;
}

}  // namespace ui

// The edit box over QLineEdit: typed characters go through OnKeyPress and
// the letter case before the line edit takes them.
#include "ui/edit.h"

#include <QInputMethodEvent>
#include <QLineEdit>

#include "ui/exception.h"
#include "ui/internal.h"
#include "ui/keys.h"

namespace ui {
namespace {

// Lowering moves only A to Z, by their distance from 'A': Q (0x51) becomes 0x10 + 0x61 = 0x71,
// which is q. Other letters, full-width ones included, keep their case.
QString in_case(QString text, CharCase char_case) {
  if (char_case == ecUpperCase) return ascii_upper(text);
  if (char_case != ecLowerCase) return text;
  for (QChar &c : text)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() - u'A' + u'a');
  return text;
}

// The bytes stay as given unless the case changes a letter.
std::string bytes_in_case(std::string_view cp932, CharCase char_case) {
  // The comparison is made on the decoded text, because code page 932 has several codes for some
  // characters and a trip through Unicode may return different bytes.
  const QString shown = to_unicode(cp932);
  const QString cased = in_case(shown, char_case);
  return cased == shown ? std::string(cp932) : to_cp932(cased);
}

}  // namespace

class ClassicEdit : public QLineEdit {
 public:
  explicit ClassicEdit(QWidget *parent) : QLineEdit(parent) {
    // Pasted or dropped text takes the case as typed text does.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
      const QString cased = in_case(text, char_case);
      if (cased == text) return;
      // setText puts the cursor at the end, so its place is taken first. setText does not emit
      // textEdited, so this handler does not call itself.
      const int at = cursorPosition();
      setText(cased);
      setCursorPosition(at);
    });
  }
  std::function<Typed(QString &text)> key_press;
  CharCase char_case = ecNormal;

 protected:
  void keyPressEvent(QKeyEvent *event) override {
    QString text = typed_text(event);
    if (text.isEmpty()) {
      QLineEdit::keyPressEvent(event);
      return;
    }
    const QString typed = text;
    // The handler sees the character as typed, before the letter case, so the case also applies to
    // a character the handler put in its place.
    if (key_press && key_press(text) == Typed::Swallowed) {
      event->accept();
      return;
    }
    text = in_case(text, char_case);
    if (text == typed) {
      QLineEdit::keyPressEvent(event);
      return;
    }
    const std::unique_ptr<QKeyEvent> replaced = retyped(event, text);
    QLineEdit::keyPressEvent(replaced.get());
    // Qt looks only at the original event, so it has to learn from it whether the line edit took
    // the replacement.
    event->setAccepted(replaced->isAccepted());
  }

  void inputMethodEvent(QInputMethodEvent *event) override {
    QString text = event->commitString();
    const Typed typed = text.isEmpty() || !key_press ? Typed::Pass : key_press(text);
    if (typed != Typed::Swallowed) text = in_case(text, char_case);
    if (text == event->commitString()) {
      QLineEdit::inputMethodEvent(event);
      return;
    }
    QInputMethodEvent replaced(event->preeditString(), event->attributes());
    replaced.setCommitString(typed == Typed::Swallowed ? QString() : text, event->replacementStart(),
                             event->replacementLength());
    QLineEdit::inputMethodEvent(&replaced);
  }
};

Edit::Edit(Form *form, const char *name) : Control(form, new ClassicEdit(form->widget()), name) {
  auto *edit = static_cast<ClassicEdit *>(widget_);
  edit->key_press = [this](QString &text) { return live() ? run_key_press(OnKeyPress, text) : Typed::Pass; };
  QObject::connect(edit, &QLineEdit::textChanged, edit, [this] {
    if (live() && OnChange) guarded(OnChange);
  });
}

std::string Edit::Text() const {
  // Typing never updates text_, so the stored bytes count only while they still decode to what the
  // box shows.
  const QString shown = static_cast<QLineEdit *>(widget_)->text();
  return shown == to_unicode(text_) ? text_ : to_cp932(shown);
}

void Edit::SetText(std::string_view cp932) {
  // text_ comes first: setText emits textChanged at once, and an OnChange handler that calls Text
  // must find the new bytes.
  text_ = bytes_in_case(cp932, char_case_);
  static_cast<QLineEdit *>(widget_)->setText(to_unicode(text_));
}

void Edit::SetCharCase(CharCase char_case) {
  char_case_ = char_case;
  static_cast<ClassicEdit *>(widget_)->char_case = char_case;
  // Text already in the box takes the new case too. Going back to ecNormal restores nothing: abc
  // made ABC stays ABC.
  SetText(Text());
}

void Edit::SetImeMode(ImeMode mode) {
  const bool closed = mode == imClose || mode == imDisable;
  widget_->setAttribute(Qt::WA_InputMethodEnabled, !closed);
  widget_->setInputMethodHints(closed ? Qt::ImhPreferLatin | Qt::ImhNoPredictiveText : Qt::ImhNone);
}

void Edit::SelectAll() { static_cast<QLineEdit *>(widget_)->selectAll(); }

}  // namespace ui

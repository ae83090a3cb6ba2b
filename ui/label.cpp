// The label over QLabel.
#include "ui/label.h"

#include <QLabel>

#include "ui/form_dialog.h"
#include "ui/internal.h"

namespace ui {
namespace {

// A caption's lines as QLabel parts them.
QString shown_caption(std::string_view cp932) {
  QString text = to_unicode(cp932);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace

Label::Label(Form *form, const char *name, std::string_view cp932_caption)
    : Control(form, new QLabel(form->widget()), name) {
  auto *label = static_cast<QLabel *>(widget_);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetCaption(cp932_caption);
}

void Label::SetCaption(std::string_view cp932) {
  caption_.assign(cp932);
  static_cast<QLabel *>(widget_)->setText(shown_caption(cp932));
  fit();
}

void Label::SetAutoSize(bool auto_size) {
  auto_size_ = auto_size;
  fit();
}

void Label::fit() {
  if (!auto_size_) return;
  static_cast<FormDialog *>(form_->widget())->resize_placed(widget_, widget_->sizeHint());
}

}  // namespace ui

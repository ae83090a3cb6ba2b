// The speed button over QToolButton.
#include "ui/speed_button.h"

#include <QToolButton>

#include "ui/exception.h"
#include "ui/internal.h"

namespace ui {

// Builds a text-only QToolButton on the form's widget and passes its clicks on to OnClick.
SpeedButton::SpeedButton(Form *form, const char *name, const char *cp932_caption)
    : Control(form, new QToolButton(form->widget()), name) {
  auto *button = static_cast<QToolButton *>(widget_);
  button->setText(to_unicode(cp932_caption));
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setFocusPolicy(Qt::NoFocus);
  // OnClick is read at each click, so a handler may be set or replaced after construction.
  QObject::connect(button, &QToolButton::clicked, button, [this] {
    if (live() && OnClick) guarded(OnClick);
  });
}

}  // namespace ui

// The status bar over QStatusBar, its text kept as given.
#include "ui/status_bar.h"

#include <QStatusBar>

#include "ui/internal.h"

namespace ui {

StatusBar::StatusBar(Form *form, const char *name) : Control(form, new QStatusBar(form->widget()), name) {}

void StatusBar::SetSimpleText(const std::string &cp932_text) {
  text_ = cp932_text;
  static_cast<QStatusBar *>(widget_)->showMessage(to_unicode(cp932_text));
}

}  // namespace ui

// A status bar along the bottom of its form with one simple panel of text
// (code page 932).
#pragma once

#include <string>

#include "ui/form.h"

namespace ui {

class StatusBar : public Control {
 public:
  StatusBar(Form *form, const char *name);
  void SetSimpleText(const std::string &cp932_text);
  const std::string &SimpleText() const { return text_; }

 private:
  std::string text_;
};

}  // namespace ui

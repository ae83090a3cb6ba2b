// A tool bar along the top of its form that holds controls side by side
// (check boxes among them) and separators, and sizes itself to them.
#pragma once

#include "ui/form.h"

namespace ui {

class ToolBar : public Control {
 public:
  ToolBar(Form *form, const char *name);
  // Puts a control of the same form into the bar, after those there.
  void Add(Control *control);
  // A blank of this width, after those there.
  void AddSeparator(const char *name, int width);
  // The height of the bar's buttons; the bar is as high as its highest control.
  void SetButtonHeight(int height);

 private:
  int button_height_ = 0;
};

}  // namespace ui

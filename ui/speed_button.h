// A speed button: a button that never takes the focus, so that clicking it
// leaves the focus (and an open cell editor) where it was.
#pragma once

#include <functional>

#include "ui/form.h"

namespace ui {

class SpeedButton : public Control {
 public:
  SpeedButton(Form *form, const char *name, const char *cp932_caption);
  std::function<void()> OnClick;
};

}  // namespace ui

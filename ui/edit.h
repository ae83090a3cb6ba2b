// An edit box: one line of code page 932 text, with a change event, a
// key-press hook, a letter case and an input method setting.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ui/form.h"

namespace ui {

// The case an edit box turns letters into, typed or set.
enum CharCase { ecNormal, ecUpperCase, ecLowerCase };
// Whether the input method may open while the box has the focus.
enum ImeMode { imDontCare, imClose, imOpen, imDisable };

class Edit : public Control {
 public:
  Edit(Form *form, const char *name);
  // The text; one set by the program comes back with its very bytes.
  std::string Text() const;
  void SetText(std::string_view cp932);
  void SetCharCase(CharCase char_case);  // ASCII letters only
  // imClose and imDisable keep the input method closed: typed keys arrive
  // as they are, never composed.
  void SetImeMode(ImeMode mode);
  void SelectAll();

  // The text changed, by typing or by the program.
  std::function<void()> OnChange;
  // A typed character (13 Enter, 32 space); the handler may change it, or
  // set it to 0 to swallow it. An Enter it lets pass presses the form's
  // Default button.
  std::function<void(char16_t &key)> OnKeyPress;

 private:
  std::string text_;  // the bytes last set by the program
  CharCase char_case_ = ecNormal;
};

}  // namespace ui

// The forms that the application object keeps: a form handed over lives on
// after the code that made it has returned (a modeless form shown by a
// command), until it closes with caFree or the add-on is unloaded.
#pragma once

namespace ui {

class Form;

// Hands a form created with new to the application object and returns it.
template <typename T>
T *keep_form(T *form) {
  keep_form_object(form);
  return form;
}
void keep_form_object(Form *form);
// Frees every kept form at once, and drops the events still posted for them;
// the add-on calls it when it is unloaded, before its code goes away.
void free_kept_forms();
// How many forms the application object keeps now.
int kept_form_count();

}  // namespace ui

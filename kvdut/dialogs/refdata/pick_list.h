// The pick list of the reference files (unit Attall2): the lines of one
// device kind, one of which the designer pours into the calling dialog.
#pragma once

#include <string>
#include <string_view>

#include "kvdut/dialogs/refdata/reference_file.h"
#include "ui/form.h"
#include "ui/list_box.h"

// The text through which the pick list hands back its line: the kind code
// while a pick starts, the chosen line once "流し込み" is pressed. One for
// the whole library; empty at load.
extern std::string picked_value;

// The pick list: a fixed tool window centred on the main form, created for
// one pick and freed after it.
class TattForm2 : public ui::Form {
 public:
  TattForm2();

  ui::ListBox *ListBox1;  // the offered lines
  ui::Button *Button1;    // "流し込み": ends with OK
  ui::Button *Button2;    // "取り消し": ends with Cancel

  // Stores the selected line as the picked value.
  void Button1Click();
  // True once "流し込み" stored a line (a list left without a selected line stores none).
  bool line_stored() const { return line_stored_; }

 private:
  bool line_stored_ = false;
};

// Offers the lines of `kind` from the reference file `file_name` in the
// add-on's folder and returns the chosen line's values; false when nothing
// is picked: no file, no line for the kind, or the list cancelled. A file
// that is there but cannot be read raises the class library's file error
// (for the calling handler's error report) and changes nothing.
bool pick_reference_value(const char *file_name, std::string_view kind, ReferenceFields &picked);
// Releases the picked value; run when the add-on is unloaded.
void release_picked_value();

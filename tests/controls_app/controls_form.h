// A form with every control of the class library, for the tests that drive
// forms through the host and for the screenshots kvdhost makes of them.
#pragma once

#include "ui/edit.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/list_box.h"
#include "ui/memo.h"
#include "ui/speed_button.h"
#include "ui/string_grid.h"

class TcontrolsForm1 : public ui::Form {
 public:
  // A modeless form hides on closing and is then freed; a modal one is freed
  // by its command.
  explicit TcontrolsForm1(bool modeless);

  ui::Label *Label1;  // "検索ﾎﾞｯｸｽ"
  ui::Edit *Edit3;    // search box
  ui::StringGrid *StringGrid1;
  ui::Label *Label2;  // two lines
  ui::Edit *Edit1;    // upper case, input method closed
  ui::Memo *Memo1;
  ui::ListBox *ListBox1;
  ui::CheckBox *CheckBox1;
  ui::SpeedButton *SpeedButton1;  // "参照"
  ui::Button *Button1;            // "更新", the Default button
  ui::Button *Button2;            // "取り消し"
  ui::Button *Button3;            // "例外": its handler raises an error

  void FormClose(ui::CloseAction &action);
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void SpeedButton1Click();
  void StringGrid1KeyUp(int &key, ui::ShiftState shift);

 private:
  bool modeless_;
};

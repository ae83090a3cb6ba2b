// A list box: lines of code page 932 text, one of them selected, with TABs
// shown at tab stops.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ui/form.h"
#include "ui/strings.h"

namespace ui {

class ListBox : public Control {
 public:
  // Items[i] reads item i, with its very bytes; Items.Add appends one.
  class ItemsRef : public Strings {
   public:
    explicit ItemsRef(ListBox *list) : list_(list) {}
    int Count() const override;
    std::string operator[](int index) const override;
    void Add(std::string_view cp932) override;
    void Clear() override;

   private:
    ListBox *list_;
  };

  // A list with single selection and nothing selected.
  ListBox(Form *form, const char *name);

  ItemsRef Items{this};
  // The selected item, -1 for none; setting it selects that item alone.
  int ItemIndex() const;
  void SetItemIndex(int index);
  void SetItemHeight(int pixels);

  std::function<void()> OnClick;     // the user selected an item (mouse or keys)
  std::function<void()> OnDblClick;  // the user double-clicked an item

 private:
  bool quiet_ = false;  // the program changes the items or the selection
};

}  // namespace ui

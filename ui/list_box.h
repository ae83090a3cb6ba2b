// A list box: lines of code page 932 text, one of them selected, with TABs
// shown at tab stops.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ui/form.h"

namespace ui {

class ListBox : public Control {
 public:
  // Items[i] reads item i; Items.Add appends one.
  class ItemsRef {
   public:
    explicit ItemsRef(ListBox *list) : list_(list) {}
    int Count() const;
    // The item's very bytes; "" outside the items.
    std::string operator[](int index) const;
    void Add(std::string_view cp932);
    void Clear();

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

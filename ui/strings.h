// A list of code page 932 lines, as a memo's lines and a list box's items are.
#pragma once

#include <string>
#include <string_view>

namespace ui {

class Strings {
 public:
  virtual ~Strings() = default;
  virtual int Count() const = 0;
  // Line `index`; "" outside the lines.
  virtual std::string operator[](int index) const = 0;
  virtual void Add(std::string_view cp932) = 0;
  virtual void Clear() = 0;
};

}  // namespace ui

// A label: a caption of one or several lines that takes the size of its text.
#pragma once

#include <string>
#include <string_view>

#include "ui/form.h"

namespace ui {

class Label : public Control {
 public:
  Label(Form *form, const char *name, std::string_view cp932_caption = {});
  // The place; with AutoSize on, the size is the caption's all the same.
  void SetBounds(int left, int top, int width, int height, int anchors);
  // Lines are parted by CR LF (or a lone CR or LF); TABs stand at tab stops.
  void SetCaption(std::string_view cp932);
  // The very bytes the caption was set with.
  std::string Caption() const { return caption_; }
  // On (the default), the label's size follows its caption.
  void SetAutoSize(bool auto_size);

 private:
  void fit();
  std::string caption_;
  bool auto_size_ = true;
};

}  // namespace ui

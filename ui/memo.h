// A memo: several lines of code page 932 text, with its colour, TAB and
// wrapping settings, its lines added one by one, and a paste of the clipboard.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ui/form.h"
#include "ui/strings.h"

namespace ui {

enum ScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class Memo : public Control {
 public:
  // Lines[i] reads line i; Lines.Add appends one. A line end after the
  // last line starts no line of its own.
  class LinesRef : public Strings {
   public:
    explicit LinesRef(Memo *memo) : memo_(memo) {}
    int Count() const override;
    std::string operator[](int index) const override;
    void Add(std::string_view cp932) override;
    void Clear() override;

   private:
    Memo *memo_;
  };

  Memo(Form *form, const char *name);

  LinesRef Lines{this};
  // The whole text, lines ended by CR LF; a text set by the program (by
  // SetText, Lines.Add or a paste at its end) comes back with its very bytes.
  std::string Text() const;
  void SetText(std::string_view cp932);
  void Clear();
  // Inserts the clipboard's text where the caret stands.
  void PasteFromClipboard();

  void SetColor(TColor color);                  // the background: a fixed colour, or clBtnFace, clWindow
  void SetWantTabs(bool want);                  // TAB types a TAB rather than moving to the next control
  void SetWordWrap(bool wrap);                  // long lines wrap at the memo's width
  void SetScrollBars(ScrollStyle scroll_bars);  // none by default
  void SetReadOnly(bool read_only);

  std::function<void()> OnChange;  // the text changed, by typing or by the program

 private:
  // Appends text at the end, keeping the bytes known when they were.
  void append(std::string_view cp932);
  std::string text_;  // the bytes last set by the program
};

}  // namespace ui

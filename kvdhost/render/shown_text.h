// A text's value as it is shown: the control codes of TEXT and ATTRIB
// replaced by the characters they stand for, under- and overlining marked.
#pragma once

#include <QString>

#include <string_view>
#include <vector>

namespace host::render {

struct ShownText {
  // A stretch of the text with one decoration (the stretches cover it in order).
  struct Span {
    QString text;
    bool underline = false;
    bool overline = false;
    bool bold = false, italic = false;  // MTEXT's font codes
  };
  std::vector<Span> spans;
};

// %%d degree, %%p plus-minus, %%c diameter, %%% percent, %%nnn the character
// of that code; %%u and %%o turn under- and overlining on and off. `cp932`
// is the value as the drawing holds it.
ShownText shown_text(std::string_view cp932);

}  // namespace host::render

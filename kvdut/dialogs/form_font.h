// The font every dialog of the add-on is drawn in.
#pragma once

constexpr const char *kDialogFontFace = "ＭＳ Ｐゴシック";
constexpr int kDialogFontHeight = 12;  // pixels, Shift-JIS character set

// Colours of the system's scheme: the class library writes them as a flag
// and an index where a fixed colour is $00BBGGRR.
#pragma once

#include <cstdint>

namespace ui {

using TColor = uint32_t;
constexpr TColor clWindow = 0x80000005;   // the background of edit boxes
constexpr TColor clBtnFace = 0x8000000F;  // the face of buttons and dialogs

}  // namespace ui

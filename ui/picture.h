// Pictures of windows for screenshots and batch runs on the offscreen
// platform, and quiet output there.
#pragma once

#include <QImage>
#include <QWidget>

namespace ui {

// Drops the offscreen platform's notices about what it leaves out (raising a
// window, grabbing the keyboard, a runtime folder); other messages pass.
void quiet_platform_notices();
// A window as the user sees it: its client area under a title bar drawn by
// the style, as the offscreen platform has no window frames.
QImage framed_picture(QWidget *window);

}  // namespace ui

/*
 * Drops chosen Qt warnings from the process's message output, and draws a widget as an image with
 * a title bar above it. The filter passes other messages to the handler that was installed before
 * it, kept in a global, or prints them to stderr when none is stored. The drawing shares no state
 * with the filter.
 */
#include "ui/picture.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include <cstdio>

namespace ui {
namespace {

// What the offscreen platform says about what it leaves out: noise in a batch run's output.
constexpr const char *kPlatformNotices[] = {"This plugin does not support", "QStandardPaths: "};
QtMessageHandler g_previous_handler = nullptr;

void drop_platform_notices(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  if (type == QtWarningMsg)
    for (const char *notice : kPlatformNotices)
      if (message.startsWith(QLatin1String(notice))) return;
  if (g_previous_handler) {
    g_previous_handler(type, context, message);
    return;
  }
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

void quiet_platform_notices() {
  QtMessageHandler previous = qInstallMessageHandler(drop_platform_notices);
  // On a second call the previous handler is the filter itself; storing it would make the filter
  // call itself without end.
  if (previous != drop_platform_notices) g_previous_handler = previous;
}

QImage framed_picture(QWidget *window) {
  QStyleOptionTitleBar bar;
  bar.initFrom(window);
  bar.text = window->windowTitle();
  bar.titleBarFlags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
  bar.subControls = QStyle::SC_TitleBarLabel | QStyle::SC_TitleBarCloseButton;
  bar.titleBarState = Qt::WindowActive;
  bar.state |= QStyle::State_Active;
  // The style may choose the height by the flags and state, so these are set first.
  const int title_height = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, window);
  bar.rect = QRect(0, 0, window->width(), title_height);
  // A window of 200 by 100 with a title height of 20 gives a picture of 200 by 120.
  QImage picture(window->width(), window->height() + title_height, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels until it is filled.
  picture.fill(window->palette().window().color());
  QPainter painter(&picture);
  window->style()->drawComplexControl(QStyle::CC_TitleBar, &bar, &painter, window);
  painter.drawPixmap(0, title_height, window->grab());
  return picture;
}

}  // namespace ui

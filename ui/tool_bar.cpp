// The tool bar as a row of widgets in a box layout.
#include "ui/tool_bar.h"

#include <QBoxLayout>
#include <QWidget>

namespace ui {
namespace {

constexpr int kBarMargin = 1;

QHBoxLayout *row_of(QWidget *bar) { return static_cast<QHBoxLayout *>(bar->layout()); }

// The new widget goes before the stretch that keeps the row to the left.
void append(QWidget *bar, QWidget *widget) {
  QHBoxLayout *row = row_of(bar);
  row->insertWidget(row->count() - 1, widget);
}

}  // namespace

ToolBar::ToolBar(Form *form, const char *name) : Control(form, new QWidget(form->widget()), name) {
  auto *row = new QHBoxLayout(widget_);
  row->setContentsMargins(kBarMargin, kBarMargin, kBarMargin, kBarMargin);
  row->setSpacing(0);
  row->addStretch(1);
  widget_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ToolBar::Add(Control *control) {
  if (button_height_ > 0) control->widget()->setMinimumHeight(button_height_);
  append(widget_, control->widget());
}

void ToolBar::AddSeparator(const char *name, int width) {
  auto *blank = new QWidget(widget_);
  blank->setObjectName(QString::fromLatin1(name));
  blank->setFixedWidth(width);
  append(widget_, blank);
}

void ToolBar::SetButtonHeight(int height) {
  button_height_ = height;
  QHBoxLayout *row = row_of(widget_);
  for (int i = 0; i < row->count(); ++i)
    if (QWidget *w = row->itemAt(i)->widget()) w->setMinimumHeight(height);
}

}  // namespace ui

// A form as a program's main window (its place on the screen, staying on
// top), controls aligned to their form's edges, and controls' font styles.
#include <QBoxLayout>
#include <QWidget>

#include "ui/form.h"
#include "ui/form_dialog.h"
#include "ui/internal.h"

namespace ui {
namespace {

constexpr const char *kAlignProperty = "kvdAlign";

// Lays the form's aligned controls out again: those at the top in the order
// they were aligned, then the one filling the rest, then those at the bottom.
void arrange_aligned(QWidget *form) {
  auto *layout = qobject_cast<QVBoxLayout *>(form->layout());
  if (!layout) {
    layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The form keeps the size it is given, however small.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
  }
  while (layout->count() > 0) delete layout->takeAt(0);
  for (const Align pass : {alTop, alClient, alBottom}) {
    for (QWidget *w : form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
      if (w->property(kAlignProperty).toInt() != pass) continue;
      layout->addWidget(w, pass == alClient ? 1 : 0);
    }
  }
}

}  // namespace

void Control::SetAlign(Align align) {
  widget_->setProperty(kAlignProperty, static_cast<int>(align));
  arrange_aligned(form_->widget());
}

void Control::SetFontColor(TColor color) {
  QPalette palette = widget_->palette();
  palette.setColor(QPalette::WindowText, to_qcolor(color));
  palette.setColor(QPalette::Text, to_qcolor(color));
  palette.setColor(QPalette::ButtonText, to_qcolor(color));
  widget_->setPalette(palette);
}

void Control::SetFontBold(bool bold) {
  QFont font = widget_->font();
  font.setBold(bold);
  widget_->setFont(font);
}

void Form::SetStayOnTop() { widget()->setWindowFlag(Qt::WindowStaysOnTopHint, true); }

// The frame of a top-level window is where it stands; its size is the client
// area's and the border's together.
int Form::Left() const { return widget()->x(); }
int Form::Top() const { return widget()->y(); }
int Form::Width() const { return widget()->width() + 2 * border_metrics(d_->border).frame; }
int Form::Height() const {
  const BorderMetrics m = border_metrics(d_->border);
  return widget()->height() + m.caption + 2 * m.frame;
}
void Form::SetLeft(int left) { widget()->move(left, widget()->y()); }
void Form::SetTop(int top) { widget()->move(widget()->x(), top); }
void Form::SetWidth(int width) {
  widget()->resize(std::max(0, width - 2 * border_metrics(d_->border).frame), widget()->height());
}
void Form::SetHeight(int height) {
  const BorderMetrics m = border_metrics(d_->border);
  widget()->resize(widget()->width(), std::max(0, height - m.caption - 2 * m.frame));
}

}  // namespace ui

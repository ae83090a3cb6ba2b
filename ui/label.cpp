// The label over QLabel, drawn with the classic tab stops.
#include "ui/label.h"

#include <QLabel>
#include <QPainter>
#include <QTextOption>

#include "ui/form_dialog.h"
#include "ui/internal.h"
#include "ui/tab_stops.h"

namespace ui {
namespace {

// A caption's lines as QLabel parts them.
QString shown_caption(std::string_view cp932) {
  QString text = to_unicode(cp932);
  // CR LF has to go first: replacing lone CRs before it would turn "a\r\nb" into three lines, the
  // middle one empty.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

class ClassicLabel : public QLabel {
 public:
  explicit ClassicLabel(QWidget *parent) : QLabel(parent) {}

  // The caption's size with its TABs at the classic stops.
  QSize text_size() const {
    const QFontMetrics metrics = fontMetrics();
    // boundingRect takes its tab width in whole pixels.
    const int tab = static_cast<int>(tab_stop_distance(metrics));
    return metrics.boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs, text(), tab).size();
  }

 protected:
  // Draws the text without calling QLabel's own painting, which has no setting for tab stops. The
  // alignment, NoWrap and tab distance here have to match what text_size() measures, or an
  // auto-sized label would cut its text.
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    QTextOption layout(Qt::AlignLeft | Qt::AlignTop);
    layout.setWrapMode(QTextOption::NoWrap);
    layout.setTabStopDistance(tab_stop_distance(fontMetrics()));
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(QRectF(contentsRect()), text(), layout);
  }
};

}  // namespace

Label::Label(Form *form, const char *name, std::string_view cp932_caption)
    : Control(form, new ClassicLabel(form->widget()), name) {
  auto *label = static_cast<QLabel *>(widget_);
  // Keeps QLabel from reading a caption such as "<b>" as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetCaption(cp932_caption);
}

void Label::SetBounds(int left, int top, int width, int height, int anchors) {
  Control::SetBounds(left, top, width, height, anchors);
  // Runs after the base call, so that the caption's size replaces the width and height just given.
  fit();
}

void Label::SetCaption(std::string_view cp932) {
  // The bytes are kept apart because the shown text has its line ends changed and cannot give them
  // back.
  caption_.assign(cp932);
  static_cast<QLabel *>(widget_)->setText(shown_caption(cp932));
  fit();
}

void Label::SetAutoSize(bool auto_size) {
  auto_size_ = auto_size;
  fit();
}

// With auto size off it returns at once, so switching it off leaves the last size in place. The
// margins are added because painting fills contentsRect(): a text of 40 by 13 with margins of 1
// needs 42 by 15.
void Label::fit() {
  if (!auto_size_) return;
  const auto *label = static_cast<ClassicLabel *>(widget_);
  static_cast<FormDialog *>(form_->widget())
      ->resize_placed(widget_, label->text_size().grownBy(label->contentsMargins()));
}

}  // namespace ui

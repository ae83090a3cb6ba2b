// A form as a program's main window (its place on the screen, staying on
// top), controls aligned to their form's edges, and controls' font styles.
#include <QBoxLayout>
#include <QEvent>
#include <QScreen>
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

void Form::KeepClearOf(Rect screen_area) {
  QWidget *window = widget();
  const QRect frame = window->frameGeometry();
  const QRect area(QPoint(screen_area.Left, screen_area.Top), QPoint(screen_area.Right - 1, screen_area.Bottom - 1));
  if (!window->isVisible() || !frame.intersects(area)) return;
  const QScreen *screen = window->screen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  const QPoint ways[] = {{0, area.top() - 1 - frame.bottom()},
                         {0, area.bottom() + 1 - frame.top()},
                         {area.left() - 1 - frame.right(), 0},
                         {area.right() + 1 - frame.left(), 0}};
  const QPoint *best = nullptr;
  for (const QPoint &way : ways) {
    if (!room.contains(frame.translated(way))) continue;
    if (!best || way.manhattanLength() < best->manhattanLength()) best = &way;
  }
  if (best) window->move(window->pos() + *best);
}

namespace {

// How often the outer bounds are given again while a window manager places the window.
constexpr int kOuterTries = 8;

}  // namespace

// The window manager's frame around a top-level window, once it has told it
// (kept after the window is hidden); nothing before, nor on a platform
// without frames.
QMargins real_frame(const QWidget *window) {
  const QRect frame = window->frameGeometry(), client = window->geometry();
  const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                         frame.bottom() - client.bottom());
  // Read while the window manager was still building the frame (at first
  // 1 x 1 pixels), the frame may not yet hold the client: not known yet.
  if (margins.left() < 0 || margins.top() < 0 || margins.right() < 0 || margins.bottom() < 0) return {};
  return margins;
}

bool has_real_frame(const QWidget *window) { return !real_frame(window).isNull(); }

namespace {

// Gives the window the outer bounds once its real frame is known: until
// then its frame was the class library's guess, which no window manager
// draws exactly.
class FrameWatch : public QObject {
 public:
  FrameWatch(QWidget *window, std::function<void()> on_frame)
      : QObject(window), window_(window), on_frame_(std::move(on_frame)) {}

 protected:
  bool eventFilter(QObject *, QEvent *event) override {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) && has_real_frame(window_))
      on_frame_();
    return false;
  }

 private:
  QWidget *window_;
  std::function<void()> on_frame_;
};

}  // namespace

// The frame of a top-level window is where it stands; its size is the
// client area's and the frame's together: the real frame once the window
// manager has drawn one, the border's guess before.
int Form::Left() const { return widget()->x(); }
int Form::Top() const { return widget()->y(); }
int Form::Width() const {
  const QMargins frame = real_frame(widget());
  if (!frame.isNull()) return widget()->width() + frame.left() + frame.right();
  return widget()->width() + 2 * border_metrics(d_->border).frame;
}
int Form::Height() const {
  const QMargins frame = real_frame(widget());
  if (!frame.isNull()) return widget()->height() + frame.top() + frame.bottom();
  const BorderMetrics m = border_metrics(d_->border);
  return widget()->height() + m.caption + 2 * m.frame;
}
void Form::SetLeft(int left) {
  widget()->move(left, widget()->y());
  FormAccess::keep_outer_bounds(*this);
}
void Form::SetTop(int top) {
  widget()->move(widget()->x(), top);
  FormAccess::keep_outer_bounds(*this);
}
void Form::SetWidth(int width) {
  widget()->resize(std::max(0, widget()->width() + width - Width()), widget()->height());
  FormAccess::keep_outer_bounds(*this);
}
void Form::SetHeight(int height) {
  widget()->resize(widget()->width(), std::max(0, widget()->height() + height - Height()));
  FormAccess::keep_outer_bounds(*this);
}

void FormAccess::keep_outer_bounds(Form &form) {
  QWidget *window = form.widget();
  Form::Private &d = *form.d_;
  if (has_real_frame(window)) {
    d.outer_pending = false;
    return;
  }
  d.outer_bounds = QRect(form.Left(), form.Top(), form.Width(), form.Height());
  d.outer_pending = true;
  if (d.frame_watched) return;
  d.frame_watched = true;
  window->installEventFilter(new FrameWatch(window, [&form, &d] {
    if (!d.outer_pending) return;
    const QRect outer = d.outer_bounds;
    // A window manager still placing the window may move it after the bounds
    // were given: they are given again until it stands there, a few times at most.
    if (QRect(form.Left(), form.Top(), form.Width(), form.Height()) == outer || d.outer_tries >= kOuterTries) {
      d.outer_pending = false;
      return;
    }
    ++d.outer_tries;
    form.SetWidth(outer.width());
    form.SetHeight(outer.height());
    form.SetLeft(outer.left());
    form.SetTop(outer.top());
    d.outer_pending = true;
    d.outer_bounds = outer;
  }));
}

}  // namespace ui

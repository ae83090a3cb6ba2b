// The drawing view: frames drawn by the renderer from the scene, the mouse
// and keys moving VIEWCTR and VIEWSIZE, and a nested event loop for each
// question a command asks in the view.
#include "kvdhost/gui/drawing_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QWheelEvent>

#include <cmath>
#include <utility>

#include "kvdhost/gui/host_display.h"

namespace host::gui {
namespace {

constexpr int kPickBox = 4;                // pixels either side of a click that a pick takes in
constexpr int kDragPixels = 4;             // a press that moves further is a drag
constexpr double kWheelStep = 1.25;        // one wheel notch zooms by this much
constexpr double kWheelNotch = 120;        // angle delta of one notch
constexpr QRgb kWindowBox = 0xFF5080FF;    // a window drag (left to right)
constexpr QRgb kCrossingBox = 0xFF50FF80;  // a crossing drag (right to left)
constexpr const char *kWindowMode = "W";
constexpr const char *kCrossingMode = "C";

}  // namespace

DrawingView::DrawingView(app::Host &host, QWidget *parent) : QWidget(parent), host_(host) {
  scene_ = std::make_unique<render::Scene>(host_.drawing(), host_.selection().index());
  // With this attribute Qt does not clear the background before a paint, so paintEvent has to
  // cover the view itself, which it does with the frame image.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
}

DrawingView::~DrawingView() {
  if (waiting_) waiting_->quit();
}

render::View DrawingView::view() const { return view_of(host_, width(), height()); }

void DrawingView::changed(app::DisplayChange change, int32_t index) {
  // Only entity and drawing changes touch the scene. The view and the overlay are read afresh in
  // each paintEvent, so for them the repaint requested below is enough.
  switch (change) {
    case app::DisplayChange::Entity: scene_->entity_changed(index); break;
    case app::DisplayChange::Drawing: scene_->rebuild(); break;
    case app::DisplayChange::View:
    case app::DisplayChange::Overlay: break;
  }
  update();
}

void DrawingView::paintEvent(QPaintEvent *) {
  const render::View v = view();
  // The frame is kept between paints and allocated again only when the size changes.
  if (frame_.size() != QSize(v.width, v.height)) frame_ = QImage(v.width, v.height, QImage::Format_RGB32);
  const render::Overlay overlay = overlay_of(host_);
  renderer_.draw(frame_, *scene_, host_.selection().index(), v, overlay);
  QPainter painter(this);
  painter.drawImage(0, 0, frame_);
  if (dragging_) {
    // The same left-to-right test as in clicked(), so the box on screen shows which selection the
    // release will make; equal x counts as a window.
    const bool window = mouse_at_.x() >= press_at_.x();
    QPen pen{QColor(window ? kWindowBox : kCrossingBox)};
    pen.setStyle(window ? Qt::SolidLine : Qt::DashLine);
    painter.setPen(pen);
    painter.drawRect(QRect(press_at_, mouse_at_).normalized());
  }
}

void DrawingView::resizeEvent(QResizeEvent *) {
  // A height of zero would divide by zero in the aspect below.
  if (height() <= 0) return;
  host_.view_aspect = static_cast<double>(width()) / height();
  if (!show_all_pending_) return;
  // Cleared before the test, so only the first resize with a real height can zoom; later ones
  // leave the view alone.
  show_all_pending_ = false;
  const app::Variable *centre = host_.variable("VIEWCTR");
  const app::Variable *size = host_.variable("VIEWSIZE");
  // Exact comparison is meant: any pan or zoom since show_all_when_laid_out() changes one of these
  // values, and that view is then kept.
  if (centre && size && centre->point == first_centre_ && size->real == first_size_) host_.zoom_extents();
}

void DrawingView::show_all_when_laid_out() {
  // Zooms first, so that the centre and size noted below are the ones this zoom chose.
  host_.zoom_extents();
  show_all_pending_ = true;
  if (const app::Variable *centre = host_.variable("VIEWCTR")) first_centre_ = centre->point;
  if (const app::Variable *size = host_.variable("VIEWSIZE")) first_size_ = size->real;
}

void DrawingView::wheelEvent(QWheelEvent *event) {
  const double notches = event->angleDelta().y() / kWheelNotch;
  if (notches == 0) return;
  // The point under the cursor stays where it is.
  const render::View v = view();
  // One notch up gives 1.25^-1 = 0.8, so a view size of 100 becomes 80; one notch down gives 125.
  // Fractions of a notch zoom proportionally less.
  const double factor = std::pow(kWheelStep, -notches);
  const geom::Vec2 at = v.to_world(event->position());
  // Scales the distance from cursor to centre by the same factor as the size. With the centre at x
  // 0, the cursor at x 10 and factor 0.8, the new centre is 2: the cursor is then 8 units away in
  // a view 0.8 times as large, which is the same pixel.
  const geom::Vec2 centre{at.x - (at.x - v.centre.x) * factor, at.y - (at.y - v.centre.y) * factor};
  host_.set_view({centre.x, centre.y, 0}, v.size * factor);
  event->accept();
}

void DrawingView::mousePressEvent(QMouseEvent *event) {
  mouse_at_ = event->position().toPoint();
  if (event->button() == Qt::MiddleButton) {
    panning_ = true;
  } else if (event->button() == Qt::LeftButton) {
    pressed_ = true;
    dragging_ = false;
    press_at_ = mouse_at_;
  }
}

void DrawingView::mouseMoveEvent(QMouseEvent *event) {
  const QPoint at = event->position().toPoint();
  if (panning_) {
    const render::View v = view();
    const QPoint moved = at - mouse_at_;
    // The centre moves against the mouse, so the drawing follows it. At a scale of 2, a move of 10
    // pixels right takes 5 from the centre's x. The sign of y is turned because pixels count
    // downwards and drawing units upwards.
    host_.set_view({v.centre.x - moved.x() / v.scale(), v.centre.y + moved.y() / v.scale(), 0}, v.size);
  }
  // Must come after the pan, which measures its step from the previous position.
  mouse_at_ = at;
  // The distance is |dx| + |dy|: a move of 2 and 2 is still a click, 3 and 2 is a drag. Once set,
  // the flag stays until the button is released or pressed again, even if the mouse returns.
  if (pressed_ && (at - press_at_).manhattanLength() > kDragPixels) dragging_ = true;
  if (dragging_) update();
}

void DrawingView::mouseReleaseEvent(QMouseEvent *event) {
  mouse_at_ = event->position().toPoint();
  if (event->button() == Qt::MiddleButton) panning_ = false;
  // A right click is Enter, as in a CAD program: it ends a selection or
  // takes a question's default, so the mouse alone can finish.
  if (event->button() == Qt::RightButton) {
    answer_typed("");
    return;
  }
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  const bool dragged = dragging_;
  dragging_ = false;
  if (dragged) update();
  clicked(press_at_, dragged ? mouse_at_ : press_at_);
}

void DrawingView::keyPressEvent(QKeyEvent *event) {
  switch (event->key()) {
    case Qt::Key_Home: host_.zoom_extents(); return;
    // Without a waiting question give() ignores this, and so does answer_typed() for Enter below.
    case Qt::Key_Escape: give({app::WindowAnswer::Cancelled}); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: answer_typed(""); return;
    default: break;
  }
  // Key combinations are left to QWidget, so they do not end up as text on the command line.
  const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (typed_text && !shortcut && !event->text().isEmpty() && event->text().front().isPrint()) {
    typed_text(event->text());
    return;
  }
  QWidget::keyPressEvent(event);
}

int32_t DrawingView::pick_at(QPoint pixel) const {
  const render::View v = view();
  const geom::Vec2 a = v.to_world(QPointF(pixel.x() - kPickBox, pixel.y() - kPickBox));
  const geom::Vec2 b = v.to_world(QPointF(pixel.x() + kPickBox, pixel.y() + kPickBox));
  std::vector<int32_t> found;
  std::string error;
  // A failed selection counts as nothing picked.
  if (!host_.selection().select(kCrossingMode, {a, b}, {}, found, error)) return -1;
  // Searched from the end, so that of several entities under the box the last one found wins,
  // passing over those not shown.
  for (auto it = found.rbegin(); it != found.rend(); ++it)
    if (scene_->item_shown(*it)) return *it;
  return -1;
}

void DrawingView::clicked(QPoint from, QPoint to) {
  // Clicks mean something only while ask() is waiting.
  if (!waiting_) return;
  const render::View v = view();
  app::WindowAnswer answer{app::WindowAnswer::Picked};
  const geom::Vec2 at = v.to_world(to);
  answer.point = {at.x, at.y, 0};
  // A point question takes any click as its answer.
  if (asked_ == app::WindowPrompt::Point) {
    give(std::move(answer));
    return;
  }
  if (asked_ == app::WindowPrompt::Text) return;
  if (from == to) {
    const int32_t picked = pick_at(to);
    if (picked < 0) return;  // nothing there: the question stays
    answer.entities.push_back(picked);
    give(std::move(answer));
    return;
  }
  // Only a selection takes a window: a pick waits for a click.
  if (asked_ != app::WindowPrompt::Select) return;
  const char *mode = to.x() >= from.x() ? kWindowMode : kCrossingMode;
  std::vector<int32_t> found;
  std::string error;
  // The result is not tested: a box that catches nothing still answers the question, with an empty
  // entity list.
  host_.selection().select(mode, {v.to_world(from), at}, {}, found, error);
  for (int32_t index : found)
    if (scene_->item_shown(index)) answer.entities.push_back(index);
  give(std::move(answer));
}

app::WindowAnswer DrawingView::ask(const app::WindowPrompt &prompt) {
  // The nested loop below keeps delivering events, so another command can ask while a question is
  // open. It gets Cancelled at once and the first question is left untouched.
  if (waiting_) return {app::WindowAnswer::Cancelled};  // one question at a time
  QEventLoop loop;
  waiting_ = &loop;
  asked_ = prompt.kind;
  // Stays the answer if the loop ends without give() having been called.
  answer_ = {app::WindowAnswer::Cancelled};
  ++questions_;
  if (prompt_changed) prompt_changed(prompt.text);
  // Blocks the caller while windows keep working; give() stores the answer and ends the loop.
  loop.exec();
  // Cleared before the callback, so that asking() is already false when it is told that the
  // question ended.
  waiting_ = nullptr;
  if (prompt_changed) prompt_changed("");
  return std::exchange(answer_, {});
}

bool DrawingView::answer_typed(const std::string &cp932) {
  if (!waiting_) return false;
  app::WindowAnswer answer{app::WindowAnswer::Typed};
  answer.text = cp932;
  give(std::move(answer));
  return true;
}

void DrawingView::give(app::WindowAnswer answer) {
  if (!waiting_) return;
  // Clicks, typed lines, Enter and Escape all end here; the answer is stored before the loop is
  // told to quit, since ask() reads it right after.
  answer_ = std::move(answer);
  waiting_->quit();
}

}  // namespace host::gui

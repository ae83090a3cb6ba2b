// The drawing view of the main window: the drawing as VIEWCTR and VIEWSIZE
// show it, wheel zoom at the cursor, middle-button pan, zoom extents on Home,
// and the picks and selections a running command asks for.
#pragma once

#include <QEventLoop>
#include <QImage>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "kvdhost/app/host.h"
#include "kvdhost/render/painter.h"
#include "kvdhost/render/scene.h"

namespace host::gui {

class DrawingView : public QWidget {
 public:
  explicit DrawingView(app::Host &host, QWidget *parent = nullptr);
  ~DrawingView() override;

  // Follows a change of the host's drawing, view or what is shown over it.
  void changed(app::DisplayChange change, int32_t index);
  // Asks for a pick or a selection in the view and waits for the answer: a
  // click, a window or crossing drag, a typed line, Enter or Escape.
  app::WindowAnswer ask(const app::WindowPrompt &prompt);
  // While a question waits, a line typed at the command line answers it
  // (empty: finished); false when no question waits.
  bool answer_typed(const std::string &cp932);
  bool asking() const { return waiting_ != nullptr; }
  // Shows the whole drawing again once the view has its real size, unless
  // the view was moved before then: the first view is chosen before the
  // window is laid out.
  void show_all_when_laid_out();
  // Ends the question asked as Escape would.
  void cancel_question() { give({app::WindowAnswer::Cancelled}); }
  // The entity a click at this pixel picks, or -1: of the shown entities the
  // pick box touches, the last drawn.
  int32_t pick_at(QPoint pixel) const;
  // Told of each question the view asks (its prompt), and "" when it ends.
  std::function<void(const std::string &)> prompt_changed;
  // Given the text of keys typed while the drawing has the focus: as on a CAD
  // host, typing after a click in the drawing goes to the command line.
  std::function<void(const QString &)> typed_text;
  // How many questions were asked (one selection asks until it is finished).
  uint64_t questions() const { return questions_; }

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  bool show_all_pending_ = false;
  db::Point first_centre_{};  // the view chosen before layout
  double first_size_ = 0;
  render::View view() const;
  // Ends the question being asked with this answer.
  void give(app::WindowAnswer answer);
  // The answer to a click or drag from `from` to `to` (pixels).
  void clicked(QPoint from, QPoint to);

  app::Host &host_;
  std::unique_ptr<render::Scene> scene_;
  render::Renderer renderer_;
  QImage frame_;
  uint64_t questions_ = 0;
  // The question waiting for its answer.
  QEventLoop *waiting_ = nullptr;
  app::WindowPrompt::Kind asked_ = app::WindowPrompt::Pick;
  app::WindowAnswer answer_;
  // The mouse: a left-button press (a click, or a drag's first corner) and
  // a middle-button pan.
  bool pressed_ = false, dragging_ = false, panning_ = false;
  QPoint press_at_, mouse_at_;
};

}  // namespace host::gui

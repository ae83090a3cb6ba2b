// The window behind a Form: the anchored places of its controls, the close
// rules of the class library over QDialog's, and what the kept forms need.
// Internal to the class library.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QPushButton>

#include <cstdint>
#include <vector>

#include "ui/form.h"

namespace ui {

class FormDialog : public QDialog {
 public:
  FormDialog(Form *form, QWidget *owner);

  // A control at its design place; anchors keep it there or stretch it as
  // the form resizes.
  void place(QWidget *control, QRect design, int anchors);
  // A control that sized itself (a label fitting its caption) keeps that size.
  void resize_placed(QWidget *control, QSize size);
  // The client area the design places refer to; a fixed one cannot be resized.
  void set_design_size(QSize size, bool fixed);
  bool has_design_size() const { return design_size_.isValid(); }

  // Every end of a modal showing goes through OnClose; on a modeless form it
  // closes as Form::Close does.
  void done(int result) override;

  // Set while ShowModal runs the form.
  bool modal_running = false;
  // The button that Esc presses.
  QPointer<QPushButton> cancel_button;

 protected:
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void reject() override;

 private:
  struct Placed {
    QPointer<QWidget> control;
    QRect design;
    int anchors;
  };
  void arrange();
  void focus_first_control();

  Form *form_;
  std::vector<Placed> placed_;
  QSize design_size_;
};

struct Form::Private {
  QPointer<FormDialog> dialog;
  BorderStyle border = bsSizeable;
  Position position = poDesigned;
  int modal_result = mrNone;
  bool free_after_modal = false;
  uint64_t keeping_number = 0;  // its number among the kept forms; 0 when not kept
  // Outer bounds given before the window manager framed the window, applied
  // again to its real frame once it is known.
  QRect outer_bounds;
  bool outer_pending = false;
  int outer_tries = 0;  // times the bounds were given again since the frame came
  bool frame_watched = false;
  std::vector<Control *> tab_order;
};

// A border's frame on each side and its caption, which turn an outer size
// into a client area and back.
struct BorderMetrics {
  int frame;
  int caption;
  bool sizeable;
  bool tool;
};
BorderMetrics border_metrics(BorderStyle style);
// The window manager's frame around a top-level window once it has drawn
// one; null before, and on a platform without frames.
QMargins real_frame(const QWidget *window);
bool has_real_frame(const QWidget *window);

// What the kept forms and the dialog's close rules reach in a Form.
struct FormAccess {
  static uint64_t keeping_number(const Form &form);
  static void set_keeping_number(Form &form, uint64_t number);
  // The end of a modal showing with this result: OnClose chooses; false
  // when it keeps the form open.
  static bool end_modal(Form &form, int result);
  static const std::vector<Control *> &tab_order(const Form &form);
  // Remembers the outer bounds given before the window had its real frame,
  // to give them to the frame once the window manager has drawn it.
  static void keep_outer_bounds(Form &form);
};

// The object that carries the class library's posted calls; freeing it (with
// the kept forms) drops every call still waiting.
QObject *posting_context();
// Frees a kept form once the current event is done; false for a form the
// application object does not keep.
bool free_kept_form_later(Form &form);

}  // namespace ui

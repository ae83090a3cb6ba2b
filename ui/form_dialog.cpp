// The form's window: anchored controls, Esc through the Cancel button, the
// first control focused on showing, and closing through OnClose.
#include "ui/form_dialog.h"

#include <QHideEvent>
#include <QKeyEvent>
#include <QShowEvent>

#include "ui/exception.h"

namespace ui {

FormDialog::FormDialog(Form *form, QWidget *owner) : QDialog(owner), form_(form) {}

void FormDialog::place(QWidget *control, QRect design, int anchors) {
  for (Placed &p : placed_) {
    if (p.control != control) continue;
    p.design = design;
    p.anchors = anchors;
    control->setGeometry(design);
    return;
  }
  placed_.push_back({control, design, anchors});
  control->setGeometry(design);
}

void FormDialog::resize_placed(QWidget *control, QSize size) {
  control->resize(size);
  for (Placed &p : placed_) {
    if (p.control != control) continue;
    p.design.setSize(size);
    arrange();
    return;
  }
}

void FormDialog::set_design_size(QSize size, bool fixed) {
  design_size_ = size;
  if (fixed) {
    setFixedSize(size);
  } else {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(size);
  }
  arrange();
}

void FormDialog::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (event->spontaneous() || !form_->live()) return;
  focus_first_control();
  if (form_->OnShow) guarded(form_->OnShow);
}

void FormDialog::hideEvent(QHideEvent *event) {
  QDialog::hideEvent(event);
  if (!event->spontaneous() && form_->live() && form_->OnHide) guarded(form_->OnHide);
}

void FormDialog::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  arrange();
}

// Esc closes a form only through its Cancel button, as in the class library;
// without one it does nothing.
void FormDialog::keyPressEvent(QKeyEvent *event) {
  if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
    QDialog::keyPressEvent(event);
    return;
  }
  event->accept();
  if (cancel_button && cancel_button->isEnabled()) cancel_button->click();
}

// Every end of a modal showing, the close button's included, asks OnClose;
// on a modeless form the close button closes as Form::Close does.
void FormDialog::done(int result) {
  if (!form_->live()) {
    QDialog::done(result);
    return;
  }
  if (!modal_running) {
    form_->Close();
    return;
  }
  if (FormAccess::end_modal(*form_, result)) QDialog::done(result);
}

void FormDialog::reject() { done(mrCancel); }

// A control moved with the form's left and top edges keeps its place; one
// anchored on two opposite sides stretches; on the far side only, it moves.
void FormDialog::arrange() {
  if (!design_size_.isValid()) return;
  const int dw = width() - design_size_.width();
  const int dh = height() - design_size_.height();
  for (const Placed &p : placed_) {
    if (!p.control) continue;
    QRect r = p.design;
    if (p.anchors & akRight) {
      if (p.anchors & akLeft)
        r.setWidth(r.width() + dw);
      else
        r.moveLeft(r.left() + dw);
    }
    if (p.anchors & akBottom) {
      if (p.anchors & akTop)
        r.setHeight(r.height() + dh);
      else
        r.moveTop(r.top() + dh);
    }
    p.control->setGeometry(r);
  }
}

// The control that the form's code gave the focus keeps it; otherwise the
// first one in tab order that can take it.
void FormDialog::focus_first_control() {
  QWidget *focused = focusWidget();
  if (focused && isAncestorOf(focused)) return;
  for (Control *control : FormAccess::tab_order(*form_)) {
    QWidget *w = control->widget();
    if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this)) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

}  // namespace ui

// Forms, controls, popup menus, the owner window and the font stand-ins.
#include "ui/form.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontDatabase>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include <dlfcn.h>

#include <string_view>

#include "ui/internal.h"

namespace ui {
namespace {

// Qt cannot be unloaded and loaded again within one process, as a host
// without Qt of its own would do with the add-on that holds this library:
// once loaded, Qt stays.
[[maybe_unused]] const bool g_qt_pinned = [] {
  Dl_info info;
  if (dladdr(&QApplication::staticMetaObject, &info) == 0 || !info.dli_fname) return false;
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}();

QPointer<QWidget> g_application_window;

// Faces the dialogs name, and the Japanese Gothic faces that stand in for them.
struct FaceSubstitute {
  const char *face;  // UTF-8
  const char *substitute;
};
constexpr FaceSubstitute kFaceSubstitutes[] = {
    {"ＭＳ Ｐゴシック", "IPAPGothic"},
    {"ＭＳ ゴシック", "IPAGothic"},
};
constexpr const char *kLastResortFace = "IPAPGothic";

QFont named_font(const char *cp932_face, int pixel_height) {
  const QString face = to_unicode(cp932_face);
  QStringList families{face};
  if (!QFontDatabase::hasFamily(face)) {
    families.clear();
    for (const auto &s : kFaceSubstitutes)
      if (face == QString::fromUtf8(s.face)) families << QString::fromUtf8(s.substitute);
    families << QString::fromUtf8(kLastResortFace);
  }
  QFont font;
  font.setFamilies(families);
  font.setPixelSize(pixel_height);
  return font;
}

// A control placed at design coordinates with its anchored sides.
struct Placed {
  QWidget *control;
  QRect design;
  int anchors;
};

}  // namespace

// The form's window: reports hiding, keeps anchored controls in place, and
// closes with mrCancel from its close button.
class FormDialog : public QDialog {
 public:
  FormDialog(Form *form, QWidget *owner) : QDialog(owner), form_(form) {}

  void place(QWidget *control, QRect design, int anchors) {
    placed_.push_back({control, design, anchors});
    control->setGeometry(design);
  }
  void set_design_size(QSize size) {
    design_size_ = size;
    resize(size);
  }

 protected:
  void hideEvent(QHideEvent *event) override {
    QDialog::hideEvent(event);
    if (!event->spontaneous() && form_->live() && form_->OnHide) form_->OnHide();
  }
  void resizeEvent(QResizeEvent *event) override {
    QDialog::resizeEvent(event);
    arrange();
  }
  void reject() override { done(mrCancel); }
  // Esc closes a form only through its Cancel button, as in the class
  // library; without one it does nothing.
  void keyPressEvent(QKeyEvent *event) override {
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
      QDialog::keyPressEvent(event);
      return;
    }
    event->accept();
    if (cancel_button && cancel_button->isEnabled()) cancel_button->click();
  }

 public:
  QPointer<QPushButton> cancel_button;

 private:
  // A control anchored on two opposite sides stretches; on the far side only, it moves.
  void arrange() {
    if (!design_size_.isValid()) return;
    const int dw = width() - design_size_.width();
    const int dh = height() - design_size_.height();
    for (const Placed &p : placed_) {
      QRect r = p.design;
      if (p.anchors & akRight) {
        if (p.anchors & akLeft) r.setWidth(r.width() + dw);
        else r.moveLeft(r.left() + dw);
      }
      if (p.anchors & akBottom) {
        if (p.anchors & akTop) r.setHeight(r.height() + dh);
        else r.moveTop(r.top() + dh);
      }
      p.control->setGeometry(r);
    }
  }

  Form *form_;
  std::vector<Placed> placed_;
  QSize design_size_;
};

struct Form::Private {
  QPointer<FormDialog> dialog;
};

// --- The owner window -----------------------------------------------------------

bool windows_available() { return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr; }

void set_application_window(uintptr_t window_id) {
  if (g_application_window && g_application_window->internalWinId() == static_cast<WId>(window_id)) return;
  g_application_window = nullptr;
  if (window_id == 0 || !windows_available()) return;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (w->internalWinId() == static_cast<WId>(window_id)) {
      g_application_window = w;
      return;
    }
  }
}

QWidget *application_window() { return g_application_window; }

// --- Form -------------------------------------------------------------------------

Form::Form() : d_(std::make_unique<Private>()) { d_->dialog = new FormDialog(this, application_window()); }

Form::~Form() {
  // No handler runs from here on: the derived form is gone already.
  live_ = false;
  delete d_->dialog.data();
  controls_.clear();
}

QWidget *Form::widget() const { return d_->dialog.data(); }

void Form::SetCaption(const char *cp932) { d_->dialog->setWindowTitle(to_unicode(cp932)); }

void Form::SetToolWindowSize(int width, int height) {
  d_->dialog->setWindowFlags(Qt::Tool);
  d_->dialog->set_design_size(QSize(width - 2 * kToolFrame, height - kToolCaption - 2 * kToolFrame));
}

void Form::SetFont(const char *cp932_face, int pixel_height) {
  const QFont font = named_font(cp932_face, pixel_height);
  d_->dialog->setFont(font);
  // Menus are windows of their own: the font does not reach them by itself.
  for (QMenu *menu : d_->dialog->findChildren<QMenu *>()) menu->setFont(font);
}

int Form::ShowModal() { return d_->dialog ? d_->dialog->exec() : mrCancel; }

void Form::SetModalResult(int result) {
  if (d_->dialog) d_->dialog->done(result);
}

// --- Controls ---------------------------------------------------------------------

Control::Control(Form *form, QWidget *widget, const char *name) : form_(form), widget_(widget) {
  widget_->setObjectName(QString::fromLatin1(name));
  form->controls_.emplace_back(this);
}

Control::~Control() = default;

bool Control::live() const { return form_->live(); }

void Control::SetBounds(int left, int top, int width, int height, int anchors) {
  static_cast<FormDialog *>(form_->widget())->place(widget_, QRect(left, top, width, height), anchors);
}

void Control::SetFocus() { widget_->setFocus(); }
void Control::SetEnabled(bool enabled) { widget_->setEnabled(enabled); }
bool Control::Enabled() const { return widget_->isEnabled(); }

Button::Button(Form *form, const char *name, const char *cp932_caption, int modal_result)
    : Control(form, new QPushButton(to_unicode(cp932_caption), form->widget()), name) {
  QObject::connect(static_cast<QPushButton *>(widget_), &QPushButton::clicked, widget_, [this, modal_result] {
    if (!live()) return;
    if (OnClick) OnClick();
    if (modal_result != mrNone && live()) form_->SetModalResult(modal_result);
  });
}

void Button::SetCancel(bool cancel) {
  auto *dialog = static_cast<FormDialog *>(form_->widget());
  if (cancel) dialog->cancel_button = static_cast<QPushButton *>(widget_);
  else if (dialog->cancel_button == widget_) dialog->cancel_button = nullptr;
}

CheckBox::CheckBox(Form *form, const char *name, const char *cp932_caption, bool checked)
    : Control(form, new QCheckBox(to_unicode(cp932_caption), form->widget()), name) {
  SetChecked(checked);
  QObject::connect(static_cast<QCheckBox *>(widget_), &QCheckBox::toggled, widget_, [this] {
    if (live() && OnClick) OnClick();
  });
}

bool CheckBox::Checked() const { return static_cast<QCheckBox *>(widget_)->isChecked(); }
void CheckBox::SetChecked(bool checked) { static_cast<QCheckBox *>(widget_)->setChecked(checked); }

PopupMenu::PopupMenu(Form *form, const char *name) : Control(form, new QMenu(form->widget()), name) {
  widget_->setFont(form->widget()->font());
}

PopupMenu::~PopupMenu() = default;

MenuItem *PopupMenu::AddItem(const char *name, const char *cp932_caption) {
  auto *menu = static_cast<QMenu *>(widget_);
  QAction *action = std::string_view(cp932_caption) == "-" ? menu->addSeparator()
                                                           : menu->addAction(to_unicode(cp932_caption));
  action->setObjectName(QString::fromLatin1(name));
  items_.push_back(std::make_unique<MenuItem>());
  MenuItem *item = items_.back().get();
  QObject::connect(action, &QAction::triggered, menu, [this, item] {
    if (live() && item->OnClick) item->OnClick();
  });
  return item;
}

void PopupMenu::Popup(Point screen) { static_cast<QMenu *>(widget_)->exec(QPoint(screen.x, screen.y)); }

}  // namespace ui

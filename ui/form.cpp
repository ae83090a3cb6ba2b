// Forms shown modally and modelessly, controls, buttons, popup menus, the
// owner window and the font stand-ins.
#include "ui/form.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include <QScreen>
#include <QWindow>

#include <dlfcn.h>

#include <algorithm>
#include <string_view>

#include "ui/exception.h"
#include "ui/form_dialog.h"
#include "ui/internal.h"
#include "ui/keys.h"

namespace ui {
namespace {

// Qt cannot be unloaded and loaded again within one process, as a host
// without Qt of its own would do with the add-on that holds this library:
// once loaded, Qt stays.
[[maybe_unused]] const bool g_qt_pinned = [] {
  Dl_info info;
  if (dladdr(&QApplication::staticMetaObject, &info) == 0 || !info.dli_fname) return false;
  // dladdr gave the file that holds QApplication. RTLD_NOLOAD opens it only if it is loaded
  // already, so no second copy comes in, and RTLD_NODELETE marks the loaded one as permanent. The
  // handle is deliberately never closed.
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}();

// A QPointer turns null when its widget is destroyed, so application_window() never returns a
// window that is gone.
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

// Qt tries the families in order. A face that is present stands alone. When it is missing, its
// substitute comes first and the last resort after it: "ＭＳ ゴシック" gives IPAGothic, then IPAPGothic,
// while a face not in the table gives IPAPGothic only.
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

}  // namespace

// A fixed border's frame is thinner than one the user drags to size the window.
constexpr int kFixedFrame = 3;
constexpr int kSizingFrame = 4;
constexpr int kCaption = 19;

// The frame counts once for each side and the caption once, at the top. bsSizeable leaves the
// switch, so the last return also serves a value outside the enumeration.
BorderMetrics border_metrics(BorderStyle style) {
  switch (style) {
    case bsNone: return {0, 0, false, false};
    case bsSingle:
    case bsDialog: return {kFixedFrame, kCaption, false, false};
    case bsToolWindow: return {kFixedFrame, kCaption, false, true};
    case bsSizeToolWin: return {kSizingFrame, kCaption, true, true};
    case bsSizeable: break;
  }
  return {kSizingFrame, kCaption, true, false};
}

// --- The owner window -----------------------------------------------------------

bool windows_available() { return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr; }

void set_application_window(uintptr_t window_id) {
  if (g_application_window && g_application_window->internalWinId() == static_cast<WId>(window_id)) return;
  // The old binding goes first, so that 0 or an id no window has leaves no owner behind.
  g_application_window = nullptr;
  if (window_id == 0 || !windows_available()) return;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    // internalWinId only reads the id. winId would create a native window for every top-level
    // widget searched.
    if (w->internalWinId() == static_cast<WId>(window_id)) {
      g_application_window = w;
      return;
    }
  }
}

QWidget *application_window() { return g_application_window; }

void set_foreground_window(uintptr_t window_id) {
  if (window_id == 0 || !windows_available()) return;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (w->internalWinId() != static_cast<WId>(window_id)) continue;
    w->raise();
    w->activateWindow();
    return;
  }
}

bool application_client_rect(Rect &out) {
  QWidget *window = application_window();
  if (!window || !window->isVisible()) return false;
  QWidget *client = window;
  if (auto *main = qobject_cast<QMainWindow *>(window); main && main->centralWidget()) client = main->centralWidget();
  const QPoint at = client->mapToGlobal(QPoint(0, 0));
  out = {at.x(), at.y(), at.x() + client->width(), at.y() + client->height()};
  return true;
}

// --- Form -------------------------------------------------------------------------

Form::Form(Owner owner) : d_(std::make_unique<Private>()) {
  // With the application window as its parent the dialog stays above it, and Qt deletes it
  // together with that parent. ShowModal and SetModalResult therefore check that the dialog is
  // still there.
  d_->dialog = new FormDialog(this, owner == Owner::Application ? application_window() : nullptr);
}

Form::~Form() {
  // No handler runs from here on: the derived form is gone already.
  live_ = false;
  // The widgets go before the controls. Their signal handlers hold pointers to the control
  // objects, so anything emitted while the widgets are torn down must still find those objects,
  // and through live() the cleared flag.
  delete d_->dialog.data();
  controls_.clear();
}

QWidget *Form::widget() const { return d_->dialog.data(); }

void Form::DoCreate(const std::function<void()> &on_create) { guarded(on_create); }

void Form::SetCaption(const char *cp932) { d_->dialog->setWindowTitle(to_unicode(cp932)); }

std::string Form::Caption() const { return to_cp932(d_->dialog->windowTitle()); }

void Form::SetBorderStyle(BorderStyle style) {
  // The stored style is what SetSize, SetClientSize and place_on_screen take the frame from; a
  // size given earlier is not worked out again. Qt hides a visible window when its flags change,
  // so a form on screen has to be shown again.
  d_->border = style;
  const BorderMetrics m = border_metrics(style);
  Qt::WindowFlags flags = m.tool ? Qt::Tool : Qt::Dialog;
  if (style == bsNone)
    flags |= Qt::FramelessWindowHint;
  else
    flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (!m.sizeable) flags |= Qt::MSWindowsFixedSizeDialogHint;
  d_->dialog->setWindowFlags(flags);
}

void Form::SetSize(int width, int height) {
  const BorderMetrics m = border_metrics(d_->border);
  // An outer 300 x 200 with bsDialog leaves 300 - 6 = 294 by 200 - 19 - 6 = 175 for the client
  // area.
  SetClientSize(width - 2 * m.frame, height - m.caption - 2 * m.frame);
}

void Form::SetClientSize(int width, int height) {
  // A size smaller than its own border would come out negative here and is raised to 0.
  d_->dialog->set_design_size(QSize(std::max(width, 0), std::max(height, 0)), !border_metrics(d_->border).sizeable);
}

int Form::ClientWidth() const { return d_->dialog->width(); }
int Form::ClientHeight() const { return d_->dialog->height(); }

void Form::SetToolWindowSize(int width, int height) {
  // The style has to come first, because SetSize subtracts the border in force: an outer 200 x 100
  // becomes 192 x 73 with the sizing frame of 4.
  SetBorderStyle(bsSizeToolWin);
  SetSize(width, height);
}

void Form::SetPosition(Position position) { d_->position = position; }

void Form::SetFont(const char *cp932_face, int pixel_height) {
  // A menu made after this call copies the form's font in its constructor, so menus and font may
  // be set up in either order.
  const QFont font = named_font(cp932_face, pixel_height);
  d_->dialog->setFont(font);
  // Menus are windows of their own: the font does not reach them by itself.
  for (QMenu *menu : d_->dialog->findChildren<QMenu *>()) menu->setFont(font);
}

namespace {

// How long after a form is shown the window manager may still be placing
// the window it is centred on.
constexpr qint64 kOwnerPlacingMs = 3000;

// Centres a form again as the window manager places the window it was
// centred on (a dialog opened at start-up, before the main window stood
// where it stands), until the form is hidden or moved, or the time is up.
class PlacingWatch : public QObject {
 public:
  PlacingWatch(QWidget *form, QWidget *centre_of, std::function<void()> centre)
      : QObject(form), form_(form), centre_(std::move(centre)), placed_(form->pos()) {
    clock_.start();
    centre_of->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::Move && event->type() != QEvent::Resize) return false;
    if (!has_real_frame(static_cast<QWidget *>(watched))) return false;
    if (!form_->isVisible() || form_->pos() != placed_ || clock_.elapsed() > kOwnerPlacingMs) {
      deleteLater();
      return false;
    }
    centre_();
    placed_ = form_->pos();
    return false;
  }

 private:
  QWidget *form_;
  std::function<void()> centre_;
  QPoint placed_;
  QElapsedTimer clock_;
};

}  // namespace

// The centre of the main form, the owner or the screen; the outer size is
// the frame's once the window has one, else the client area and the border.
void Form::place_on_screen() {
  FormDialog *dialog = d_->dialog;
  if (d_->position == poDesigned || dialog->isVisible()) return;
  QWidget *centre_of = d_->position == poMainFormCenter    ? application_window()
                       : d_->position == poOwnerFormCenter ? dialog->parentWidget()
                                                           : nullptr;
  if (!centre_of || !centre_of->isVisible()) centre_of = nullptr;
  centre_on(centre_of);
  if (centre_of && !has_real_frame(centre_of))
    new PlacingWatch(dialog, centre_of, [this, owner = QPointer<QWidget>(centre_of)] {
      if (owner) centre_on(owner);
    });
}

void Form::centre_on(QWidget *centre_of) {
  FormDialog *dialog = d_->dialog;
  QPoint centre;
  if (centre_of) {
    centre = centre_of->frameGeometry().center();
  } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
    centre = screen->availableGeometry().center();
  }
  const BorderMetrics m = border_metrics(d_->border);
  QSize outer = dialog->size() + QSize(2 * m.frame, m.caption + 2 * m.frame);
  if (dialog->testAttribute(Qt::WA_WState_Created) && dialog->frameGeometry().size() != dialog->size())
    outer = dialog->frameGeometry().size();
  dialog->move(centre - QPoint(outer.width() / 2, outer.height() / 2));
}

int Form::ShowModal() {
  FormDialog *dialog = d_->dialog;
  if (!dialog) return mrCancel;
  place_on_screen();
  // Both values are cleared before the loop starts, so nothing from an earlier showing counts. A
  // result set before ShowModal is lost as well.
  d_->modal_result = mrNone;
  d_->free_after_modal = false;
  dialog->modal_running = true;
  const int result = dialog->exec();
  dialog->modal_running = false;
  // end_modal only notes the wish to free the form, since exec was still running on its dialog
  // then. The form is released later, not within this call.
  if (d_->free_after_modal) free_kept_form_later(*this);
  return result;
}

void Form::SetModalResult(int result) {
  d_->modal_result = result;
  // done() is for a running modal loop only. Otherwise, and for mrNone, the value is merely stored
  // for ModalResult.
  if (d_->dialog && d_->dialog->modal_running && result != mrNone) d_->dialog->done(result);
}

int Form::ModalResult() const { return d_->modal_result; }

void Form::Show() {
  FormDialog *dialog = d_->dialog;
  place_on_screen();
  // A form without owner shown beside the main window stays above it (the
  // window manager keeps a transient window over its parent), yet is not its
  // child: disabling or closing the main window leaves it alone.
  if (!dialog->parentWidget() && application_window() && application_window() != dialog) {
    // winId is called for its effect: it creates the native window, without which windowHandle()
    // would be null on a first showing.
    dialog->winId();
    if (QWindow *main = application_window()->windowHandle()) dialog->windowHandle()->setTransientParent(main);
  }
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

void Form::Hide() { d_->dialog->hide(); }

bool Form::Visible() const { return d_->dialog->isVisible(); }

void Form::Close() {
  FormDialog *dialog = d_->dialog;
  if (dialog->modal_running) {
    // Ending the modal showing asks OnClose by itself, so asking here too would run the handler
    // twice.
    SetModalResult(mrCancel);
    return;
  }
  switch (ask_on_close()) {
    case caNone: return;
    case caMinimize: dialog->showMinimized(); return;
    case caHide: dialog->hide(); return;
    case caFree:
      dialog->hide();
      // Close may be called from a handler of one of this form's own controls, so the form must
      // outlive the current event.
      free_kept_form_later(*this);
      return;
  }
}

void Form::PostCall(std::function<void()> call) {
  QMetaObject::invokeMethod(
      d_->dialog.data(),
      [this, call = std::move(call)] {
        if (live()) guarded(call);
      },
      Qt::QueuedConnection);
}

// --- What the window and the kept forms reach -------------------------------------

uint64_t FormAccess::keeping_number(const Form &form) { return form.d_->keeping_number; }

void FormAccess::set_keeping_number(Form &form, uint64_t number) { form.d_->keeping_number = number; }

CloseAction Form::ask_on_close() {
  CloseAction action = caHide;
  // When the handler raises an error, an action it had already chosen is dropped too.
  if (OnClose && !guarded([&] { OnClose(action); })) return caNone;
  return action;
}

bool FormAccess::end_modal(Form &form, int result) {
  // The result is stored before the question, so that OnClose can read it through ModalResult.
  // With caNone it returns to mrNone and the showing goes on; any other action, caMinimize
  // included, lets it end.
  form.d_->modal_result = result;
  const CloseAction action = form.ask_on_close();
  if (action == caNone) {
    form.d_->modal_result = mrNone;
    return false;
  }
  if (action == caFree) form.d_->free_after_modal = true;
  return true;
}

const std::vector<Control *> &FormAccess::tab_order(const Form &form) { return form.d_->tab_order; }

// --- Controls ---------------------------------------------------------------------

Control::Control(Form *form, QWidget *widget, const char *name) : form_(form), widget_(widget) {
  widget_->setObjectName(QString::fromLatin1(name));
  // The form takes ownership here, so a control has to be made with new and must not be deleted by
  // the code that made it.
  form->controls_.emplace_back(this);
  // Windows of their own (a popup menu) take no part in the tab sequence.
  if (!widget_->isWindow()) {
    std::vector<Control *> &order = form->d_->tab_order;
    // Linking each newcomer behind the last one keeps Qt's focus chain in step with tab_order.
    if (!order.empty()) QWidget::setTabOrder(order.back()->widget_, widget_);
    order.push_back(this);
  }
}

Control::~Control() = default;

bool Control::live() const { return form_->live(); }

void Control::SetBounds(int left, int top, int width, int height, int anchors) {
  static_cast<FormDialog *>(form_->widget())->place(widget_, QRect(left, top, width, height), anchors);
}

void Control::SetFocus() { widget_->setFocus(); }
void Control::SetEnabled(bool enabled) { widget_->setEnabled(enabled); }
bool Control::Enabled() const { return widget_->isEnabled(); }
void Control::SetVisible(bool visible) { widget_->setVisible(visible); }
// Asked relative to the form, a control counts as visible even while the form itself is not shown
// yet.
bool Control::Visible() const { return widget_->isVisibleTo(form_->widget()); }

void Control::SetTabOrder(int order) {
  std::vector<Control *> &list = form_->d_->tab_order;
  const auto at = std::find(list.begin(), list.end(), this);
  if (at == list.end()) return;
  list.erase(at);
  // The control is out of the list by now, so the index counts the others. In A B C D, moving C to
  // 0 gives C A B D; moving it to 9 is cut to 3 and gives A B D C.
  const int index = std::clamp(order, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, this);
  for (size_t i = 1; i < list.size(); ++i) QWidget::setTabOrder(list[i - 1]->widget_, list[i]->widget_);
}

int Control::TabOrder() const {
  const std::vector<Control *> &list = form_->d_->tab_order;
  const auto at = std::find(list.begin(), list.end(), this);
  // Popup menus are not in the list and report -1.
  return at == list.end() ? -1 : static_cast<int>(at - list.begin());
}

// A push button that never becomes the default by taking the focus; Enter
// presses it while it has the focus, after its key-press handler.
class ClassicButton : public QPushButton {
 public:
  ClassicButton(const QString &caption, QWidget *parent) : QPushButton(caption, parent) { setAutoDefault(false); }

  // Runs the button's key-press handler over typed characters.
  std::function<Typed(QString &text)> key_press;

 protected:
  void keyPressEvent(QKeyEvent *event) override {
    QString text = typed_text(event);
    if (!text.isEmpty() && key_press && key_press(text) == Typed::Swallowed) {
      event->accept();
      return;
    }
    // The text is tested after the handler has run, so a handler can also turn another character
    // into Enter. Accepting the event keeps it from the dialog, which would otherwise press its
    // default button as well.
    if (text == QChar(kEnterKey) && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      event->accept();
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

Button::Button(Form *form, const char *name, const char *cp932_caption, int modal_result)
    : Control(form, new ClassicButton(to_unicode(cp932_caption), form->widget()), name) {
  auto *button = static_cast<ClassicButton *>(widget_);
  button->key_press = [this](QString &text) { return live() ? run_key_press(OnKeyPress, text) : Typed::Pass; };
  QObject::connect(button, &QPushButton::clicked, button, [this, modal_result] {
    if (!live()) return;
    // An error in OnClick is reported by guarded, and the button's modal result is still set
    // afterwards.
    if (OnClick) guarded(OnClick);
    if (modal_result != mrNone && live()) form_->SetModalResult(modal_result);
  });
}

void Button::SetCancel(bool cancel) {
  auto *dialog = static_cast<FormDialog *>(form_->widget());
  // The dialog holds one cancel button, so the last one set wins. Clearing has an effect only on
  // the button that currently holds the role.
  if (cancel)
    dialog->cancel_button = static_cast<QPushButton *>(widget_);
  else if (dialog->cancel_button == widget_)
    dialog->cancel_button = nullptr;
}

void Button::SetDefault(bool is_default) { static_cast<QPushButton *>(widget_)->setDefault(is_default); }

CheckBox::CheckBox(Form *form, const char *name, const char *cp932_caption, bool checked)
    : Control(form, new QCheckBox(to_unicode(cp932_caption), form->widget()), name) {
  SetChecked(checked);
  // toggled covers clicks and SetChecked alike, and is not emitted when the state stays the same.
  // Connecting after the initial SetChecked keeps that first state from counting as a change.
  QObject::connect(static_cast<QCheckBox *>(widget_), &QCheckBox::toggled, widget_, [this] {
    if (live() && OnClick) guarded(OnClick);
  });
}

bool CheckBox::Checked() const { return static_cast<QCheckBox *>(widget_)->isChecked(); }
void CheckBox::SetChecked(bool checked) { static_cast<QCheckBox *>(widget_)->setChecked(checked); }

PopupMenu::PopupMenu(Form *form, const char *name) : Control(form, new QMenu(form->widget()), name) {
  // The menu is a window of its own and does not inherit the form's font, so it takes a copy here.
  widget_->setFont(form->widget()->font());
}

PopupMenu::~PopupMenu() = default;

MenuItem *PopupMenu::AddItem(const char *name, const char *cp932_caption) {
  auto *menu = static_cast<QMenu *>(widget_);
  QAction *action =
      std::string_view(cp932_caption) == "-" ? menu->addSeparator() : menu->addAction(to_unicode(cp932_caption));
  action->setObjectName(QString::fromLatin1(name));
  // Each item is allocated separately, so the pointer returned and the one held by the connection
  // stay valid when items_ grows.
  items_.push_back(std::make_unique<MenuItem>());
  MenuItem *item = items_.back().get();
  QObject::connect(action, &QAction::triggered, menu, [this, item] {
    if (live() && item->OnClick) guarded(item->OnClick);
  });
  return item;
}

// A menu worked with the keys takes the focus, which closes a grid's cell
// editor under it: afterwards the control that had the focus takes it back
// (a grid opens its editor again), so that typing goes on there.
void PopupMenu::Popup(Point screen) {
  const QWidget *focused = QApplication::focusWidget();
  QPointer<QWidget> back_to;
  for (Control *control : FormAccess::tab_order(*form_))
    if (focused && (control->widget() == focused || control->widget()->isAncestorOf(focused)))
      back_to = control->widget();
  static_cast<QMenu *>(widget_)->exec(QPoint(screen.x, screen.y));
  if (!back_to || !live()) return;
  back_to->window()->activateWindow();
  back_to->setFocus(Qt::PopupFocusReason);
}

}  // namespace ui

// Forms of the class library, on Qt behind this Qt-free header (the dialogs
// are compiled with code page 932 literals, which Qt's headers do not take):
// the owner window, forms shown modally or modelessly with their border,
// place and tab order, and the controls a form owns. Captions are code page 932.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace ui {

// Modal results, numbered as the class library numbers them.
enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };
// What closing a form does, as its OnClose handler may choose.
enum CloseAction { caNone = 0, caHide = 1, caFree = 2, caMinimize = 3 };
// Where a form appears each time it is shown.
enum Position { poDesigned, poScreenCenter, poMainFormCenter, poOwnerFormCenter };
// A form's border: sizeable or fixed, with a normal or a tool window's caption.
enum BorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

// The sides of its form that a control keeps its distance to on resizing.
enum Anchor { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
constexpr int kAnchorAll = akLeft | akTop | akRight | akBottom;

struct Point {
  int x = 0, y = 0;
};

// A pixel rectangle; Right and Bottom lie just outside it.
struct Rect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The edge of its form a control fills (alTop, alBottom: the form's width;
// alClient: what the others leave), in the order the controls were aligned.
enum Align { alNone, alTop, alBottom, alClient };

// Colours as the class library writes them: $00BBGGRR.
using TColor = uint32_t;
constexpr TColor clBlack = 0x00000000;
constexpr TColor clRed = 0x000000FF;
constexpr TColor clGray = 0x00808080;
constexpr TColor clYellow = 0x0000FFFF;
constexpr TColor clWhite = 0x00FFFFFF;
// Colours of the system's scheme, a flag and an index where a fixed colour is $00BBGGRR.
constexpr TColor clWindow = 0x80000005;   // the background of edit boxes
constexpr TColor clBtnFace = 0x8000000F;  // the face of buttons and dialogs

// True when a window system is there (the host made a QApplication); forms
// need one.
bool windows_available();
// Makes the top-level window with this native id the owner of every form
// created afterwards; 0, or an id no window has, leaves forms without owner.
// Binding the same window again changes nothing.
void set_application_window(uintptr_t window_id);
// Brings the top-level window with this native id to the front and makes it
// the active window; an id that no window has changes nothing.
void set_foreground_window(uintptr_t window_id);
// Where the owner window (set_application_window) shows its document, in
// screen pixels: a main window's central part, below its menus and beside
// its docked bars; false without a shown owner.
bool application_client_rect(Rect &out);

class Form;

// A control; its form owns it and frees it with itself.
class Control {
 public:
  virtual ~Control();
  Control(const Control &) = delete;
  Control &operator=(const Control &) = delete;

  // Position and size in the form's client area, and the anchored sides.
  void SetBounds(int left, int top, int width, int height, int anchors);
  void SetFocus();
  void SetEnabled(bool enabled);
  bool Enabled() const;
  void SetVisible(bool visible);
  bool Visible() const;
  // The control's place in its form's tab sequence, 0 first; the controls
  // after it move down one. A new control comes last.
  void SetTabOrder(int order);
  int TabOrder() const;
  // The widget behind the control (its object name is the control's name).
  QWidget *widget() const { return widget_; }
  void SetAlign(Align align);
  void SetFontColor(TColor color);
  void SetFontBold(bool bold);

 protected:
  Control(Form *form, QWidget *widget, const char *name);
  // True while the form can take events: handlers never run on a form being destroyed.
  bool live() const;
  Form *form_;
  QWidget *widget_;
};

// Who owns a new form: the application's window (set_application_window),
// above which it stays, or nobody (a window of its own).
enum class Owner { Application, None };

class Form {
 public:
  explicit Form(Owner owner = Owner::Application);
  virtual ~Form();
  Form(const Form &) = delete;
  Form &operator=(const Form &) = delete;

  void SetCaption(const char *cp932);
  std::string Caption() const;
  // The border; give it before the size, which it turns into a client area.
  void SetBorderStyle(BorderStyle style);
  // The outer size in pixels, frame and caption included.
  void SetSize(int width, int height);
  // The client area's size in pixels.
  void SetClientSize(int width, int height);
  int ClientWidth() const;
  int ClientHeight() const;
  // A sizable tool window of this outer size in pixels.
  void SetToolWindowSize(int width, int height);
  // Where the form appears when shown: the centre of the main form (the
  // owner window; the screen without one), of its owner, or of the screen.
  void SetPosition(Position position);
  // The font of this face (code page 932) and character height in pixels for
  // the form and its controls; a Japanese Gothic face of like metrics stands
  // in when the face is missing.
  void SetFont(const char *cp932_face, int pixel_height);
  // Runs the form modally; its modal result when it closes (mrCancel when
  // closed by the window's close button).
  int ShowModal();
  // Ends a modal showing with this result, unless OnClose keeps the form
  // open; on a modeless form it is only kept.
  void SetModalResult(int result);
  int ModalResult() const;
  // Shows the form modelessly, in front and active, and returns at once; it
  // takes its events from the program's event loop until it is closed.
  void Show();
  void Hide();
  bool Visible() const;
  // Closes the form as its close button does: a modal showing ends with
  // mrCancel; a modeless form does what OnClose chooses (caHide by default).
  void Close();
  // Runs `call` from the event loop once the event being handled is done
  // (a window opened inside a key's handling would take the focus from the
  // cell editor, which closes under the handler); dropped when the form is
  // gone by then.
  void PostCall(std::function<void()> call);

  std::function<void()> OnShow;  // the form was shown
  // The form is closing (Close, its close button, the end of a modal
  // showing). The handler may change the action: caNone keeps the form open,
  // caHide hides it, caFree hides it and frees a kept form (keep_form) once
  // the current event is done; a form not kept is only hidden.
  std::function<void(CloseAction &action)> OnClose;

  std::function<void()> OnHide;  // the form was hidden

  // A form as a program's main window: kept above all other windows, and its
  // outer bounds in screen pixels.
  void SetStayOnTop();
  // Moves the form off this screen rectangle, if it covers any of it, by the
  // shortest way up, down, left or right that keeps it on the screen; it
  // stays where it is when no such way is there.
  void KeepClearOf(Rect screen_area);
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);

  QWidget *widget() const;
  bool live() const { return live_; }

 protected:
  // Runs the form's creation handler; an error it raises is reported, and
  // the form is created all the same.
  void DoCreate(const std::function<void()> &on_create);

 private:
  friend class Control;
  friend struct FormAccess;
  void place_on_screen();
  // Centres the form on this window, or on the screen for nullptr.
  void centre_on(QWidget *centre_of);
  // What OnClose chooses: caHide without a handler, caNone (the form stays
  // open) when the handler raises an error.
  CloseAction ask_on_close();
  struct Private;
  std::unique_ptr<Private> d_;
  std::vector<std::unique_ptr<Control>> controls_;
  bool live_ = true;
};

// A push button; one with a modal result ends its form's modal showing with
// that result after OnClick has run.
// Enter on the button that has the focus presses it; Enter on a control that
// takes no Enter itself presses the form's Default button, if it has one.
class Button : public Control {
 public:
  Button(Form *form, const char *name, const char *cp932_caption, int modal_result = mrNone);
  // The button that Esc presses; a form without one ignores Esc.
  void SetCancel(bool cancel);
  // The button that Enter presses from the form's other controls.
  void SetDefault(bool is_default);
  std::function<void()> OnClick;
  // A character typed while the button has the focus (13 Enter); the handler
  // may change it, or set it to 0 to swallow it (then Enter presses nothing).
  std::function<void(char16_t &key)> OnKeyPress;
};

class CheckBox : public Control {
 public:
  CheckBox(Form *form, const char *name, const char *cp932_caption, bool checked);
  bool Checked() const;
  void SetChecked(bool checked);
  // The box changed its state, by a click or by SetChecked.
  std::function<void()> OnClick;
};

// An item of a popup menu; the menu owns it.
class MenuItem {
 public:
  std::function<void()> OnClick;
};

// A popup menu of named items, opened by code.
class PopupMenu : public Control {
 public:
  PopupMenu(Form *form, const char *name);
  ~PopupMenu() override;
  // Adds an item; the caption "-" makes a separator. An item without OnClick
  // only closes the menu.
  MenuItem *AddItem(const char *name, const char *cp932_caption);
  // Opens the menu at a screen position; returns when it has closed, after
  // the chosen item's OnClick.
  void Popup(Point screen);

 private:
  std::vector<std::unique_ptr<MenuItem>> items_;
};

}  // namespace ui

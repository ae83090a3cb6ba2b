// Driving a modal dialog that a host call opens: the dialog runs inside the
// application's coroutine, so the driver is posted before the call and works
// from inside the dialog's event loop, with real key presses and clicks.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/dxf_builder.h"
#include "support/host_session.h"
#include "support/recording_host.h"

class QAbstractItemView;
class QMessageBox;
class QMenu;
class QWidget;

namespace dialogtest {

// A host with the add-on (or another application) loaded over a drawing
// built in code.
struct DialogSession {
  testhost::RecordingHost host;
  std::string path;

  // main_window: the host's main window id, as the add-on is told at load.
  explicit DialogSession(const testdxf::Builder &drawing, uintptr_t main_window = 0,
                         const char *application = KVDUT_PATH);
  ~DialogSession();

  // Runs command-line input (UTF-8) while `drive` works the modal dialog it
  // opens; returns what the host printed (UTF-8). A dialog the driver leaves
  // open is cancelled. `shown` tells whether a dialog came up.
  std::string run(std::string_view input, const std::function<void(QDialog &)> &drive = {}, bool *shown = nullptr);
  // The handle of the entity at a drawing index, and the other way round.
  std::string handle_of(int32_t index);
  int32_t index_of(const std::string &handle);
};

// A named child widget of the dialog; nullptr when there is none.
template <typename T>
T *child(QWidget &dialog, const char *name) {
  return dialog.findChild<T *>(QString::fromLatin1(name));
}

// Waits, processing events, until the condition holds; false after 5 s.
bool wait_until(const std::function<bool()> &condition);

// The grid's cell text as UTF-8, and the current cell.
std::string cell(QAbstractItemView &grid, int col, int row);
int current_col(QAbstractItemView &grid);
int current_row(QAbstractItemView &grid);
// A click, or a double-click, on a cell (the pointer moves there first).
void click_cell(QAbstractItemView &grid, int col, int row);
void double_click_cell(QAbstractItemView &grid, int col, int row);
// Draws a block with the mouse from one cell to another; the first stays current.
void drag_block(QAbstractItemView &grid, int col1, int row1, int col2, int row2);
// Keys typed into the focus widget: Latin-1 text as key presses, other text
// committed as an input method does.
void type_keys(std::string_view latin1);
void type_committed(const QString &text);
void press(int qt_key);
void press_with(int qt_key, Qt::KeyboardModifiers modifiers);

// Arms a handler for the next popup menu: it runs from inside the menu's own
// event loop as soon as the menu is open.
void when_menu_opens(const std::function<void(QMenu &)> &handler);
// Arms a handler for the next message box, likewise.
void when_message_box_opens(const std::function<void(QMessageBox &)> &handler);
// Clicks the menu's item of this object name.
void choose(QMenu &menu, const char *item);
// Runs `act` (a click, a double-click) and the events it posts; a modal
// dialog of this title (UTF-8) that opens meanwhile is handed to `work`
// from inside its own event loop, and cancelled if `work` leaves it open.
// True when such a dialog opened.
bool with_modal_dialog(const char *title, const std::function<void()> &act, const std::function<void(QDialog &)> &work);

// The lines of the drawing saved now that differ from the DXF text it was
// read from, each as "previous line:old>new" (groups keep their lines, so
// the previous line is the group code); empty when they are equal.
std::vector<std::string> saved_drawing_changes(DialogSession &s, const std::string &before);

// Code page 932 bytes of a widget text, for byte-for-byte checks.
std::string cp932_bytes(const QString &text);

}  // namespace dialogtest

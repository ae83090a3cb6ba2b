// The desktop-window calls a program uses to find another program's window
// and type into it, over the window registry. A window handle names a
// process, its window's serial and a window of that window's tree; 0 is none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace winmsg {

using HWND = uint64_t;
using BOOL = int;
using UINT = uint32_t;
using WPARAM = uint64_t;
using LPARAM = int64_t;
using LRESULT = int64_t;
using ULONG_PTR = uint64_t;
using DWORD = uint32_t;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_MDIGETACTIVE = 0x0229;

constexpr UINT GW_CHILD = 5;

// The record WM_COPYDATA points to with its lParam.
struct COPYDATASTRUCT {
  ULONG_PTR dwData;  // the receiver's identifier for the data
  DWORD cbData;      // bytes at lpData
  const void *lpData;
};

// Called per top-level window; FALSE stops the enumeration.
using WNDENUMPROC = BOOL (*)(HWND window, LPARAM data);

// The first top-level window of this class (null: any) and title (null: any).
HWND FindWindowA(const char *class_name, const char *window_name);
// Calls `proc` for each top-level window, the most recently opened first;
// TRUE when it went through them all.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM data);
// Copies at most max_count - 1 bytes of the title and a zero byte; the
// number of bytes copied, 0 when the window is gone or has no title.
int GetWindowTextA(HWND window, char *text, int max_count);
// GW_CHILD: the window's first child, 0 when it has none; other commands give 0.
HWND GetWindow(HWND window, UINT command);
BOOL IsWindow(HWND window);
// Has the window handle the message and waits for its result (0 when the
// window cannot be reached). WM_COPYDATA carries the COPYDATASTRUCT its lParam
// points to; WM_MDIGETACTIVE answers a window handle.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Queues the message for the window without waiting for it to be handled.
BOOL PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Posts the message once per byte of `text`, in order, the byte as wParam, as
// PostMessageA would one by one: in one exchange per kMaxPayload bytes, cut
// only between characters (code page 932). FALSE when a part was not taken;
// the parts before it were.
BOOL PostCharactersA(HWND window, UINT message, std::string_view text, LPARAM lparam);
// The text in parts of at most `max_bytes` (at least 2), each ending where a
// character ends.
std::vector<std::string_view> character_parts(std::string_view text, size_t max_bytes);
// Gives the window the keyboard focus; the previous focus window is not known: 0.
HWND SetFocus(HWND window);
BOOL SetForegroundWindow(HWND window);

// A window's handle from its parts, and the parts back.
HWND make_window_handle(int32_t pid, uint32_t serial, uint32_t window);
void split_window_handle(HWND handle, int32_t &pid, uint32_t &serial, uint32_t &window);

// The same calls as one object, so that a program can be pointed at a
// stand-in (its tests record what it would have sent).
class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual HWND FindWindowA(const char *class_name, const char *window_name) = 0;
  virtual BOOL EnumWindows(WNDENUMPROC proc, LPARAM data) = 0;
  virtual int GetWindowTextA(HWND window, char *text, int max_count) = 0;
  virtual HWND GetWindow(HWND window, UINT command) = 0;
  virtual BOOL IsWindow(HWND window) = 0;
  virtual LRESULT SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) = 0;
  virtual BOOL PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) = 0;
  // Unless a desktop has a better way: PostMessageA per byte.
  virtual BOOL PostCharactersA(HWND window, UINT message, std::string_view text, LPARAM lparam);
  virtual HWND SetFocus(HWND window) = 0;
  virtual BOOL SetForegroundWindow(HWND window) = 0;
};

// The registry's desktop: the calls above.
Desktop &system_desktop();
// The same calls, each waiting as long as the window's process lives: a busy
// window takes the message once it is free, and none is given up after it
// went (so none arrives twice). For a thread of its own.
Desktop &patient_desktop();

}  // namespace winmsg

// The window calls over the registry: each call is one request to the
// socket of the top-level window that the handle names.
#include "winmsg/windows.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>

#include "cp932/cp932.h"
#include "winmsg/registry.h"

namespace winmsg {
namespace {

// Turns window calls into registry requests and replies. A call fills in a Request, then ask()
// takes the handle apart, finds the socket, addresses the request and waits for the answer;
// describe() is the form the lookup calls share. Handles are packed numbers, so nothing stays open
// for them between calls. The only changing state is a timeout per thread, which SystemDesktop
// swaps around a call so that the free functions need no timeout parameter.
constexpr int kSerialBits = 16;
constexpr int kWindowBits = 16;
constexpr uint64_t kPartMask = 0xFFFF;
constexpr size_t kLongestCharacter = 2;  // bytes of a double-byte character

// The length test comes first, so the loop can index both texts up to n, and a prefix is no match.
bool same_text_ignoring_case(const std::string &a, const char *b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// How long this thread's requests wait for their answer.
thread_local int t_reply_timeout_ms = kReplyTimeoutMs;

// One request to the window a handle names; false when it cannot be reached
// or does not exist.
bool ask(HWND handle, Request request, Reply &reply, WindowSocket *socket_out = nullptr) {
  int32_t pid;
  uint32_t serial, window;
  split_window_handle(handle, pid, serial, window);
  // Handle 0 splits into zeros and stops here, before any lookup.
  if (pid <= 0 || window == 0) return false;
  WindowSocket socket;
  if (!find_window_socket(pid, serial, socket)) return false;
  // The target is filled in here from the handle, so callers leave it unset.
  request.window = window;
  // An answer alone is not enough: the process may serve the socket yet have no window of this
  // number, and then found stays false.
  if (!ask_window(socket, request, reply, t_reply_timeout_ms) || !reply.found) return false;
  if (socket_out) *socket_out = socket;
  return true;
}

// Describe only reads the window's record on the serving side and runs none of its handlers, so it
// also serves as a probe.
bool describe(HWND handle, Reply &reply) {
  Request request;
  request.op = Op::Describe;
  return ask(handle, request, reply);
}

// The handle of another window of the same tree.
HWND sibling_handle(HWND handle, uint32_t window) {
  // Number 0 means no window; packing it would give a nonzero handle that looks real.
  if (window == 0) return 0;
  int32_t pid;
  uint32_t serial, ignored;
  split_window_handle(handle, pid, serial, ignored);
  return make_window_handle(pid, serial, window);
}

// The registry's calls, each waiting for its answer no longer than `timeout_ms`.
class SystemDesktop : public Desktop {
 public:
  explicit SystemDesktop(int timeout_ms) : timeout_ms_(timeout_ms) {}
  template <typename Call, typename... Args>
  auto with_timeout(Call call, Args... args) {
    // Saving the outer value lets calls nest: a patient call made from an enumeration callback
    // waits with -1, then puts 2000 back for the rest of the enumeration.
    const int outer = std::exchange(t_reply_timeout_ms, timeout_ms_);
    auto result = call(args...);
    t_reply_timeout_ms = outer;
    return result;
  }
  // The winmsg:: prefix picks the free function; the bare name would find this member instead.
  HWND FindWindowA(const char *c, const char *w) override { return with_timeout(winmsg::FindWindowA, c, w); }
  BOOL EnumWindows(WNDENUMPROC p, LPARAM d) override { return with_timeout(winmsg::EnumWindows, p, d); }
  int GetWindowTextA(HWND h, char *t, int n) override { return with_timeout(winmsg::GetWindowTextA, h, t, n); }
  HWND GetWindow(HWND h, UINT c) override { return with_timeout(winmsg::GetWindow, h, c); }
  BOOL IsWindow(HWND h) override { return with_timeout(winmsg::IsWindow, h); }
  LRESULT SendMessageA(HWND h, UINT m, WPARAM w, LPARAM l) override {
    return with_timeout(winmsg::SendMessageA, h, m, w, l);
  }
  BOOL PostMessageA(HWND h, UINT m, WPARAM w, LPARAM l) override {
    return with_timeout(winmsg::PostMessageA, h, m, w, l);
  }
  BOOL PostCharactersA(HWND h, UINT m, std::string_view t, LPARAM l) override {
    return with_timeout(winmsg::PostCharactersA, h, m, t, l);
  }
  HWND SetFocus(HWND h) override { return with_timeout(winmsg::SetFocus, h); }
  BOOL SetForegroundWindow(HWND h) override { return with_timeout(winmsg::SetForegroundWindow, h); }

 private:
  const int timeout_ms_;
};

}  // namespace

// Process in the upper 32 bits, then 16 bits each for serial and window: pid 1234, serial 2,
// window 1 give 0x000004D200020001. The pid is widened first because a 32-bit value cannot be
// shifted by 32.
HWND make_window_handle(int32_t pid, uint32_t serial, uint32_t window) {
  return (uint64_t(uint32_t(pid)) << (kSerialBits + kWindowBits)) | ((serial & kPartMask) << kWindowBits) |
         (window & kPartMask);
}

void split_window_handle(HWND handle, int32_t &pid, uint32_t &serial, uint32_t &window) {
  pid = static_cast<int32_t>(handle >> (kSerialBits + kWindowBits));
  serial = static_cast<uint32_t>((handle >> kWindowBits) & kPartMask);
  window = static_cast<uint32_t>(handle & kPartMask);
}

HWND FindWindowA(const char *class_name, const char *window_name) {
  for (const WindowSocket &socket : list_window_sockets()) {
    const HWND handle = make_window_handle(socket.pid, socket.serial, kTopLevelWindow);
    Reply reply;
    // A window that does not answer is passed over, though it can cost a full timeout before the
    // next one is tried.
    if (!describe(handle, reply)) continue;
    if (class_name && !same_text_ignoring_case(reply.class_name, class_name)) continue;
    if (window_name && !same_text_ignoring_case(reply.title, window_name)) continue;
    return handle;
  }
  return 0;
}

// Walks a list taken once at the start and asks no window anything, so proc may get a handle that
// no longer answers. An empty list gives TRUE.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM data) {
  for (const WindowSocket &socket : list_window_sockets())
    if (!proc(make_window_handle(socket.pid, socket.serial, kTopLevelWindow), data)) return FALSE;
  return TRUE;
}

int GetWindowTextA(HWND window, char *text, int max_count) {
  if (!text || max_count <= 0) return 0;
  // Cleared before asking, so a failed call leaves an empty string.
  text[0] = '\0';
  Reply reply;
  if (!describe(window, reply)) return 0;
  // One byte is kept for the terminator: a 10-byte title with max_count 5 copies 4 bytes.
  const size_t n = std::min(reply.title.size(), static_cast<size_t>(max_count - 1));
  std::memcpy(text, reply.title.data(), n);
  text[n] = '\0';
  return static_cast<int>(n);
}

HWND GetWindow(HWND window, UINT command) {
  Reply reply;
  if (command != GW_CHILD || !describe(window, reply)) return 0;
  return sibling_handle(window, reply.first_child);
}

BOOL IsWindow(HWND window) {
  Reply reply;
  return describe(window, reply) ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Request request;
  request.op = Op::Send;
  request.message = message;
  request.wparam = wparam;
  request.lparam = lparam;
  if (message == WM_COPYDATA) {
    // The record lives in this process: its bytes travel, not its address.
    const auto *data = reinterpret_cast<const COPYDATASTRUCT *>(lparam);
    // Refused before anything is sent; a null lpData passes only with a size of 0.
    if (!data || data->cbData > kMaxPayload || (data->cbData > 0 && !data->lpData)) return 0;
    request.lparam = static_cast<LPARAM>(data->dwData);
    request.payload.assign(static_cast<const char *>(data->lpData), data->cbData);
  }
  Reply reply;
  // The same 0 can be a handler's own result, so callers cannot tell the two apart.
  if (!ask(window, request, reply)) return 0;
  // The other side answers with a bare window number of its tree; the pid and serial of the asked
  // handle make it a full handle, and 0 stays 0.
  if (message == WM_MDIGETACTIVE) return static_cast<LRESULT>(sibling_handle(window, uint32_t(reply.result)));
  return reply.result;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // A posted message cannot carry data that lives in this process.
  if (message == WM_COPYDATA) return FALSE;
  Request request;
  request.op = Op::Post;
  request.message = message;
  request.wparam = wparam;
  request.lparam = lparam;
  Reply reply;
  // TRUE says that the window exists and its process answered, not what the message did.
  return ask(window, request, reply) ? TRUE : FALSE;
}

BOOL PostCharactersA(HWND window, UINT message, std::string_view text, LPARAM lparam) {
  if (message == WM_COPYDATA) return FALSE;
  // Each part is answered before the next goes out, which keeps the characters in order. Empty
  // text has no parts and gives TRUE without a request.
  for (const std::string_view part : character_parts(text, kMaxPayload)) {
    Request request;
    request.op = Op::PostEach;
    request.message = message;
    request.lparam = lparam;
    request.payload.assign(part);
    Reply reply;
    if (!ask(window, request, reply)) return FALSE;
  }
  return TRUE;
}

// The parts are views into the caller's text, which must outlive them. With max_bytes 3, a
// single-byte character followed by two double-byte ones gives parts of 3 and 2 bytes.
std::vector<std::string_view> character_parts(std::string_view text, size_t max_bytes) {
  // With a limit of 1, a double-byte character would never fit, end would stay at start and the
  // outer loop would not finish.
  max_bytes = std::max(max_bytes, kLongestCharacter);
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && end + cp932::char_length(text, end) - start <= max_bytes)
      end += cp932::char_length(text, end);
    parts.push_back(text.substr(start, end - start));
    start = end;
  }
  return parts;
}

// Stops at the first byte refused. The unsigned cast keeps byte 0x82 as 0x82 instead of
// sign-extending it into a huge wParam.
BOOL Desktop::PostCharactersA(HWND window, UINT message, std::string_view text, LPARAM lparam) {
  for (const char byte : text)
    if (!PostMessageA(window, message, static_cast<unsigned char>(byte), lparam)) return FALSE;
  return TRUE;
}

HWND SetFocus(HWND window) {
  Request request;
  request.op = Op::Focus;
  Reply reply;
  // The outcome is dropped: the caller gets 0 whether or not the window was reached.
  ask(window, request, reply);
  return 0;
}

BOOL SetForegroundWindow(HWND window) {
  Request request;
  request.op = Op::Foreground;
  Reply reply;
  // Being reached is not enough; the program's foreground handler must also report success.
  return ask(window, request, reply) && reply.result != 0 ? TRUE : FALSE;
}

// Built on first use and shareable between threads, as the object holds only a constant and the
// timeout it swaps is per thread.
Desktop &system_desktop() {
  static SystemDesktop desktop(kReplyTimeoutMs);
  return desktop;
}

Desktop &patient_desktop() {
  static SystemDesktop desktop(kWaitWhileAlive);
  return desktop;
}

}  // namespace winmsg

// The recording desktop.
#include "recording_desktop.h"

#include <cstring>

namespace launchertest {

using namespace winmsg;

namespace {
// Plays the part of the window system in memory: lookups and messages are answered from the list
// of top-level windows, and the effects are recorded for a test to check. A handle is resolved to
// its tree first, and its distance from the tree's main handle then tells which window is meant.
// Text arrives in two ways, whole through WM_COPYDATA or as posted WM_CHARs that gather until the
// next SetFocus, and both end up in the same pair of lists.
enum Offset : HWND { kMain = 0, kClient = 1, kDocument = 2, kView = 3, kTreeSize = 4 };
}

const RecordingDesktop::TopLevel *RecordingDesktop::top_level_of(HWND window) const {
  // The range is half open: a main handle of 100 owns 100 to 103. Main handles must lie at least
  // four apart, or the earlier entry claims the later one's windows.
  for (const TopLevel &w : windows)
    if (window >= w.handle && window < w.handle + kTreeSize) return &w;
  return nullptr;
}

HWND RecordingDesktop::FindWindowA(const char *class_name, const char *window_name) {
  for (const TopLevel &w : windows)
    if ((!class_name || w.class_name == class_name) && (!window_name || w.title == window_name)) return w.handle;
  return 0;
}

BOOL RecordingDesktop::EnumWindows(WNDENUMPROC proc, LPARAM data) {
  for (const TopLevel &w : windows)
    if (!proc(w.handle, data)) return FALSE;
  return TRUE;
}

int RecordingDesktop::GetWindowTextA(HWND window, char *text, int max_count) {
  // Counted before the checks, so a request that returns 0 counts too.
  ++window_text_requests;
  const TopLevel *w = top_level_of(window);
  if (!w || window != w->handle || max_count <= 0) return 0;
  // One byte is kept for the terminator: "Drawing" with a max_count of 5 copies "Draw" and returns
  // 4.
  const size_t n = std::min(w->title.size(), static_cast<size_t>(max_count - 1));
  std::memcpy(text, w->title.data(), n);
  text[n] = '\0';
  return static_cast<int>(n);
}

HWND RecordingDesktop::GetWindow(HWND window, UINT command) {
  const TopLevel *w = top_level_of(window);
  if (!w || command != GW_CHILD) return 0;
  switch (window - w->handle) {
    case kMain: return w->handle + kClient;
    case kDocument: return w->handle + kView;
    // With the loop on, document and view are each other's child, so a walk down by GW_CHILD never
    // meets 0 and needs a bound of its own.
    case kView: return tree_loops ? w->handle + kDocument : 0;
    default: return 0;  // the MDI client's children are reached through WM_MDIGETACTIVE
  }
}

BOOL RecordingDesktop::IsWindow(HWND window) { return top_level_of(window) ? TRUE : FALSE; }

LRESULT RecordingDesktop::SendMessageA(HWND window, UINT message, WPARAM, LPARAM lparam) {
  const TopLevel *w = top_level_of(window);
  if (!w) return 0;
  if (message == WM_MDIGETACTIVE)
    return window == w->handle + kClient && has_active_document ? static_cast<LRESULT>(w->handle + kDocument) : 0;
  if (message == WM_COPYDATA) {
    const auto *data = reinterpret_cast<const COPYDATASTRUCT *>(lparam);
    const char *bytes = static_cast<const char *>(data->lpData);
    if (data->dwData != 1) events.push_back("copydata-identifier");
    // The count includes the terminator: "abc" comes with cbData 4 and is recorded as three
    // characters. Zero is tested first, as there is then no last byte to read.
    if (data->cbData == 0 || bytes[data->cbData - 1] != '\0') events.push_back("copydata-not-terminated");
    received.emplace_back(bytes, data->cbData == 0 ? 0 : data->cbData - 1);
    receivers.push_back(window);
    return TRUE;
  }
  return 0;
}

BOOL RecordingDesktop::PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const TopLevel *w = top_level_of(window);
  if (!w) return FALSE;
  if (message == WM_NULL) events.push_back("null " + std::to_string(window));
  if (message == WM_CHAR) {
    if (lparam != 1) events.push_back("char-lparam");
    typing_.push_back(static_cast<char>(wparam));
  }
  return TRUE;
}

HWND RecordingDesktop::SetFocus(HWND window) {
  // A focus change closes the string typed so far, even an empty one, and credits it to the window
  // now given the focus. Characters posted after the last focus change stay in typing_ and do not
  // show in received.
  received.push_back(typing_);
  receivers.push_back(window);
  typing_.clear();
  return 0;
}

BOOL RecordingDesktop::SetForegroundWindow(HWND window) {
  events.push_back("foreground " + std::to_string(window));
  return TRUE;
}

}  // namespace launchertest

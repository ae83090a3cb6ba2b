// The strings of a menu item and their delivery. Compiled with code page 932
// literals: the title exclusions are the CAD program's own texts.
#include "tabrun/delivery.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cp932/cp932.h"
#include "tabrun/menu_file.h"
#include "ui/application.h"
#include "winmsg/protocol.h"

thread_local int cad_mode = kModeIntelliCAD;
thread_local winmsg::HWND cad_window = 0;
thread_local winmsg::Desktop *cad_desktop = &winmsg::system_desktop();

namespace {

using namespace winmsg;

constexpr const char *kIntelliCadClass = "IntelliCADApplicationWindow";
constexpr const char *kAutoCadTitlePrefix = "AutoCAD ";
// The AutoCAD text window's titles, Japanese and English.
constexpr const char *kTextWindowTitles[] = {" ﾃｷｽﾄ ｳｨﾝﾄﾞｳ", " Text Window"};
// The longest string an item may send, its NUL included: what one copy-data
// message carries (in the character mode too, where longer ones froze the window).
constexpr size_t kMaxCommandBytes = winmsg::kMaxPayload;
constexpr int kTitleBuffer = 255;  // titles are read up to 254 bytes
constexpr char kBackslash = '\\';
constexpr const char *kCarriageReturn = "\r";
constexpr const char *kQuote = "\"";
constexpr const char *kCancelAutoCad = "\x03\x03";  // two Ctrl+C
constexpr const char *kCancelIntelliCad = "\x1B";   // Escape
constexpr LPARAM kRepeatCount = 1;                  // WM_CHAR's lParam
// A window tree deeper than this is not a CAD program's: stop looking down.
constexpr int kMaxWindowDepth = 64;

BOOL take_autocad_window(HWND window, LPARAM) {
  char title[kTitleBuffer];
  if (cad_desktop->GetWindowTextA(window, title, kTitleBuffer) <= 0) return TRUE;
  if (std::strncmp(title, kAutoCadTitlePrefix, std::strlen(kAutoCadTitlePrefix)) != 0) return TRUE;
  for (const char *text_window : kTextWindowTitles)
    if (std::strstr(title, text_window)) return TRUE;
  cad_window = window;
  return FALSE;
}

void send_copy_data(const std::string &text) {
  // Never past the buffer: a longer string gets a buffer of its own size and
  // goes whole, as a cut one would leave a broken expression on the command line.
  std::vector<char> buffer(std::max(kCopyDataBufferSize, text.size() + 1), '\0');
  std::copy(text.begin(), text.end(), buffer.begin());
  COPYDATASTRUCT data{kCommandCopyDataId, static_cast<DWORD>(text.size() + 1), buffer.data()};
  cad_desktop->SendMessageA(cad_window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  cad_desktop->PostMessageA(cad_window, WM_NULL, 0, 0);
}

void post_characters(const std::string &text) {
  const HWND client = cad_desktop->GetWindow(cad_window, GW_CHILD);
  const HWND active = static_cast<HWND>(cad_desktop->SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
  if (!active) return;
  HWND target = active;
  for (int depth = 0; depth < kMaxWindowDepth; ++depth) {
    const HWND child = cad_desktop->GetWindow(target, GW_CHILD);
    if (!child) break;
    target = child;
  }
  // The string in one exchange rather than one per character: the window
  // takes its characters in order, each as if it came alone.
  cad_desktop->PostCharactersA(target, WM_CHAR, text, kRepeatCount);
  cad_desktop->SetFocus(target);
}

}  // namespace

std::string item_file_extension(const std::string &file) {
  const size_t dot = file.find_last_of('.');
  if (dot == std::string::npos || file.find_first_of("\\:", dot) != std::string::npos) return {};
  return cp932::upper(file.substr(dot));
}

std::string launcher_folder() { return folder_of_program(ui::exe_name()); }

std::string folder_of_program(const std::string &program_path) {
  const size_t slash = program_path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : program_path.substr(0, slash);
  return cp932::from_utf8_if_valid(folder) + kBackslash;
}

std::string to_forward_slashes(const std::string &path) {
  std::string out = path;
  for (size_t i = 0; i < out.size(); ++i) {
    if (cp932::char_length(out, i) == 2) {
      ++i;  // its second byte may be 0x5C and stays
      continue;
    }
    if (out[i] == kBackslash) out[i] = '/';
  }
  return out;
}

void find_cad_window() {
  if (cad_mode == kModeIntelliCAD) {
    cad_window = cad_desktop->FindWindowA(kIntelliCadClass, nullptr);
    return;
  }
  cad_window = 0;
  if (cad_mode == kModeAutoCAD) cad_desktop->EnumWindows(take_autocad_window, 0);
}

void send_to_cad(const std::string &text) {
  if (cad_mode == kModeAutoCAD)
    send_copy_data(text);
  else if (cad_mode == kModeIntelliCAD)
    post_characters(text);
}

bool run_menu_item(const std::string &folder_given, const std::string &file, const std::string &command,
                   const std::string &second_command) {
  const std::string extension = item_file_extension(file);
  std::string folder = folder_given;
  if (folder.empty() && !file.empty()) folder = launcher_folder();
  if (!folder.empty() && folder.back() != kBackslash) folder += kBackslash;

  // Every string first: an item one of whose strings no window message can
  // carry is not sent at all, rather than cut or half sent.
  std::vector<std::string> strings{cad_mode == kModeAutoCAD ? kCancelAutoCad : kCancelIntelliCad};
  const auto queue = [&strings](std::string text) { strings.push_back(std::move(text)); };
  if (!folder.empty()) {
    const std::string path = to_forward_slashes(folder) + file;
    if (extension == ".LSP" || extension.empty()) {
      queue("(if (= c:" + command + " nil)(load " + kQuote + path + kQuote + "))" + kCarriageReturn);
    } else if (extension == ".DLL") {
      queue(std::string("(if (not (or (member ") + kQuote + cp932::upper(file) + kQuote + " (ads))(member " + kQuote +
            cp932::lower(file) + kQuote + " (ads))))(xload " + kQuote + path + kQuote + " nil))" + kCarriageReturn);
    } else if (extension == ".SCR") {
      queue(std::string("FILEDIA 0") + kCarriageReturn);
      queue("SCRIPT " + path + kCarriageReturn);
      queue(std::string("'FILEDIA 1") + kCarriageReturn);
    }
  }

  if (extension != ".SCR") {
    if (!command.empty()) queue(command + kCarriageReturn);
    if (!second_command.empty()) queue(second_command + kCarriageReturn);
  }
  for (const std::string &text : strings)
    if (text.size() + 1 > kMaxCommandBytes) return false;

  find_cad_window();
  if (!cad_desktop->IsWindow(cad_window)) return false;
  for (const std::string &text : strings) send_to_cad(text);
  cad_desktop->SetForegroundWindow(cad_window);
  return true;
}

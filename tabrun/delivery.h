// Typing a menu item into the running CAD program: the expression that loads
// the item's file, then its commands, as characters posted to the active
// drawing window (IntelliCAD) or as copy-data messages to the main window
// (AutoCAD). All strings are code page 932 bytes.
#pragma once

#include <string>

#include "winmsg/windows.h"

// Values of cad_mode.
constexpr int kModeAutoCAD = 0;
constexpr int kModeIntelliCAD = 1;

// The CAD program being served; the launcher window sets it. Each thread
// has its own: the delivery thread takes the item's.
extern thread_local int cad_mode;
// The CAD main window the last search found; 0 for none.
extern thread_local winmsg::HWND cad_window;
// The window calls that delivery makes: the registry's, or a stand-in.
extern thread_local winmsg::Desktop *cad_desktop;

// The copy-data buffer's size: a command string and its zero byte.
constexpr size_t kCopyDataBufferSize = 256;
// The copy-data identifier of a command string.
constexpr winmsg::ULONG_PTR kCommandCopyDataId = 1;

// Sends the item's strings to the CAD window: cancel, the load of the file
// by its extension (".LSP" or none, ".DLL", ".SCR") when there is a folder,
// then the command and the second command unless the file is a script.
// An empty folder with a file is the launcher's own folder. False, with
// nothing sent, when no CAD window of the current mode is found or a string
// is longer than a window message carries (64 KiB).
bool run_menu_item(const std::string &folder, const std::string &file, const std::string &command,
                   const std::string &second_command);
// Sets cad_window: by class in IntelliCAD mode; in AutoCAD mode the first
// top-level window titled "AutoCAD ..." that is not its text window.
void find_cad_window();
// Delivers one string to cad_window in the current mode's way.
void send_to_cad(const std::string &text);
// The path with each single-byte "\" turned into "/"; second bytes of double-byte
// characters are left alone.
std::string to_forward_slashes(const std::string &path);
// The file's extension, upper-cased in ASCII: from its last "." with no "\"
// or ":" after it; "" for none.
std::string item_file_extension(const std::string &file);
// The folder of the launcher's program file with a trailing "\", in code
// page 932 as every text the launcher sends.
std::string launcher_folder();
// The same for a program path as the file system names it (UTF-8 bytes; a
// path that is not UTF-8 is taken as code page 932 already).
std::string folder_of_program(const std::string &program_path);

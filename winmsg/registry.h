// The per-user registry of top-level windows: a private folder holding one
// Unix socket per window, named for the owning process and the window's
// serial within it. Only the same user reaches a window, and a socket left by
// a process that died is skipped and removed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "winmsg/protocol.h"

namespace winmsg {

// How long a program waits for a window to take a request and answer it.
constexpr int kReplyTimeoutMs = 2000;

// A registered window's socket.
struct WindowSocket {
  pid_t pid = 0;
  uint32_t serial = 0;  // the window's number among its process's windows
  std::string path;
};

// The registry folder: "kvd-windows" under $XDG_RUNTIME_DIR, or
// "kvd-windows-UID" under $TMPDIR or /tmp.
std::string registry_folder();
// Makes the folder when it is missing (mode 0700); false with a message when
// it is not a folder of this user's that no one else can enter.
bool prepare_registry(std::string &folder, std::string &error);

// The socket file name of a process's window, and the way back.
std::string socket_name(pid_t pid, uint32_t serial);
bool parse_socket_name(const std::string &name, pid_t &pid, uint32_t &serial);

// The registered windows, the most recently registered first; nothing when
// the folder is missing or not private to this user.
std::vector<WindowSocket> list_window_sockets();
// The socket of one process's window; false when it is not registered.
bool find_window_socket(pid_t pid, uint32_t serial, WindowSocket &out);

// True when the process at the other end of a connected socket runs as this user.
bool peer_is_same_user(int fd);

// A timeout that waits as long as the window's process lives: a busy window
// answers once it is free, and a request is never given up after it went.
constexpr int kWaitWhileAlive = -1;

// Sends one request to a window's socket and reads its reply, waiting no longer
// than `timeout_ms`. False when the window cannot be reached: nobody
// listens (a dead process's socket is removed then), another user serves it,
// or it does not answer in time or answers nonsense.
bool ask_window(const WindowSocket &socket, const Request &request, Reply &reply, int timeout_ms = kReplyTimeoutMs);

}  // namespace winmsg

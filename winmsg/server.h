// A program's own top-level window in the registry: its socket, the tree of
// windows under it, and the messages they take. Served from the program's
// event loop: the loop watches the descriptors and calls serve() when one is
// ready; nothing here waits.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "winmsg/protocol.h"
#include "winmsg/windows.h"

namespace winmsg {

// One window of the tree; number kTopLevelWindow is the top-level window.
struct WindowNode {
  uint32_t id = 0;
  std::string class_name;
  std::string title;
  uint32_t first_child = 0;  // 0: none
};

// A message as the window takes it; `data` holds copy-data's bytes and
// `lparam` its identifier.
struct WindowMessage {
  uint32_t window = 0;
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  std::string data;
};

// What the program does with its windows' messages. Each may be empty.
struct WindowHandlers {
  std::function<LRESULT(const WindowMessage &)> send;  // the sent message's result
  std::function<void(const WindowMessage &)> post;
  std::function<void(uint32_t window)> focus;
  std::function<bool()> foreground;  // true when the window came to the front
};

class WindowServer {
 public:
  // Registers the tree's top-level window; nullptr with a message when the
  // registry cannot be used or the tree has no top-level window.
  static std::unique_ptr<WindowServer> open(std::vector<WindowNode> windows, WindowHandlers handlers,
                                            std::string &error);
  ~WindowServer();  // withdraws the window: its socket file goes
  WindowServer(const WindowServer &) = delete;
  WindowServer &operator=(const WindowServer &) = delete;

  // The descriptors to watch for reading: the listening socket and the
  // connections whose request has not arrived whole.
  std::vector<int> watched() const;
  // Accepts, reads or answers on a descriptor that is ready; connections
  // from another user, and bad or oversized requests, are closed unanswered.
  void serve(int fd);
  // Bytes held for requests still arriving: at most kMaxRequestBytes a connection.
  size_t held_bytes() const;

  HWND handle(uint32_t window) const;
  const std::string &socket_path() const { return path_; }
  void set_title(uint32_t window, std::string title);
  // The window was activated: it comes first in the registry's list (the
  // most recently activated window is the one found), as the topmost window
  // of a desktop would.
  void mark_active();

 private:
  struct Connection {
    int fd;
    std::string bytes;
  };
  WindowServer() = default;
  void accept_waiting();
  // Reads and, once it is whole, answers the request of one connection.
  void serve_connection(int fd);
  void read_from(Connection &connection, bool &finished);
  Reply answer(const Request &request);
  const WindowNode *node(uint32_t window) const;

  std::vector<WindowNode> windows_;
  WindowHandlers handlers_;
  std::string path_;
  pid_t pid_ = 0;
  uint32_t serial_ = 0;
  int listener_ = -1;
  std::vector<Connection> connections_;
};

}  // namespace winmsg

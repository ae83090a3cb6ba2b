// Serving a window's socket: accepting only this user's connections, reading
// each request as it arrives without blocking, answering it, hanging up.
#include "winmsg/server.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "winmsg/registry.h"

namespace winmsg {
namespace {

// Connections whose request is still arriving; beyond this the oldest is
// dropped, so that idle connections cannot pile up. Many programs typing on
// a busy machine connect well before they write: hundreds wait, holding at
// most a request each (16 MiB in all).
constexpr size_t kMaxWaitingConnections = 256;
// Connections the kernel holds before they are accepted: enough for many
// programs typing at once (a full backlog refuses at once).
constexpr int kListenBacklog = 4096;
constexpr size_t kReadChunk = 4096;
// Connections taken per turn of the loop that serves the window, so that
// clients connecting without pause cannot hold the loop.
constexpr int kAcceptsPerTurn = 64;

std::atomic<uint32_t> g_next_serial{1};

// The sockets this process serves, for a stop signal to remove: a signal
// handler can only unlink paths it already holds.
constexpr int kSocketSlots = 8;
constexpr size_t kSocketPathBytes = sizeof(sockaddr_un::sun_path);
char g_socket_paths[kSocketSlots][kSocketPathBytes];
struct sigaction g_previous_term, g_previous_int;

void remove_sockets_and_stop(int signal_number) {
  for (auto &path : g_socket_paths)
    if (path[0]) unlink(path);
  // Then the signal does what it did before: the default ends the process.
  sigaction(signal_number, signal_number == SIGTERM ? &g_previous_term : &g_previous_int, nullptr);
  raise(signal_number);
}

void remember_socket(const std::string &path) {
  static bool handlers_installed = false;
  for (auto &slot : g_socket_paths) {
    if (slot[0]) continue;
    std::memcpy(slot, path.c_str(), path.size() + 1);
    break;
  }
  if (handlers_installed) return;
  handlers_installed = true;
  struct sigaction action {};
  action.sa_handler = remove_sockets_and_stop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  // Only where the program left the default: a handler of its own stays.
  struct sigaction current {};
  if (sigaction(SIGTERM, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
    sigaction(SIGTERM, &action, &g_previous_term);
  if (sigaction(SIGINT, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
    sigaction(SIGINT, &action, &g_previous_int);
}

void forget_socket(const std::string &path) {
  for (auto &slot : g_socket_paths)
    if (path == slot) slot[0] = '\0';
}

}  // namespace

std::unique_ptr<WindowServer> WindowServer::open(std::vector<WindowNode> windows, WindowHandlers handlers,
                                                 std::string &error) {
  if (std::none_of(windows.begin(), windows.end(), [](const WindowNode &w) { return w.id == kTopLevelWindow; })) {
    error = "a window tree needs its top-level window";
    return nullptr;
  }
  std::string folder;
  if (!prepare_registry(folder, error)) return nullptr;
  std::unique_ptr<WindowServer> server(new WindowServer);
  server->windows_ = std::move(windows);
  server->handlers_ = std::move(handlers);
  server->pid_ = getpid();
  server->serial_ = g_next_serial++;
  server->path_ = folder + "/" + socket_name(server->pid_, server->serial_);

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (server->path_.size() >= sizeof address.sun_path) {
    error = server->path_ + ": the path is too long for a socket";
    return nullptr;
  }
  std::memcpy(address.sun_path, server->path_.c_str(), server->path_.size() + 1);
  server->listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (server->listener_ < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return nullptr;
  }
  // A file of this name was left by an earlier process that had this pid.
  unlink(server->path_.c_str());
  if (bind(server->listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
      listen(server->listener_, kListenBacklog) != 0) {
    error = server->path_ + ": " + std::strerror(errno);
    unlink(server->path_.c_str());
    return nullptr;
  }
  remember_socket(server->path_);
  return server;
}

WindowServer::~WindowServer() {
  for (const Connection &c : connections_) close(c.fd);
  if (listener_ >= 0) {
    close(listener_);
    forget_socket(path_);
    unlink(path_.c_str());
  }
}

std::vector<int> WindowServer::watched() const {
  std::vector<int> fds{listener_};
  for (const Connection &c : connections_) fds.push_back(c.fd);
  return fds;
}

size_t WindowServer::held_bytes() const {
  size_t held = 0;
  for (const Connection &c : connections_) held += c.bytes.size();
  return held;
}

HWND WindowServer::handle(uint32_t window) const { return make_window_handle(pid_, serial_, window); }

void WindowServer::mark_active() {
  // The list is in order of the sockets' modification times.
  ::utimensat(AT_FDCWD, path_.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
}

void WindowServer::set_title(uint32_t window, std::string title) {
  for (WindowNode &w : windows_)
    if (w.id == window) w.title = std::move(title);
}

const WindowNode *WindowServer::node(uint32_t window) const {
  for (const WindowNode &w : windows_)
    if (w.id == window) return &w;
  return nullptr;
}

void WindowServer::serve(int fd) {
  if (fd == listener_) {
    accept_waiting();
    return;
  }
  serve_connection(fd);
}

void WindowServer::serve_connection(int fd) {
  auto it = std::find_if(connections_.begin(), connections_.end(), [fd](const Connection &c) { return c.fd == fd; });
  if (it == connections_.end()) return;
  bool finished = false;
  read_from(*it, finished);
  if (!finished) return;
  // The handler may have served other connections meanwhile: look again.
  it = std::find_if(connections_.begin(), connections_.end(), [fd](const Connection &c) { return c.fd == fd; });
  if (it == connections_.end()) return;
  close(it->fd);
  connections_.erase(it);
}

void WindowServer::accept_waiting() {
  for (int taken = 0; taken < kAcceptsPerTurn; ++taken) {
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;  // EAGAIN: none left; anything else: try again when ready
    }
    if (!peer_is_same_user(fd)) {
      close(fd);
      continue;
    }
    if (connections_.size() >= kMaxWaitingConnections) {
      close(connections_.front().fd);
      connections_.erase(connections_.begin());
    }
    connections_.push_back({fd, {}});
    // Most requests are there whole already: served now, they never wait
    // among the connections that could be dropped.
    serve_connection(fd);
  }
}

void WindowServer::read_from(Connection &connection, bool &finished) {
  // Never more than one request's bytes: a peer that streams without end is
  // cut off at the bound, and the loop that serves the window goes on.
  char chunk[kReadChunk];
  Request request;
  size_t used = 0;
  Decoded decoded = decode_request(connection.bytes, request, used);
  while (decoded == Decoded::Incomplete && connection.bytes.size() < kMaxRequestBytes) {
    const size_t room = std::min(sizeof chunk, kMaxRequestBytes - connection.bytes.size());
    const ssize_t n = recv(connection.fd, chunk, room, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // the rest comes later
    if (n <= 0) {
      finished = true;  // hung up, or broken
      return;
    }
    connection.bytes.append(chunk, static_cast<size_t>(n));
    decoded = decode_request(connection.bytes, request, used);
  }
  if (decoded != Decoded::Complete) {
    finished = true;  // malformed, or more than a request can be
    return;
  }
  finished = true;
  const int fd = connection.fd;
  const std::string reply = encode_reply(answer(request));
  // A reply is far smaller than a socket's buffer: one send takes it whole,
  // and a peer that does not read it only loses it.
  send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

Reply WindowServer::answer(const Request &request) {
  Reply reply;
  const WindowNode *window = node(request.window);
  if (!window) return reply;
  reply.found = true;
  const WindowMessage message{request.window, request.message, request.wparam, request.lparam, request.payload};
  switch (request.op) {
    case Op::Describe:
      reply.class_name = window->class_name;
      reply.title = window->title;
      reply.first_child = window->first_child;
      break;
    case Op::Send:
      if (handlers_.send) reply.result = handlers_.send(message);
      break;
    case Op::Post:
      if (handlers_.post) handlers_.post(message);
      reply.result = TRUE;
      break;
    case Op::PostEach:
      // The very messages the bytes would have been one by one, so that the
      // window gives each character the meaning it always had.
      if (handlers_.post)
        for (const char byte : request.payload)
          handlers_.post({request.window, request.message, static_cast<unsigned char>(byte), request.lparam, {}});
      reply.result = TRUE;
      break;
    case Op::Focus:
      if (handlers_.focus) handlers_.focus(request.window);
      reply.result = TRUE;
      break;
    case Op::Foreground: reply.result = handlers_.foreground && handlers_.foreground() ? TRUE : FALSE; break;
  }
  return reply;
}

}  // namespace winmsg

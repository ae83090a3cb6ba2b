// The registry folder, its socket names, and one request's round trip with
// the peer's user checked and every wait bounded.
#include "winmsg/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace winmsg {
namespace {

// Finds windows through socket files in a folder private to the user, and exchanges one request
// and one reply with a window. Each file name carries the process id and a serial number, so a
// listing needs no connection. The folder is checked before its entries are used, and the peer's
// user is checked after connecting, before anything is sent. One deadline on the monotonic clock
// then covers both writing the request and reading the reply.
constexpr const char *kFolderName = "kvd-windows";
constexpr mode_t kPrivateFolder = 0700;
constexpr size_t kReadChunk = 4096;

bool env_set(const char *name) {
  const char *value = std::getenv(name);
  return value && *value;
}

// True when the folder is a real folder of this user's that no one else enters.
bool private_folder(const std::string &folder, std::string &error) {
  struct stat st {};
  // lstat does not follow a symbolic link, so a link in the folder's place is refused as not a
  // folder.
  if (lstat(folder.c_str(), &st) != 0) {
    error = folder + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = folder + " is not a folder";
    return false;
  }
  if (st.st_uid != geteuid()) {
    error = folder + " belongs to another user";
    return false;
  }
  // Any group or other bit refuses the folder: 0750 leaves 050 and fails, 0700 leaves 0 and
  // passes.
  if ((st.st_mode & 077) != 0) {
    error = folder + " is open to other users";
    return false;
  }
  return true;
}

// Signal 0 delivers nothing and only tests for the process. EPERM means it exists under another
// user, so ESRCH alone counts as gone.
bool process_alive(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

constexpr int64_t kNoDeadline = INT64_MAX;

// The monotonic clock keeps deadlines right when the system time is changed.
int64_t now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
}

// Waits until the socket is ready for `events` or the deadline passes.
bool wait_for(int fd, short events, int64_t deadline) {
  while (true) {
    // The time left is worked out afresh each round, so interrupted polls cannot stretch the wait.
    const int64_t left = deadline - now_ms();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    const int r = poll(&p, 1, deadline == kNoDeadline ? -1 : static_cast<int>(std::min<int64_t>(left, INT32_MAX)));
    // An error or hang-up also counts as ready; the send or recv that follows reports it.
    if (r > 0) return true;
    if (r == 0 || errno != EINTR) return false;
  }
}

// A connected socket to the window, or -1. A socket nobody listens on is
// removed when its process is gone.
int connect_window(const WindowSocket &socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for its terminating zero, so one that exactly fills sun_path is refused
  // too.
  if (socket.path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, socket.path.c_str(), socket.path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Non-blocking: a listener with a full backlog gives EAGAIN rather than a wait.
  if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    // Saved first, as close may overwrite errno.
    const int why = errno;
    close(fd);
    // A refusal alone is not enough to remove the file, since a live process may have bound its
    // socket and not yet be listening.
    if (why == ECONNREFUSED && !process_alive(socket.pid)) unlink(socket.path.c_str());
    return -1;
  }
  if (!peer_is_same_user(fd)) {
    close(fd);
    return -1;
  }
  return fd;
}

bool write_all(int fd, std::string_view bytes, int64_t deadline) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE, which would by
    // default end the process.
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // A send may take only part of the bytes; the rest goes in the next round.
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_for(fd, POLLOUT, deadline)) continue;
    return false;
  }
  return true;
}

bool read_reply(int fd, Reply &reply, int64_t deadline) {
  std::string bytes;
  char chunk[kReadChunk];
  while (true) {
    size_t used = 0;
    // Decoding comes before waiting, so a reply that is already whole needs no further read. A
    // reply takes at most 24 + 1024 + 1024 = 2072 bytes, which bounds how far the buffer can grow.
    switch (decode_reply(bytes, reply, used)) {
      case Decoded::Complete: return true;
      case Decoded::Malformed: return false;
      case Decoded::Incomplete: break;
    }
    if (!wait_for(fd, POLLIN, deadline)) return false;
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    // The peer closed before its reply was whole.
    if (n == 0) return false;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return false;
    }
    bytes.append(chunk, static_cast<size_t>(n));
  }
}

}  // namespace

bool peer_is_same_user(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == geteuid();
}

std::string registry_folder() {
  // With XDG_RUNTIME_DIR at /run/user/1000 this gives /run/user/1000/kvd-windows. The temporary
  // folder may be shared between users, so there the user's number is added to the name.
  if (env_set("XDG_RUNTIME_DIR")) return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + kFolderName;
  const std::string temp = env_set("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  return temp + "/" + kFolderName + "-" + std::to_string(geteuid());
}

bool prepare_registry(std::string &folder, std::string &error) {
  folder = registry_folder();
  // An existing folder is accepted here and must then pass the same check as a new one.
  if (mkdir(folder.c_str(), kPrivateFolder) != 0 && errno != EEXIST) {
    error = folder + ": " + std::strerror(errno);
    return false;
  }
  return private_folder(folder, error);
}

std::string socket_name(pid_t pid, uint32_t serial) { return std::to_string(pid) + "-" + std::to_string(serial); }

// "1234-7" gives process 1234 and serial 7; "12-3x", "-5-1" and numbers too large for their type
// are refused. The outputs may have been changed even when the result is false.
bool parse_socket_name(const std::string &name, pid_t &pid, uint32_t &serial) {
  const char *first = name.data();
  const char *last = first + name.size();
  // Digits only: from_chars alone would take a sign.
  if (name.empty() || name[0] < '0' || name[0] > '9') return false;
  auto r = std::from_chars(first, last, pid);
  if (r.ec != std::errc() || pid <= 0 || r.ptr == last || *r.ptr != '-') return false;
  ++r.ptr;
  if (r.ptr == last || *r.ptr < '0' || *r.ptr > '9') return false;
  r = std::from_chars(r.ptr, last, serial);
  return r.ec == std::errc() && r.ptr == last;
}

std::vector<WindowSocket> list_window_sockets() {
  std::vector<WindowSocket> found;
  const std::string folder = registry_folder();
  std::string error;
  if (!private_folder(folder, error)) return found;
  DIR *dir = opendir(folder.c_str());
  if (!dir) return found;
  std::vector<std::pair<timespec, WindowSocket>> dated;
  while (const dirent *entry = readdir(dir)) {
    WindowSocket socket;
    // This also skips the "." and ".." entries.
    if (!parse_socket_name(entry->d_name, socket.pid, socket.serial)) continue;
    socket.path = folder + "/" + entry->d_name;
    struct stat st {};
    // A socket removed since readdir returned its name fails lstat and is left out.
    if (lstat(socket.path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) continue;
    dated.emplace_back(st.st_mtim, std::move(socket));
  }
  closedir(dir);
  // Newest first, as the window last opened lies on top.
  std::sort(dated.begin(), dated.end(), [](const auto &a, const auto &b) {
    if (a.first.tv_sec != b.first.tv_sec) return a.first.tv_sec > b.first.tv_sec;
    if (a.first.tv_nsec != b.first.tv_nsec) return a.first.tv_nsec > b.first.tv_nsec;
    // Equal times fall back to the path, so the order does not depend on readdir.
    return a.second.path < b.second.path;
  });
  for (auto &d : dated) found.push_back(std::move(d.second));
  return found;
}

bool find_window_socket(pid_t pid, uint32_t serial, WindowSocket &out) {
  const std::string folder = registry_folder();
  std::string error;
  if (!private_folder(folder, error)) return false;
  // Filled in before the file is checked, so a false result can still leave `out` changed.
  out = {pid, serial, folder + "/" + socket_name(pid, serial)};
  struct stat st {};
  return lstat(out.path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == geteuid();
}

bool ask_window(const WindowSocket &socket, const Request &request, Reply &reply, int timeout_ms) {
  // decode_request rejects a larger payload as malformed, so it is not worth connecting for.
  if (request.payload.size() > kMaxPayload) return false;
  const int fd = connect_window(socket);
  if (fd < 0) return false;
  // A negative timeout waits without limit. With 0 the request may still be sent, but the wait for
  // the reply fails at once.
  const int64_t deadline = timeout_ms < 0 ? kNoDeadline : now_ms() + timeout_ms;
  const bool ok = write_all(fd, encode_request(request), deadline) && read_reply(fd, reply, deadline);
  close(fd);
  return ok;
}

}  // namespace winmsg

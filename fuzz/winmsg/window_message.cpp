// The window registry's messages: any bytes read as a request and as a
// reply. What reads whole must be written back as the same bytes, and the
// bounds on payload and names must hold. The same bytes, repeated as a client
// that streams without pause would send them, also go over a real socket to
// a window served in this process, in chunks of any size: the window must
// take exactly the request they start with (each character of a string as
// its own message), never read or hold more than one request's bytes, and
// hang up.
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "winmsg/protocol.h"
#include "winmsg/server.h"

namespace {

void must(bool condition) {
  if (!condition) __builtin_trap();
}

// At most this much is streamed per input: several requests' worth, so
// that a client which never stops is cut off at the bound.
constexpr size_t kMaxStream = 4 * winmsg::kMaxRequestBytes;
constexpr size_t kMaxRepeats = 64;
constexpr size_t kSeedBytes = 8;
constexpr int kMaxIdleTurns = 1000;

// What the served window's handlers were given, as text to compare.
std::vector<std::string> g_taken;
// Bytes the window read from each connection of this input.
std::map<int, size_t> g_read_from;

std::string record(const char *kind, const winmsg::WindowMessage &m) {
  return std::string(kind) + " " + std::to_string(m.window) + " " + std::to_string(m.message) + " " +
         std::to_string(m.wparam) + " " + std::to_string(m.lparam) + " " + m.data;
}

const std::vector<winmsg::WindowNode> &tree() {
  static const std::vector<winmsg::WindowNode> nodes{
      {1, "Main", "Title", 2}, {2, "MDIClient", "", 3}, {3, "Document", "", 4}, {4, "View", "", 0}};
  return nodes;
}

winmsg::WindowServer &served_window() {
  static std::unique_ptr<winmsg::WindowServer> server = [] {
    char folder[] = "/tmp/kvd-fuzz-winmsg-XXXXXX";
    must(mkdtemp(folder) != nullptr);
    setenv("XDG_RUNTIME_DIR", folder, 1);
    winmsg::WindowHandlers handlers;
    handlers.send = [](const winmsg::WindowMessage &m) -> winmsg::LRESULT {
      g_taken.push_back(record("send", m));
      return 0;
    };
    handlers.post = [](const winmsg::WindowMessage &m) { g_taken.push_back(record("post", m)); };
    handlers.focus = [](uint32_t window) { g_taken.push_back("focus " + std::to_string(window)); };
    handlers.foreground = [] {
      g_taken.push_back("foreground");
      return true;
    };
    std::string error;
    auto opened = winmsg::WindowServer::open(tree(), std::move(handlers), error);
    must(opened != nullptr);
    return opened;
  }();
  return *server;
}

// What the window must have been given for one whole request.
std::vector<std::string> expected_for(const winmsg::Request &r) {
  bool known = false;
  for (const winmsg::WindowNode &w : tree()) known = known || w.id == r.window;
  if (!known) return {};
  const winmsg::WindowMessage m{r.window, r.message, r.wparam, r.lparam, r.payload};
  switch (r.op) {
    case winmsg::Op::Describe: return {};
    case winmsg::Op::Send: return {record("send", m)};
    case winmsg::Op::Post: return {record("post", m)};
    case winmsg::Op::PostEach: {
      std::vector<std::string> each;
      for (const char byte : r.payload)
        each.push_back(record("post", {r.window, r.message, static_cast<unsigned char>(byte), r.lparam, {}}));
      return each;
    }
    case winmsg::Op::Focus: return {"focus " + std::to_string(r.window)};
    case winmsg::Op::Foreground: return {"foreground"};
  }
  return {};
}

// Chunk sizes from a small generator the input seeds: from one byte to more
// than a request, so that a request arrives in any cut.
class Chunks {
 public:
  explicit Chunks(uint64_t seed) : state_(seed | 1) {}
  size_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    switch (state_ % 4) {
      case 0: return 1 + state_ % 16;
      case 1: return 1 + state_ % 4096;
      case 2: return 1 + state_ % 70000;
      default: return 36;  // a header's length
    }
  }
  uint64_t value() const { return state_; }

 private:
  uint64_t state_;
};

// Serves every connection the window holds, checking the bound after each turn.
void serve_connections(winmsg::WindowServer &server) {
  const std::vector<int> fds = server.watched();
  for (size_t i = 1; i < fds.size(); ++i) {
    server.serve(fds[i]);
    must(server.held_bytes() <= winmsg::kMaxRequestBytes);
  }
}

int connect_to(const winmsg::WindowServer &server) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, server.socket_path().c_str(), sizeof address.sun_path - 1);
  must(fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
  return fd;
}

void stream_to_window(std::string_view bytes) {
  if (bytes.empty()) return;
  winmsg::WindowServer &server = served_window();
  uint64_t seed = 0;
  for (size_t i = 0; i < kSeedBytes && i < bytes.size(); ++i)
    seed = (seed << 8) | static_cast<unsigned char>(bytes[bytes.size() - 1 - i]);
  Chunks chunks(seed);
  // Half the clients never stop: their bytes go on to the most streamed.
  const bool endless = chunks.value() % 2 == 0;
  const size_t repeats = endless ? kMaxStream : 1 + chunks.value() / 2 % kMaxRepeats;
  std::string stream;
  while (stream.size() < kMaxStream && stream.size() < bytes.size() * repeats) stream += bytes;
  stream.resize(std::min(stream.size(), kMaxStream));

  g_taken.clear();
  g_read_from.clear();
  const int client = connect_to(server);
  server.serve(server.watched()[0]);  // accepts it
  size_t sent = 0;
  bool hung_up = false;
  int idle_turns = 0;
  while (sent < stream.size() && !hung_up) {
    const size_t chunk = std::min(chunks.next(), stream.size() - sent);
    const ssize_t n = send(client, stream.data() + sent, chunk, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      idle_turns = 0;
    } else if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) {
      hung_up = true;
    } else {
      must(++idle_turns < kMaxIdleTurns);  // the window reads while the socket is full
    }
    // Now and then several chunks arrive before the window gets to read.
    if (n <= 0 || chunks.next() % 4 != 0) serve_connections(server);
  }
  shutdown(client, SHUT_WR);
  // The window ends the connection: at the end of the stream at the latest.
  for (int turn = 0; server.watched().size() > 1; ++turn) {
    must(turn < kMaxIdleTurns);
    serve_connections(server);
  }
  close(client);

  winmsg::Request request;
  size_t used = 0;
  const bool whole = winmsg::decode_request(stream, request, used) == winmsg::Decoded::Complete;
  must(g_taken == (whole ? expected_for(request) : std::vector<std::string>{}));
}

}  // namespace

// The window's reads pass through here, so that its bound is checked while
// it reads and not only once it has finished with a connection.
extern "C" ssize_t recv(int fd, void *buffer, size_t length, int flags) {
  const auto got = static_cast<ssize_t>(syscall(SYS_recvfrom, fd, buffer, length, flags, nullptr, nullptr));
  if (got > 0) {
    g_read_from[fd] += static_cast<size_t>(got);
    must(g_read_from[fd] <= winmsg::kMaxRequestBytes);
  }
  return got;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);
  winmsg::Request request;
  size_t used = 0;
  if (winmsg::decode_request(bytes, request, used) == winmsg::Decoded::Complete) {
    must(used <= bytes.size());
    must(request.payload.size() <= winmsg::kMaxPayload);
    must(winmsg::encode_request(request) == bytes.substr(0, used));
  }
  winmsg::Reply reply;
  if (winmsg::decode_reply(bytes, reply, used) == winmsg::Decoded::Complete) {
    must(used <= bytes.size());
    must(reply.class_name.size() <= winmsg::kMaxName && reply.title.size() <= winmsg::kMaxName);
    must(winmsg::encode_reply(reply) == bytes.substr(0, used));
  }
  stream_to_window(bytes);
  return 0;
}

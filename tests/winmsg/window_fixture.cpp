// The registry tests' windows, threads and other user.
#include "window_fixture.h"

#include "winmsg/registry.h"

#include <grp.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace wintest {
namespace {

// Test windows are served on background threads, and a forked child plays another user. Both
// window classes work alike: the constructor opens the socket and a stop pipe, then starts a
// thread that polls them, and the destructor writes a byte to the pipe and joins. What the thread
// records is shared with the test under a mutex and handed out as copies. RegistryTest::SetUp must
// run before a window is opened, since it sets the folder the registry is looked for in.
constexpr uid_t kNobody = 65534;

// Keeps only the right to pass through and read any folder.
bool drop_to_nobody() {
  if (geteuid() != 0) return false;
  // The order matters: groups and group id can be changed only while still privileged, so the user
  // id goes last. PR_SET_KEEPCAPS comes first because leaving uid 0 would otherwise clear the
  // permitted capabilities.
  if (prctl(PR_SET_KEEPCAPS, 1) != 0 || setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
      setresuid(kNobody, kNobody, kNobody) != 0)
    return false;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  // Both capability numbers are below 32, so they fit the first data element; the second stays
  // zero and drops the rest. The effective set is emptied by the change of user even with
  // PR_SET_KEEPCAPS, so it has to be raised again here.
  const uint32_t keep = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
  data[0].effective = data[0].permitted = keep;
  return syscall(SYS_capset, &header, data) == 0 && geteuid() == kNobody;
}

}  // namespace

void RegistryTest::SetUp() {
  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/kvd-winmsg-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  runtime_dir_ = pattern;
  setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
}

void RegistryTest::TearDown() {
  // With an error_code, remove_all reports a failure here instead of throwing out of TearDown.
  std::error_code ignored;
  std::filesystem::remove_all(runtime_dir_, ignored);
}

std::vector<winmsg::WindowNode> cad_tree(const std::string &class_name, const std::string &title) {
  // The last number of each node is its first child's id, and 0 ends the chain.
  return {{1, class_name, title, 2}, {2, "MDIClient", "", 3}, {3, "Document", "Drawing1", 4}, {4, "View", "", 0}};
}

ServedWindow::ServedWindow(std::vector<winmsg::WindowNode> tree) {
  winmsg::WindowHandlers handlers;
  // The handlers run on thread_, inside serve(), and take mutex_, so a test that holds the lock
  // from hold() keeps them waiting.
  handlers.send = [this](const winmsg::WindowMessage &m) -> winmsg::LRESULT {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(m);
    // The MDI client (2) names the document (3) as its active child.
    if (m.message == winmsg::WM_MDIGETACTIVE && m.window == 2) return 3;
    return m.message == winmsg::WM_COPYDATA ? winmsg::TRUE : 0;
  };
  handlers.post = [this](const winmsg::WindowMessage &m) {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(m);
  };
  handlers.foreground = [this] {
    std::lock_guard<std::mutex> lock(mutex_);
    ++foreground_;
    return true;
  };
  std::string error;
  server_ = winmsg::WindowServer::open(std::move(tree), std::move(handlers), error);
  EXPECT_TRUE(server_) << error;
  // No thread starts after a failure, which is why the destructor asks joinable() first.
  if (!server_ || pipe(stop_) != 0) return;
  thread_ = std::thread([this] { serve_until_stopped(); });
}

ServedWindow::~ServedWindow() {
  if (thread_.joinable()) {
    (void)!write(stop_[1], "x", 1);
    // Joined before the members go, since the thread uses server_, mutex_ and messages_.
    thread_.join();
  }
  close(stop_[0]);
  close(stop_[1]);
}

void ServedWindow::serve_until_stopped() {
  while (true) {
    std::vector<pollfd> fds{{stop_[0], POLLIN, 0}};
    // The descriptors are asked for anew each round, so a change made while serving is seen by the
    // next poll.
    for (const int fd : server_->watched()) fds.push_back({fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents) return;
    for (size_t i = 1; i < fds.size(); ++i)
      if (fds[i].revents) server_->serve(fds[i].fd);
  }
}

std::vector<winmsg::WindowMessage> ServedWindow::messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

int ServedWindow::foreground_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return foreground_;
}

ProtocolWindow::ProtocolWindow(uint32_t serial) : serial_(serial), tree_(cad_tree("IntelliCADApplicationWindow", "")) {
  // Built from the same process id and serial as handle(), so that a handle leads to this socket.
  const std::string path = winmsg::registry_folder() + "/" + winmsg::socket_name(getpid(), serial);
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  std::string folder, error;
  // The steps stop at the first failure, and the folder must exist before bind can create the
  // socket in it.
  const bool listening = winmsg::prepare_registry(folder, error) &&
                         bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                         listen(listener_, 64) == 0 && pipe(stop_) == 0;
  EXPECT_TRUE(listening) << path << ": " << error;
  if (!listening) return;
  thread_ = std::thread([this] { serve_until_stopped(); });
}

ProtocolWindow::~ProtocolWindow() {
  if (thread_.joinable()) {
    (void)!write(stop_[1], "x", 1);
    thread_.join();
  }
  for (const int fd : {listener_, stop_[0], stop_[1]})
    if (fd >= 0) close(fd);
}

winmsg::HWND ProtocolWindow::handle(uint32_t window) const {
  return winmsg::make_window_handle(getpid(), serial_, window);
}

std::vector<winmsg::Request> ProtocolWindow::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void ProtocolWindow::serve_until_stopped() {
  while (true) {
    pollfd fds[2] = {{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents) return;
    const int fd = accept(listener_, nullptr, nullptr);
    if (fd < 0) continue;
    std::string bytes;
    winmsg::Request request;
    size_t used = 0;
    char chunk[4096];
    winmsg::Decoded decoded = winmsg::Decoded::Incomplete;
    // Decoding is tried after each read until the bytes form a request. If the peer closes early
    // or the bytes are refused, nothing is recorded and no answer is sent.
    while ((decoded = winmsg::decode_request(bytes, request, used)) == winmsg::Decoded::Incomplete) {
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n <= 0) break;
      bytes.append(chunk, static_cast<size_t>(n));
    }
    if (decoded == winmsg::Decoded::Complete) {
      winmsg::Reply reply;
      for (const winmsg::WindowNode &w : tree_) {
        if (w.id != request.window) continue;
        reply.found = true;
        reply.class_name = w.class_name;
        reply.title = w.title;
        reply.first_child = w.first_child;
        const bool asks_active = request.op == winmsg::Op::Send && request.message == winmsg::WM_MDIGETACTIVE;
        reply.result = asks_active ? 3 : winmsg::TRUE;
      }
      {
        // Recorded before the answer is written, so a caller that has its answer will find the
        // request in requests().
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
      }
      const std::string answer = winmsg::encode_reply(reply);
      (void)!write(fd, answer.data(), answer.size());
    }
    close(fd);
  }
}

OtherUser::OtherUser(std::function<int(int command_fd)> body) {
  // Without root nothing is forked and pid_ stays -1, which started() reports as false.
  if (geteuid() != 0 || pipe(pipe_) != 0) return;
  int ready[2];
  if (pipe(ready) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // The child gives up its copy of the write end; otherwise its own reads would never see the
    // end of the commands.
    close(pipe_[1]);
    close(ready[0]);
    const bool dropped = drop_to_nobody();
    (void)!write(ready[1], dropped ? "1" : "0", 1);
    // _exit leaves without running the exit handlers and static destructors inherited from the
    // test process. Status 99 means the user could not be changed.
    _exit(dropped ? body(pipe_[0]) : 99);
  }
  close(pipe_[0]);
  // With the parent's copy closed, a child that dies before answering makes the read below return
  // 0 instead of blocking.
  close(ready[1]);
  char answer = '0';
  if (read(ready[0], &answer, 1) != 1 || answer != '1') {
    wait();
    pid_ = -1;
  }
  close(ready[0]);
}

OtherUser::~OtherUser() {
  if (pid_ > 0) wait();
  if (pipe_[1] >= 0) close(pipe_[1]);
}

// Has to come before wait(), which closes the pipe.
void OtherUser::tell(const std::string &line) { (void)!write(pipe_[1], (line + "\n").data(), line.size() + 1); }

int OtherUser::wait() {
  if (pid_ <= 0) return -1;
  // Closing the pipe first lets a child that reads commands to their end finish; waitpid could
  // otherwise block forever. A second call returns -1, as does a child ended by a signal.
  if (pipe_[1] >= 0) {
    close(pipe_[1]);
    pipe_[1] = -1;
  }
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads byte by byte so that nothing after the newline is taken from the next call. An empty line
// and the end of input both give "".
std::string read_line(int fd) {
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line;
}

}  // namespace wintest

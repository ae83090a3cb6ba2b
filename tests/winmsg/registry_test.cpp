// The window calls against windows served in the registry: finding,
// describing, messages in order, and the ways a window must never be reached
// or block the search (another user, a dead process, a silent listener, a
// folder open to others).
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "window_fixture.h"
#include "winmsg/protocol.h"
#include "winmsg/registry.h"
#include "winmsg/windows.h"

namespace {

using namespace winmsg;
using wintest::cad_tree;
using wintest::RegistryTest;
using wintest::ServedWindow;

bool exists(const std::string &path) { return std::filesystem::exists(std::filesystem::symlink_status(path)); }

// A socket bound in the registry under a process's name; -1 on failure.
int bind_socket(const std::string &path, bool listening) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) return -1;
  if (listening && listen(fd, 4) != 0) return -1;
  return fd;
}

TEST_F(RegistryTest, windows_are_found_by_class_or_title_and_describe_their_tree) {
  ServedWindow intelli(cad_tree("IntelliCADApplicationWindow", "kvdhost - [a.dxf]"));
  ServedWindow autocad(cad_tree("AfxFrame", "AutoCAD 2000 - [Drawing1.dwg]"));

  EXPECT_EQ(FindWindowA("IntelliCADApplicationWindow", nullptr), intelli.handle(1));
  EXPECT_EQ(FindWindowA("intellicadapplicationwindow", nullptr), intelli.handle(1));
  EXPECT_EQ(FindWindowA(nullptr, "AutoCAD 2000 - [Drawing1.dwg]"), autocad.handle(1));
  EXPECT_EQ(FindWindowA("AfxFrame", "kvdhost - [a.dxf]"), HWND{0});
  EXPECT_EQ(FindWindowA("NoSuchClass", nullptr), HWND{0});

  char title[8];
  EXPECT_EQ(GetWindowTextA(autocad.handle(1), title, sizeof title), 7);
  EXPECT_STREQ(title, "AutoCAD");
  EXPECT_EQ(GetWindowTextA(autocad.handle(2), title, sizeof title), 0);  // the MDI client has none

  EXPECT_EQ(GetWindow(intelli.handle(1), GW_CHILD), intelli.handle(2));
  EXPECT_EQ(GetWindow(intelli.handle(3), GW_CHILD), intelli.handle(4));
  EXPECT_EQ(GetWindow(intelli.handle(4), GW_CHILD), HWND{0});
  EXPECT_EQ(static_cast<HWND>(SendMessageA(intelli.handle(2), WM_MDIGETACTIVE, 0, 0)), intelli.handle(3));
  EXPECT_TRUE(IsWindow(intelli.handle(4)));
  EXPECT_FALSE(IsWindow(intelli.handle(9)));  // no such window in the tree
  EXPECT_FALSE(IsWindow(0));

  std::vector<HWND> listed;
  EnumWindows(
      [](HWND w, LPARAM data) {
        reinterpret_cast<std::vector<HWND> *>(data)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&listed));
  EXPECT_EQ(listed.size(), 2u);
}

// Of two windows of a class, the one activated last is found, whichever was
// registered last: the item goes where the user last worked.
TEST_F(RegistryTest, the_window_activated_last_is_found_first) {
  ServedWindow first(cad_tree("IntelliCADApplicationWindow", "kvdhost - [a.dxf]"));
  ServedWindow second(cad_tree("IntelliCADApplicationWindow", "kvdhost - [b.dxf]"));
  EXPECT_EQ(FindWindowA("IntelliCADApplicationWindow", nullptr), second.handle(1));
  for (ServedWindow *activated : {&first, &second, &first}) {
    // File times move in clock ticks: one passes between the activations.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    activated->mark_active();
    EXPECT_EQ(FindWindowA("IntelliCADApplicationWindow", nullptr), activated->handle(1));
  }
}

TEST_F(RegistryTest, posted_characters_and_copy_data_arrive_in_order_with_their_bytes) {
  ServedWindow window(cad_tree("IntelliCADApplicationWindow", ""));
  for (const unsigned char c : std::string("A\x82\x5C\r")) EXPECT_TRUE(PostMessageA(window.handle(4), WM_CHAR, c, 1));
  // Longer than the copy-data buffer of a classic sender: it goes whole.
  const std::string text = std::string(300, 'x') + '\0';
  COPYDATASTRUCT data{1, static_cast<DWORD>(text.size()), text.data()};
  EXPECT_EQ(SendMessageA(window.handle(1), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), TRUE);
  EXPECT_TRUE(SetForegroundWindow(window.handle(1)));

  const auto messages = window.messages();
  ASSERT_EQ(messages.size(), 5u);
  const WPARAM expected[] = {'A', 0x82, 0x5C, '\r'};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(messages[i].window, 4u);
    EXPECT_EQ(messages[i].message, WM_CHAR);
    EXPECT_EQ(messages[i].wparam, expected[i]);
    EXPECT_EQ(messages[i].lparam, 1);
  }
  EXPECT_EQ(messages[4].message, WM_COPYDATA);
  EXPECT_EQ(messages[4].lparam, 1);  // the identifier
  EXPECT_EQ(messages[4].data, text);
  EXPECT_EQ(window.foreground_count(), 1);
  // Copy-data beyond the protocol's bound is not sent at all.
  const std::string huge(kMaxPayload + 1, 'y');
  COPYDATASTRUCT too_big{1, static_cast<DWORD>(huge.size()), huge.data()};
  EXPECT_EQ(SendMessageA(window.handle(1), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&too_big)), 0);
  EXPECT_EQ(window.messages().size(), 5u);
}

// A client that streams without pause after its request is cut off once the
// request is read, and the window goes on answering others meanwhile: its
// memory never holds more than a request.
TEST_F(RegistryTest, a_client_streaming_without_end_is_cut_off_after_its_request) {
  ServedWindow window(cad_tree("StreamedWindowClass", ""));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, window.path().c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  winmsg::Request request;
  request.op = winmsg::Op::Post;
  request.window = 4;
  request.message = WM_CHAR;
  request.wparam = 'S';
  const std::string first = winmsg::encode_request(request);
  size_t streamed = 0;
  std::thread streamer([&] {
    const std::string junk(1 << 16, 'z');
    if (::send(fd, first.data(), first.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(first.size())) return;
    for (ssize_t n; streamed < (size_t{1} << 30) && (n = ::send(fd, junk.data(), junk.size(), MSG_NOSIGNAL)) > 0;)
      streamed += static_cast<size_t>(n);
  });
  // Others are answered while it streams.
  EXPECT_TRUE(PostMessageA(window.handle(4), WM_CHAR, 'O', 1));
  streamer.join();
  ::close(fd);
  EXPECT_LT(streamed, size_t{16} << 20) << "the server kept reading";
  const auto messages = window.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].wparam + messages[1].wparam, WPARAM{'S' + 'O'});
}

// A hundred programs typing at once: every one is answered and its
// character arrives exactly once.
TEST_F(RegistryTest, a_hundred_clients_at_once_are_all_served_once) {
  ServedWindow window(cad_tree("BusyWindowClass", ""));
  constexpr int kClients = 100;
  std::vector<std::thread> clients;
  std::atomic<int> answered{0};
  {
    // The window is busy while they all connect, as a host evaluating is.
    const auto busy = window.hold();
    for (int c = 0; c < kClients; ++c)
      clients.emplace_back([&, c] {
        if (PostMessageA(window.handle(4), WM_CHAR, static_cast<WPARAM>(1000 + c), 1)) ++answered;
      });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  for (auto &t : clients) t.join();
  EXPECT_EQ(answered.load(), kClients);
  std::vector<WPARAM> got;
  for (const auto &m : window.messages()) got.push_back(m.wparam);
  std::sort(got.begin(), got.end());
  ASSERT_EQ(got.size(), static_cast<size_t>(kClients));
  for (int c = 0; c < kClients; ++c) EXPECT_EQ(got[static_cast<size_t>(c)], static_cast<WPARAM>(1000 + c));
}

// A hundred programs that connected before their request was written, as a
// busy machine may leave them: the window waits for each request rather
// than dropping the connections that came first.
TEST_F(RegistryTest, a_hundred_clients_connected_before_writing_are_all_answered) {
  ServedWindow window(cad_tree("SlowWritersClass", ""));
  constexpr int kClients = 100;
  std::vector<int> fds;
  for (int c = 0; c < kClients; ++c) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, window.path().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    fds.push_back(fd);
  }
  // The window takes the connections meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  int answered = 0;
  for (int c = 0; c < kClients; ++c) {
    winmsg::Request request;
    request.op = winmsg::Op::Post;
    request.window = 4;
    request.message = WM_CHAR;
    request.wparam = static_cast<WPARAM>(1000 + c);
    const std::string bytes = winmsg::encode_request(request);
    if (::send(fds[c], bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) continue;
    pollfd p{fds[c], POLLIN, 0};
    char reply[256];
    if (poll(&p, 1, 10000) == 1 && ::recv(fds[c], reply, sizeof reply, 0) > 0) ++answered;
  }
  for (const int fd : fds) ::close(fd);
  EXPECT_EQ(answered, kClients);
  EXPECT_EQ(window.messages().size(), static_cast<size_t>(kClients));
}

TEST_F(RegistryTest, a_window_withdrawn_or_whose_process_died_leaves_nothing_that_blocks_the_search) {
  // A process that registered a window and died without withdrawing it.
  const pid_t child = fork();
  if (child == 0) {
    std::string error;
    auto server = WindowServer::open(cad_tree("IntelliCADApplicationWindow", "dead"), {}, error);
    _exit(server ? 0 : 1);  // no destructor: the socket file stays
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  WindowSocket dead;
  for (const WindowSocket &socket : list_window_sockets())
    if (socket.pid == child) dead = socket;
  ASSERT_FALSE(dead.path.empty());

  // A socket nobody listens on whose process is alive (this one): skipped, kept.
  const std::string quiet = registry_folder() + "/" + socket_name(getpid(), 900);
  const int quiet_fd = bind_socket(quiet, false);
  ASSERT_GE(quiet_fd, 0);

  std::string withdrawn;
  {
    ServedWindow gone(cad_tree("IntelliCADApplicationWindow", "gone"));
    withdrawn = gone.path();
    ASSERT_TRUE(exists(withdrawn));
  }
  EXPECT_FALSE(exists(withdrawn));

  EXPECT_EQ(FindWindowA("IntelliCADApplicationWindow", nullptr), HWND{0});
  EXPECT_FALSE(exists(dead.path)) << "the dead process's socket is removed";
  EXPECT_TRUE(exists(quiet));
  ServedWindow live(cad_tree("IntelliCADApplicationWindow", "live"));
  EXPECT_EQ(FindWindowA("IntelliCADApplicationWindow", nullptr), live.handle(1));
  close(quiet_fd);
}

TEST_F(RegistryTest, a_window_that_never_answers_is_given_up_within_the_reply_timeout) {
  // Listens, never accepts: the connection is taken into the backlog and the
  // request is never read.
  const std::string path = registry_folder() + "/" + socket_name(getpid(), 901);
  std::string folder, error;
  ASSERT_TRUE(prepare_registry(folder, error)) << error;
  const int fd = bind_socket(path, true);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(FindWindowA(nullptr, nullptr), HWND{0});
  EXPECT_EQ(PostMessageA(make_window_handle(getpid(), 901, 4), WM_CHAR, 'A', 1), FALSE);
  close(fd);
}

TEST_F(RegistryTest, a_registry_folder_open_to_other_users_is_refused_by_both_sides) {
  std::string folder, error;
  ASSERT_TRUE(prepare_registry(folder, error)) << error;
  ServedWindow window(cad_tree("IntelliCADApplicationWindow", ""));
  ASSERT_NE(FindWindowA("IntelliCADApplicationWindow", nullptr), HWND{0});
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(FindWindowA("IntelliCADApplicationWindow", nullptr), HWND{0});
  EXPECT_FALSE(WindowServer::open(cad_tree("Another", ""), {}, error));
  EXPECT_NE(error.find("open to other users"), std::string::npos) << error;
  chmod(folder.c_str(), 0700);
}

// What the other user's child reports.
enum OtherUserResult { kRefused = 0, kAnswered = 1, kNotConnected = 2 };

TEST_F(RegistryTest, a_connection_from_another_user_is_refused) {
  // The child asks the window directly, past the folder check that would
  // stop it first: the window's own peer check must refuse it.
  wintest::OtherUser nobody([](int command_fd) {
    const std::string path = wintest::read_line(command_fd);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) return int{kNotConnected};
    Request request;
    request.op = Op::Post;
    request.window = 4;
    request.message = WM_CHAR;
    request.wparam = 'X';
    const std::string bytes = encode_request(request);
    (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);  // it may have hung up already
    char reply[64];
    return read(fd, reply, sizeof reply) > 0 ? int{kAnswered} : int{kRefused};
  });
  if (!nobody.started()) GTEST_SKIP() << "needs root to run a child as another user";
  ServedWindow window(cad_tree("IntelliCADApplicationWindow", ""));
  nobody.tell(window.path());
  EXPECT_EQ(nobody.wait(), kRefused);
  EXPECT_TRUE(window.messages().empty());
  // The window still serves its own user.
  EXPECT_TRUE(PostMessageA(window.handle(4), WM_CHAR, 'Y', 1));
  EXPECT_EQ(window.messages().size(), 1u);
}

TEST_F(RegistryTest, a_window_served_by_another_user_is_never_found) {
  std::string folder, error;
  ASSERT_TRUE(prepare_registry(folder, error)) << error;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The other user plants a socket in this user's folder, named like a
  // window, and answers every request as a CAD main window would.
  wintest::OtherUser nobody([ready](int command_fd) {
    const std::string path = wintest::read_line(command_fd);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(fd, 4) != 0) return 2;
    (void)!write(ready[1], "1", 1);
    Reply reply;
    reply.found = true;
    reply.class_name = "IntelliCADApplicationWindow";
    const std::string answer = encode_reply(reply);
    while (true) {
      pollfd fds[2] = {{command_fd, POLLIN, 0}, {fd, POLLIN, 0}};
      poll(fds, 2, -1);
      if (fds[0].revents) return 0;  // the parent is done
      const int connection = accept(fd, nullptr, nullptr);
      char request[256];
      (void)!read(connection, request, sizeof request);
      (void)!write(connection, answer.data(), answer.size());
      close(connection);
    }
  });
  if (!nobody.started()) GTEST_SKIP() << "needs root to run a child as another user";
  const std::string planted = folder + "/" + socket_name(getpid(), 902);
  nobody.tell(planted);
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(FindWindowA("IntelliCADApplicationWindow", nullptr), HWND{0});
  EXPECT_EQ(IsWindow(make_window_handle(getpid(), 902, 1)), FALSE);
  EXPECT_EQ(nobody.wait(), 0);
  close(ready[0]);
  close(ready[1]);
}

}  // namespace

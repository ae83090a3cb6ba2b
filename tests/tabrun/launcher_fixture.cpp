// The launcher tests' folder, host process and tree clicks.
#include "launcher_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tabrun/form1.h"

// Handed to posix_spawn so that the host inherits the test's environment.
extern char **environ;

namespace launchertest {
namespace {

constexpr int kOutputTimeoutMs = 30000;
constexpr int kEndTimeoutMs = 10000;

// The monotonic clock keeps deadlines right when the system time is changed. For example, 2 s and
// 500000000 ns give 2500.
int64_t now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
}

// Group captions can repeat in a tree, so a group without the item does not end the search. The
// first match wins, and null means there is none.
QTreeWidgetItem *item_of(QTreeWidget *tree, const QString &group, const QString &item) {
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem *top = tree->topLevelItem(i);
    if (top->text(0) != group) continue;
    for (int k = 0; k < top->childCount(); ++k)
      if (top->child(k)->text(0) == item) return top->child(k);
  }
  return nullptr;
}

QPoint centre_of(TForm1 &form, const QString &group, const QString &item) {
  QTreeWidget *tree = tree_of(form);
  QTreeWidgetItem *found = item_of(tree, group, item);
  EXPECT_TRUE(found) << group.toStdString() << "/" << item.toStdString();
  if (!found) return {};
  // An item under a collapsed group has no visible rectangle, and one scrolled out of view cannot
  // be clicked, so both steps come before the position is taken.
  found->parent()->setExpanded(true);
  tree->scrollToItem(found);
  return tree->visualItemRect(found).center();
}

}  // namespace

TempFolder::TempFolder() {
  // mkdtemp replaces the X characters in place, so this must be a writable array and not a pointer
  // to a literal.
  char pattern[] = "/tmp/kvd-launcher-test-XXXXXX";
  path = mkdtemp(pattern) ? pattern : "";
}

TempFolder::~TempFolder() {
  // The error code overload reports a failed removal without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::string TempFolder::write(const std::string &name, const std::string &bytes) const {
  const std::string file = path + "/" + name;
  // Binary mode keeps CR and LF as given. The temporary stream closes at the end of the statement,
  // so the file is complete on return.
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

// A file that does not exist reads as an empty string.
std::string TempFolder::read(const std::string &name) const {
  std::ifstream in(path + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

HostProcess::HostProcess(const std::vector<std::string> &arguments) {
  int in[2], out[2];
  // Close-on-exec keeps the test's pipe ends out of the host. If the host inherited the write end
  // of its own input, it would never see that input end. The dup2 copies at 0, 1 and 2 stay open.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  std::vector<std::string> all{KVDHOST_PATH};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char *> argv;
  // argv points into the strings of `all`, so that vector must be complete before this loop and
  // outlive the spawn.
  for (std::string &a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, KVDHOST_PATH, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The test drops its copies of the host's ends; while it held the output's write end, reading
  // could never reach end of file.
  close(in[0]);
  close(out[1]);
  input_ = in[1];
  output_fd_ = out[0];
  fcntl(output_fd_, F_SETFL, O_NONBLOCK);
}

HostProcess::~HostProcess() { finish(); }

void HostProcess::type_line(const std::string &line) {
  const std::string bytes = line + "\n";
  ASSERT_EQ(write(input_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// False covers a timeout, end of file and a read error alike, so loops over this call stop at each
// of them.
bool HostProcess::read_some(int timeout_ms) {
  pollfd p{output_fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return false;
  char chunk[4096];
  const ssize_t n = read(output_fd_, chunk, sizeof chunk);
  if (n <= 0) return false;
  output_.append(chunk, static_cast<size_t>(n));
  return true;
}

bool HostProcess::wait_for(const std::string &text) {
  // The deadline is set once, so a slow trickle of output does not extend it: after 12 s the next
  // poll gets at most 18 s. The search covers all output so far, including text printed before the
  // call.
  const int64_t deadline = now_ms() + kOutputTimeoutMs;
  while (output_.find(text) == std::string::npos) {
    const int64_t left = deadline - now_ms();
    if (left <= 0 || output_fd_ < 0) return false;
    pollfd p{output_fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char chunk[4096];
    const ssize_t n = read(output_fd_, chunk, sizeof chunk);
    if (n == 0) return false;  // the host has ended
    if (n > 0) output_.append(chunk, static_cast<size_t>(n));
  }
  return true;
}

// Waits for the process to end; false after the timeout.
static bool wait_for_end(pid_t pid, int timeout_ms) {
  // A pidfd becomes readable when the process ends, which gives a wait with a timeout that waitpid
  // lacks. The process is not reaped here; the caller still has to do that.
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  const bool ended = poll(&p, 1, timeout_ms) > 0;
  close(fd);
  return ended;
}

// Closing the input comes first, since its end is what tells the host to stop. Then the process is
// reaped and the remaining output read. Closed descriptors and the pid become -1, so a second
// call, such as the destructor's, just returns the same text.
std::string HostProcess::finish() {
  if (input_ >= 0) {
    close(input_);
    input_ = -1;
  }
  if (pid_ > 0) {
    const int64_t deadline = now_ms() + kEndTimeoutMs;
    int status = 0;
    if (!wait_for_end(pid_, kEndTimeoutMs)) {
      ADD_FAILURE() << "kvdhost did not end when its input ended";
      kill(pid_, SIGKILL);
    }
    waitpid(pid_, &status, 0);
    pid_ = -1;
    while (output_fd_ >= 0 && now_ms() < deadline && read_some(0)) {}
  }
  if (output_fd_ >= 0) {
    // Also collects what the host printed before terminate() or kill_now(), which leave the output
    // pipe open.
    while (read_some(0)) {}
    close(output_fd_);
    output_fd_ = -1;
  }
  return output_;
}

void HostProcess::terminate() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  // Clearing the pid keeps finish() from waiting for or signalling a process already reaped.
  pid_ = -1;
}

void HostProcess::kill_now() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

size_t count_of(const std::string &in, const std::string &text) {
  size_t n = 0;
  // Matches do not overlap: "aa" occurs twice in "aaaa".
  for (size_t at = in.find(text); at != std::string::npos; at = in.find(text, at + text.size())) ++n;
  return n;
}

QTreeWidget *tree_of(TForm1 &form) { return form.widget()->findChild<QTreeWidget *>("TreeView1"); }

void click_item(TForm1 &form, const QString &group, const QString &item) {
  const QPoint at = centre_of(form, group, item);
  QTest::mouseClick(tree_of(form)->viewport(), Qt::LeftButton, {}, at);
}

void double_click_item(TForm1 &form, const QString &group, const QString &item) {
  const QPoint at = centre_of(form, group, item);
  // The plain click comes first, as with a real mouse, and selects the item.
  QTest::mouseClick(tree_of(form)->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(tree_of(form)->viewport(), Qt::LeftButton, {}, at);
  // Waits for delivery so that the caller can check at once what the desktop received.
  form.wait_until_delivered();
}

void click_empty_space(TForm1 &form) {
  QWidget *viewport = tree_of(form)->viewport();
  // Two pixels in from the lower right corner; this is empty only while the tree's rows do not
  // reach that far down.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(viewport->width() - 2, viewport->height() - 2));
}

}  // namespace launchertest

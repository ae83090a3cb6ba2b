// The character mode types each string in one exchange: a long item no
// longer takes a round trip per character, and many launchers typing into
// one host at once no longer mix their characters.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../winmsg/window_fixture.h"
#include "launcher_fixture.h"
#include "tabrun/delivery.h"
#include "winmsg/protocol.h"
#include "winmsg/windows.h"

namespace {

using launchertest::HostProcess;
using wintest::ProtocolWindow;
using wintest::RegistryTest;

constexpr uint32_t kHandServedSerial = 701;
constexpr uint32_t kView = 4;
constexpr const char *kPrompt = "Command: ";

// The strings an item typed into the view, one per exchange.
std::vector<std::string> typed_exchanges(const ProtocolWindow &window) {
  std::vector<std::string> typed;
  for (const winmsg::Request &r : window.requests()) {
    if (r.window != kView || r.op == winmsg::Op::Describe || r.op == winmsg::Op::Focus) continue;
    // A posted character, or a string of them.
    typed.push_back(r.op == winmsg::Op::Post ? std::string(1, static_cast<char>(r.wparam)) : r.payload);
  }
  return typed;
}

TEST_F(RegistryTest, an_intellicad_item_types_each_string_in_one_exchange) {
  ProtocolWindow window(kHandServedSerial);
  cad_mode = kModeIntelliCAD;
  cad_desktop = &winmsg::system_desktop();
  const std::string command = "(princ \"" + std::string(5000, 'x') + "\")";
  ASSERT_TRUE(run_menu_item("", "", command, ""));
  const std::vector<std::string> typed = typed_exchanges(window);
  ASSERT_EQ(typed.size(), 2u) << "exchanges that typed characters";
  EXPECT_EQ(typed[0], "\x1B");
  EXPECT_EQ(typed[1], command + "\r");
}

// The active drawing's deepest window of the host, as the launcher finds it.
winmsg::HWND host_view() {
  const winmsg::HWND main = winmsg::FindWindowA("IntelliCADApplicationWindow", nullptr);
  winmsg::HWND window = static_cast<winmsg::HWND>(
      winmsg::SendMessageA(winmsg::GetWindow(main, winmsg::GW_CHILD), winmsg::WM_MDIGETACTIVE, 0, 0));
  for (winmsg::HWND child; window && (child = winmsg::GetWindow(window, winmsg::GW_CHILD));) window = child;
  return window;
}

// What the host printed for `text` typed one way, with the line that ends
// the round, whose output `marker` is.
std::string typed_round(HostProcess &host, const std::string &text, const std::string &marker, bool at_once) {
  const size_t from = host.output().size();
  const winmsg::HWND view = host_view();
  // The marker in two pieces: its echo is not its output.
  const std::string last_line = "(princ (strcat \"" + marker.substr(0, 1) + "\" \"" + marker.substr(1) + "\"))";
  const std::string round = text + last_line + "\r";
  if (at_once) {
    EXPECT_TRUE(winmsg::PostCharactersA(view, winmsg::WM_CHAR, round, 1));
  } else {
    for (const char byte : round)
      EXPECT_TRUE(winmsg::PostMessageA(view, winmsg::WM_CHAR, static_cast<unsigned char>(byte), 1));
  }
  // Its value printed, then the next prompt: the round is over.
  EXPECT_TRUE(host.wait_for("\"" + marker + "\"\n" + kPrompt)) << host.output();
  return host.output().substr(from, host.output().find(last_line, from) - from);
}

// Escape drops what came before it, CR ends a line, and a backspace, tab or
// double-byte character is a character of the line: the same when the
// characters come in one exchange as when they came one by one.
TEST_F(RegistryTest, a_real_host_takes_a_string_at_once_as_its_characters_one_by_one) {
  HostProcess host({"--no-app", "-i"});
  ASSERT_TRUE(host.wait_for(kPrompt)) << host.output();
  const std::string text = "(princ \"dropped\")\x1B(princ \"k\bep\tt \x83\x5C\")\r\x03(setq typed 1)\r";
  const std::string one_by_one = typed_round(host, text, "Round-1", false);
  const std::string at_once = typed_round(host, text, "Round-2", true);
  EXPECT_EQ(at_once, one_by_one);
  EXPECT_EQ(at_once.find("dropped"), std::string::npos) << at_once;
  EXPECT_NE(at_once.find("*Cancel*"), std::string::npos) << at_once;
  host.finish();
}

// The host's peak resident memory, from its status file; 0 when unknown.
long peak_memory_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmHWM:") return (status >> value) ? value : 0;
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

std::string counter_of(int client) {
  std::string name = "c";
  return name += std::to_string(client);
}

// A hundred launchers each type their commands into one real host at once,
// every item as a launcher sends it (a cancel, then the command). Each
// command counts up its launcher's own variable, so a command lost, run
// twice or mixed with another's characters leaves a count off.
TEST_F(RegistryTest, a_hundred_launchers_typing_at_once_run_every_command_once) {
  constexpr int kClients = 100;
  constexpr int kCommandsEach = 10;
  constexpr long kMemoryBoundKib = 300 * 1024;
  constexpr auto kOverallWait = std::chrono::minutes(4);
  HostProcess host({"--no-app", "-i"});
  ASSERT_TRUE(host.wait_for(kPrompt)) << host.output();

  std::atomic<bool> go{false};
  std::atomic<int> refused{0}, finished{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      cad_mode = kModeIntelliCAD;
      cad_desktop = &winmsg::patient_desktop();
      while (!go) std::this_thread::yield();
      const std::string counter = counter_of(c);
      for (int k = 0; k < kCommandsEach; ++k)
        if (!run_menu_item("", "", "(setq " + counter + " (1+ (if " + counter + " " + counter + " 0)))", "")) ++refused;
      ++finished;
    });
  go = true;
  // Once every launcher is done, one more item tallies the counts; typed
  // the same way, it runs after all of theirs. The output is read meanwhile
  // so that the host never waits on a full pipe.
  std::thread tally([&] {
    for (auto &t : clients) t.join();
    std::string names;
    for (int c = 0; c < kClients; ++c) names += counter_of(c) + " ";
    cad_desktop = &winmsg::patient_desktop();
    run_menu_item("", "",
                  "(progn (setq n 0) (foreach s '(" + names + ") (if (= (eval s) " + std::to_string(kCommandsEach) +
                      ") (setq n (1+ n)))) (princ (strcat \"counted=\" (itoa n) \" end\" \"-of-tally\")) (princ))",
                  "");
  });
  const std::string end_marker = "end-of-tally";
  bool tallied = false;
  // As long as the host goes on answering: one that ended or fell silent
  // for the whole of a wait has failed.
  for (size_t seen = 0; !tallied && std::chrono::steady_clock::now() - start < kOverallWait;
       seen = host.output().size()) {
    tallied = host.wait_for(end_marker);
    if (!tallied && host.output().size() == seen) break;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long peak_kib = peak_memory_kib(host.pid());
  // Launchers still waiting on a host that failed give up once it is gone.
  if (!tallied) host.kill_now();
  tally.join();
  const std::string out = host.finish();
  ASSERT_TRUE(tallied) << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);

  const size_t at = out.rfind("counted=");
  ASSERT_NE(at, std::string::npos);
  const int counted = std::atoi(out.c_str() + at + std::strlen("counted="));
  std::printf("load: %d launchers x %d commands = %d commands in %.2f s; host peak memory %.1f MB\n", kClients,
              kCommandsEach, kClients * kCommandsEach, seconds, peak_kib / 1024.0);
  EXPECT_EQ(refused.load(), 0);
  EXPECT_EQ(finished.load(), kClients);
  EXPECT_EQ(counted, kClients) << "launchers whose commands all ran exactly once";
  EXPECT_GT(peak_kib, 0);
  EXPECT_LT(peak_kib, kMemoryBoundKib);
}

}  // namespace

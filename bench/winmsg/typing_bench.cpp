// typing_bench: characters per second typed into a real kvdhost process
// through the window registry, as the launcher's character mode types a menu
// item: one posted message per character against one exchange per string,
// side by side in one run. The host is started here with a registry of its
// own and waits at its window; the load average is printed with the figures,
// as the machine is shared.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "winmsg/windows.h"

extern char **environ;

namespace {

using namespace winmsg;

constexpr const char *kHostClass = "IntelliCADApplicationWindow";
constexpr auto kHostStartWait = std::chrono::seconds(60);
constexpr LPARAM kRepeatCount = 1;
constexpr char kEscape = '\x1B';

pid_t g_host = -1;
int g_host_input = -1;
HWND g_view = 0;

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// An item of `length` characters; it ends in Escape, so that the host drops
// the line rather than running it and each round starts afresh.
std::string item_of(int64_t length) {
  std::string text(static_cast<size_t>(length - 1), 'x');
  return text + kEscape;
}

// The active drawing's deepest window, as the launcher finds it.
HWND find_view() {
  const HWND main = FindWindowA(kHostClass, nullptr);
  if (!main) return 0;
  HWND window = static_cast<HWND>(SendMessageA(GetWindow(main, GW_CHILD), WM_MDIGETACTIVE, 0, 0));
  for (HWND child; window && (child = GetWindow(window, GW_CHILD));) window = child;
  return window;
}

bool start_host() {
  char folder[] = "/tmp/kvd-typing-bench-XXXXXX";
  if (!mkdtemp(folder)) return false;
  setenv("XDG_RUNTIME_DIR", folder, 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int input[2];
  if (pipe2(input, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char *argv[] = {const_cast<char *>(KVDHOST_PATH), const_cast<char *>("--no-app"), const_cast<char *>("-i"), nullptr};
  const bool spawned = posix_spawn(&g_host, KVDHOST_PATH, &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  g_host_input = input[1];
  if (!spawned) return false;
  const auto deadline = std::chrono::steady_clock::now() + kHostStartWait;
  while (!(g_view = find_view()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return g_view != 0;
}

void stop_host() {
  if (g_host_input >= 0) close(g_host_input);  // its input ends: it leaves
  int status = 0;
  if (g_host > 0) waitpid(g_host, &status, 0);
}

void report(benchmark::State &state) {
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetLabel("load " + load_average());
}

// Today's character mode: one posted message, one round trip, per character.
void BM_TypedPerCharacter(benchmark::State &state) {
  const std::string item = item_of(state.range(0));
  for (auto _ : state)
    for (const char byte : item)
      if (!PostMessageA(g_view, WM_CHAR, static_cast<unsigned char>(byte), kRepeatCount)) state.SkipWithError("lost");
  report(state);
}
BENCHMARK(BM_TypedPerCharacter)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One exchange per string (per 64 KiB of it).
void BM_TypedPerString(benchmark::State &state) {
  const std::string item = item_of(state.range(0));
  for (auto _ : state)
    if (!PostCharactersA(g_view, WM_CHAR, item, kRepeatCount)) state.SkipWithError("lost");
  report(state);
}
BENCHMARK(BM_TypedPerString)->Arg(5000)->Arg(60000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (!start_host()) {
    std::fprintf(stderr, "typing_bench: kvdhost (%s) did not open its window\n", KVDHOST_PATH);
    stop_host();
    return 1;
  }
  std::printf("load average before: %s\n", load_average().c_str());
  benchmark::AddCustomContext("load average at start", load_average());
  benchmark::RunSpecifiedBenchmarks();
  std::printf("load average after: %s\n", load_average().c_str());
  benchmark::Shutdown();
  stop_host();
  return 0;
}

#include "private_world.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/namespace_processes.h"
#include "plclink/blocks_api.h"

namespace e2e {
namespace {

std::string make_temp_folder(const std::filesystem::path& parent, const char* prefix) {
  std::string folder = (parent / (std::string(prefix) + "XXXXXX")).string();
  return ::mkdtemp(folder.data()) == nullptr ? std::string() : folder;
}

constexpr std::uint32_t kManagersEndMs = 10000;
// How long the world's programs get to close in order before they are killed.
constexpr std::uint32_t kProgramsEndMs = 10000;
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The world this process made, ended once at its end.
std::mutex g_world_mutex;
PrivateWorld g_world;
std::string g_name_space;
// The end signal received, 0 before one came.
std::atomic<int> g_signal{0};

// Whichever comes first, the end of main or a signal, ends the world; the
// other waits for that. After a signal the process ends as the signal
// would have, also when main ended meanwhile (its programs gone, the
// benchmark may fail and return).
void end_world() {
  {
    std::lock_guard lock(g_world_mutex);
    if (!g_name_space.empty()) {
      platform::end_namespace_processes(g_name_space, kProgramsEndMs);
      std::error_code ec;
      if (!g_world.objects.empty()) std::filesystem::remove_all(g_world.objects, ec);
      if (!g_world.root.empty()) std::filesystem::remove_all(g_world.root, ec);
      g_name_space.clear();
    }
  }
  if (const int signal = g_signal.load(); signal != 0) ::_exit(128 + signal);
}

// The end signals come to one thread.
void end_world_on_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int s : kEndSignals) sigaddset(&signals, s);
  if (::pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
  std::thread([signals] {
    int received = 0;
    while (::sigwait(&signals, &received) != 0) {
    }
    g_signal.store(received);
    end_world();
  }).detach();
}

bool managers_running() {
  const plclink::GlobalBlock* global = QorGetDataHandle(nullptr);
  if (global == nullptr) return false;
  return std::any_of(std::begin(global->manager_windows), std::end(global->manager_windows),
                     [](std::uint32_t window) { return window != 0; });
}

}  // namespace

PrivateWorld use_private_world() {
  PrivateWorld world;
  world.root = make_temp_folder(std::filesystem::temp_directory_path(), "plcsuite-bench-");
  // Named objects live in shared memory as the suite's own do.
  world.objects = make_temp_folder("/dev/shm", "plcsuite-bench-");
  if (world.objects.empty() && !world.root.empty()) {
    world.objects = make_temp_folder(world.root, "objects-");
  }
  if (!world.ok()) return {};
  ::setenv("PLCSUITE_ROOT", world.root.c_str(), 1);
  ::setenv("PLCSUITE_RUNTIME_DIR", world.objects.c_str(), 1);
  const std::string name_space = "bench" + std::to_string(::getpid());
  ::setenv("PLCSUITE_NS", name_space.c_str(), 1);
  {
    std::lock_guard lock(g_world_mutex);
    g_world = world;
    g_name_space = name_space;
  }
  std::atexit(end_world);
  end_world_on_signals();
  return world;
}

void remove_private_world(const PrivateWorld& world) {
  const std::uint32_t started = platform::tick_count();
  while (managers_running() && platform::ticks_since(started) < kManagersEndMs) {
    platform::sleep_ms(50);
  }
  std::error_code ec;
  if (!world.objects.empty()) std::filesystem::remove_all(world.objects, ec);
  if (!world.root.empty()) std::filesystem::remove_all(world.root, ec);
}

}  // namespace e2e

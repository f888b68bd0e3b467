#include "private_world.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/process.h"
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

void end_world() {
  std::lock_guard lock(g_world_mutex);
  if (g_name_space.empty()) return;
  end_processes_of(g_name_space);
  std::error_code ec;
  if (!g_world.objects.empty()) std::filesystem::remove_all(g_world.objects, ec);
  if (!g_world.root.empty()) std::filesystem::remove_all(g_world.root, ec);
  g_name_space.clear();
}

// The end signals come to one thread, which ends the world and then the
// process as the signal would have.
void end_world_on_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int s : kEndSignals) sigaddset(&signals, s);
  if (::pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
  std::thread([signals] {
    int received = 0;
    while (::sigwait(&signals, &received) != 0) {
    }
    end_world();
    ::_exit(128 + received);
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

std::vector<int> processes_of(const std::string& name_space) {
  const std::string marker = "PLCSUITE_NS=" + name_space;
  const std::string self = std::to_string(::getpid());
  std::vector<int> pids;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string pid = it->path().filename().string();
    if (pid.empty() || pid == self || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream file(it->path() / "environ", std::ios::binary);
    const std::string environment((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (std::size_t at = 0; at < environment.size();) {
      const std::size_t next = environment.find('\0', at);
      const std::size_t stop = next == std::string::npos ? environment.size() : next;
      if (environment.compare(at, stop - at, marker) == 0) {
        pids.push_back(std::stoi(pid));
        break;
      }
      at = stop + 1;
    }
  }
  return pids;
}

void end_processes_of(const std::string& name_space) {
  const std::vector<int> pids = processes_of(name_space);
  for (int pid : pids) ::kill(pid, SIGTERM);
  const std::uint32_t started = platform::tick_count();
  while (platform::ticks_since(started) < kProgramsEndMs &&
         std::any_of(pids.begin(), pids.end(), [](int pid) { return platform::process_alive(pid); })) {
    platform::sleep_ms(20);
  }
  // A fresh look: what is left, and what was started while the others ended.
  for (int pid : processes_of(name_space)) ::kill(pid, SIGKILL);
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

#include "private_world.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "plclink/blocks_api.h"

namespace e2e {
namespace {

std::string make_temp_folder(const std::filesystem::path& parent, const char* prefix) {
  std::string folder = (parent / (std::string(prefix) + "XXXXXX")).string();
  return ::mkdtemp(folder.data()) == nullptr ? std::string() : folder;
}

constexpr std::uint32_t kManagersEndMs = 10000;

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
  ::setenv("PLCSUITE_NS", ("bench" + std::to_string(::getpid())).c_str(), 1);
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

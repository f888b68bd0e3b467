#include "tasks/manager_start.h"

#include "tasks/install_paths.h"
#include "plclink/codes.h"
#include "plclink/object_names.h"
#include "platform/clock.h"
#include "platform/endpoint.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "records/shared_blocks.h"
#include "records/shared_word.h"

namespace plclink {
namespace {

constexpr std::uint32_t kReadyPollMs = 50;
constexpr std::uint32_t kPublishPollMs = 10;

enum class StartOutcome { ready, ended, unready };

// Waits for the process to get ready: its ready event set and its
// endpoint published.
StartOutcome wait_until_ready(int manager, platform::NamedEvent& ready,
                              platform::Process& process) {
  const std::uint32_t start = platform::tick_count();
  for (;;) {
    const platform::WaitResult waited = ready.wait(kReadyPollMs);
    const bool published = manager_window(manager) != 0;
    if (waited == platform::WaitResult::signalled && published) return StartOutcome::ready;
    if (!process.alive()) return published ? StartOutcome::ready : StartOutcome::ended;
    if (platform::ticks_since(start) >= lifecycle_limits().manager_ready_wait_ms) {
      return StartOutcome::unready;
    }
    if (waited == platform::WaitResult::signalled) platform::sleep_ms(kPublishPollMs);
  }
}

}  // namespace

LifecycleLimits& lifecycle_limits() {
  static LifecycleLimits limits;
  return limits;
}

std::vector<std::string> manager_arguments(int manager, int language, int tool_code) {
  return {"-" + std::to_string(manager), "-" + std::to_string(language),
          "-" + std::to_string(tool_code)};
}

bool clear_dead_manager_window(int manager) {
  GlobalBlock* global = global_block();
  if (global == nullptr || !valid_manager(manager)) return false;
  auto slot = manager_window_word(*global, manager);
  std::uint32_t window = slot.load();
  if (window == 0 || platform::endpoint_alive(window)) return false;
  return slot.compare_exchange_strong(window, 0);
}

int start_manager_process(int manager, int language, int tool_code) {
  // The manager sets this event once it is ready. It may exist already
  // (set), held by tasks of an earlier manager of this index: it is reset
  // so that only the new manager's signal counts.
  auto ready = platform::NamedEvent::open_or_create(numbered_name(kLockEventPrefix, manager),
                                                    /*manual_reset=*/true,
                                                    /*initially_set=*/false);
  if (!ready) return kErrManagerStart;
  ready->reset();

  const std::filesystem::path folder = install_folder();
  if (folder.empty()) return kErrManagerStart;
  const std::filesystem::path program = folder / std::string(kManagerProgramName);
  platform::StartOptions options;
  options.detached = true;  // it outlives the caller and is never waited for
  // It serves other programs too: nothing of this caller's terminal or
  // pipes is its own.
  options.background = true;

  for (int attempt = 1; attempt <= kManagerStartTries; ++attempt) {
    if (attempt > 1) {
      platform::sleep_ms(lifecycle_limits().start_retry_pause_ms);
      if (manager_window(manager) != 0) return kOk;  // another start got there
    }
    auto process =
        platform::Process::start(program, manager_arguments(manager, language, tool_code), options);
    if (!process) continue;
    switch (wait_until_ready(manager, *ready, *process)) {
      case StartOutcome::ready: return kOk;
      case StartOutcome::ended: continue;
      case StartOutcome::unready:
        // A manager that never got ready is not left running half-started.
        process->terminate();
        return kErrManagerStart;
    }
  }
  return kErrManagerStart;
}

}  // namespace plclink

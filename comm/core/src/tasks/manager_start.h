// Starting the manager process of a port and waiting until it is ready.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plclink {

// The manager program in the install folder.
inline constexpr std::string_view kManagerProgramName = "commmanager";

// How long the task start and close wait for other processes. Every wait
// on another process has an end, so that a process that died or hangs
// while holding something never blocks the others for ever. Tests shorten
// them.
struct LifecycleLimits {
  // The start of tasks is serialised machine-wide; its holder may be
  // starting a manager and waiting for an Ethernet connection to open.
  std::uint32_t start_mutex_wait_ms = 240000;
  // From the start of a manager process until it has published itself.
  std::uint32_t manager_ready_wait_ms = 15000;
  // Between two tries to start a manager.
  std::uint32_t start_retry_pause_ms = 1000;
  // The closing of tasks on one manager is serialised; a holder that died
  // cannot give it back, so a closer goes on after this time.
  std::uint32_t close_event_wait_ms = 30000;
};
LifecycleLimits& lifecycle_limits();

inline constexpr int kManagerStartTries = 5;

// The manager's arguments: "-<manager>", "-<language>", "-<tool code>".
std::vector<std::string> manager_arguments(int manager, int language, int tool_code);

// Starts the manager program for `manager` (up to five tries) and waits
// until it has published its endpoint and set its ready event: 0, or
// -10005 when there is no install folder, it could not be started, or it
// ended or stayed unready. A process that stays unready is ended again.
int start_manager_process(int manager, int language, int tool_code);

// A manager that ended without withdrawing its endpoint (it crashed)
// leaves the endpoint in its slot: clears such a slot. True when it did.
bool clear_dead_manager_window(int manager);

}  // namespace plclink

// The manager's clocks: the client check every second and the end of an
// idle manager after three seconds without clients. Tests that wait for
// these shorten them through the environment (test hooks only; the same
// variables speed up the stand-in manager of the core library's tests):
//   PLCSUITE_TEST_MANAGER_TICK_MS  period of the client check, ms
//   PLCSUITE_TEST_MANAGER_IDLE_MS  idle time before the manager ends, ms
#pragma once

#include <cstdint>

namespace commmanager {

inline constexpr const char* kTickVariable = "PLCSUITE_TEST_MANAGER_TICK_MS";
inline constexpr const char* kIdleVariable = "PLCSUITE_TEST_MANAGER_IDLE_MS";

struct ManagerTiming {
  std::uint32_t tick_ms = 1000;
  std::uint32_t idle_ms = 3000;  // the manager ends once idle for longer than this

  static ManagerTiming from_environment();
};

}  // namespace commmanager

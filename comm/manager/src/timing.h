// The manager's clocks: the client check every second, the end of an
// idle manager after three seconds without clients, and how long the
// holder of the transaction lock may stay silent once its request is
// answered. Tests that wait for these shorten them through the
// environment (test hooks only; the first two also speed up the stand-in
// manager of the core library's tests):
//   PLCSUITE_TEST_MANAGER_TICK_MS            period of the client check, ms
//   PLCSUITE_TEST_MANAGER_IDLE_MS            idle time before the manager ends, ms
//   PLCSUITE_TEST_MANAGER_HOLDER_SILENCE_MS  a lock holder's silence after its answer, ms
#pragma once

#include <cstdint>

namespace commmanager {

inline constexpr const char* kTickVariable = "PLCSUITE_TEST_MANAGER_TICK_MS";
inline constexpr const char* kIdleVariable = "PLCSUITE_TEST_MANAGER_IDLE_MS";
inline constexpr const char* kHolderSilenceVariable = "PLCSUITE_TEST_MANAGER_HOLDER_SILENCE_MS";

struct ManagerTiming {
  std::uint32_t tick_ms = 1000;
  std::uint32_t idle_ms = 3000;  // the manager ends once idle for longer than this
  std::uint32_t holder_silence_ms = 20000;  // the core library's kAnsweredHolderSilenceMs

  static ManagerTiming from_environment();
};

}  // namespace commmanager

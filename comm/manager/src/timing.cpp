/*
 * Builds the manager's clocks from the environment: each of the three keeps its default unless its
 * variable holds a whole decimal count from 1 to 60000 ms.
 */
#include "timing.h"

#include <cstdlib>

namespace commmanager {
namespace {

std::uint32_t env_ms(const char* name, std::uint32_t fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  char* end = nullptr;
  const unsigned long parsed = std::strtoul(value, &end, 10);
  // Trailing text, as in "250ms", leaves end at 'm' and keeps the fallback.
  if (end == value || *end != '\0' || parsed == 0 || parsed > 60000) return fallback;
  return static_cast<std::uint32_t>(parsed);
}

}  // namespace

ManagerTiming ManagerTiming::from_environment() {
  ManagerTiming timing;
  timing.tick_ms = env_ms(kTickVariable, timing.tick_ms);
  timing.idle_ms = env_ms(kIdleVariable, timing.idle_ms);
  timing.holder_silence_ms = env_ms(kHolderSilenceVariable, timing.holder_silence_ms);
  return timing;
}

}  // namespace commmanager

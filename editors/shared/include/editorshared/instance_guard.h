// One instance of an editor at a time: a named mutex, tested and made in
// one step, that goes away with its holder (also a killed one).
#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "platform/result.h"
#include "platform/sync.h"

namespace editorshared {

class InstanceGuard {
 public:
  enum class Refusal { another_runs };
  // The guard, or why there is none: another instance holds it, or the
  // mutex could not be made (the error).
  using Taken = std::variant<InstanceGuard, Refusal, platform::Error>;
  static Taken take(std::string_view program);

  InstanceGuard(InstanceGuard&&) noexcept = default;
  InstanceGuard& operator=(InstanceGuard&&) noexcept = default;

 private:
  explicit InstanceGuard(platform::NamedMutex mutex) : mutex_(std::move(mutex)) {}
  platform::NamedMutex mutex_;
};

}  // namespace editorshared

// Another program that holds a lock while a test looks at what waits for
// it: a child process that takes the lock, says so and keeps it until it is
// let go. Header only.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/atomic_file.h"
#include "testsupport/child.h"

namespace testsupport {

// A child process that takes a lock through `take` and, while `take` holds
// it, runs the function it is given (which says so and waits to be let go).
// `take` returns whether it had the lock.
class LockHolder {
 public:
  using Take = std::function<bool(const std::function<void()>& while_held)>;
  explicit LockHolder(Take take)
      : child_([this, take] {
          return take([this] {
                   holding_.send();
                   leave_.receive(120000);
                 })
                     ? 0
                     : 1;
        }) {}
  // Whether the child has the lock (it waits for it at most 30 s).
  bool holding() { return holding_.receive(30000).has_value(); }
  void let_go() { leave_.send(); }
  // The child's exit code once it ended.
  std::optional<int> ended() { return child_.wait(); }

 private:
  Pipe holding_, leave_;
  Child child_;
};

// The take of the lock a `Lock(args...)` takes; the lock converts to
// whether it was had.
template <typename Lock, typename... Args>
LockHolder::Take taking(Args... args) {
  return [args...](const std::function<void()>& while_held) {
    Lock lock(args...);
    if (!lock) return false;
    while_held();
    return true;
  };
}

// A LockHolder of the lock a `Lock(args...)` takes.
template <typename Lock, typename... Args>
LockHolder holding(Args... args) {
  return LockHolder(taking<Lock>(args...));
}

// The take of the writers' lock of `file`, as a program in the middle of
// its own rewrite holds it; it writes nothing.
inline LockHolder::Take updating(const std::filesystem::path& file) {
  return [file](const std::function<void()>& while_held) {
    return platform::atomic_file::update(file, [&](const std::optional<std::string>&) {
             while_held();
             return platform::Result<std::optional<std::string>>(std::optional<std::string>());
           })
        .ok();
  };
}

}  // namespace testsupport

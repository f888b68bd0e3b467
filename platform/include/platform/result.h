// Result<T>: a value or an error, for calls whose failure is an ordinary
// outcome (missing file, busy port, time-out). Nothing in the platform
// layer throws across its API.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

#include "platform/export.h"

namespace platform {

struct Error {
  int code = 0;          // errno value where the system gave one, else 0
  std::string message;   // one line, for the user or a log
};

PLATFORM_API Error make_error(std::string message, int code = 0);
// errno-based error: "<what>: <strerror(code)>".
PLATFORM_API Error system_error(std::string what, int code);

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(state_); }
  const T& value() const& { assert(ok()); return std::get<0>(state_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const { assert(!ok()); return std::get<1>(state_); }
  T value_or(T fallback) const { return ok() ? std::get<0>(state_) : std::move(fallback); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), ok_(false) {}
  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Error& error() const { assert(!ok_); return error_; }

 private:
  Error error_;
  bool ok_ = true;
};

using Status = Result<void>;

}  // namespace platform

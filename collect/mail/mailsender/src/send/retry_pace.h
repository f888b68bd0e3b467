// The pace of something that keeps failing over passes — the connection to
// the server, a mail the server refuses: it is tried again at most once
// per interval, and its failure is said once until it changes or ends, so
// that a failure that lasts neither hammers the server nor fills the log.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/services.h"

namespace mailsender {

inline constexpr std::chrono::seconds kRetryAfter = std::chrono::minutes(1);

class RetryPace {
 public:
  // True while the last failure is less than kRetryAfter before `now`.
  bool waiting(TimePoint now) const { return failed_at_ && now - *failed_at_ < kRetryAfter; }
  // Notes a failure at `now`, said as `text`. True when it is to be said:
  // the first since the pace began or was cleared, or one said otherwise
  // than the one said last.
  bool failed(TimePoint now, const std::string& text) {
    failed_at_ = now;
    if (said_ == text) return false;
    said_ = text;
    return true;
  }
  // It got through: the next failure is said again.
  void clear() {
    failed_at_.reset();
    said_.reset();
  }

 private:
  std::optional<TimePoint> failed_at_;
  std::optional<std::string> said_;
};

}  // namespace mailsender

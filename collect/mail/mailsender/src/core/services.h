// What the mail manager takes from outside, so that tests put their own in
// place: the clock and the message boxes. (Dial-up is platform::DialUp.)
#pragma once

#include <chrono>
#include <string_view>

#include "platform/clock.h"

namespace mailsender {

using TimePoint = std::chrono::system_clock::time_point;

class MailClock {
 public:
  virtual ~MailClock() = default;
  virtual TimePoint now() const = 0;
  // The local time of `at`, and its distance from UTC in minutes (east
  // positive).
  virtual platform::LocalTime local(TimePoint at) const = 0;
  virtual int utc_offset_minutes(TimePoint at) const = 0;
};

// The computer's clock and time zone.
MailClock& system_mail_clock();

// Message boxes with the caption "MAILSENDER" and an OK button.
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  virtual void show(std::string_view text) = 0;
};

// Boxes written to standard error, for a mail manager without a tray.
MessageBoxes& standard_error_boxes();

}  // namespace mailsender

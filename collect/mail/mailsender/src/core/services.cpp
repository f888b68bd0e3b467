/*
 * Supplies the default clock and message boxes behind the MailClock and MessageBoxes interfaces,
 * each as a function-local static returned by reference. The clock reads the system time and
 * converts it with the C time functions while holding g_time_mutex. The boxes write a captioned
 * line to standard error.
 */
#include "core/services.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "texts/mail_texts.h"

namespace mailsender {
namespace {

// std::localtime and std::gmtime share one buffer.
std::mutex g_time_mutex;

class SystemClock final : public MailClock {
 public:
  TimePoint now() const override { return std::chrono::system_clock::now(); }

  platform::LocalTime local(TimePoint at) const override {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::lock_guard lock(g_time_mutex);
    const std::tm* parts = std::localtime(&seconds);
    platform::LocalTime t;
    // A time that localtime cannot convert yields a default LocalTime rather than an error.
    if (parts == nullptr) return t;
    t.year = parts->tm_year + 1900;
    t.month = parts->tm_mon + 1;
    t.day = parts->tm_mday;
    t.hour = parts->tm_hour;
    t.minute = parts->tm_min;
    t.second = parts->tm_sec;
    t.day_of_week = parts->tm_wday;
    return t;
  }

  int utc_offset_minutes(TimePoint at) const override {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::lock_guard lock(g_time_mutex);
    const std::tm local = *std::localtime(&seconds);
    const std::tm utc = *std::gmtime(&seconds);
    // The same moment on the two wall clocks; they lie at most a day apart.
    int days = local.tm_yday - utc.tm_yday;
    // Across a year boundary tm_yday jumps, so the sign of the year difference sets the day. For
    // example, local 1 Jan 01:30 against UTC 31 Dec 22:30 gives days 1, and 1440 + (1 − 22) × 60 +
    // 0 = 180 minutes.
    if (local.tm_year != utc.tm_year) days = local.tm_year > utc.tm_year ? 1 : -1;
    return days * 24 * 60 + (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
  }
};

class StandardErrorBoxes final : public MessageBoxes {
 public:
  void show(std::string_view text) override {
    // Each message is one line of caption, colon and text, so messages stay apart in the stream.
    const std::string line = std::string(kMessageCaption) + ": " + std::string(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
};

}  // namespace

MailClock& system_mail_clock() {
  static SystemClock clock;
  return clock;
}

MessageBoxes& standard_error_boxes() {
  static StandardErrorBoxes boxes;
  return boxes;
}

}  // namespace mailsender

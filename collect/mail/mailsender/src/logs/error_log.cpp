/*
 * Appends dated entries to the error log under a mutex. A file that has reached the limit is first
 * renamed to a .1 copy. The on-written hook is called after the lock is released.
 */
#include "logs/error_log.h"

#include "compose/message_text.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace mailsender {

namespace fs = std::filesystem;

std::string error_log_date(const platform::LocalTime& t) {
  char text[64];
  // The double modulo keeps both indexes in range for any value: day_of_week −1 gives index 6, and
  // month 0 gives index 11.
  std::snprintf(text, sizeof text, "Date: %s, %02d %s %04d %02d:%02d:%02d ", kDayNames[(t.day_of_week % 7 + 7) % 7],
                t.day, kMonthNames[((t.month + 11) % 12 + 12) % 12], t.year, t.hour, t.minute, t.second);
  return text;
}

fs::path ErrorLog::path() const { return folders_.GetLogFolder() / kErrorLogName; }

void ErrorLog::WriteErrorLog(std::string_view text) {
  {
    std::lock_guard lock(mutex_);
    const fs::path file = path();
    std::error_code ec;
    // If the size cannot be read, ec is set, so the file stays in place and the entry is appended
    // to it.
    if (fs::is_regular_file(file, ec) && fs::file_size(file, ec) >= kErrorLogLimit && !ec) {
      fs::path older = file;
      older += ".1";
      fs::rename(file, older, ec);
    }
    const std::string entry = error_log_date(clock_.local(clock_.now())) + std::string(text);
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out.write(entry.data(), static_cast<std::streamsize>(entry.size()));
  }
  // Calling the hook after the lock is released lets it write another entry without blocking on
  // mutex_.
  if (on_written_) on_written_();
}

}  // namespace mailsender

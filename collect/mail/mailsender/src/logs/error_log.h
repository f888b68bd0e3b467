// The mail error log maillinkErr.Log in the log folder: one dated entry per
// failure, appended. At 1 MiB it moves to maillinkErr.Log.1 (replacing the
// older one) and a new log begins.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "core/services.h"
#include "folders/mail_folders.h"

namespace mailsender {

inline constexpr const char* kErrorLogName = "maillinkErr.Log";
inline constexpr std::uintmax_t kErrorLogLimit = 1024 * 1024;

// "Date: Tue, 02 Jan 2024 03:04:05 " with English names, whatever the
// locale.
std::string error_log_date(const platform::LocalTime& t);

class ErrorLog {
 public:
  ErrorLog(const MailFolders& folders, const MailClock& clock) : folders_(folders), clock_(clock) {}

  // Appends the date and `text` (which ends in CR LF itself). A file error
  // loses the entry. Thread-safe.
  void WriteErrorLog(std::string_view text);
  std::filesystem::path path() const;
  // Called after each entry, in the writing thread: the failure shows.
  void set_on_written(std::function<void()> on_written) { on_written_ = std::move(on_written); }

 private:
  const MailFolders& folders_;
  const MailClock& clock_;
  std::function<void()> on_written_;
  std::mutex mutex_;
};

}  // namespace mailsender

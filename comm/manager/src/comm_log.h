// The manager's side of the communication log: the log file a port writes
// while the monitor has switched it on, and the hand-over of every frame
// sent and received to the core library's traffic logger (which also fills
// the log rings the monitor shows).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "log_switch.h"
#include "platform/clock.h"
#include "plclink/codes.h"

namespace commmanager {

// Record flags of the traffic logger (plclink's kLogSent, kLogBinary,
// kLogBinaryWhole); a text read has none of them.
inline constexpr std::uint16_t kLogReceived = 0x00;

class CommLog {
 public:
  using Clock = std::function<platform::LocalTime()>;

  // A log of no manager (0) hands nothing on: an exchange run outside a
  // manager process (a check of the line rules) writes nowhere.
  explicit CommLog(int manager, Clock clock = platform::local_time);

  // Follows the switch: off clears the file name and folder; on keeps the
  // name it has, or makes a new one from the current date and time. A new
  // file is created owner-only, since it will hold every frame (and dialled
  // numbers) of the port.
  void UpdateLogFile();

  // Hands one record to the traffic logger.
  void write(int task, std::uint16_t flags, std::span<const std::byte> data);
  void write(int task, std::uint16_t flags, std::string_view text) {
    write(task, flags, std::as_bytes(std::span<const char>(text.data(), text.size())));
  }

  const char* file_name() const { return file_name_; }
  const char* folder() const { return folder_; }

 private:
  int manager_;
  Clock clock_;
  char file_name_[kLogFileNameSize] = {};
  char folder_[kLogFolderSize] = {};
};

}  // namespace commmanager

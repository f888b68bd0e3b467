/*
 * Formats one communication frame into a log line and reshapes it for each place it goes.
 * monitor_line builds the task and direction head, then one of three bodies chosen by the kind
 * flags. task_part_of_line strips the task number for the task's own ring, and without_trailing_cr
 * drops one CR. log_file_line adds a time stamp, the task name and CR LF for the file. None of
 * these functions keeps any state.
 */
#include "logs/monitor_line.h"

#include <cstdio>

#include "plclink/codes.h"

namespace plclink {
namespace {

constexpr std::size_t kTaskPrefix = 4;  // "%03d " in front of "[S]:"

// Received frames of the binary kind are logged by their head only (the
// first 3 bytes) unless the third byte marks a block or the writer asked
// for the whole frame.
std::size_t binary_length(int kind_flags, std::span<const std::uint8_t> data) {
  const bool received = (kind_flags & kLogSent) == 0;
  // Example: a received frame 02 10 05 41 42 without kLogBinaryWhole gives "021005"; a sent frame,
  // or one whose third byte is FF, is logged in full.
  if (received && (kind_flags & kLogBinaryWhole) == 0 && data.size() > 2 && data[2] != 0xFF) {
    return 3;
  }
  return data.size();
}

void append_hex(std::string& out, std::uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

}  // namespace

std::string monitor_line(int task, int kind_flags, std::span<const std::uint8_t> data,
                         MonitorForms forms) {
  char head[32];
  std::snprintf(head, sizeof head, "%03d %s", task, (kind_flags & kLogSent) ? "[S]:" : "[R]:");
  std::string line = head;
  if (kind_flags & (kLogBinary | kLogBinaryWhole)) {
    const std::size_t n = binary_length(kind_flags, data);
    line.reserve(line.size() + 2 * n);
    for (std::size_t i = 0; i < n; ++i) append_hex(line, data[i]);
  } else if ((kind_flags & kLogDump) && forms == MonitorForms::with_dump) {
    line.reserve(line.size() + 4 * data.size() + data.size() / 8 + 4);
    for (std::size_t i = 0; i < data.size(); ++i) {
      append_hex(line, data[i]);
      line += ' ';
      // The extra blank follows the bytes at index 8, 16, ..., so the first group holds nine bytes
      // and later groups eight.
      if (i != 0 && i % 8 == 0) line += ' ';
    }
    line += "  [";
    for (std::uint8_t byte : data) {
      // Bytes below 0x20 or from 0x80 up show as '.'.
      line += (byte < 0x20 || byte >= 0x80) ? '.' : static_cast<char>(byte);
    }
    line += ']';
  } else {
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    line.append(text.substr(0, text.find('\0')));
  }
  return line;
}

std::string_view task_part_of_line(std::string_view line) {
  return line.size() > kTaskPrefix ? line.substr(kTaskPrefix) : std::string_view{};
}

std::string_view without_trailing_cr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string log_file_line(const platform::LocalTime& time, std::string_view task_name,
                          std::string_view line) {
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%02d/%02d/%02d %02d:%02d:%02d ", time.month, time.day,
                time.year % 100, time.hour, time.minute, time.second);
  std::string out = stamp;
  if (!task_name.empty()) {
    out += task_name;
    out += ' ';
  }
  out += line;
  out += "\r\n";
  return out;
}

}  // namespace plclink

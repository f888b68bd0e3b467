// Every frame the simulator received and sent, in order, for tests to read.
// A child process writes the same entries to a file, one line each
// (format_log_line); FrameLog::parse reads such a file back.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace plcsim {

enum class Direction {
  received,  // a frame that came in (answered or not: see the note)
  sent,      // bytes that went out, as sent (faults included)
  noise,     // bytes that came in outside any frame
};

struct LogEntry {
  std::uint64_t sequence = 0;  // 1, 2, ... in the order of logging
  std::uint32_t channel = 0;   // the line or connection
  Direction direction = Direction::received;
  std::string header;          // binary Ethernet header, when the frame had one
  std::string text;            // the frame text (start character to CR)
  std::string note;            // why a frame went unanswered, which fault was applied
  // When the bytes were on the line: the first began, the last ended, in
  // microseconds of the clock every process shares (plcsim::LineClock). A
  // line without line time carries bytes at once: both are the moment the
  // entry was logged.
  std::int64_t start_us = 0;
  std::int64_t end_us = 0;
};

class FrameLog {
 public:
  // Entries without times get the moment they are added.
  void add(LogEntry entry);
  std::vector<LogEntry> entries() const;
  std::vector<LogEntry> entries(Direction direction) const;
  std::size_t size() const;
  void clear();
  // Waits until the log holds at least `count` entries of `direction`.
  bool wait_for(Direction direction, std::size_t count, std::uint32_t timeout_ms) const;
  // Called for every entry as it is added, in sequence order, under the
  // log's lock: it must not call back into the log.
  void set_listener(std::function<void(const LogEntry&)> listener);

  static platform::Result<std::vector<LogEntry>> parse(std::string_view text);

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<LogEntry> entries_;
  std::uint64_t next_sequence_ = 1;
  std::function<void(const LogEntry&)> listener_;
};

const char* direction_name(Direction direction);  // "received", "sent", "noise"

// "<sequence>\t<channel>\t<direction>\t<header>\t<text>\t<note>\t<start_us>\t<end_us>\n"
// with the byte fields escaped (byte_escapes.h).
std::string format_log_line(const LogEntry& entry);

}  // namespace plcsim

// The frames the simulator received and sent, in order, for tests to read:
// the latest `capacity` of them, so that a simulator that runs for days
// does not grow. A child process writes every entry to a file, one line
// each (format_log_line), and that file is the record; FrameLog::parse reads
// it back.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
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
  // Far more than a test makes.
  static constexpr std::size_t kDefaultCapacity = 65536;

  explicit FrameLog(std::size_t capacity = kDefaultCapacity);
  // At least one entry is kept; the oldest go first.
  void set_capacity(std::size_t capacity);
  std::size_t capacity() const;

  // Entries without times get the moment they are added.
  void add(LogEntry entry);
  // The entries kept, oldest first.
  std::vector<LogEntry> entries() const;
  std::vector<LogEntry> entries(Direction direction) const;
  std::size_t size() const;  // entries kept
  void clear();
  // Waits until at least `count` entries of `direction` have been added
  // since the start or the last clear(), kept or not.
  bool wait_for(Direction direction, std::size_t count, std::uint32_t timeout_ms) const;
  // Called for every entry as it is added, in sequence order, under the
  // log's lock: it must not call back into the log.
  void set_listener(std::function<void(const LogEntry&)> listener);

  static platform::Result<std::vector<LogEntry>> parse(std::string_view text);

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::size_t capacity_;
  std::deque<LogEntry> entries_;
  std::array<std::size_t, 3> added_{};  // by direction, since the start or clear()
  std::uint64_t next_sequence_ = 1;
  std::function<void(const LogEntry&)> listener_;
};

const char* direction_name(Direction direction);  // "received", "sent", "noise"

// "<sequence>\t<channel>\t<direction>\t<header>\t<text>\t<note>\t<start_us>\t<end_us>\n"
// with the byte fields escaped (byte_escapes.h).
std::string format_log_line(const LogEntry& entry);

}  // namespace plcsim

/*
 * Keeps a bounded, thread-safe log of received, sent and noise entries, numbered in the order they
 * were added. add stamps each entry, shows it to the listener, appends it and drops the oldest
 * beyond capacity. It also counts entries per direction for wait_for to block on. format_log_line
 * writes an entry as one line of eight tab-separated fields, and parse reads such lines back.
 */
#include "plcsim/frame_log.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "plcsim/byte_escapes.h"
#include "plcsim/line_time.h"

namespace plcsim {

// A capacity of 0 becomes 1.
FrameLog::FrameLog(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

void FrameLog::set_capacity(std::size_t capacity) {
  std::lock_guard lock(mutex_);
  capacity_ = std::max<std::size_t>(capacity, 1);
  while (entries_.size() > capacity_) entries_.pop_front();
}

std::size_t FrameLog::capacity() const {
  std::lock_guard lock(mutex_);
  return capacity_;
}

void FrameLog::add(LogEntry entry) {
  {
    std::lock_guard lock(mutex_);
    entry.sequence = next_sequence_++;
    // An entry with both times zero gets the current time for both.
    if (entry.start_us == 0 && entry.end_us == 0) {
      entry.start_us = entry.end_us = log_time_us(LineClock::now());
    }
    // Under the lock, so that a listener sees the entries in sequence order.
    if (listener_) listener_(entry);
    // added_ counts every entry since the last clear, including ones trimmed by capacity, so
    // wait_for also sees dropped entries.
    ++added_[static_cast<std::size_t>(entry.direction)];
    entries_.push_back(std::move(entry));
    if (entries_.size() > capacity_) entries_.pop_front();
  }
  // Notifies after the lock is released.
  changed_.notify_all();
}

std::vector<LogEntry> FrameLog::entries() const {
  std::lock_guard lock(mutex_);
  return {entries_.begin(), entries_.end()};
}

std::vector<LogEntry> FrameLog::entries(Direction direction) const {
  std::lock_guard lock(mutex_);
  std::vector<LogEntry> out;
  for (const auto& e : entries_) {
    if (e.direction == direction) out.push_back(e);
  }
  return out;
}

std::size_t FrameLog::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void FrameLog::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  added_ = {};
}

// True once `count` entries of `direction` have been added since the last clear, false on timeout;
// a count of 0 returns true at once.
bool FrameLog::wait_for(Direction direction, std::size_t count, std::uint32_t timeout_ms) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return added_[static_cast<std::size_t>(direction)] >= count; });
}

void FrameLog::set_listener(std::function<void(const LogEntry&)> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

const char* direction_name(Direction direction) {
  switch (direction) {
    case Direction::received: return "received";
    case Direction::sent: return "sent";
    case Direction::noise: return "noise";
  }
  return "?";
}

// The byte fields go through escape_bytes, which parse undoes with unescape_bytes.
std::string format_log_line(const LogEntry& e) {
  return std::to_string(e.sequence) + '\t' + std::to_string(e.channel) + '\t' +
         direction_name(e.direction) + '\t' + escape_bytes(e.header) + '\t' +
         escape_bytes(e.text) + '\t' + escape_bytes(e.note) + '\t' + std::to_string(e.start_us) + '\t' +
         std::to_string(e.end_us) + '\n';
}

platform::Result<std::vector<LogEntry>> FrameLog::parse(std::string_view text) {
  std::vector<LogEntry> entries;
  std::size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline; empty lines are skipped but still counted in the line
    // numbers.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty()) continue;
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    for (;;) {
      std::size_t tab = line.find('\t', pos);
      // Empty fields are kept, so a valid line has exactly seven tabs.
      fields.push_back(line.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos));
      if (tab == std::string_view::npos) break;
      pos = tab + 1;
    }
    auto fail = [&] {
      return platform::make_error("frame log line " + std::to_string(line_number) + " is malformed");
    };
    if (fields.size() != 8) return fail();
    LogEntry e;
    auto number = [](std::string_view field, auto& value) {
      // The whole field must convert, so trailing text fails.
      auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
      return ec == std::errc() && end == field.data() + field.size();
    };
    if (!number(fields[0], e.sequence) || !number(fields[1], e.channel) ||
        !number(fields[6], e.start_us) || !number(fields[7], e.end_us)) {
      return fail();
    }
    if (fields[2] == "received") {
      e.direction = Direction::received;
    } else if (fields[2] == "sent") {
      e.direction = Direction::sent;
    } else if (fields[2] == "noise") {
      e.direction = Direction::noise;
    } else {
      return fail();
    }
    auto header = unescape_bytes(fields[3]);
    auto frame = unescape_bytes(fields[4]);
    auto note = unescape_bytes(fields[5]);
    // Any bad line fails the whole parse, naming its line number.
    if (!header || !frame || !note) return fail();
    e.header = *header;
    e.text = *frame;
    e.note = *note;
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace plcsim

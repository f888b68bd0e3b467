// W_TimSet.plc's records and the list line of weektimer (180 bytes of the
// code page):
//
//   1-3    entry number, right-aligned     5-9    time "HH:MM"
//   11-38  seven 4-byte weekday columns, Monday first (the day's name when
//          it is marked)
//   40-42  station    45-49 device text    52-55 output form    57-80 comment
//   91-180 the hidden numbers, each right-aligned in 6 with a blank between:
//          device kind, device number, output form, the seven weekday
//          flags, hour, minute, station
//
// Every stored number rides whole in the hidden columns, so a value wider
// than its visible column (a station of a foreign file) is kept.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editorshared/list_model.h"
#include "settingsfiles/event_files.h"

namespace weektimer {

using settingsfiles::WeeklyRecord;

inline constexpr std::size_t kWeekdays = 7;
inline constexpr std::size_t kHiddenNumbers = 13;
inline constexpr std::size_t kLineBytes = 90 + kHiddenNumbers * 7 - 1;
inline constexpr std::int16_t kKindR = 1;
inline constexpr std::int16_t kKindSpecialR = 7;

// A record in memory with the texts the file does not hold.
struct WeeklyEntry {
  WeeklyRecord record{};
  std::string time_text;    // "HH:MM"
  std::string device_text;  // "R10F"
};

// The names the line shows (code page): the output forms and the weekdays.
struct WeeklyNames {
  std::vector<std::string> forms;
  std::vector<std::string> weekdays;
};

// The time text of an hour and a minute, two digits each.
std::string time_text(int hour, int minute);
// The device text of a stored pair; a pair that names no device, or one of
// the special R relays, becomes R0 (the pair with it).
std::string settled_device_text(std::int16_t& kind, std::int16_t& number);

class WeeklyCodec final : public editorshared::LineCodec {
 public:
  explicit WeeklyCodec(WeeklyNames names);

  std::size_t record_size() const override { return sizeof(WeeklyRecord); }
  std::string blank_record() const override;
  std::string line_of(std::string_view record, std::size_t index, int network_type) const override;
  std::string record_of(std::string_view line, bool selected) const override;
  std::size_t visible_columns() const override;

  WeeklyEntry entry_of(std::string_view line, bool selected) const;
  const WeeklyNames& names() const { return names_; }

 private:
  WeeklyNames names_;
};

WeeklyRecord blank_weekly_record();
WeeklyRecord record_from_bytes(std::string_view bytes);

}  // namespace weektimer

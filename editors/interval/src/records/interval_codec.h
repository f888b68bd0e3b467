// W_CycSet.plc's records and the list line of velmo (123 bytes of the code
// page):
//
//   1-3    timer number, right-aligned    5-11  interval name
//   15-17  station    20-24 device text    28-31 output form    35-74 comment
//   85-123 the hidden numbers: device kind, device number and output form
//          right-aligned in 6, the interval in seconds in 11, the station
//          in 6, a blank between them
//
// Every stored number rides whole in the hidden columns, so an interval
// the table lacks and a station wider than its column are kept.
//
// The file holds 70-byte records; the CSV export takes them in the 72-byte
// form of memory (two bytes of no meaning after the enabled flag).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editorshared/list_model.h"
#include "settingsfiles/event_files.h"

namespace velmo {

using settingsfiles::IntervalExportRecord;
using settingsfiles::IntervalRecord;

inline constexpr std::size_t kIntervals = 25;
inline constexpr std::array<std::int32_t, kIntervals> kIntervalSeconds = {
    1,   2,   3,   4,   5,    10,   15,   20,   30,    60,    120,   300,  360,
    600, 720, 900, 1200, 1800, 3600, 7200, 10800, 14400, 21600, 28800, 43200};
inline constexpr std::array<const char*, kIntervals> kIntervalNames = {
    " 1Sec", " 2Sec", " 3Sec", " 4Sec", " 5Sec", "10Sec",  "15Sec",  "20Sec",  "30Sec",
    " 1Min", " 2Min", " 5Min", " 6Min", "10Min", "12Min",  "15Min",  "20Min",  "30Min",
    " 1Hour", " 2Hour", " 3Hour", " 4Hour", " 6Hour", " 8Hour", "12Hour"};
inline constexpr std::int16_t kKindR = 1;

// The table index of an interval; kIntervals when the table lacks it.
std::size_t interval_index(std::int32_t seconds);
// The name a line shows for an interval: the table's, or the seconds
// marked when the table lacks them.
std::string interval_name(std::int32_t seconds);

// A record in memory with the device text the file does not hold.
struct IntervalEntry {
  IntervalRecord record{};
  std::string device_text;  // "R10F"
};

class IntervalCodec final : public editorshared::LineCodec {
 public:
  explicit IntervalCodec(std::vector<std::string> form_names);

  std::size_t record_size() const override { return sizeof(IntervalRecord); }
  std::string blank_record() const override;
  std::string line_of(std::string_view record, std::size_t index, int network_type) const override;
  std::string record_of(std::string_view line, bool selected) const override;
  std::size_t visible_columns() const override;
  std::string export_record(std::string_view record) const override;

  IntervalEntry entry_of(std::string_view line, bool selected) const;
  const std::vector<std::string>& form_names() const { return forms_; }

 private:
  std::vector<std::string> forms_;
};

IntervalRecord blank_interval_record();
IntervalRecord record_from_bytes(std::string_view bytes);
// The 72-byte form of a record.
IntervalExportRecord export_form(const IntervalRecord& record);

}  // namespace velmo

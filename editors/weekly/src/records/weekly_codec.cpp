/*
 * Turns W_TimSet.plc records into the list's 180-byte code-page lines and back. line_of writes the
 * visible columns and then all 13 stored numbers in the hidden columns. entry_of rebuilds a record
 * from those hidden numbers, taking only the time, device and comment texts from the visible
 * columns, and record_of packs that record into bytes. The enabled flag is never in the line; it
 * comes from the line's selection.
 */
#include "records/weekly_codec.h"

#include <cstring>

#include "editorshared/byte_text.h"
#include "editorshared/device_items.h"
#include "editorshared/device_texts.h"

namespace weektimer {
namespace {

using editorshared::fix_byte_len;
using editorshared::right_aligned;

constexpr std::size_t kNumberWidth = 3;
constexpr std::size_t kTimeAt = 4;
constexpr std::size_t kTimeWidth = 5;
constexpr std::size_t kDayWidth = 4;
constexpr std::size_t kStationWidth = 3;
constexpr std::size_t kDeviceAt = 44;
constexpr std::size_t kDeviceWidth = 5;
constexpr std::size_t kFormWidth = 4;
constexpr std::size_t kCommentAt = 56;
// The hidden numbers start at byte 90, and number n sits at 90 + n*7. The station, n = 12,
// therefore fills bytes 174 to 179, the last of the 180.
constexpr std::size_t kHiddenAt = 90;
constexpr std::size_t kHiddenWidth = 6;
constexpr std::size_t kCommentBytes = settingsfiles::kWeeklyCommentBytes;

// A line too short for a column gives an empty view, and substr clips a column that runs past the
// end.
std::string_view column(std::string_view line, std::size_t at, std::size_t width) {
  if (at >= line.size()) return {};
  return line.substr(at, width);
}

// A number reported out of range is stored as 0.
std::int16_t hidden_number(std::string_view line, std::size_t n) {
  const editorshared::WholeNumber number = editorshared::leading_number(
      editorshared::trim_blanks(column(line, kHiddenAt + n * (kHiddenWidth + 1), kHiddenWidth)));
  return static_cast<std::int16_t>(number.in_range ? number.value : 0);
}

// A name of a table, or the stored number marked as one the table lacks.
std::string name_or_number(const std::vector<std::string>& names, int value) {
  if (value >= 0 && static_cast<std::size_t>(value) < names.size()) return names[value];
  return editorshared::marked_item(std::to_string(value));
}

// Only 0 to 9 get a leading zero: 7 gives 07, 12 stays 12, and -3 stays -3.
std::string two_digits(int value) {
  return value >= 0 && value < 10 ? "0" + std::to_string(value) : std::to_string(value);
}

}  // namespace

std::string time_text(int hour, int minute) {
  return two_digits(hour) + ":" + two_digits(minute);
}

// Changes the pair in place. Kind 7, or a pair bit_device_text cannot name, becomes kind 1 with
// number 0 and text R0. line_of puts the changed pair into the hidden columns, so a later
// write-back stores R0.
std::string settled_device_text(std::int16_t& kind, std::int16_t& number) {
  std::optional<std::string> text;
  if (kind != kKindSpecialR) text = editorshared::bit_device_text(kind, number);
  if (text) return *text;
  kind = kKindR;
  number = 0;
  return "R0";
}

WeeklyRecord blank_weekly_record() {
  WeeklyRecord record{};
  record.station = 1;
  record.kind = kKindR;
  return record;
}

// Copies at most one record's bytes; shorter input leaves the rest of the record zero.
WeeklyRecord record_from_bytes(std::string_view bytes) {
  WeeklyRecord record{};
  std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
  return record;
}

WeeklyCodec::WeeklyCodec(WeeklyNames names) : names_(std::move(names)) {}

std::string WeeklyCodec::blank_record() const {
  return editorshared::record_bytes(blank_weekly_record());
}

// The network type is not used. With the header's 24-byte comment ending at byte 80, the ten
// blanks after it bring the line to 90, where the hidden numbers begin.
std::string WeeklyCodec::line_of(std::string_view bytes, std::size_t index, int) const {
  WeeklyRecord r = record_from_bytes(bytes);
  const std::string device = settled_device_text(r.kind, r.number);
  std::string line;
  line.reserve(kLineBytes);
  line += right_aligned(static_cast<long>(index) + 1, kNumberWidth);
  line += ' ';
  line += fix_byte_len(time_text(r.hour, r.minute), kTimeWidth);
  line += ' ';
  for (std::size_t day = 0; day < kWeekdays; ++day) {
    const std::string name = day < names_.weekdays.size() ? names_.weekdays[day] : std::string();
    // A day shows its name only when its flag is exactly 1. Any other value shows blank, while the
    // hidden column still keeps it.
    line += fix_byte_len(r.weekdays[day] == 1 ? name : std::string(), kDayWidth);
  }
  line += ' ';
  line += editorshared::number_column(r.station, kStationWidth, 2);
  line += fix_byte_len(device, kDeviceWidth);
  line += "  ";
  line += fix_byte_len(name_or_number(names_.forms, r.output_form), kFormWidth);
  line += ' ';
  line += fix_byte_len(editorshared::cut_at_nul(std::string_view(r.comment, kCommentBytes)),
                       kCommentBytes);
  line += std::string(10, ' ');
  const std::int16_t hidden[kHiddenNumbers] = {
      r.kind,        r.number,      r.output_form, r.weekdays[0], r.weekdays[1],
      r.weekdays[2], r.weekdays[3], r.weekdays[4], r.weekdays[5],  r.weekdays[6],
      r.hour,        r.minute,      r.station};
  for (std::size_t n = 0; n < kHiddenNumbers; ++n) {
    if (n > 0) line += ' ';
    line += right_aligned(hidden[n], kHiddenWidth);
  }
  return line;
}

WeeklyEntry WeeklyCodec::entry_of(std::string_view line, bool selected) const {
  WeeklyEntry entry;
  WeeklyRecord& r = entry.record;
  // The enabled flag comes from the selection, not from the line.
  r.enabled = selected ? 1 : 0;
  entry.time_text = editorshared::column_text(column(line, kTimeAt, kTimeWidth));
  entry.device_text = editorshared::column_text(column(line, kDeviceAt, kDeviceWidth));
  const std::string comment = editorshared::nul_padded(
      editorshared::column_text(column(line, kCommentAt, kCommentBytes)), kCommentBytes);
  std::memcpy(r.comment, comment.data(), kCommentBytes);
  r.kind = hidden_number(line, 0);
  r.number = hidden_number(line, 1);
  r.output_form = hidden_number(line, 2);
  for (std::size_t day = 0; day < kWeekdays; ++day) r.weekdays[day] = hidden_number(line, 3 + day);
  r.hour = hidden_number(line, 10);
  r.minute = hidden_number(line, 11);
  r.station = hidden_number(line, 12);
  return entry;
}

// The list shows the bytes before 90 only, so the hidden numbers stay off screen.
std::size_t WeeklyCodec::visible_columns() const {
  return kHiddenAt;
}

std::string WeeklyCodec::record_of(std::string_view line, bool selected) const {
  return editorshared::record_bytes(entry_of(line, selected).record);
}

}  // namespace weektimer

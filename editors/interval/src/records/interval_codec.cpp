/*
 * Converts W_CycSet.plc records to velmo's list lines, back to records, and to the 72-byte export
 * form. line_of lays out the visible columns, then repeats each raw number in the hidden columns
 * from 84. entry_of reads back only the device text, the comment and those hidden numbers, so the
 * visible interval name and station are never parsed. A field it does not read, such as
 * next_second, comes back as 0.
 */
#include "records/interval_codec.h"

#include <algorithm>
#include <cstring>

#include "editorshared/byte_text.h"
#include "editorshared/device_items.h"
#include "editorshared/device_texts.h"

namespace velmo {
namespace {

using editorshared::fix_byte_len;
using editorshared::right_aligned;

constexpr std::size_t kNumberWidth = 3;
constexpr std::size_t kNameWidth = 7;
constexpr std::size_t kStationWidth = 3;
// The offsets follow the sums in line_of. 3+1+7+3 puts the station at 14, and the device starts at
// 19. Then 24+3+4+3 puts the comment at 34, and 34+40 comment bytes+10 blanks puts the hidden
// numbers at 84.
constexpr std::size_t kDeviceAt = 19;
constexpr std::size_t kDeviceWidth = 5;
constexpr std::size_t kFormWidth = 4;
constexpr std::size_t kCommentAt = 34;
constexpr std::size_t kHiddenAt = 84;
constexpr std::size_t kHiddenWidth = 6;
constexpr std::size_t kSecondsWidth = 11;
constexpr std::size_t kCommentBytes = settingsfiles::kIntervalCommentBytes;
constexpr std::int16_t kKindSpecialR = 7;

std::string_view column(std::string_view line, std::size_t at, std::size_t width) {
  // A line shorter than the column reads as blank and not as an out_of_range throw; at equal to
  // the size also gives an empty view.
  if (at >= line.size()) return {};
  return line.substr(at, width);
}

// Reads an optional sign and then digits, stopping at the first other character; a blank column
// gives 0. For example "       43200" gives 43200, which a 16-bit box could not hold.
long number_in(std::string_view line, std::size_t at, std::size_t width) {
  const std::string_view text = editorshared::trim_blanks(column(line, at, width));
  // 32 bits: read without the 16-bit rounding of the number boxes.
  long value = 0;
  bool negative = false;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  return negative ? -value : value;
}

}  // namespace

std::size_t interval_index(std::int32_t seconds) {
  // std::find returns end when the seconds are not listed, so the index is kIntervals (25). For
  // example 7 seconds gives 25.
  const auto* at = std::find(kIntervalSeconds.begin(), kIntervalSeconds.end(), seconds);
  return static_cast<std::size_t>(at - kIntervalSeconds.begin());
}

std::string interval_name(std::int32_t seconds) {
  const std::size_t index = interval_index(seconds);
  if (index < kIntervals) return kIntervalNames[index];
  // Seconds the table lacks are shown marked, for example "7Sec *" for 7, and stay whole in the
  // hidden columns.
  return editorshared::marked_item(std::to_string(seconds) + "Sec");
}

IntervalRecord blank_interval_record() {
  // All other fields start at zero; the blank timer is 1 second, station 1 and device kind R.
  IntervalRecord record{};
  record.interval_seconds = 1;
  record.station = 1;
  record.kind = kKindR;
  return record;
}

IntervalRecord record_from_bytes(std::string_view bytes) {
  IntervalRecord record{};
  // Copies at most one record. Bytes past it are ignored, and a short input leaves the rest of the
  // record zero.
  std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
  return record;
}

IntervalExportRecord export_form(const IntervalRecord& r) {
  // Copying field by field into a value-initialised export record keeps its two bytes after the
  // flag at zero.
  IntervalExportRecord e{};
  e.running = r.running;
  e.interval_seconds = r.interval_seconds;
  e.next_second = r.next_second;
  e.station = r.station;
  e.kind = r.kind;
  e.number = r.number;
  e.output_form = r.output_form;
  std::memcpy(e.comment, r.comment, sizeof e.comment);
  return e;
}

IntervalCodec::IntervalCodec(std::vector<std::string> form_names) : forms_(std::move(form_names)) {}

std::string IntervalCodec::blank_record() const {
  return editorshared::record_bytes(blank_interval_record());
}

std::string IntervalCodec::line_of(std::string_view bytes, std::size_t index, int) const {
  IntervalRecord r = record_from_bytes(bytes);
  std::optional<std::string> device;
  // Kind 7 is never turned into a device text. It, and any pair bit_device_text cannot name, falls
  // through to R0.
  if (r.kind != kKindSpecialR) device = editorshared::bit_device_text(r.kind, r.number);
  if (!device) {
    // A pair that names no device, or one of the special R relays, is
    // shown and saved as R0.
    device = "R0";
    // Changing kind and number, not only the text, puts 1 and 0 in the hidden columns, so the next
    // save writes R0.
    r.kind = kKindR;
    r.number = 0;
  }
  // An output form outside the names is shown as its marked number, and its raw value still rides
  // in the hidden columns.
  const std::string form = r.output_form >= 0 && static_cast<std::size_t>(r.output_form) < forms_.size()
                               ? forms_[r.output_form]
                               : editorshared::marked_item(std::to_string(r.output_form));
  std::string line;
  line += right_aligned(static_cast<long>(index) + 1, kNumberWidth);
  line += ' ';
  line += fix_byte_len(interval_name(r.interval_seconds), kNameWidth);
  line += "   ";
  line += editorshared::number_column(r.station, kStationWidth, 2);
  line += fix_byte_len(*device, kDeviceWidth);
  line += "   ";
  line += fix_byte_len(form, kFormWidth);
  line += "   ";
  line += fix_byte_len(editorshared::cut_at_nul(std::string_view(r.comment, kCommentBytes)),
                       kCommentBytes);
  // Ten blanks carry the line from column 74 to the hidden numbers at 84.
  line += std::string(10, ' ');
  line += right_aligned(r.kind, kHiddenWidth);
  line += ' ';
  line += right_aligned(r.number, kHiddenWidth);
  line += ' ';
  line += right_aligned(r.output_form, kHiddenWidth);
  line += ' ';
  line += right_aligned(r.interval_seconds, kSecondsWidth);
  line += ' ';
  line += right_aligned(r.station, kHiddenWidth);
  return line;
}

IntervalEntry IntervalCodec::entry_of(std::string_view line, bool selected) const {
  IntervalEntry entry;
  IntervalRecord& r = entry.record;
  // The running flag comes from the list selection and not from any column.
  r.running = selected ? 1 : 0;
  entry.device_text = editorshared::column_text(column(line, kDeviceAt, kDeviceWidth));
  const std::string comment = editorshared::nul_padded(
      editorshared::column_text(column(line, kCommentAt, kCommentBytes)), kCommentBytes);
  std::memcpy(r.comment, comment.data(), kCommentBytes);
  // Each hidden field takes its width plus a blank: kind at 84, number at 91, output form at 98,
  // seconds at 105 and station at 117.
  std::size_t at = kHiddenAt;
  r.kind = static_cast<std::int16_t>(number_in(line, at, kHiddenWidth));
  at += kHiddenWidth + 1;
  r.number = static_cast<std::int16_t>(number_in(line, at, kHiddenWidth));
  at += kHiddenWidth + 1;
  r.output_form = static_cast<std::int16_t>(number_in(line, at, kHiddenWidth));
  at += kHiddenWidth + 1;
  r.interval_seconds = static_cast<std::int32_t>(number_in(line, at, kSecondsWidth));
  at += kSecondsWidth + 1;
  r.station = static_cast<std::int16_t>(number_in(line, at, kHiddenWidth));
  return entry;
}

std::size_t IntervalCodec::visible_columns() const {
  // Everything from the hidden numbers on is kept out of view.
  return kHiddenAt;
}

std::string IntervalCodec::record_of(std::string_view line, bool selected) const {
  return editorshared::record_bytes(entry_of(line, selected).record);
}

std::string IntervalCodec::export_record(std::string_view record) const {
  return editorshared::record_bytes(export_form(record_from_bytes(record)));
}

}  // namespace velmo

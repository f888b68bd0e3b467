/*
 * Converts between velmo.plc's fixed-size TriggerRecord bytes and the 164-byte list line. line_of
 * renders a record as text columns and then appends its numeric fields, right-aligned, as a hidden
 * tail. entry_of reads a line back, taking the comment and sheet name from their columns and every
 * number from that tail, and record_of serializes the result. A record therefore survives the
 * round trip only through the tail; the visible device texts are returned in TriggerEntry but
 * never decoded.
 */
#include "records/trigger_codec.h"

#include <cstring>

#include "editorshared/byte_text.h"
#include "editorshared/device_items.h"
#include "editorshared/device_texts.h"
#include "editorshared/environment.h"

namespace trigevents {
namespace {

using editorshared::fix_byte_len;
using editorshared::right_aligned;

// These 0-based starts must match the spacing line_of writes: 4 + 2 = 6 for the trigger, 6 + 5 + 3
// + 7 + 10 + 3 = 34 for the event, 34 + 5 + 4 = 43 for the comment, and 43 + 40 + 1 = 84 for the
// sheet name.
constexpr std::size_t kNumberWidth = 4;
constexpr std::size_t kTriggerAt = 6;
constexpr std::size_t kDeviceWidth = 5;
constexpr std::size_t kStationWidth = 2;
constexpr std::size_t kStationColumnWidth = 7;
constexpr std::size_t kConditionWidth = 10;
constexpr std::size_t kEventAt = 34;
constexpr std::size_t kCommentAt = 43;
constexpr std::size_t kSheetAt = 84;
constexpr std::size_t kHiddenNumbers = 7;
constexpr std::size_t kHiddenWidth = 6;
// Seven six-wide numbers with six blanks between them: 7 * 7 - 1 = 48 bytes.
constexpr std::size_t kHiddenColumns = kHiddenNumbers * (kHiddenWidth + 1) - 1;

// Returns an empty view when the start lies past the line's end, and substr shortens the width at
// the end; for example, a 40-byte line read at 43 gives an empty view.
std::string_view column(std::string_view line, std::size_t at, std::size_t width) {
  if (at >= line.size()) return {};
  return line.substr(at, width);
}

std::string_view field(const char* bytes, std::size_t size) {
  return editorshared::cut_at_nul(std::string_view(bytes, size));
}

// A trigger that names no device is M0.
std::string trigger_text(std::int16_t& kind, std::int16_t& number) {
  // kind and number are references, so in line_of the record copy is rewritten to kRelayM and 0,
  // and the hidden tail then carries those values.
  if (std::optional<std::string> text = editorshared::bit_device_text(kind, number)) return *text;
  kind = kRelayM;
  number = 0;
  return "M0";
}

}  // namespace

void set_sheet_name(TriggerRecord& record, std::string_view text) {
  // The text is cut to kSheetNameBytes, then NUL-padded to the whole field.
  const std::string name =
      editorshared::nul_padded(editorshared::cut_bytes(text, kSheetNameBytes), sizeof record.sheet_name);
  std::memcpy(record.sheet_name, name.data(), sizeof record.sheet_name);
}

TriggerRecord blank_trigger_record() {
  TriggerRecord record{};
  record.device_code = kRelayM;
  record.station = 1;
  record.event_kind = kEventV;
  return record;
}

TriggerRecord record_from_bytes(std::string_view bytes) {
  TriggerRecord record{};
  // A shorter input leaves the remaining fields zero, and a longer one is cut at the record size.
  std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
  return record;
}

TriggerCodec::TriggerCodec(std::vector<std::string> conditions)
    : conditions_(std::move(conditions)) {}

std::string TriggerCodec::blank_record() const {
  return editorshared::record_bytes(blank_trigger_record());
}

std::string TriggerCodec::line_of(std::string_view bytes, std::size_t index,
                                  int network_type) const {
  TriggerRecord r = record_from_bytes(bytes);
  const std::string trigger = trigger_text(r.device_code, r.relay_number);
  const std::string event = editorshared::event_text(r.event_kind, r.event_number);
  // A negative condition, or one with no text (such as 3 when there are two texts), is shown as
  // the marked item of its number.
  const std::string condition =
      r.condition >= 0 && static_cast<std::size_t>(r.condition) < conditions_.size()
          ? conditions_[r.condition]
          : editorshared::marked_item(std::to_string(r.condition));
  std::string line;
  line.reserve(kLineBytes);
  // Entries are numbered from 1, so index 0 is written as "   1".
  line += right_aligned(static_cast<long>(index) + 1, kNumberWidth);
  line += "  ";
  line += fix_byte_len(trigger, kDeviceWidth);
  line += "   ";
  if (network_type == editorshared::kVolkaNetworkType) {
    line += editorshared::number_column(r.station, kStationWidth,
                                        kStationColumnWidth - kStationWidth);
  } else {
    // Other network types get seven blanks, so every later column keeps its position.
    line += std::string(kStationColumnWidth, ' ');
  }
  line += fix_byte_len(condition, kConditionWidth);
  line += "   ";
  line += fix_byte_len(event, kDeviceWidth);
  line += "    ";
  line += fix_byte_len(field(r.comment, kCommentBytes), kCommentBytes);
  line += ' ';
  line += fix_byte_len(field(r.sheet_name, kSheetNameBytes), kSheetNameBytes);
  line += ' ';
  // This order must match the numbers[] order in entry_of.
  const std::int16_t hidden[kHiddenNumbers] = {r.sheet_flag, r.device_code, r.relay_number,
                                               r.station,    r.condition,   r.event_kind,
                                               r.event_number};
  for (std::size_t n = 0; n < kHiddenNumbers; ++n) {
    if (n > 0) line += ' ';
    line += right_aligned(hidden[n], kHiddenWidth);
  }
  return line;
}

TriggerEntry TriggerCodec::entry_of(std::string_view line, bool selected) const {
  TriggerEntry entry;
  TriggerRecord& r = entry.record;
  // enabled comes from the row's tick, not from any column of the line.
  r.enabled = selected ? 1 : 0;
  entry.trigger_text = editorshared::column_text(column(line, kTriggerAt, kDeviceWidth));
  entry.event_text = editorshared::column_text(column(line, kEventAt, kDeviceWidth));
  const std::string comment = editorshared::nul_padded(
      editorshared::column_text(column(line, kCommentAt, kCommentBytes)), kCommentBytes);
  std::memcpy(r.comment, comment.data(), kCommentBytes);
  set_sheet_name(r, editorshared::column_text(column(line, kSheetAt, kSheetNameBytes)));
  // The tail is taken from the line's end, so a shorter visible part does not shift it; a line
  // shorter than 48 bytes is read whole.
  const std::string_view hidden =
      line.size() >= kHiddenColumns ? line.substr(line.size() - kHiddenColumns) : line;
  std::int16_t* numbers[kHiddenNumbers] = {&r.sheet_flag, &r.device_code, &r.relay_number,
                                           &r.station,    &r.condition,   &r.event_kind,
                                           &r.event_number};
  for (std::size_t n = 0; n < kHiddenNumbers; ++n) {
    const editorshared::WholeNumber number = editorshared::leading_number(
        editorshared::trim_blanks(column(hidden, n * (kHiddenWidth + 1), kHiddenWidth)));
    *numbers[n] = static_cast<std::int16_t>(number.in_range ? number.value : 0);
  }
  return entry;
}

// 164 - 48 = 116 bytes are shown.
std::size_t TriggerCodec::visible_columns() const {
  return kLineBytes - kHiddenColumns;
}

std::string TriggerCodec::record_of(std::string_view line, bool selected) const {
  return editorshared::record_bytes(entry_of(line, selected).record);
}

}  // namespace trigevents

/*
 * Converts the settings file's modem-site records to and from 255-byte list lines. It also moves
 * each site's notify-station flags between the records and the shared NotifyStationTable, because
 * a line has no room for them. Reading runs entry_record, then settle_read (stations into the
 * table, numbers fixed), then line_of. Writing rebuilds the record from the line with entry_of or
 * record_of, and record_at puts the table's stations back into the bytes. general_of handles the
 * general record separately and repairs a register pair that names no device.
 */
#include "records/modem_codec.h"

#include <cstring>

#include "commonlib/device_kind.h"
#include "editorshared/byte_text.h"
#include "editorshared/device_texts.h"
#include "settingsfiles/default_files.h"

namespace dialevents {
namespace {

using editorshared::contact_text;
using editorshared::cut_at_nul;
using editorshared::event_text;
using editorshared::fix_byte_len;
using editorshared::record_bytes;
using editorshared::right_aligned;
using editorshared::trim_blanks;
using editorshared::word_device_text;

constexpr std::size_t kNumberWidth = 2;
constexpr std::size_t kDeviceWidth = 5;
constexpr std::size_t kPhoneBytes = settingsfiles::kModemPhoneBytes;
constexpr std::size_t kCommentBytes = settingsfiles::kModemCommentBytes;
constexpr std::size_t kCommentColumn = 80;
constexpr std::size_t kTailNumberWidth = 6;
constexpr std::size_t kTailNumbers = 13;

// Columns of the visible part, from 0.
constexpr std::size_t kNetworkAt = 4;
constexpr std::size_t kConnectionAt = 8;
constexpr std::size_t kPhoneAt = 27;
constexpr std::size_t kCommentAt = 60;
// The texts in the tail, from 0.
constexpr std::size_t kTailTextsAt = kTailNumbers * (kTailNumberWidth + 1);

// Returns an empty view when the column starts past the end of the line; substr shortens a column
// that the line cuts off.
std::string_view column(std::string_view line, std::size_t at, std::size_t width) {
  if (at >= line.size()) return {};
  return line.substr(at, width);
}

// Blank or unreadable text, and a number out of range, give 0.
std::int16_t number_in(std::string_view text) {
  const editorshared::WholeNumber number = editorshared::leading_number(trim_blanks(text));
  return static_cast<std::int16_t>(number.in_range ? number.value : 0);
}

// A text column as its record field keeps it, in `width` bytes: without
// blanks at either end and never ending in half a character, so that the
// line made from the field gives the same field back.
std::string field_text(std::string_view column_bytes, std::size_t width) {
  return editorshared::nul_padded(editorshared::column_text(editorshared::cut_bytes(trim_blanks(column_bytes), width)),
                                  width);
}

// Builds a trigger's list column. When the flag is set, the text is cut or padded to five bytes
// and followed by a blank; otherwise the column is six blanks, so the columns line up either way.
std::string switched(std::int16_t flag, const std::string& text) {
  return flag != 0 ? fix_byte_len(text, kDeviceWidth) + ' ' : std::string(kDeviceWidth + 1, ' ');
}

}  // namespace

ModemGeneral general_of(std::string_view bytes) {
  ModemGeneral general;
  // Bytes beyond the record are ignored, and a short input leaves the rest of the record at its
  // defaults.
  std::memcpy(&general.record, bytes.data(), std::min(bytes.size(), sizeof general.record));
  ModemGeneralRecord& r = general.record;
  general.all_text = event_text(r.connect_all);
  general.abort_text = event_text(r.interrupt);
  general.end_text = event_text(r.end);
  if (std::optional<std::string> text = word_device_text(r.request_kind, r.request_number)) {
    general.register_text = *text;
  } else {
    // The pair is corrected in the record itself, so the bytes written back from this general also
    // carry DT0.
    r.request_kind = commonlib::device_kind::DT;
    r.request_number = 0;
    general.register_text = "DT0";
  }
  return general;
}

ModemEntryRecord entry_record(std::string_view bytes) {
  // Zeroed first, so input shorter than the record leaves the remaining fields at 0.
  ModemEntryRecord record{};
  std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
  return record;
}

std::string bytes_of(const ModemEntryRecord& record) {
  return record_bytes(record);
}
std::string bytes_of(const ModemGeneralRecord& record) {
  return record_bytes(record);
}

ModemCodec::ModemCodec(NotifyStationTable& table, std::string none_caption)
    : table_(table), none_caption_(std::move(none_caption)) {}

std::string ModemCodec::blank_record() const {
  return blank_record_at(0);
}

std::string ModemCodec::blank_record_at(std::size_t index) const {
  return bytes_of(settingsfiles::default_modem_entry(static_cast<int>(index)));
}

std::string ModemCodec::default_general() const {
  return bytes_of(settingsfiles::default_modem_general());
}

std::string ModemCodec::general_as_read(std::string_view general) const {
  return bytes_of(general_of(general).record);
}

// Runs on each record as it is read. It files the record's stations in the table row for its
// index, then forces the network and connection numbers to index + 1. It returns true, having
// rewritten `record`, only when it had to change them; for example, index 4 expects 5 and 5.
bool ModemCodec::settle_read(std::string& record, std::size_t index) const {
  ModemEntryRecord r = entry_record(record);
  if (index < table_.rows.size())
    std::memcpy(table_.rows[index].data(), r.station_flags, sizeof r.station_flags);
  const auto number = static_cast<std::int16_t>(index + 1);
  if (r.network == number && r.connection == number) return false;
  r.network = number;
  r.connection = number;
  record = bytes_of(r);
  return true;
}

// Only the stations go to the table; indexes beyond the table's rows are skipped.
void ModemCodec::record_put(std::string_view record, std::size_t index) const {
  if (index >= table_.rows.size()) return;
  const ModemEntryRecord r = entry_record(record);
  std::memcpy(table_.rows[index].data(), r.station_flags, sizeof r.station_flags);
}

// Derives the four device texts from the record's pairs before laying out the line; the network
// type does not change the line.
std::string ModemCodec::line_of(std::string_view record, std::size_t index,
                                int /*network_type*/) const {
  ModemEntry entry;
  entry.record = entry_record(record);
  ModemEntryRecord& r = entry.record;
  entry.once_text = event_text(r.once);
  entry.always_text = event_text(r.always);
  entry.contact_text = contact_text(r.notify_contact);
  entry.event_text = event_text(r.notify_event);
  return line_of(std::move(entry), index);
}

std::string ModemCodec::line_of(ModemEntry entry, std::size_t index) const {
  const ModemEntryRecord& r = entry.record;
  std::string line;
  line.reserve(kLineBytes);
  // Offsets from 0: number 0-2, network 4-5, connection 8-9, once 12-17, always 18-23, time limit
  // 24-25, phone 27-46, contact 48-53, event 54-59, comment 60-139, blank 140, tail 141-254.
  // entry_of reads the same places.
  line += right_aligned(static_cast<long>(index) + 1, 3);
  line += ' ';
  line += right_aligned(r.network, kNumberWidth);
  line += "  ";
  line += right_aligned(r.connection, kNumberWidth);
  line += "  ";
  line += switched(r.once.flag, entry.once_text);
  line += switched(r.always.flag, entry.always_text);
  // A limit of 0 or less is shown as the none caption, fixed to two bytes.
  line += r.time_limit > 0 ? right_aligned(r.time_limit, kNumberWidth)
                           : fix_byte_len(none_caption_, kNumberWidth);
  line += ' ';
  line += fix_byte_len(cut_at_nul(std::string_view(r.phone, kPhoneBytes)), kPhoneBytes);
  line += ' ';
  line += switched(r.notify_contact.flag, entry.contact_text);
  line += switched(r.notify_event.flag, entry.event_text);
  line += fix_byte_len(cut_at_nul(std::string_view(r.comment, kCommentBytes)), kCommentColumn);
  line += ' ';
  // The tail repeats every flag, kind and number, plus the time limit, so entry_of can rebuild
  // them from the hidden part alone. It holds 13 numbers of 7 bytes, then four 5-byte texts with
  // blanks between: 91 + 23 = 114 = kTailBytes.
  const std::int16_t numbers[kTailNumbers] = {r.once.flag,           r.once.kind,
                                              r.once.number,         r.always.flag,
                                              r.always.kind,         r.always.number,
                                              r.time_limit,          r.notify_contact.flag,
                                              r.notify_contact.kind, r.notify_contact.number,
                                              r.notify_event.flag,   r.notify_event.kind,
                                              r.notify_event.number};
  for (const std::int16_t n : numbers) {
    line += right_aligned(n, kTailNumberWidth);
    line += ' ';
  }
  line += fix_byte_len(entry.once_text, kDeviceWidth) + ' ';
  line += fix_byte_len(entry.always_text, kDeviceWidth) + ' ';
  line += fix_byte_len(entry.contact_text, kDeviceWidth) + ' ';
  line += fix_byte_len(entry.event_text, kDeviceWidth);
  return line;
}

ModemEntry ModemCodec::entry_of(std::string_view line, bool selected) const {
  ModemEntry entry;
  ModemEntryRecord& r = entry.record;
  // The used flag comes from the list's selection, not from any column.
  r.used = selected ? 1 : 0;
  r.network = number_in(column(line, kNetworkAt, kNumberWidth));
  r.connection = number_in(column(line, kConnectionAt, kNumberWidth));
  // The telephone's 20 bytes and a zero word; the comment's 40 bytes and
  // zeros behind it.
  const std::string phone = field_text(column(line, kPhoneAt, kPhoneBytes), kPhoneBytes);
  std::memcpy(r.phone, phone.data(), kPhoneBytes);
  const std::string comment = field_text(column(line, kCommentAt, kCommentColumn), kCommentBytes);
  std::memcpy(r.comment, comment.data(), kCommentBytes);

  // The tail is counted back from the end of the line, so its columns hold even when the visible
  // part is not 141 bytes long. A line shorter than the tail is read whole.
  const std::string_view tail =
      line.size() >= kTailBytes ? line.substr(line.size() - kTailBytes) : line;
  std::int16_t numbers[kTailNumbers] = {};
  for (std::size_t i = 0; i < kTailNumbers; ++i) {
    numbers[i] = number_in(column(tail, i * (kTailNumberWidth + 1), kTailNumberWidth));
  }
  // The trigger pairs and the time limit come only from the tail; the visible trigger and
  // time-limit columns are not read.
  r.once = {numbers[0], numbers[1], numbers[2]};
  r.always = {numbers[3], numbers[4], numbers[5]};
  r.time_limit = numbers[6];
  r.notify_contact = {numbers[7], numbers[8], numbers[9]};
  r.notify_event = {numbers[10], numbers[11], numbers[12]};
  // Text n starts at 91 + 6n in the tail: 91, 97, 103 and 109.
  const auto text_at = [&](std::size_t n) {
    return std::string(
        trim_blanks(column(tail, kTailTextsAt + n * (kDeviceWidth + 1), kDeviceWidth)));
  };
  entry.once_text = text_at(0);
  entry.always_text = text_at(1);
  entry.contact_text = text_at(2);
  entry.event_text = text_at(3);
  return entry;
}

std::string ModemCodec::record_of(std::string_view line, bool selected) const {
  return bytes_of(entry_of(line, selected).record);
}

std::string ModemCodec::record_at(std::string_view line, bool selected, std::size_t index) const {
  // The station flags, which entry_of leaves at zero, come from the table row for the index;
  // beyond the table they stay zero.
  ModemEntryRecord r = entry_of(line, selected).record;
  if (index < table_.rows.size())
    std::memcpy(r.station_flags, table_.rows[index].data(), sizeof r.station_flags);
  return bytes_of(r);
}

}  // namespace dialevents

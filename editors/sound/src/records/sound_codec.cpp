/*
 * Converts between a SoundRecord and a 369-byte list line. line_of writes the visible columns,
 * then the comment, the path and three 6-wide numbers (device code, device number, station).
 * entry_of reads the comment and path back from their columns and the numbers from the line's last
 * 20 bytes, so every field the line carries comes back from it. Bytes the line does not carry come
 * back zero, and enabled comes from the caller's selected flag. The file check is passed in, so
 * tests can build lines without touching the disk.
 */
#include "records/sound_codec.h"

#include <cstring>
#include <system_error>

#include "editorshared/byte_text.h"
#include "editorshared/device_texts.h"
#include "platform/text.h"

namespace soundevents {
namespace {

using editorshared::cut_at_nul;
using editorshared::fix_byte_len;
using editorshared::right_aligned;
using editorshared::trim_blanks;

// Columns of the line, from 0.
constexpr std::size_t kNumberWidth = 4;
// 6 is the 4-wide number plus two blanks.
constexpr std::size_t kDeviceAt = 6;
constexpr std::size_t kDeviceWidth = 5;
constexpr std::size_t kStationWidth = 2;
constexpr std::size_t kStationColumnWidth = 6;
constexpr std::size_t kFileNameWidth = 30;
constexpr std::size_t kFileNameColumnWidth = 32;
// 51 = 4 + 2 + 5 + 2 + 6 + 32, the end of the file-name column.
constexpr std::size_t kCommentAt = 51;
// 92 = 51 + the 40-byte comment + one blank.
constexpr std::size_t kPathAt = 92;
constexpr std::size_t kNumberColumnWidth = 6;
// 20 = three 6-wide numbers and the two blanks between them.
constexpr std::size_t kHiddenWidth = 20;  // code, number and station with their blanks

constexpr std::size_t kPathBytes = settingsfiles::kSoundPathBytes;
constexpr std::size_t kCommentBytes = settingsfiles::kSoundCommentBytes;

// Only the bytes before the first NUL count; an unterminated field is read to its full size.
std::string_view field(const char* bytes, std::size_t size) {
  return cut_at_nul(std::string_view(bytes, size));
}

// The file name of a path: what follows its last folder separator, read
// character by character (the second byte of a two-byte character may
// look like a backslash).
std::string_view file_name_of(std::string_view path) {
  // Example: "C:\snd\a.wav" leaves start just after the last backslash, and the result is "a.wav";
  // a path with no separator is returned whole.
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // The byte after a lead byte is skipped, so it is never taken for a separator.
    if (platform::is_cp932_lead_byte(static_cast<unsigned char>(path[i]))) {
      ++i;
    } else if (path[i] == '\\' || path[i] == '/') {
      start = i + 1;
    }
  }
  return path.substr(start);
}

std::int16_t number_at(std::string_view text) {
  const editorshared::WholeNumber number = editorshared::leading_number(trim_blanks(text));
  // A number that leading_number reports out of range reads as 0.
  return static_cast<std::int16_t>(number.in_range ? number.value : 0);
}

std::string_view column(std::string_view line, std::size_t at, std::size_t width) {
  // substr throws when its start passes the end; a short line gives an empty column here instead.
  if (at >= line.size()) return {};
  return line.substr(at, width);
}

}  // namespace

std::filesystem::path native_path(std::string_view cp932_path) {
  // A path that cannot be converted becomes empty, and names_existing_file then reports false.
  return platform::cp932_to_utf8(cp932_path).value_or(std::string());
}

bool names_existing_file(std::string_view cp932_path) {
  const std::filesystem::path path = native_path(cp932_path);
  std::error_code ec;
  // The error_code overload makes a failing check return false instead of throwing.
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

SoundRecord blank_sound_record() {
  // Disabled, station 1, device M0.
  SoundRecord record{};
  record.enabled = 0;
  record.station = 1;
  record.trigger_kind = kRelayM;
  record.trigger_number = 0;
  return record;
}

SoundRecord record_from_bytes(std::string_view bytes) {
  SoundRecord record{};
  // Input shorter than a record leaves the remaining bytes zero; longer input is cut at the
  // record's size.
  std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
  return record;
}

std::string bytes_of(const SoundRecord& record) {
  return editorshared::record_bytes(record);
}

SoundCodec::SoundCodec(FileCheck file_exists) : file_exists_(std::move(file_exists)) {}

std::string SoundCodec::blank_record() const {
  return bytes_of(blank_sound_record());
}

std::string SoundCodec::line_of(std::string_view record, std::size_t index,
                                int network_type) const {
  return line_of(record_from_bytes(record), index, network_type);
}

std::string SoundCodec::line_of(const SoundRecord& r, std::size_t index, int network_type) const {
  // Copied so that the fallback below can replace them; the hidden numbers then carry M0 too.
  std::int16_t code = r.trigger_kind;
  std::int16_t number = r.trigger_number;
  std::optional<std::string> device = editorshared::bit_device_text(code, number);
  if (!device) {
    // A code and number that name no device are shown, and saved, as M0.
    device = "M0";
    code = kRelayM;
    number = 0;
  }
  const std::string_view path = field(r.wave_file, kPathBytes);
  const std::string_view comment = field(r.comment, kCommentBytes);

  std::string line;
  line.reserve(kLineBytes);
  line += right_aligned(static_cast<long>(index) + 1, kNumberWidth);
  line += "  ";
  line += fix_byte_len(*device, kDeviceWidth);
  line += "  ";
  // Example: station 5 on the VOLKA network writes " 5" and four blanks; any other type writes six
  // blanks.
  if (network_type == editorshared::kVolkaNetworkType) {
    line += right_aligned(r.station, kStationWidth);
    line += std::string(kStationColumnWidth - kStationWidth, ' ');
  } else {
    line += std::string(kStationColumnWidth, ' ');
  }
  // The name column is filled only when the path is not blank and the file check accepts it;
  // otherwise it is 32 blanks.
  if (!trim_blanks(path).empty() && file_exists_(path)) {
    line += fix_byte_len(file_name_of(path), kFileNameWidth);
    line += "  ";
  } else {
    line += std::string(kFileNameColumnWidth, ' ');
  }
  line += fix_byte_len(comment, kCommentBytes);
  line += ' ';
  line += fix_byte_len(path, kPathBytes);
  line += ' ';
  // Example: code 18, number 0, station 5 end the line with "    18      0      5".
  line += right_aligned(code, kNumberColumnWidth);
  line += ' ';
  line += right_aligned(number, kNumberColumnWidth);
  line += ' ';
  line += right_aligned(r.station, kNumberColumnWidth);
  return line;
}

SoundEntry SoundCodec::entry_of(std::string_view line, bool selected) const {
  SoundEntry entry;
  SoundRecord& r = entry.record;
  // The line holds no enabled flag, so it comes from the list's selection.
  r.enabled = selected ? 1 : 0;
  entry.device_text = editorshared::column_text(column(line, kDeviceAt, kDeviceWidth));
  const std::string comment = editorshared::nul_padded(
      editorshared::column_text(column(line, kCommentAt, kCommentBytes)), kCommentBytes);
  std::memcpy(r.comment, comment.data(), kCommentBytes);
  const std::string path = editorshared::nul_padded(
      editorshared::column_text(column(line, kPathAt, kPathBytes)), kPathBytes);
  std::memcpy(r.wave_file, path.data(), kPathBytes);
  const std::string_view hidden =
      line.size() >= kHiddenWidth ? line.substr(line.size() - kHiddenWidth) : line;
  r.trigger_kind = number_at(column(hidden, 0, kNumberColumnWidth));
  r.trigger_number = number_at(column(hidden, kNumberColumnWidth + 1, kNumberColumnWidth));
  // The three numbers start at offsets 0, 7 and 14 of the tail.
  r.station = number_at(column(hidden, 2 * (kNumberColumnWidth + 1), kNumberColumnWidth));
  return entry;
}

std::size_t SoundCodec::visible_columns() const {
  // The path and the hidden numbers, from column 92 on, lie past what the list shows.
  return kPathAt;
}

std::string SoundCodec::record_of(std::string_view line, bool selected) const {
  return bytes_of(entry_of(line, selected).record);
}

}  // namespace soundevents

/*
 * Turns each memory-card call into a described exchange and runs it through run_card_read or
 * run_card_write. A call checks that the task is open, checks its name, pointers and ranges, then
 * builds the first frame with first_frame (frame head, "#", command, hex fields). It then fills a
 * CardRead or CardWrite with the frame, the echoed command, the expected size, the part sizes and
 * the progress message. That description is paired with a sink or source over a caller buffer or a
 * PC file. The list variants skip the task check and report into a CardProgress the caller shares
 * across files.
 */
#include "card_commands.h"

#include <cstdarg>
#include <cstdio>
#include <optional>

#include "card_files.h"
#include "card_frames.h"
#include "card_transfer.h"
#include "command_frame.h"
#include "command_texts.h"
#include "commands/command_template.h"
#include "plclink/codes.h"

namespace plccmd {
namespace {

using plclink::OpenRecord;
using CardName = std::array<unsigned char, kCardNameMost>;

// The commands, which their answers repeat after "$".
constexpr const char* kFileReadCommand = "IC01";
constexpr const char* kFileWriteCommand = "IC02";
constexpr const char* kFileUpdateCommand = "IC10";
constexpr const char* kAbsoluteReadCommand = "IC0F";
constexpr const char* kAbsoluteWriteCommand = "IC0D";
constexpr const char* kExtendedReadCommand = "IC0A";
constexpr const char* kExtendedWriteCommand = "IC09";

// Words in the first part and in each later part of a write.
struct PartWords {
  int first;
  int later;
};
// Chosen by the caller, long or normal by frame form, and copied by write_of into first_part_words
// and later_part_words.
constexpr PartWords kFileWriteParts{19, 27};
constexpr PartWords kFileWriteLongParts{501, 510};
constexpr PartWords kAbsoluteWriteParts{23, 27};
constexpr PartWords kUpdateParts{17, 27};
constexpr PartWords kExtendedWriteParts{23, 27};
constexpr PartWords kExtendedWriteLongParts{506, 510};
// Bytes (file and absolute reads) or words (extended memory) a reply
// frame is reckoned to carry, for the progress bar.
constexpr int kFileReadStep = 53;
constexpr int kFileReadLongStep = 1018;
constexpr int kAbsoluteReadStep = 50;
constexpr int kExtendedReadStep = 25;
constexpr int kExtendedReadLongStep = 508;

// Takes 64 bits so callers can add counts to addresses before checking without int32 overflow;
// negatives always fail.
bool fits_field(std::int64_t value) { return value >= 0 && value <= kCardFieldMost; }

// Rounds up for a non-negative value and a positive step: ceiling(7, 2) is 4, ceiling(0, 25) is 0.
std::int64_t ceiling(std::int64_t value, std::int64_t step) { return (value + step - 1) / step; }

// A read range: -10028 for an address outside the field, -60 for a range
// that ends before it begins.
int check_range(std::int32_t start, std::int32_t end) {
  // Both ends are checked against the field first, so a negative end returns the bad-argument code
  // rather than the reversed-range one.
  if (!fits_field(start) || !fits_field(end)) return plclink::kErrBadArgument;
  return end < start ? plclink::kErrReversedRange : plclink::kOk;
}

// A word count of a write or read: -60 below 0, -10052 for 0.
int check_count(std::int32_t count) {
  if (count < 0) return plclink::kErrReversedRange;
  return count == 0 ? plclink::kErrCountBelowOne : plclink::kOk;
}

std::string format_fields(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes into 64 bytes and truncates anything longer; callers pass only a few six-digit hex
// groups, after fits_field has kept the values in range.
std::string format_fields(const char* format, ...) {
  char text[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// The first frame: start character, station, "#", the command and its fields.
std::optional<std::string> first_frame(char start, int station, const char* code,
                                       const std::string& fields) {
  // When card_frame_head gives nothing for this start character and station, no frame is built,
  // and every caller turns that into kErrBadArgument.
  auto head = card_frame_head(start, station);
  if (!head) return std::nullopt;
  *head += '#';
  *head += code;
  *head += fields;
  return head;
}

char start_for(bool long_frames) { return long_frames ? kStartLong : kStartNormal; }

// A name a write may take.
std::optional<CardName> written_name(const char* name) {
  // Only writes go through this, so reads may name a scratch file but writes may not.
  auto bytes = card_name_bytes(name);
  if (!bytes || is_card_scratch_name(*bytes)) return std::nullopt;
  return bytes;
}

// The read of a card file's bytes start to end.
std::optional<CardRead> file_read(char start_char, int station, std::int32_t start,
                                  std::int32_t end, const CardName& name) {
  // The fields are the start and end as six hex digits each, followed by the name digits.
  const auto frame = first_frame(start_char, station, kFileReadCommand,
                                 format_fields("%06X%06X", start, end) + card_name_digits(name));
  if (!frame) return std::nullopt;
  CardRead read;
  read.station = station;
  read.start = start_char;
  read.first_frame = *frame;
  read.echo = kFileReadCommand;
  read.estimate =
      ceiling(end - start, start_char == kStartLong ? kFileReadLongStep : kFileReadStep);
  // Counts the inclusive range in 64 bits: start 0, end 9 is 10 bytes and 5 words; end 10 is 11
  // bytes and 6 words.
  read.most_words = ceiling(static_cast<std::int64_t>(end) - start + 1, 2);
  read.end_of_file_step = end == kCardEndOfFile;
  read.progress.message_id = kStrCardReadMessage;
  return read;
}

std::optional<CardRead> absolute_read(int station, std::int32_t start, std::int32_t end) {
  // Absolute reads always use the normal start character, whatever the station takes.
  const auto frame = first_frame(kStartNormal, station, kAbsoluteReadCommand,
                                 format_fields("%06X%06X", start, end));
  if (!frame) return std::nullopt;
  CardRead read;
  read.station = station;
  read.first_frame = *frame;
  read.echo = kAbsoluteReadCommand;
  read.estimate = ceiling(end - start, kAbsoluteReadStep);
  read.most_words = ceiling(static_cast<std::int64_t>(end) - start + 1, 2);
  // Unlike file_read, the absolute read sets exact.
  read.exact = true;
  read.progress.message_id = kStrCardReadMessage;
  return read;
}

// Copies only the fields every write shares; callers set remove_on_cancel, shared_progress,
// status_on_more or progress.show afterwards on the returned value.
std::optional<CardWrite> write_of(char start, int station, const char* code,
                                  const std::string& fields, std::int64_t words, PartWords parts,
                                  int message_id) {
  const auto frame = first_frame(start, station, code, fields);
  if (!frame) return std::nullopt;
  CardWrite write;
  write.station = station;
  write.start = start;
  write.first_frame = *frame;
  write.echo = code;
  write.words = words;
  write.first_part_words = parts.first;
  write.later_part_words = parts.later;
  write.progress.message_id = message_id;
  return write;
}

// A PC file to send: open, its length (`even`: an odd last byte dropped),
// the source over it. 0, or the code that ends the call (1: an empty file,
// nothing to send).
constexpr int kNothingToSend = 1;
int open_source(const char* path, bool even, PcFile& file, std::int64_t& length,
                std::optional<FileSource>& source) {
  if (const int opened = open_pc_file_to_read(path, file, length); opened != plclink::kOk) {
    return opened;
  }
  // Clearing bit 0 rounds down, so a 7-byte file sends 6 bytes, and a 1-byte file becomes 0 and
  // returns kNothingToSend.
  if (even) length &= ~std::int64_t{1};
  if (length <= 0) return kNothingToSend;
  // The source is built only for a non-empty length, and its prepare result becomes the function's
  // result.
  source.emplace(file.get(), length);
  return source->prepare();
}

// Maps kNothingToSend to success, so an empty PC file ends the call with kOk and no frame sent;
// every other code passes through.
int finish_source(int opened) { return opened == kNothingToSend ? plclink::kOk : opened; }

}  // namespace

// Checks run in order: task open, then name and pointers, then range. The frame form follows what
// the station takes.
int card_read_file(OpenRecord& open, int station, std::int32_t start, std::int32_t end,
                   const char* name, std::int32_t* count, std::uint16_t* words) {
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  const auto bytes = card_name_bytes(name);
  if (!bytes || count == nullptr || words == nullptr) return plclink::kErrBadArgument;
  if (const int checked = check_range(start, end); checked != plclink::kOk) return checked;
  auto read =
      file_read(start_for(station_takes_long_frames(open, station)), station, start, end, *bytes);
  if (!read) return plclink::kErrBadArgument;
  read->lock_always = true;
  BufferSink sink(words);
  const int result = run_card_read(open, *read, sink);
  *count = static_cast<std::int32_t>(sink.count());
  return result;
}

int card_read_file_to_pc(OpenRecord& open, int station, std::int32_t start, std::int32_t end,
                         const char* name, const char* path) {
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  const auto bytes = card_name_bytes(name);
  if (!bytes || path == nullptr) return plclink::kErrBadArgument;
  if (const int checked = check_range(start, end); checked != plclink::kOk) return checked;
  // Reads into a PC file always use normal frames, unlike the buffer form above.
  const auto read = file_read(kStartNormal, station, start, end, *bytes);
  if (!read) return plclink::kErrBadArgument;
  PcFile file;
  // The PC file is created only after every argument check has passed, so a rejected call leaves
  // no file behind.
  if (const int opened = open_pc_file_to_write(path, file); opened != plclink::kOk) return opened;
  // A read to end of file gives the sink no length (-1); any other range gives it the exact byte
  // count, end - start + 1.
  FileSink sink(file.get(), end == kCardEndOfFile ? -1 : std::int64_t{end} - start + 1);
  if (const int prepared = sink.prepare(); prepared != plclink::kOk) return prepared;
  return run_card_read(open, *read, sink);
}

int card_write_file(OpenRecord& open, int station, const char* name, std::int32_t bytes,
                    const std::uint16_t* words) {
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  const auto card_name = written_name(name);
  if (!card_name) return plclink::kErrBadArgument;
  if (bytes < 0) return plclink::kErrReversedRange;
  // An odd count goes as a last word whose high byte is 0.
  const std::int64_t announced = (std::int64_t{bytes} + 1) / 2 * 2;
  // A null buffer is accepted only when bytes is 0.
  if ((bytes > 0 && words == nullptr) || !fits_field(announced)) return plclink::kErrBadArgument;
  const bool long_frames = station_takes_long_frames(open, station);
  auto write = write_of(start_for(long_frames), station, kFileWriteCommand,
                        card_name_digits(*card_name) + format_fields("%06X", int(announced)),
                        announced / 2, long_frames ? kFileWriteLongParts : kFileWriteParts,
                        kStrCardWriteMessage);
  if (!write) return plclink::kErrBadArgument;
  write->remove_on_cancel = *card_name;
  // The source gets the caller's byte count, not the rounded one.
  BufferSource source(words, bytes);
  return run_card_write(open, *write, source);
}

namespace {

// A PC file written to the card in one file write, in its own progress
// window or in the list's.
int write_pc_file_to_card(OpenRecord& open, int station, const char* name, const char* path,
                          CardProgress* progress, bool* cancelled_on_time_out = nullptr) {
  // The station is checked before the PC file is opened. There is no task check here;
  // card_write_file_from_pc makes that check, and the list caller holds the task itself.
  const auto card_name = written_name(name);
  if (!card_name || path == nullptr || !frame_station(station, false)) {
    return plclink::kErrBadArgument;
  }
  PcFile file;
  std::int64_t length = 0;
  std::optional<FileSource> source;
  // The length is left as it is (even is false); the announced size is rounded up below instead.
  if (const int opened = open_source(path, false, file, length, source); opened != plclink::kOk) {
    return finish_source(opened);
  }
  // A 1001-byte file is announced as 1002 bytes and sent as 501 words.
  const std::int64_t announced = (length + 1) / 2 * 2;
  if (!fits_field(announced)) return plclink::kErrBadArgument;
  auto write = write_of(kStartNormal, station, kFileWriteCommand,
                        card_name_digits(*card_name) + format_fields("%06X", int(announced)),
                        announced / 2, kFileWriteParts, kStrCardWriteMessage);
  if (!write) return plclink::kErrBadArgument;
  write->remove_on_cancel = *card_name;
  write->shared_progress = progress;
  write->cancelled_on_time_out = cancelled_on_time_out;
  return run_card_write(open, *write, *source);
}

}  // namespace

int card_write_file_from_pc(OpenRecord& open, int station, const char* name, const char* path) {
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  return write_pc_file_to_card(open, station, name, path, nullptr);
}

int card_read_file_for_list(OpenRecord& open, int station, const char* name, std::int32_t size,
                            const char* path, CardProgress& progress) {
  const auto bytes = card_name_bytes(name);
  if (!bytes || path == nullptr || size < 0) return plclink::kErrBadArgument;
  // The last word of an odd file is asked for whole.
  const std::int32_t end = size % 2 == 0 ? size - 1 : size;
  auto read = file_read(kStartNormal, station, 0, end, *bytes);
  // Size 0 gives end -1, and fits_field(end + 1) is fits_field(0), so it passes.
  if (!read || !fits_field(end + 1)) return plclink::kErrBadArgument;
  read->end_of_file_step = false;
  read->last_byte_alone = size % 2 != 0;
  read->shared_progress = &progress;
  PcFile file;
  if (const int opened = open_pc_file_to_write(path, file); opened != plclink::kOk) return opened;
  // For size 0 the frame built above is never sent; the call returns once the PC file is created.
  if (size == 0) return plclink::kOk;
  FileSink sink(file.get(), size);
  if (const int prepared = sink.prepare(); prepared != plclink::kOk) return prepared;
  return run_card_read(open, *read, sink);
}

int card_write_file_for_list(OpenRecord& open, int station, const char* name, const char* path,
                             CardProgress& progress, bool& cancelled_on_time_out) {
  // Cleared first, so a write that fails before any exchange never leaves an earlier true behind.
  cancelled_on_time_out = false;
  return write_pc_file_to_card(open, station, name, path, &progress, &cancelled_on_time_out);
}

int card_write_block_for_list(OpenRecord& open, int station, std::int32_t address,
                              std::span<const std::uint16_t> words, CardProgress& progress) {
  if (words.empty()) return plclink::kOk;
  // Address 0x100 with 3 words gives last 0x100 + 6 - 1 = 0x105, an inclusive byte address.
  const std::int64_t last = std::int64_t{address} + 2 * static_cast<std::int64_t>(words.size()) - 1;
  if (!fits_field(address) || !fits_field(last)) return plclink::kErrBadArgument;
  auto write = write_of(kStartNormal, station, kAbsoluteWriteCommand,
                        format_fields("%06X%06X", address, int(last)),
                        static_cast<std::int64_t>(words.size()), kAbsoluteWriteParts,
                        kStrCardAbsoluteWriteMessage);
  if (!write) return plclink::kErrBadArgument;
  write->shared_progress = &progress;
  BufferSource source(words.data(), 2 * static_cast<std::int64_t>(words.size()));
  return run_card_write(open, *write, source);
}

int card_write_absolute(OpenRecord& open, int station, std::int32_t address, std::int32_t count,
                        const std::uint16_t* words) {
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  if (const int checked = check_count(count); checked != plclink::kOk) return checked;
  // Count is in words and the address range is in bytes, hence the factor 2.
  const std::int64_t last = std::int64_t{address} + 2 * std::int64_t{count} - 1;
  if (words == nullptr || !fits_field(address) || !fits_field(last)) {
    return plclink::kErrBadArgument;
  }
  auto write = write_of(kStartNormal, station, kAbsoluteWriteCommand,
                        format_fields("%06X%06X", address, int(last)), count,
                        kAbsoluteWriteParts, kStrCardExtendedWriteMessage);
  if (!write) return plclink::kErrBadArgument;
  BufferSource source(words, 2 * std::int64_t{count});
  return run_card_write(open, *write, source);
}

int card_write_absolute_from_pc(OpenRecord& open, int station, std::int32_t address,
                                const char* path) {
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  if (path == nullptr || !fits_field(address) || !frame_station(station, false)) {
    return plclink::kErrBadArgument;
  }
  PcFile file;
  std::int64_t length = 0;
  std::optional<FileSource> source;
  if (const int opened = open_source(path, true, file, length, source); opened != plclink::kOk) {
    return finish_source(opened);
  }
  // The length is already even here: address 0x10 with a 6-byte file ends at 0x15 and sends 3
  // words.
  const std::int64_t last = address + length - 1;
  if (!fits_field(last)) return plclink::kErrBadArgument;
  auto write = write_of(kStartNormal, station, kAbsoluteWriteCommand,
                        format_fields("%06X%06X", address, int(last)), length / 2,
                        kAbsoluteWriteParts, kStrCardAbsoluteWriteMessage);
  return run_card_write(open, *write, *source);
}

int card_read_absolute(OpenRecord& open, int station, std::int32_t start, std::int32_t end,
                       std::int32_t* count, std::uint16_t* words) {
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  if (count == nullptr || words == nullptr) return plclink::kErrBadArgument;
  if (const int checked = check_range(start, end); checked != plclink::kOk) return checked;
  // The same absolute_read serves this call and the PC-file form below; only the sink differs.
  const auto read = absolute_read(station, start, end);
  if (!read) return plclink::kErrBadArgument;
  BufferSink sink(words);
  const int result = run_card_read(open, *read, sink);
  *count = static_cast<std::int32_t>(sink.count());
  return result;
}

int card_read_absolute_to_pc(OpenRecord& open, int station, std::int32_t start,
                             std::int32_t end, const char* path) {
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  if (path == nullptr) return plclink::kErrBadArgument;
  if (const int checked = check_range(start, end); checked != plclink::kOk) return checked;
  const auto read = absolute_read(station, start, end);
  if (!read) return plclink::kErrBadArgument;
  PcFile file;
  if (const int opened = open_pc_file_to_write(path, file); opened != plclink::kOk) return opened;
  // The sink is told the exact byte count of the inclusive range.
  FileSink sink(file.get(), std::int64_t{end} - start + 1);
  if (const int prepared = sink.prepare(); prepared != plclink::kOk) return prepared;
  return run_card_read(open, *read, sink);
}

int card_update_file(OpenRecord& open, int station, const char* name, std::int32_t offset,
                     std::int32_t count, const std::uint16_t* words) {
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  const auto card_name = written_name(name);
  if (!card_name) return plclink::kErrBadArgument;
  if (const int checked = check_count(count); checked != plclink::kOk) return checked;
  // Count is in words, while the offset and the byte count sent in the fields are in bytes: 4
  // words at offset 0 must let byte 7 fit.
  const std::int64_t bytes = 2 * std::int64_t{count};
  if (words == nullptr || !fits_field(offset) || !fits_field(offset + bytes - 1)) {
    return plclink::kErrBadArgument;
  }
  // Unlike the file write, the update's second field is a byte count, not an end address.
  auto write = write_of(kStartNormal, station, kFileUpdateCommand,
                        card_name_digits(*card_name) +
                            format_fields("%06X%06X", offset, int(bytes)),
                        count, kUpdateParts, kStrCardUpdateMessage);
  if (!write) return plclink::kErrBadArgument;
  write->status_on_more = false;
  BufferSource source(words, bytes);
  return run_card_write(open, *write, source);
}

int card_update_file_from_pc(OpenRecord& open, int station, const char* name,
                             std::int32_t offset, const char* path) {
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  const auto card_name = written_name(name);
  if (!card_name || path == nullptr || !fits_field(offset) || !frame_station(station, false)) {
    return plclink::kErrBadArgument;
  }
  PcFile file;
  std::int64_t length = 0;
  std::optional<FileSource> source;
  // The PC file's length is rounded down to even; if that leaves nothing, the call succeeds
  // without a frame.
  if (const int opened = open_source(path, true, file, length, source); opened != plclink::kOk) {
    return finish_source(opened);
  }
  // The bound is checked on the rounded length, the number of bytes actually sent.
  if (!fits_field(offset + length - 1)) return plclink::kErrBadArgument;
  auto write = write_of(kStartNormal, station, kFileUpdateCommand,
                        card_name_digits(*card_name) +
                            format_fields("%06X%06X", offset, int(length)),
                        length / 2, kUpdateParts, kStrCardUpdateMessage);
  write->status_on_more = false;
  return run_card_write(open, *write, *source);
}

namespace {

// Normal frames are chosen both for CardFrames::normal and for any value other than by_station or
// long_frames.
bool long_frames_of(const OpenRecord& open, int station, CardFrames frames) {
  if (frames == CardFrames::by_station) return station_takes_long_frames(open, station);
  return frames == CardFrames::long_frames;
}

// The count check comes first, so a count of 0 returns kErrCountBelowOne even when words is null.
int check_extended(std::int32_t address, std::int32_t count, const void* words) {
  if (const int checked = check_count(count); checked != plclink::kOk) return checked;
  // The end is address + count - 1 with no doubling, so these addresses step one per word, not per
  // byte as in the absolute commands.
  if (words == nullptr || !fits_field(address) ||
      !fits_field(std::int64_t{address} + count - 1)) {
    return plclink::kErrBadArgument;
  }
  return plclink::kOk;
}

}  // namespace

int card_write_extended(OpenRecord& open, int station, std::int32_t address, std::int32_t count,
                        const std::uint16_t* words, CardFrames frames, bool show) {
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  if (const int checked = check_extended(address, count, words); checked != plclink::kOk) {
    return checked;
  }
  const bool long_frames = long_frames_of(open, station, frames);
  auto write = write_of(start_for(long_frames), station, kExtendedWriteCommand,
                        format_fields("%06X%06X", address, count), count,
                        long_frames ? kExtendedWriteLongParts : kExtendedWriteParts,
                        kStrCardExtendedWriteMessage);
  if (!write) return plclink::kErrBadArgument;
  write->status_on_more = false;
  // The show flag from the export is copied only here; the other writes keep the progress default.
  write->progress.show = show;
  BufferSource source(words, 2 * std::int64_t{count});
  return run_card_write(open, *write, source);
}

int card_read_extended(OpenRecord& open, int station, std::int32_t address, std::int32_t count,
                       std::uint16_t* words, CardFrames frames, bool show) {
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  if (const int checked = check_extended(address, count, words); checked != plclink::kOk) {
    return checked;
  }
  const bool long_frames = long_frames_of(open, station, frames);
  const char start = start_for(long_frames);
  const auto frame = first_frame(start, station, kExtendedReadCommand,
                                 format_fields("%06X%06X", address, count));
  if (!frame) return plclink::kErrBadArgument;
  CardRead read;
  read.station = station;
  read.start = start;
  read.first_frame = *frame;
  read.echo = kExtendedReadCommand;
  // 100 words are reckoned at 4 frames with normal frames and at 1 with long frames.
  read.estimate = ceiling(count, long_frames ? kExtendedReadLongStep : kExtendedReadStep);
  read.most_words = count;
  read.exact = true;
  // Sets the message and the show flag together in one brace assignment of both members.
  read.progress = {kStrCardReadMessage, show};
  BufferSink sink(words);
  return run_card_read(open, read, sink);
}

}  // namespace plccmd

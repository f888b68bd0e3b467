/*
 * Reads and writes the PLC's comment area, either its 12-character records or its directory bytes,
 * over a locked TaskCommand. A read sends "#23C" or "#23D" and then asks for further parts.
 * CommentReadDecoder checks each answer against the total the first part announces, and the
 * per-frame lambda stores the units downwards from the caller's last byte. A progress window opens
 * only once that total shows more than one frame is needed. A write first copies the caller's area
 * downwards into wire order and splits it into frames with comment_write_frames. It then sends
 * them in order, checking only the last answer for the "27" echo. Both hand a lambda, given the
 * frame's index, to run_frame_loop.
 */
#include "comments/comment_transfer.h"

#include <algorithm>
#include <optional>

#include "command_frame.h"
#include "command_texts.h"
#include "commands/command_template.h"
#include "commands/reply_parsing.h"
#include "frame_loop.h"
#include "plclink/codes.h"
#include "program/program_upload.h"

namespace plccmd {
namespace {

using plclink::OpenRecord;
using plclink::TaskCommand;

// "$", the command's two characters, then the total as four characters;
// a write's last answer repeats its command's two characters too.
constexpr std::string_view kReadEcho = "23";
constexpr std::string_view kWriteEcho = "27";
// The "$" plus the two echoed command characters. kWriteEcho has the same size, so one constant
// serves both directions.
constexpr std::size_t kEchoChars = 1 + kReadEcho.size();
constexpr std::size_t kLengthChars = 4;

// Units per frame: records for the comment data, bytes for the directory, where each byte travels
// as two characters.
constexpr int kRecordsPerFrame = 8;
constexpr int kRecordsPerLongFrame = 169;
constexpr int kDirectoryReadBytes = 52;
constexpr int kDirectoryReadLongBytes = 1017;
constexpr int kDirectoryWriteBytes = 32;
constexpr int kDirectoryWriteLongBytes = 1018;

// Only the first frame of a read or write carries this command. Later write frames carry the head
// and data only.
const char* command_of(CommentPart part, bool write) {
  if (write) return part == CommentPart::records ? "#27C" : "#27D";
  return part == CommentPart::records ? "#23C" : "#23D";
}

// The window's texts by part and direction.
CommandProgress::Texts texts_of(CommentPart part, bool write) {
  if (write) {
    return part == CommentPart::records
               ? CommandProgress::Texts{kStrCommentWriteTitle, kStrCommentWriteMessage}
               : CommandProgress::Texts{kStrCommentDirectoryWriteTitle,
                                        kStrCommentDirectoryWriteMessage};
  }
  return part == CommentPart::records
             ? CommandProgress::Texts{kStrCommentReadTitle, kStrCommentReadMessage}
             : CommandProgress::Texts{kStrCommentDirectoryReadTitle,
                                      kStrCommentDirectoryReadMessage};
}

// A window opened only once the first answer tells how long the read is.
class LaterProgress {
 public:
  // Stays empty until the first answer gives the total. While it is empty, cancel_asked is false
  // and advance does nothing, so a one-frame read never shows a window.
  std::optional<CommandProgress> window;
  bool cancel_asked() { return window && window->cancel_asked(); }
  void advance(std::int32_t position) {
    if (window) window->advance(position);
  }
};

// Characters (or bytes) a unit of the part takes in the caller's area.
std::size_t unit_bytes(CommentPart part) {
  // Records are counted in characters of the caller's area (12 per record), and directory entries
  // in single bytes.
  return part == CommentPart::records ? kCommentRecordChars : 1;
}

// Accepts exactly two characters. decode_byte_pairs then yields one byte; anything else gives
// nullopt.
std::optional<int> hex_byte(std::string_view two) {
  std::vector<std::uint8_t> byte;
  if (two.size() != 2 || !decode_byte_pairs(two, byte)) return std::nullopt;
  return byte[0];
}

}  // namespace

int comment_frame_units(CommentPart part, bool long_frames, bool write) {
  if (part == CommentPart::records) return long_frames ? kRecordsPerLongFrame : kRecordsPerFrame;
  if (write) return long_frames ? kDirectoryWriteLongBytes : kDirectoryWriteBytes;
  return long_frames ? kDirectoryReadLongBytes : kDirectoryReadBytes;
}

// The do-while always yields at least one frame, so zero units still sends the command head alone.
// For example, 20 records on normal frames (capacity 8) give frames of 8, 8 and 4 records, and the
// first two end with '&'.
std::vector<std::string> comment_write_frames(CommentPart part, std::string_view head,
                                              bool long_frames,
                                              std::span<const std::uint8_t> wire) {
  const std::size_t per_unit = unit_bytes(part);
  const std::size_t units = wire.size() / per_unit;
  const auto capacity = static_cast<std::size_t>(comment_frame_units(part, long_frames, true));
  std::vector<std::string> frames;
  std::size_t at = 0;  // units sent
  do {
    std::string text(head);
    if (frames.empty()) text += command_of(part, true);
    // units - at cannot underflow: the loop only continues while at < units, and with zero units
    // the first take is 0.
    const std::size_t take = std::min(capacity, units - at);
    const std::span<const std::uint8_t> chunk = wire.subspan(at * per_unit, take * per_unit);
    if (part == CommentPart::records) {
      // Records go out as their raw characters, while directory bytes become hexadecimal pairs,
      // doubling their length.
      text.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    } else {
      append_byte_pairs(text, chunk);
    }
    at += take;
    if (at < units) text += '&';
    frames.push_back(std::move(text));
  } while (at < units);
  return frames;
}

// units_ is cleared first, so a rejected part never leaves units for the caller to store.
int CommentReadDecoder::take(std::string_view reply) {
  units_.clear();
  const bool more = plclink::announces_more_parts(reply);
  // An error answer that also announces more parts is treated as a bad reply rather than as the
  // PLC's code.
  if (!reply.empty() && reply[0] == kErrorMark) {
    return more ? plclink::kErrBadReply : plclink::plc_error_result(reply);
  }
  std::size_t at = 0;
  // Only the first part carries the total, as four hexadecimal characters, low byte first. "$23"
  // followed by "3412" gives low 0x34 and high 0x12, so the total is 0x1234 (4660).
  if (!total_) {
    const std::string_view body = plclink::part_data(reply, 0);
    if (body.size() < kEchoChars + kLengthChars || !echoes(reply, kReadEcho)) {
      return plclink::kErrBadReply;
    }
    const auto low = hex_byte(body.substr(kEchoChars, 2));
    const auto high = hex_byte(body.substr(kEchoChars + 2, 2));
    if (!low || !high) return plclink::kErrBadReply;
    total_ = *high << 8 | *low;
    // Data of the first part start after the echo and the length, while later parts start at 0.
    at = kEchoChars + kLengthChars;
  }
  const std::string_view data = plclink::part_data(reply, at);
  if (part_ == CommentPart::records) {
    // The PLC cuts its parts between records.
    if (data.size() % kCommentRecordChars != 0) return plclink::kErrBadReply;
    // The overflow check runs before the assign, so a part that would pass the total stores
    // nothing.
    if (stored_ + static_cast<int>(data.size()) > *total_) return plclink::kErrReplyTooLong;
    units_.assign(data.begin(), data.end());
  } else {
    // Directory data must be decoded before their byte count is known, so they are cleared again
    // if they overflow.
    if (!decode_byte_pairs(data, units_)) return plclink::kErrBadReply;
    if (stored_ + static_cast<int>(units_.size()) > *total_) {
      units_.clear();
      return plclink::kErrReplyTooLong;
    }
  }
  // An answer that ends before the total it announced is not the area.
  if (!more && stored_ + static_cast<int>(units_.size()) != *total_) {
    units_.clear();
    return plclink::kErrBadReply;
  }
  // stored_ grows only for accepted parts, so it always counts what the caller has received.
  stored_ += static_cast<int>(units_.size());
  return more ? plclink::kMoreFrames : plclink::kOk;
}

int read_comment_area(OpenRecord& open, int station, CommentPart part, std::uint16_t* length,
                      std::uint8_t* last) {
  // A null length makes this a probe, which needs no buffer. A non-null length without last is
  // refused before anything is sent.
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  const std::optional<StationText> name = frame_station(station, false);
  if (!name || (length != nullptr && last == nullptr)) return plclink::kErrBadArgument;
  CommandResources resources;
  resources.load(open);
  TaskCommand command(open);
  if (command.status() != plclink::kOk) return command.status();
  if (const int locked = command.lock_transaction(); locked != plclink::kOk) return locked;
  const bool long_frames = station_takes_long_frames(open, station);
  const char start = start_character(long_frames);
  const std::string first_frame = std::string(1, start) + name->c_str() + command_of(part, false);

  const bool probe = length == nullptr;
  CommentReadDecoder decoder(part);
  LaterProgress progress;
  // The capacity is in caller units, so it matches the total. Normal record frames hold 8 × 12 =
  // 96 characters, so a total of 2040 gives (2040 + 95) / 96 = 22 frames.
  const int capacity = comment_frame_units(part, long_frames, false) *
                       static_cast<int>(part == CommentPart::records ? kCommentRecordChars : 1);
  const FrameLoopOptions options{station, false, true, true};
  const int result = run_frame_loop(command, &progress, options, [&](int frame) {
    int sent = frame == 0 ? send_frame(command, station, first_frame, plclink::kRequestOneTry)
                          : send_next_part(command, station, start, plclink::kRequestOneTry);
    if (part == CommentPart::records) sent = repeat_request(sent, command, station);
    if (sent != plclink::kOk) return sent;
    const std::string_view reply = command.read_reply();
    // The probe returns only whether the PLC answers with the expected echo, then ends the PLC's
    // answer.
    if (probe) {
      // Only whether the PLC answers: its answer is ended at once.
      const int classified = classify_echoed_reply(reply, kReadEcho);
      plclink::abort_answer(open, station);
      return classified;
    }
    const int taken = decoder.take(reply);
    if (taken != plclink::kOk && taken != plclink::kMoreFrames) {
      // On an overflow the PLC's remaining parts are ended as in the probe, since none of them
      // will be stored.
      if (taken == plclink::kErrReplyTooLong) plclink::abort_answer(open, station);
      return taken;
    }
    if (frame == 0) {
      const int frames = frames_for(*decoder.total(), capacity);
      if (frames > 1) {
        progress.window.emplace(open, resources, texts_of(part, false), frames, true);
      }
    }
    // Downwards from the caller's last byte.
    const std::span<const std::uint8_t> units = decoder.part_units();
    // before is the number of units stored ahead of this part, and unit i lands at last - before -
    // i. After a first part of 96 units, the next part starts at last - 96.
    const int before = decoder.stored() - static_cast<int>(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
      *(last - before - static_cast<std::ptrdiff_t>(i)) = units[i];
    }
    return taken;
  });
  // This is the decoder's stored count: characters for records, bytes for the directory. It is
  // written even when the loop failed.
  if (length != nullptr) *length = static_cast<std::uint16_t>(decoder.stored());
  return result;
}

int write_comment_area(OpenRecord& open, int station, CommentPart part, std::uint16_t length,
                       const std::uint8_t* last) {
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  const std::optional<StationText> name = frame_station(station, false);
  // A length that is not a whole number of records is cut down: 30 characters give 2 records, so
  // 24 bytes are sent. last may be null only when nothing is sent.
  const std::size_t units = length / unit_bytes(part);
  if (!name || (last == nullptr && units > 0)) return plclink::kErrBadArgument;
  // The wire order is the caller's area read downwards.
  std::vector<std::uint8_t> wire(units * unit_bytes(part));
  // Reads the caller's area downwards from last, so wire[0] is the byte at last.
  for (std::size_t i = 0; i < wire.size(); ++i) wire[i] = *(last - static_cast<std::ptrdiff_t>(i));

  CommandResources resources;
  resources.load(open);
  TaskCommand command(open);
  if (command.status() != plclink::kOk) return command.status();
  if (const int locked = command.lock_transaction(); locked != plclink::kOk) return locked;
  const bool long_frames = station_takes_long_frames(open, station);
  const std::string head = std::string(1, start_character(long_frames)) + name->c_str();
  const std::vector<std::string> frames = comment_write_frames(part, head, long_frames, wire);
  const int frame_count = static_cast<int>(frames.size());
  std::optional<CommandProgress> progress;
  // The window only appears for a write of more than one frame, and it has no cancel button.
  if (frame_count > 1) progress.emplace(open, resources, texts_of(part, true), frame_count, false);

  const FrameLoopOptions options{station, false, true, true};
  return run_frame_loop(command, progress ? &*progress : nullptr, options, [&](int frame) {
    const auto at = static_cast<std::size_t>(frame);
    if (const int sent = send_frame(command, station, frames[at], plclink::kRequestOneTry);
        sent != plclink::kOk) {
      return sent;
    }
    const std::string_view reply = command.read_reply();
    // Only the last answer must echo "27". Earlier answers fail only on "!", and anything else
    // continues to the next frame.
    if (frame + 1 == frame_count) return classify_echoed_reply(reply, kWriteEcho);
    if (!reply.empty() && reply[0] == kErrorMark) return plclink::plc_error_result(reply);
    return plclink::kMoreFrames;
  });
}

}  // namespace plccmd

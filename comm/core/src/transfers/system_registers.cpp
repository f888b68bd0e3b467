// System registers ("#RR0", "#WR0") and the "#3D" reads, in "<" frames for
// the stations that take them.
#include <algorithm>
#include <cstdio>
#include <span>

#include "commands/command_template.h"
#include "commands/reply_checks.h"
#include "commands/reply_parsing.h"
#include "plclink/codes.h"
#include "transfers/continued_write.h"
#include "transfers/transfer_commands.h"
#include "transfers/transfer_exchange.h"
#include "transfers/transfer_replies.h"

namespace plclink {
namespace {

// The first part of a "#3D" reply holds a 10-character head before its words.
constexpr std::size_t k3dEchoChars = 4;   // "3D" and the kind
constexpr std::size_t k3dWordsAt = 10;     // "$", the echo and the number
constexpr int kStationsLast = 99;          // "#3D00" writes 1 to 99 with two digits
constexpr int kStationUnit = 170;          // "AA"
constexpr int kStationAll = 255;           // "FF"
constexpr int k3dKindDefault = 1;
constexpr int k3dKindSecond = 2;

// The start character also sets how many words each "#WR0" frame carries.
char start_of(const OpenRecord& open, int station) {
  return station_takes_long_frames(open, station) ? kStartLong : kStartNormal;
}

// With count at least 1: first 10 and count 5 cover registers 10 to 14, and 14 must not pass
// kSystemRegisterLast.
bool register_range_good(int first, int count) {
  return first >= 0 && first + count - 1 <= kSystemRegisterLast;
}

// "#3D00" names every station but 1 to 99, "AA" and "FF" as "EE".
StationText station_text_3d00(int station) {
  // Station 7 gives "07", 170 "AA", 255 "FF", and 0 or 120 "EE".
  StationText text{};
  if (station >= 1 && station <= kStationsLast) {
    std::snprintf(text.text, sizeof text.text, "%02d", station);
  } else {
    std::snprintf(text.text, sizeof text.text, "%s",
                  station == kStationUnit ? "AA" : station == kStationAll ? "FF" : "EE");
  }
  return text;
}

}  // namespace

// Reads count registers from first into words under a transaction lock; the reply may come in
// parts, each decoded into the next free words, and every register asked for must arrive. A failed
// send returns at once without reading parts.
int read_system_registers(OpenRecord& open, int station, int first, int count,
                          std::int16_t* words) {
  if (count < 1) return kErrReversedRange;
  if (!register_range_good(first, count) || words == nullptr) return kErrBadArgument;
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  if (const int locked = command.lock_transaction(); locked != kOk) return locked;
  const char start = start_of(open, station);
  command.new_request(station, kRequestOneTry);
  command.format_frame("%c%s#RR0%03d%03d", start, station_text(station).c_str(), first,
                       first + count - 1);
  const std::span out(reinterpret_cast<std::uint16_t*>(words), static_cast<std::size_t>(count));
  std::size_t filled = 0;
  bool first_part = true;
  auto decode = [&](std::string_view part) {
    // The first part is told apart from later ones; the flag drops even when that part is bad.
    const auto at = answer_part_data_at(part, first_part, "RR");
    first_part = false;
    if (!at) return kErrBadReply;
    return take_words(part_data(part, *at), out, filled);
  };
  if (command.send(REQ_TEXT, 0) != kOk) return command.result();
  take_part(command, decode);
  fetch_further_parts(command, station, decode, [] {}, start, kRequestOneTry);
  end_refused_exchange(command, station);
  // Every register asked for must have come.
  if (command.result() == kOk && filled != out.size()) return command.set_result(kErrBadReply);
  return command.result();
}

// Writes count registers as one "#WR0" command continued over frames of per_frame words each, head
// frame included; the lock is taken only when more than one frame is needed.
int write_system_registers(OpenRecord& open, int station, int first, int count,
                           const std::int16_t* words) {
  if (count < 1) return kErrReversedRange;
  if (!register_range_good(first, count) || words == nullptr) return kErrBadArgument;
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  const char start = start_of(open, station);
  const int per_frame =
      start == kStartLong ? kSystemRegisterWordsPerLongFrame : kSystemRegisterWordsPerFrame;
  if (count > per_frame) {
    if (const int locked = command.lock_transaction(); locked != kOk) return locked;
  }
  const StationText text = station_text(station);
  command.new_request(station, kRequestOneTry);
  command.format_frame("%c%s#WR0%03d%03d", start, text.c_str(), first, first + count - 1);
  char prefix[sizeof text.text + 1];
  // Further frames begin with the same start character and station text as the head.
  std::snprintf(prefix, sizeof prefix, "%c%s", start, text.c_str());
  int sent = 0;
  auto fill = [&](TaskCommand& frame) {
    const int n = std::min(per_frame, count - sent);
    FrameFill filled;
    // The loop stops at the first word the frame refuses, and the frame is reported as not built.
    for (int i = 0; i < n && filled.ok; ++i) {
      const auto word = static_cast<std::uint16_t>(words[sent + i]);
      // Each word goes low byte first: 0x1234 is sent as "3412".
      filled.ok = frame.append_frame("%02X%02X", word & 0xFFu, word >> 8);
    }
    sent += n;
    filled.more = sent < count;
    return filled;
  };
  ContinuedWrite write;
  write.station = station;
  write.replies = ContinuedReplies::data_check;
  return send_continued_write(command, write, prefix, fill, [] {});
}

// Reads the three words of "#3D00" with the station named by its own rule; each output that is not
// null gets its word in order, so callers can skip any of them.
int read_3d00(OpenRecord& open, int station, std::int16_t* first, std::int16_t* second,
              std::int16_t* third) {
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  if (const int locked = command.lock_transaction(); locked != kOk) return locked;
  command.new_request(station);
  command.format_frame("%c%s#3D00", start_of(open, station), station_text_3d00(station).c_str());
  if (command.send() != kOk) return command.result();
  // The classification is left on the command, which returns it on failure.
  if (classify_echoed_response(command, "3D00") != kOk) return command.result();
  const auto words = decode_3d00(command.data());
  if (!words) return command.set_result(kErrBadReply);
  std::int16_t* outputs[] = {first, second, third};
  for (std::size_t i = 0; i < words->size(); ++i) {
    if (outputs[i] != nullptr) *outputs[i] = static_cast<std::int16_t>((*words)[i]);
  }
  return command.result();
}

// Reads the "#3D" answer of a kind: count holds the room in words on entry and the words taken on
// success; number and count are left as they were when the exchange fails. Count 0 with no buffer
// reads only the number.
int read_3d(OpenRecord& open, int station, int kind, std::int32_t* number, std::int32_t& count,
            std::int16_t* words) {
  if (count < 0 || (count > 0 && words == nullptr)) return kErrBadArgument;
  // Any kind but 1 or 2 is read as 1.
  if (kind != k3dKindDefault && kind != k3dKindSecond) kind = k3dKindDefault;
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  if (const int locked = command.lock_transaction(); locked != kOk) return locked;
  const char start = start_of(open, station);
  command.new_request(station);
  command.format_frame("%c%s#3D%02X", start, station_text(station).c_str(),
                       static_cast<unsigned>(kind));
  // The echo comes from the frame as built, "3D" and the kind, so each part is checked against
  // what was sent.
  const FrameEcho echo = frame_echo(command.data(), k3dEchoChars);
  const std::span out(reinterpret_cast<std::uint16_t*>(words), static_cast<std::size_t>(count));
  std::size_t filled = 0;
  std::int32_t read_number = 0;
  bool first_part = true;
  auto decode = [&](std::string_view part) {
    const bool first = first_part;
    first_part = false;
    if (!answer_part_data_at(part, first, echo)) return kErrBadReply;
    std::size_t at = 0;
    // Only the first part carries the number, decoded from that part before its words at character
    // 10 are taken; later parts are read from offset 0.
    if (first) {
      const auto got = decode_3d_number(part);
      if (!got) return kErrBadReply;
      read_number = *got;
      at = k3dWordsAt;
    }
    return take_words(part_data(part, at), out, filled);
  };
  if (command.send(REQ_TEXT, 0) != kOk) return command.result();
  take_part(command, decode);
  fetch_further_parts(command, station, decode, [] {}, start, kRequestOneTry);
  end_refused_exchange(command, station);
  // Number and count are written only when every part decoded and the exchange ended well.
  if (command.result() == kOk) {
    if (number != nullptr) *number = read_number;
    count = static_cast<std::int32_t>(filled);
  }
  return command.result();
}

}  // namespace plclink

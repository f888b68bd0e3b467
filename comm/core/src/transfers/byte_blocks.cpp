// Byte blocks ("#10" to "#13") and the program read ("#RP").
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

// 100 bytes go out as three "#11" commands of 48, 48 and 4 bytes.
constexpr int kBytesPerFrame = 48;             // "#11": each frame a command of its own
// A "#13" write of 70 bytes goes as frames of 30, 32 and 8.
constexpr int kBytesInFirstFrame = 30;         // "#13": the frame with the head
constexpr int kBytesPerFurtherFrame = 32;
// Words kept from the first "#RP" reply frame; each word is 4 hex characters of reply data.
constexpr std::size_t kProgramWordsPlain = 28;  // taken from the reply at most
constexpr std::size_t kProgramWordsRouted = 26;
constexpr std::size_t kWordChars = 4;

// Each byte becomes two upper-case hex digits; returns false at the first one the frame refuses,
// with earlier digits left in the frame.
bool append_bytes(TaskCommand& command, const std::uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    if (!command.append_frame("%02X", static_cast<unsigned>(bytes[i]))) return false;
  }
  return true;
}

}  // namespace

// Reads bytes first to last into buffer, which must hold last - first + 1 bytes: "#10" with
// five-digit addresses under a transaction lock, or "#12" with four-digit ones and no lock. The
// reply may come in parts, and count gets the bytes taken even when the exchange fails.
int read_byte_block(OpenRecord& open, int station, ByteAddressing addressing, int first, int last,
                    std::int32_t& count, std::uint8_t* buffer) {
  if (last < first) return kErrReversedRange;
  const bool five_digits = addressing == ByteAddressing::five_digits;
  if (first < 0 || last > (five_digits ? kByteAddressLast : kShortByteAddressLast) ||
      buffer == nullptr) {
    return kErrBadArgument;
  }
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  if (five_digits) {
    if (const int locked = command.lock_transaction(); locked != kOk) return locked;
  }
  command.new_request(station, kRequestOneTry);
  command.format_frame(five_digits ? "%%%s#10%05X%05X" : "%%%s#12%04X%04X",
                       station_text(station).c_str(), static_cast<unsigned>(first),
                       static_cast<unsigned>(last));
  // First 0x100 and last 0x10F give a span of 16 bytes.
  const std::span<std::uint8_t> out(buffer, static_cast<std::size_t>(last - first + 1));
  const std::string_view echo = five_digits ? "10" : "12";
  std::size_t filled = 0;
  // answer_part_data_at is told whether the part is the first; the flag drops after the first call
  // even when that part is bad.
  bool first_part = true;
  auto decode = [&](std::string_view part) {
    const auto at = answer_part_data_at(part, first_part, echo);
    first_part = false;
    if (!at) return kErrBadReply;
    return take_bytes(part_data(part, *at), out, filled);
  };
  // When the send fails no part is read, count becomes 0 and the send's result is returned.
  if (command.send(REQ_TEXT, 0) == kOk) {
    take_part(command, decode);
    fetch_further_parts(command, station, decode, [] {}, kStartNormal, kRequestOneTry);
    end_refused_exchange(command, station);
  }
  count = static_cast<std::int32_t>(filled);
  // Every byte asked for must have come: fewer are some other range's.
  if (command.result() == kOk && filled != out.size()) return command.set_result(kErrBadReply);
  return command.result();
}

// Writes count bytes from first with five-digit addresses, one "#11" command per 48 bytes under
// one transaction lock, each answered before the next goes; a failure stops the write with earlier
// frames already written.
int write_byte_frames(OpenRecord& open, int station, int first, int count,
                      const std::uint8_t* bytes) {
  if (count < 0) return kErrReversedRange;
  if (count == 0) return kOk;
  // Written as count > last + 1 - first so the test does not overflow: the last address first +
  // count - 1 must stay within kByteAddressLast.
  if (first < 0 || bytes == nullptr || count > kByteAddressLast + 1 - first) return kErrBadArgument;
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  if (const int locked = command.lock_transaction(); locked != kOk) return locked;
  for (int done = 0; done < count; done += kBytesPerFrame) {
    // The last frame takes what is left, addresses first + done to first + done + n - 1.
    const int n = std::min(kBytesPerFrame, count - done);
    command.new_request(station);
    if (!command.format_frame("%%%s#11%05X%05X", station_text(station).c_str(),
                              static_cast<unsigned>(first + done),
                              static_cast<unsigned>(first + done + n - 1)) ||
        !append_bytes(command, bytes + done, n)) {
      return command.set_result(kErrBadArgument);
    }
    if (command.send() != kOk) return command.result();
    // Only the reply's status and its "11" echo matter; its data is accepted as it is.
    if (decode_echoed_reply(command, "11", [](std::string_view) { return kOk; }) != kOk) {
      return command.result();
    }
  }
  return command.result();
}

// Writes bytes with four-digit addresses as one "#13" command continued over frames: the head with
// up to 30 bytes, then the station prefix with up to 32 bytes each, until all are sent or a reply
// ends it. No transaction lock is taken.
int write_byte_block_continued(OpenRecord& open, int station, int first, int count,
                               const std::uint8_t* bytes) {
  if (count < 0) return kErrReversedRange;
  if (count == 0) return kOk;
  if (first < 0 || bytes == nullptr || count > kShortByteAddressLast + 1 - first) {
    return kErrBadArgument;
  }
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  const bool several = count > kBytesInFirstFrame;
  // One try per request only when more than one frame goes.
  const std::uint16_t flags = several ? kRequestOneTry : 0;
  const StationText text = station_text(station);
  command.new_request(station, flags);
  command.format_frame("%%%s#13%04X%04X", text.c_str(), static_cast<unsigned>(first),
                       static_cast<unsigned>(first + count - 1));
  // One character more than the station text's buffer, for the "%" in front.
  char prefix[sizeof text.text + 1];
  std::snprintf(prefix, sizeof prefix, "%%%s", text.c_str());
  int sent = 0;
  // sent counts bytes already placed, so the first call takes up to 30 and each later one up to
  // 32.
  auto fill = [&](TaskCommand& frame) {
    const int room = sent == 0 ? kBytesInFirstFrame : kBytesPerFurtherFrame;
    const int n = std::min(room, count - sent);
    FrameFill filled{append_bytes(frame, bytes + sent, n), false};
    sent += n;
    filled.more = sent < count;
    return filled;
  };
  ContinuedWrite write;
  write.station = station;
  write.flags = flags;
  write.replies = ContinuedReplies::data_check;
  return send_continued_write(command, write, prefix, fill, [] {});
}

// Reads program words first to last by "#RP", or "#EX00RP" through route when route is nonzero,
// keeping only those of the reply's first frame: at most 28 words, 26 routed. An answer announced
// to go on in parts is ended at the station after that frame.
int read_program(OpenRecord& open, int station, int route, int first, int last,
                 std::int32_t* count, std::int16_t* words) {
  if (last < first) return kErrReversedRange;
  if (first < 0 || last > kProgramAddressLast || count == nullptr || words == nullptr) {
    return kErrBadArgument;
  }
  const bool routed = route != 0;
  FrameEcho echo;  // "RP", or "EX00RP" and the route
  return run_single_frame(
      open, station,
      [&](TaskCommand& command) {
        const bool built =
            routed ? command.format_frame("%%%s#EX00RP%02X%05d%05d", station_text(station).c_str(),
                                          static_cast<unsigned>(route) & 0xFFu, first, last)
                   : command.format_frame("%%%s#RP%05d%05d", station_text(station).c_str(), first,
                                          last);
        // The echo is taken from the frame just built, so it holds the route as sent.
        echo = frame_echo(command.data(), routed ? kExtendedEcho : kPlainEcho);
        return built;
      },
      [&](TaskCommand& command) {
        const std::string_view reply = command.read_reply();
        const int classified = classify_echoed_reply(reply, echo);
        if (classified != kOk) return command.set_result(classified);
        // The words of the first frame only; an answer in parts is ended.
        const std::size_t most = routed ? kProgramWordsRouted : kProgramWordsPlain;
        const std::size_t asked = static_cast<std::size_t>(last - first + 1);
        // 40 words asked on a plain read give room for 28.
        const std::size_t room = std::min(most, asked);
        const bool more = announces_more_parts(reply);
        std::string_view data = echoed_data(reply, echo);
        // Data past the words that fit is cut off: 28 words are 112 characters.
        data = data.substr(0, std::min(data.size(), most * kWordChars));
        std::size_t filled = 0;
        const int taken =
            take_words(data, std::span(reinterpret_cast<std::uint16_t*>(words), room), filled);
        // The exchange is ended before a decode failure is returned, so no parts are left waiting.
        if (more) abort_answer(open, station);
        if (taken != kOk) return command.set_result(taken);
        // An answer in one frame carries every word asked for.
        if (!more && filled != room) return command.set_result(kErrBadReply);
        *count = static_cast<std::int32_t>(filled);
        return command.set_result(kOk);
      });
}

}  // namespace plclink

/*
 * Builds memory-card command frames and reads their replies. The exports pass a command text, from
 * "#" on, to card_one_frame or to a specific body. card_frame prefixes "%" and the station text,
 * runs one request through run_single_frame, and applies card_reply_result, which checks the
 * reply's lead mark, its echoed command and its two status digits before any decoder reads fields.
 * card_ic06 runs its own loop over a multi-part answer, asks for each further part with "&", and
 * gathers info bytes into the caller's buffer. card_ic07 changes open.timeout_override for its one
 * call only and then puts it back.
 */
#include "memory_card/card_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "commands/command_template.h"
#include "commands/reply_checks.h"
#include "commands/reply_parsing.h"
#include "devices/hex_fields.h"
#include "plclink/codes.h"

namespace plclink {
namespace {

constexpr char kSuccessMark = '$';
constexpr char kErrorMark = '!';
constexpr std::size_t kStatusDigits = 2;
constexpr std::size_t kModeAt = 7;
constexpr std::size_t kInfoAt = 8;
constexpr std::size_t kEchoChars = 4;  // "IC" and the code
constexpr std::string_view kIc06Echo = "IC06";
constexpr std::int32_t kIc07TimeoutSeconds = 180;

bool fits_kind(char k) {
  const auto value = static_cast<unsigned char>(k);
  return value <= kCardKindMost;
}

bool fits_address(int address) { return address >= 0 && address <= kCardAddressMost; }

}  // namespace

int card_status_result(int status) {
  return status >= 1 && status <= kCardStatusLast ? kCardStatusBase - status : status;
}

CardNameText card_name_text(const unsigned char* name) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  CardNameText out{};
  bool ended = false;
  // Each of the kCardNameBytes bytes becomes two uppercase hex digits. Reading stops at the first
  // NUL and every later byte counts as 0, so a name "AB" gives "4142" followed by "00" pairs.
  for (std::size_t i = 0; i < kCardNameBytes; ++i) {
    const unsigned char byte = ended ? 0 : name[i];
    ended = ended || byte == 0;
    out.text[2 * i] = kDigits[byte >> 4];
    out.text[2 * i + 1] = kDigits[byte & 0xF];
  }
  return out;
}

int card_reply_result(std::string_view reply) {
  // A reply is judged by its first character: "!" goes to the PLC's error code, "$" to its status
  // digits at kCardStatusAt, and anything else, including an empty reply, is kErrBadReply.
  if (reply.empty()) return kErrBadReply;
  if (reply.front() == kErrorMark) return plc_error_result(reply);
  if (reply.front() != kSuccessMark) return kErrBadReply;
  const auto status = decimal_field(reply, kCardStatusAt, kStatusDigits);
  if (!status) return kErrBadReply;
  return card_status_result(static_cast<int>(*status));
}

int card_reply_result(std::string_view reply, std::string_view echo) {
  // Only a "$" reply must repeat the command; a "!" reply never does and goes on to the PLC's
  // error code.
  if (!reply.empty() && reply.front() == kSuccessMark && !echoes(reply, echo)) return kErrBadReply;
  return card_reply_result(reply);
}

std::optional<CardIc0bFields> decode_ic0b(std::string_view reply) {
  // The fields sit at fixed offsets after the status: one hex digit plus a six-digit hex number,
  // three times from position 7, then a last six-digit number at 28. Any field that is missing or
  // not hex rejects the whole reply.
  const auto a = hex_field(reply, 7, 1);
  const auto na = hex_field(reply, 8, 6);
  const auto b = hex_field(reply, 14, 1);
  const auto nb = hex_field(reply, 15, 6);
  const auto c = hex_field(reply, 21, 1);
  const auto nc = hex_field(reply, 22, 6);
  const auto nd = hex_field(reply, 28, 6);
  if (!a || !na || !b || !nb || !c || !nc || !nd) return std::nullopt;
  return CardIc0bFields{static_cast<std::uint8_t>(*a),  static_cast<std::uint8_t>(*b),
                        static_cast<std::uint8_t>(*c),  static_cast<std::int32_t>(*na),
                        static_cast<std::int32_t>(*nb), static_cast<std::int32_t>(*nc),
                        static_cast<std::int32_t>(*nd)};
}

std::optional<CardIc0cFields> decode_ic0c(std::string_view reply) {
  // Two seven-digit decimal numbers sit at 7 and 14, right after the two status digits.
  const auto first = decimal_field(reply, 7, 7);
  const auto second = decimal_field(reply, 14, 7);
  if (!first || !second) return std::nullopt;
  return CardIc0cFields{static_cast<std::int32_t>(*first), static_cast<std::int32_t>(*second)};
}

bool ic03_text(char k1, int a1, char k2, int a2, char k3, int a3, std::span<char> out) {
  if (!fits_kind(k1) || !fits_kind(k2) || !fits_kind(k3) || !fits_address(a1) ||
      !fits_address(a2) || !fits_address(a3)) {
    return false;
  }
  // Each kind takes one hex digit and each address six uppercase ones, 26 characters after
  // "#IC03": kind 1 with address 0x10 gives "1000010".
  const int length = std::snprintf(out.data(), out.size(), "#IC03%x%06X%x%06X%x%06X",
                                   static_cast<unsigned char>(k1), static_cast<unsigned>(a1),
                                   static_cast<unsigned char>(k2), static_cast<unsigned>(a2),
                                   static_cast<unsigned char>(k3), static_cast<unsigned>(a3));
  // snprintf returns the length it needed, so a length as large as the span means the text was
  // cut; that case gives false, as does an encoding error.
  return length > 0 && static_cast<std::size_t>(length) < out.size();
}

// ---------------------------------------------------------------------------
// Bodies.

namespace {

// The command of a card frame's text ("#IC04..."): what its answer repeats.
std::string_view card_echo(const char* command) {
  const std::string_view text(command);
  // Skips the "#" and takes four characters, so "#IC04..." gives "IC04"; an empty command gives an
  // empty echo.
  return text.substr(std::min<std::size_t>(1, text.size()), kEchoChars);
}

// One frame: "%", the station text and the command; the reply by rule C,
// and, for status 0, decode(reply) for the result.
template <typename Decode>
int card_frame(OpenRecord& open, int station, const char* command, Decode&& decode) {
  // The frame text is "%", then the station text, then the command. The decoder runs only when the
  // reply passes rule C with status 0, and its return becomes the call's result.
  return run_single_frame(
      open, station,
      [&](TaskCommand& c) { return c.format_frame("%%%s%s", station_text(station).c_str(), command); },
      [&](TaskCommand& c) {
        const std::string_view reply = c.read_reply();
        const int result = card_reply_result(reply, card_echo(command));
        if (result != kOk) return c.set_result(result);
        return c.set_result(decode(reply));
      });
}

}  // namespace

int card_one_frame(OpenRecord& open, int station, const char* command) {
  // There are no fields to read, so status 0 alone is success.
  return card_frame(open, station, command, [](std::string_view) { return kOk; });
}

int card_ic07(OpenRecord& open, int station) {
  // The card takes long over this one; the caller's own limit comes back.
  const std::int32_t saved = open.timeout_override;
  open.timeout_override = kIc07TimeoutSeconds;
  const int result = card_one_frame(open, station, "#IC07");
  open.timeout_override = saved;
  return result;
}

int card_ic08(OpenRecord& open, int station, int first, int second, unsigned char* out) {
  // A negative end address gives kErrReversedRange. A start outside 0..kCardAddressMost, or an end
  // above it, gives kErrBadArgument. The start is never compared with the end.
  if (second < 0) return kErrReversedRange;
  if (!fits_address(first) || second > kCardAddressMost) return kErrBadArgument;
  char command[32];
  std::snprintf(command, sizeof command, "#IC08%06X%06X", static_cast<unsigned>(first),
                static_cast<unsigned>(second));
  return run_single_frame(
      open, station,
      [&](TaskCommand& c) { return c.format_frame("%%%s%s", station_text(station).c_str(), command); },
      [&](TaskCommand& c) {
        const std::string_view reply = c.read_reply();
        const int result = card_reply_result(reply, "IC08");
        // The digit comes with every "$" reply, whatever the card's status.
        if (!reply.empty() && reply.front() == kSuccessMark && result != kErrBadReply) {
          // Without the digit the reply counts as bad, even when the status was already a card
          // error; `out` is written only once the digit is read.
          const auto digit = hex_field(reply, kCardDataAt, 1);
          if (!digit) return c.set_result(kErrBadReply);
          if (out != nullptr) *out = static_cast<unsigned char>(*digit);
        }
        // The card's status result comes back after the digit is stored, so a card error can
        // arrive with `out` already changed.
        return c.set_result(result);
      });
}

int card_ic0b(OpenRecord& open, int station, CardIc0bFields& out) {
  return card_frame(open, station, "#IC0B", [&](std::string_view reply) {
    const auto fields = decode_ic0b(reply);
    if (!fields) return kErrBadReply;
    out = *fields;
    return kOk;
  });
}

int card_ic0c(OpenRecord& open, int station, CardIc0cFields& out) {
  return card_frame(open, station, "#IC0C", [&](std::string_view reply) {
    const auto fields = decode_ic0c(reply);
    if (!fields) return kErrBadReply;
    out = *fields;
    return kOk;
  });
}

int card_ic06(OpenRecord& open, int station, const unsigned char* name, unsigned char* mode,
              std::int32_t* frames, unsigned char* buffer) {
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  // A failed lock is also kept in open.result before the command records it.
  if (const int locked = command.lock_transaction(); locked != kOk) {
    open.result = locked;
    return command.set_result(locked);
  }
  const CardNameText hex = card_name_text(name);
  command.new_request(station, kRequestOneTry);
  // The head frame carries the 24-character hex name; a text that does not fit gives
  // kErrBadArgument before anything is sent.
  if (!command.format_frame("%%%s#IC06%-24s", station_text(station).c_str(), hex.text)) {
    return command.set_result(kErrBadArgument);
  }

  int result = command.send(REQ_TEXT, 0);
  int frame = 0;
  unsigned mode_digit = 0;
  while (result == kOk) {
    const std::string_view reply = command.read_reply();
    // Whether the card holds further parts decides both how an error reply is treated and whether
    // the loop asks again.
    const bool more = announces_more_parts(reply);
    std::size_t data_at = 0;
    // An error reply that announces more parts is not final here; it falls through to the checks
    // below.
    if (!reply.empty() && reply.front() == kErrorMark && !more) {
      result = plc_error_result(reply);
      break;
    }
    // The head reply repeats "IC06" and carries the status, the mode digit at 7 and info from 8.
    // Later parts echo nothing and keep their info from offset 0.
    if (echoes(reply, kIc06Echo)) {
      result = card_reply_result(reply);
      const auto digit = hex_field(reply, kModeAt, 1);
      // A missing mode digit is an error only when the status was fine; a card error keeps its own
      // code.
      if (result == kOk && !digit) result = kErrBadReply;
      mode_digit = digit.value_or(0);
      data_at = kInfoAt;
    } else if (frame == 0 || (!reply.empty() && reply.front() == kSuccessMark)) {
      // A first reply must be the head frame; no other command's answer
      // may stand in for a frame.
      result = kErrBadReply;
    }
    // Only mode 1 carries info bytes; under any other mode, frames are only counted.
    if (result == kOk && mode_digit == 1) {
      // A frame's bytes are stored whole or not at all, one frame after
      // the other, as far as the buffer goes.
      unsigned char bytes[kCardInfoFrameBytes];
      // Each frame gives kCardInfoFrameBytes bytes as hex pairs; the first bad pair stops the loop
      // and the frame is dropped.
      for (std::size_t i = 0; i < kCardInfoFrameBytes && result == kOk; ++i) {
        const auto byte = hex_field(reply, data_at + 2 * i, 2);
        if (!byte) result = kErrBadReply;
        bytes[i] = static_cast<unsigned char>(byte.value_or(0));
      }
      // Frame n lands at n times kCardInfoFrameBytes. The frame that reaches kCardInfoBufferBytes
      // is cut to what is left, and frames beyond that are read but not stored.
      const std::size_t at = static_cast<std::size_t>(frame) * kCardInfoFrameBytes;
      if (result == kOk && buffer != nullptr && at < kCardInfoBufferBytes) {
        std::memcpy(buffer + at, bytes, std::min(kCardInfoFrameBytes, kCardInfoBufferBytes - at));
      }
    }
    // Every reply read is counted, including a failed one, so *frames can include a bad part.
    ++frame;
    if (!more) break;
    if (result != kOk) {
      abort_answer(open, station);  // the card still holds the rest
      break;
    }
    command.new_request(station, kRequestOneTry);
    // Each further part is requested with "%", the station text and "&".
    command.format_frame("%%%s&", station_text(station).c_str());
    result = command.send(REQ_TEXT, 0);
  }
  // Mode and frame count are written even when the result is an error, so the caller sees how far
  // the answer got.
  if (mode != nullptr) *mode = static_cast<unsigned char>(mode_digit);
  if (frames != nullptr) *frames = frame;
  return command.set_result(result);
}

}  // namespace plclink

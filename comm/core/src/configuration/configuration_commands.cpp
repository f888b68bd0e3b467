// The numbered set of configuration commands: each under the manager's
// transaction lock, the table and range transfers over several frames.
#include "configuration/configuration_commands.h"

#include <cstdio>
#include <span>

#include "commands/command_template.h"
#include "commands/reply_checks.h"
#include "commands/reply_parsing.h"
#include "configuration/configuration_replies.h"
#include "devices/hex_fields.h"
#include "plclink/codes.h"
#include "transfers/continued_write.h"
#include "transfers/transfer_exchange.h"
#include "transfers/transfer_replies.h"

namespace plclink {
namespace {

// Stations 0 to 32 are plain numbers; 170 and 255 are the only others config_station_good admits.
constexpr int kStationsLast = 32;
constexpr int kStationUnit = 170;   // "AA"
constexpr int kStationAll = 255;    // "FF"
// The largest value six hexadecimal digits hold, 16777215.
constexpr std::int64_t kSixDigitsMost = 0xFFFFFF;
// The first part of a "#CG0D" answer echoes the code and the six-digit count, so its words start 1
// + 10 characters in.
constexpr std::size_t kRangeEchoChars = 4 + 6;  // "CG0D" and the count
// Each word travels as four hexadecimal characters.
constexpr std::size_t kWordChars = 4;

StationText config_station_text(int station) {
  return station_text(station, StationNames::with_broadcast);
}

// The frame of a numbered-set command under its lock.
int start_locked(TaskCommand& command, int station) {
  // A failed construction wins first, then a bad station is refused before the lock is tried, so
  // kOk comes back only with the lock held.
  if (command.status() != kOk) return command.status();
  if (!config_station_good(station)) return command.set_result(kErrBadArgument);
  return command.lock_transaction();
}

// The start character and station text that send_continued_write gets as the prefix for its
// frames.
StationText write_prefix(int station) {
  StationText prefix{};
  std::snprintf(prefix.text, sizeof prefix.text, "%c%s", kStartNormal,
                config_station_text(station).c_str());
  return prefix;
}

}  // namespace

// E.g. 32 and 170 pass, 33 and 169 are refused.
bool config_station_good(int station) {
  return (station >= 0 && station <= kStationsLast) || station == kStationUnit ||
         station == kStationAll;
}

// The value is cut to 16 bits first, so 0x12345 is written as the word 0x2345, "4523".
WordText word_text(std::int32_t value) {
  WordText text{};
  write_low_first_word(static_cast<std::uint16_t>(value), text.text);
  return text;
}

// Taking int64 lets a negative int32 and any uint32 be tested without wrapping; -1 and 0x1000000
// both fail.
bool six_digit_value(std::int64_t value) { return value >= 0 && value <= kSixDigitsMost; }

// Order: lock, new request, frame, send, then the written-reply check; a frame that does not fit
// format_frame becomes kErrBadArgument.
int run_config_command(OpenRecord& open, int station, std::string_view text) {
  TaskCommand command(open);
  if (const int started = start_locked(command, station); started != kOk) return started;
  command.new_request(station);
  // "%%" yields a single "%" before the station text; the command text need not be NUL-terminated
  // since its length is passed.
  if (!command.format_frame("%%%s%.*s", config_station_text(station).c_str(),
                            static_cast<int>(text.size()), text.data())) {
    return command.set_result(kErrBadArgument);
  }
  if (command.send(REQ_TEXT, 0) != kOk) return command.result();
  return command.classify_written_reply();
}

int read_config_table(OpenRecord& open, int station, std::int16_t& count, std::int16_t* h1,
                      std::int32_t* h2, std::int32_t* h3, CgEntry* entries) {
  // `count` is the caller's room in `entries`; a negative room is refused and a positive one needs
  // a buffer.
  if (count < 0 || (count > 0 && entries == nullptr)) return kErrBadArgument;
  TaskCommand command(open);
  if (const int started = start_locked(command, station); started != kOk) return started;
  command.new_request(station);
  command.format_frame("%%%s#CG020", config_station_text(station).c_str());
  if (command.send(REQ_TEXT, 0) != kOk) return command.result();
  // The reader writes at most `count` entries into the caller's buffer across all parts.
  ConfigTableReader table({entries, static_cast<std::size_t>(count)});
  auto decode = [&](std::string_view part) { return table.take(part); };
  // The first part comes from the reply just received; fetch_further_parts asks for the others
  // with the same decoder, and end_refused_exchange then runs for the station.
  take_part(command, decode);
  fetch_further_parts(command, station, decode, [] {}, kStartNormal, 0,
                      StationNames::with_broadcast);
  end_refused_exchange(command, station);
  if (command.result() != kOk) return command.result();
  // An exchange that ended without error but before the table was whole is still a bad reply.
  if (!table.complete()) return command.set_result(kErrBadReply);
  // Only on success is `count` replaced by the number of entries read, and the optional headers
  // written.
  count = static_cast<std::int16_t>(table.count());
  if (h1 != nullptr) *h1 = static_cast<std::int16_t>(table.header1());
  if (h2 != nullptr) *h2 = static_cast<std::int32_t>(table.header2());
  if (h3 != nullptr) *h3 = static_cast<std::int32_t>(table.header3());
  return command.result();
}

int read_config_record(OpenRecord& open, int station, CgEntry& record) {
  TaskCommand command(open);
  if (const int started = start_locked(command, station); started != kOk) return started;
  command.new_request(station);
  command.format_frame("%%%s#CG021%s", config_station_text(station).c_str(),
                       word_text(record.first).c_str());
  if (command.send(REQ_TEXT, 0) != kOk) return command.result();
  // The record is decoded only from a reply that classify_reply accepts; a reply it cannot decode
  // leaves `record` untouched.
  if (command.classify_reply() != kOk) return command.result();
  const auto decoded = decode_config_record(command.data());
  if (!decoded) return command.set_result(kErrBadReply);
  record = *decoded;
  return command.result();
}

int read_config_fields(OpenRecord& open, int station, std::int16_t* a, char* b, std::int16_t* c,
                       char* d, char* e) {
  TaskCommand command(open);
  if (const int started = start_locked(command, station); started != kOk) return started;
  // Only this read chooses the long start character, for stations that take long frames; the
  // others always start with "%".
  const char start = station_takes_long_frames(open, station) ? kStartLong : kStartNormal;
  command.new_request(station);
  command.format_frame("%c%s#CG022", start, config_station_text(station).c_str());
  if (command.send(REQ_TEXT, 0) != kOk) return command.result();
  if (command.classify_reply() != kOk) return command.result();
  const auto fields = decode_config_fields(command.data());
  if (!fields) return command.set_result(kErrBadReply);
  if (a != nullptr) *a = fields->a;
  if (b != nullptr) *b = static_cast<char>(fields->b);
  if (c != nullptr) *c = static_cast<std::int16_t>(fields->c);
  if (d != nullptr) *d = static_cast<char>(fields->d);
  if (e != nullptr) *e = static_cast<char>(fields->e);
  return command.result();
}

int write_config_range(OpenRecord& open, int station, int a, int b, std::uint32_t n,
                       const std::int16_t* values) {
  // Checked before the lock: `b` and `n` are written with %06X and must fit six digits.
  if (!six_digit_value(b) || !six_digit_value(n) || (n > 0 && values == nullptr)) {
    return kErrBadArgument;
  }
  TaskCommand command(open);
  if (const int started = start_locked(command, station); started != kOk) return started;
  // The write asks for kRequestOneTry, unlike the reads of this file.
  command.new_request(station, kRequestOneTry);
  command.format_frame("%%%s#CG09%s%06X%06X", config_station_text(station).c_str(),
                       word_text(a).c_str(), static_cast<unsigned>(b), n);
  std::size_t sent = 0;
  auto fill = [&](TaskCommand& frame) {
    // plan_frame sizes how many of the n - sent words still fit after the frame's present data,
    // with always_more as the tail rule.
    const FramePlan plan =
        plan_frame(frame.data().size(), n - sent, kWordChars, FrameTail::always_more);
    // A frame is good when it carries at least one word or nothing is left, so a write of n 0
    // sends its first frame with no words; no room while words remain fails.
    FrameFill filled{plan.values > 0 || sent == n, plan.more};
    for (std::size_t i = 0; i < plan.values && filled.ok; ++i) {
      // A failing append ends the loop and marks the frame bad.
      filled.ok = frame.append_frame("%s", word_text(values[sent + i]).c_str());
    }
    // The next frame begins after the words this plan counted.
    sent += plan.values;
    return filled;
  };
  ContinuedWrite write;
  write.station = station;
  // The last callback does nothing here; the list set's write clears its list at that point.
  return send_continued_write(command, write, write_prefix(station).c_str(), fill, [] {});
}

int read_config_range(OpenRecord& open, int station, int a, int b, std::uint32_t& n,
                      std::int16_t* values) {
  if (!six_digit_value(b) || !six_digit_value(n) || (n > 0 && values == nullptr)) {
    return kErrBadArgument;
  }
  TaskCommand command(open);
  if (const int started = start_locked(command, station); started != kOk) return started;
  command.new_request(station);
  command.format_frame("%%%s#CG0D%s%06X%06X", config_station_text(station).c_str(),
                       word_text(a).c_str(), static_cast<unsigned>(b), n);
  if (command.send(REQ_TEXT, 0) != kOk) return command.result();
  // Never more words than were asked for.
  const std::uint32_t asked = n;
  // The caller's int16 buffer is seen as uint16 words, limited to the number asked for.
  std::span<std::uint16_t> out(reinterpret_cast<std::uint16_t*>(values), asked);
  std::size_t filled = 0;
  bool first_part = true;
  auto decode = [&](std::string_view part) {
    std::size_t at = 0;
    // Only the first part carries the echo and count: with 10 asked and a count of 4, `n` becomes
    // 4, the span shrinks to 4 words and the words are read from character 11; a count of 11 gives
    // kErrReplyTooLong.
    if (first_part) {
      first_part = false;
      const auto count = decode_range_count(part);
      if (!count) return kErrBadReply;
      if (*count > asked) return kErrReplyTooLong;
      n = *count;
      out = out.first(*count);
      at = 1 + kRangeEchoChars;
    } else if (!answer_part_data_at(part, false, {})) {
      return kErrBadReply;
    }
    // take_words appends to `out` from `filled`, so the words of all parts end up in order.
    return take_words(part_data(part, at), out, filled);
  };
  take_part(command, decode);
  fetch_further_parts(command, station, decode, [] {}, kStartNormal, 0,
                      StationNames::with_broadcast);
  end_refused_exchange(command, station);
  // A clean exchange that brought fewer words than the announced count is a bad reply.
  if (command.result() == kOk && filled != out.size()) return command.set_result(kErrBadReply);
  return command.result();
}

}  // namespace plclink

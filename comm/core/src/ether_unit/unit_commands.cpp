#include "ether_unit/unit_commands.h"

#include <algorithm>
#include <cstdio>

#include "commands/command_template.h"
#include "commands/reply_checks.h"
#include "commands/reply_parsing.h"
#include "devices/hex_fields.h"
#include "plclink/codes.h"

namespace plclink {
namespace {

constexpr int kStationLastNumbered = 99;
constexpr std::int32_t kUnitAddressMost = 0xFFFFFF;
constexpr std::int32_t kUnitCountMost = 999999;  // six decimal digits
constexpr std::size_t kValueAt = 5;
constexpr std::size_t kValueChars = 6;
constexpr std::size_t kDataAt = 11;
constexpr std::size_t kEchoChars = 4;   // "ETRD", "ETWD", "ETRT"; "FW" has two
constexpr int kSpaceM = 1;

char space_letter(char space) { return space == kSpaceM ? 'M' : 'B'; }

bool fits_address(int address) { return address >= 0 && address <= kUnitAddressMost; }

// The frame's head: "<", the station, the command and, for the memory
// commands, the space letter and the address.
std::optional<std::string> memory_head(int station, const char* command, char space, int address) {
  auto head = unit_frame_head(station);
  if (!head || !fits_address(address)) return std::nullopt;
  char fields[32];
  std::snprintf(fields, sizeof fields, "%s%c%0*X", command, space_letter(space), 6,
                static_cast<unsigned>(address));
  return *head + fields;
}

// What a unit command takes from the unit's answer.
enum class AnswerUse {
  none,         // it asks for none: the request carries the no-reply flag
  result_only,  // rule T's result
  data,         // rule T's result, then data that only an answer carries
};

// One exchange under the task mutex and the transaction lock. `decode`
// runs on a reply that rule T passed and that repeats the frame's command.
// A command that asks for no answer ends with the send's result, and so
// does one that only commands, sent to every unit ("FF"), which nobody
// answers; one that wants data from an answer gets an empty reply then
// (-10099), its outputs untouched.
template <typename Decode>
int run_unit_frame(OpenRecord& open, int station, std::string_view frame, AnswerUse answer,
                   Decode&& decode) {
  const FrameEcho echo = frame_echo(frame, kEchoChars);
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  if (const int locked = command.lock_transaction(); locked != kOk) {
    return command.set_result(locked);
  }
  command.new_request(station, answer == AnswerUse::none ? kRequestNoReply : 0);
  if (!command.format_frame("%.*s", static_cast<int>(frame.size()), frame.data())) {
    return command.set_result(kErrBadArgument);
  }
  if (command.send() != kOk) return command.result();
  if (answer == AnswerUse::none) return command.result();
  if (answer == AnswerUse::result_only && command.sent_to_every_station()) {
    return command.result();
  }
  if (const int classified = classify_echoed_response(command, echo); classified != kOk) {
    return classified;
  }
  return command.set_result(decode(command.data()));
}

int no_decoding(std::string_view) { return kOk; }

}  // namespace

std::optional<std::string> unit_frame_head(int station) {
  StationNames names = StationNames::with_broadcast;
  if (station < 0 || (station > kStationLastNumbered && station != 170 && station != 255)) {
    return std::nullopt;
  }
  return std::string("<") + station_text(station, names).c_str();
}

std::string etwd_frame(int station, char space, int address, std::span<const std::uint8_t> data,
                       int& sent) {
  sent = 0;
  const auto head = memory_head(station, "#ETWD", space, address);
  if (!head || data.size() > static_cast<std::size_t>(kUnitCountMost)) return {};
  char count_field[16];
  std::snprintf(count_field, sizeof count_field, "%0*d", 6, static_cast<int>(data.size()));
  std::string frame = *head + count_field;
  const std::size_t fit = (kEtwdFrameMost - frame.size()) / 2;
  const std::size_t put = std::min(fit, data.size());
  if (put < data.size()) {
    std::snprintf(count_field, sizeof count_field, "%0*d", 6, static_cast<int>(put));
    frame.replace(head->size(), 6, count_field);
  }
  for (std::size_t i = 0; i < put; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%0*X", 2, data[i]);
    frame += pair;
  }
  sent = static_cast<int>(put);
  return frame;
}

std::optional<std::int32_t> unit_reply_value(std::string_view reply) {
  const auto value = hex_field(reply, kValueAt, kValueChars);
  if (!value) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

std::optional<std::string> unit_reply_data(std::string_view reply, std::size_t most) {
  const std::string_view data = part_data(reply, kDataAt);
  std::string bytes;
  for (std::size_t at = 0; at + 2 <= data.size() && bytes.size() < most; at += 2) {
    const auto byte = hex_field(data, at, 2);
    if (!byte) return std::nullopt;
    bytes += static_cast<char>(*byte);
  }
  return bytes;
}

std::optional<UnitStatus> decode_unit_status(std::string_view reply) {
  const auto s1 = hex_field(reply, 5, 1);
  const auto s2 = hex_field(reply, 6, 4);
  const auto s3 = hex_field(reply, 10, 6);
  const auto s4 = hex_field(reply, 16, 6);
  const auto s5 = hex_field(reply, 34, 2);
  const auto s6 = hex_field(reply, 36, 2);
  if (!s1 || !s2 || !s3 || !s4 || !s5 || !s6) return std::nullopt;
  return UnitStatus{static_cast<std::uint8_t>(*s1), static_cast<std::int16_t>(*s2),
                    static_cast<std::int32_t>(*s3), static_cast<std::int32_t>(*s4),
                    static_cast<std::uint8_t>(*s5), static_cast<std::uint8_t>(*s6)};
}

int unit_abort(OpenRecord& open, int station) {
  const auto head = unit_frame_head(station);
  if (!head) return kErrBadArgument;
  return run_unit_frame(open, station, *head + "#ETAB", AnswerUse::none, no_decoding);
}

int unit_fw(OpenRecord& open, int station) {
  const auto head = unit_frame_head(station);
  if (!head) return kErrBadArgument;
  return run_unit_frame(open, station, *head + "#FW", AnswerUse::result_only, no_decoding);
}

int unit_read(OpenRecord& open, int station, char space, int address, int count,
              unsigned char* buffer, std::int32_t* read, std::int32_t* value) {
  const auto frame = memory_head(station, "#ETRD", space, address);
  if (!frame || count < 0) return kErrBadArgument;
  return run_unit_frame(open, station, *frame, AnswerUse::data, [&](std::string_view reply) {
    const auto next = unit_reply_value(reply);
    const auto data = unit_reply_data(reply, static_cast<std::size_t>(count));
    if (!next || !data) return kErrBadReply;
    std::copy(data->begin(), data->end(), buffer);
    if (read != nullptr) *read = static_cast<std::int32_t>(data->size());
    if (value != nullptr) *value = *next;
    return kOk;
  });
}

int unit_status(OpenRecord& open, int station, UnitStatus& out) {
  const auto head = unit_frame_head(station);
  if (!head) return kErrBadArgument;
  const std::string frame = *head + "#ETRT";
  return run_unit_frame(open, station, frame, AnswerUse::data, [&](std::string_view reply) {
    const auto status = decode_unit_status(reply);
    if (!status) return kErrBadReply;
    out = *status;
    return kOk;
  });
}

int unit_write(OpenRecord& open, int station, char space, int address, int count,
               const unsigned char* data, std::int32_t* sent, std::int32_t* value) {
  if (count < 0) return kErrBadArgument;
  int put = 0;
  const std::string frame =
      etwd_frame(station, space, address, {data, static_cast<std::size_t>(count)}, put);
  if (frame.empty()) return kErrBadArgument;
  if (!task_is_open(open)) return kErrTaskNotOpen;
  // The caller learns how much went out even when the exchange fails.
  if (sent != nullptr) *sent = put;
  return run_unit_frame(open, station, frame, AnswerUse::data, [&](std::string_view reply) {
    const auto next = unit_reply_value(reply);
    if (!next) return kErrBadReply;
    if (value != nullptr) *value = *next;
    return kOk;
  });
}

}  // namespace plclink

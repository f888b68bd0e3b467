// The link-unit commands and the link information reads.
#include <cstring>

#include "commands/command_template.h"
#include "commands/reply_checks.h"
#include "commands/reply_parsing.h"
#include "network/network_commands.h"
#include "network/network_replies.h"
#include "network/value_list.h"
#include "numbered/tool_commands.h"
#include "numbered/tool_replies.h"
#include "plclink/blocks.h"
#include "plclink/codes.h"

namespace plclink {
namespace {

constexpr int kNetworkHFirst = 1;
constexpr int kNetworkHLast = 64;
constexpr int kStationUnits = 170;
constexpr int kInfoCapacityLeast = 7;  // three header slots and one unit
constexpr int kInfoFirstFill = 5;

bool network_h_station(int station) {
  return (station >= kNetworkHFirst && station <= kNetworkHLast) || station == kStationUnits;
}

// Copies the reply text with its NUL (at most the 2050 bytes read).
void copy_reply_text(TaskCommand& command, char* out) {
  const std::string_view text = command.data();
  const std::size_t length = std::min(text.size(), kReplyReadSize - 1);
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

}  // namespace

int read_unit_text(OpenRecord& open, int station, bool address_read, int a, int b, char* out) {
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  command.new_request(station, kRequestOneTry);
  // Only network-H units answer these; another station would get a
  // request without a frame.
  if (!network_h_station(station)) return command.set_result(kErrBadArgument);
  const StationText text = station_text(station, StationNames::with_unit);
  if (address_read) {
    command.format_frame("%%%s#LA", text.c_str());
    if (const int locked = command.lock_transaction(); locked != kOk) return locked;
  } else {
    command.format_frame("%%%s#MH00%02X%02X", text.c_str(), static_cast<unsigned>(a) & 0xFFFFu,
                         static_cast<unsigned>(b) & 0xFFFFu);
  }
  if (command.send() != kOk) return command.result();
  // The text goes to the caller as it came; only this frame's answer is
  // a success.
  const int result = classify_echoed_response(command, address_read ? "LA" : "MH");
  copy_reply_text(command, out);
  return result;
}

int read_unit_bytes(OpenRecord& open, int station, const char* unit_command, std::size_t at,
                    std::span<std::uint8_t> out, ByteCount count) {
  FrameEcho echo;
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        const bool built = task.format_frame(
            "%%%s%s", station_text(station, StationNames::unit_at_1000).c_str(), unit_command);
        echo = frame_echo(task.data(), kPlainEcho);
        return built;
      },
      [&](TaskCommand& task) {
        return decode_echoed_reply(task, echo, [&](std::string_view reply) {
          return decode_hex_bytes(reply, at, out, count) ? kOk : kErrBadReply;
        });
      });
}

int run_unit_setting(OpenRecord& open, int station, const char* unit_command) {
  ToolFrame frame;
  frame.names = StationNames::unit_at_1000;
  return run_tool_command(open, station, unit_command, frame);
}

int read_link_info(OpenRecord& open, int station, int link, ValueList* list) {
  ValueListWriter writer(list);
  FrameEcho echo;  // "39" and the unit
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        const auto field = static_cast<unsigned>(link) & 0xFFu;
        const bool built =
            writer.usable() &&
            task.format_frame("%%%s#39%02X%02X", station_text(station).c_str(), field, field);
        echo = frame_echo(task.data(), kLinkBytesEcho);
        return built;
      },
      [&](TaskCommand& task) {
        const int classified = classify_echoed_response(task, echo);
        const std::string_view reply = task.data();
        if (classified == kErrBadReply || reply.empty() || reply.front() != '$') {
          return classified;
        }
        const auto values = decode_link_bytes(reply);
        if (!values) return task.set_result(kErrBadReply);
        for (const std::uint8_t value : *values) {
          if (const int stored = writer.append(value); stored != kOk) return task.set_result(stored);
        }
        return classified;
      });
}

int read_link_info_parts(OpenRecord& open, int station, ValueList* list) {
  ValueListWriter writer(list);
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  // The units' values follow from slot 5 on, after the three header
  // values; a fill index below it would never advance.
  if (!writer.usable(kInfoFirstFill) || writer.capacity() < kInfoCapacityLeast) {
    return command.set_result(kErrBadArgument);
  }
  command.new_request(station);
  command.format_frame("%%%s#EX003400", station_text(station).c_str());
  if (const int locked = command.lock_transaction(); locked != kOk) return locked;
  if (command.send(REQ_TEXT, 0) != kOk) return command.result();
  bool first = true;
  auto decode = [&](std::string_view part) {
    const int decoded = decode_link_info_part(part, first, writer);
    first = false;
    return decoded == kMoreFrames ? kOk : decoded;
  };
  take_part(command, decode);
  fetch_further_parts(command, station, decode, [&] { writer.clear_values(); });
  // A full list stops the read while the unit still holds parts: end them,
  // so that the station takes its next command.
  if (command.result() == kErrBadArgument && announces_more_parts(command.data())) {
    const int full = command.result();
    abort_answer(open, station);
    return command.set_result(full);
  }
  return command.result();
}

}  // namespace plclink

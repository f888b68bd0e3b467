/*
 * Runs the basic commands behind the exports. The contact write and the route switch go through
 * run_single_frame with a build step and a reply step. The mode change, the caller-frame
 * pass-through and the manager requests (received data, board timer, PC link) drive a TaskCommand
 * themselves: check its status, start a new request, fill it, send, then classify or copy the
 * reply. Each function returns a result code, usually the one TaskCommand recorded.
 */
#include "numbered/basic_commands.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "commands/command_template.h"
#include "commands/reply_parsing.h"
#include "devices/device_names.h"
#include "numbered/tool_commands.h"
#include "platform/clock.h"
#include "plclink/blocks.h"
#include "plclink/codes.h"
#include "plclink/numbered.h"
#include "plclink/transport.h"
#include "transport/replay_table.h"

namespace plclink {
namespace {

// Station 255 gets the broadcast station text, and its reply step returns the send result without
// reading any answer.
constexpr int kStationEvery = 255;  // "FF": every station writes, none answers
constexpr std::uint32_t kModePauseMs = 100;
constexpr std::size_t kCheckCodeAndCr = 3;
constexpr std::size_t kCheckCodeChars = 2;
constexpr std::size_t kTimerBytes = 2;

// These kinds send their number as four decimal digits. Every other kind sends the word number in
// three decimal digits plus the bit as one hex digit: number 37 becomes "002" and "5".
bool numbered_in_decimal(int kind) {
  return kind == kDeviceT || kind == kDeviceC || kind == kDeviceE;
}

}  // namespace

int write_one_contact(OpenRecord& open, int station, int kind, int number, int value) {
  const char* letter = area_letter(kind);
  const bool every_station = station == kStationEvery;
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        // A kind with no area letter refuses to build, so nothing is formatted.
        if (letter == nullptr) return false;
        const StationText text =
            every_station ? station_text(station, StationNames::with_broadcast) : station_text(station);
        // Any nonzero value writes contact state 1.
        const int digit = value != 0 ? 1 : 0;
        if (numbered_in_decimal(kind)) {
          return task.format_frame("%%%s#WCS%s%04d%d", text.c_str(), letter, number, digit);
        }
        return task.format_frame("%%%s#WCS%s%03d%X%d", text.c_str(), letter, number / 16,
                                 static_cast<unsigned>(number % 16), digit);
      },
      [&](TaskCommand& task) {
        // Every station takes the write and none answers.
        if (every_station) return task.result();
        return task.decode_reply([](std::string_view) { return kOk; });
      });
}

int set_plc_mode(OpenRecord& open, int station, int mode) {
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  command.new_request(station);
  // Mode 1 sends 'R'; every other mode sends 'P'.
  command.format_frame("%%%s#RM%c", station_text(station).c_str(), mode == 1 ? 'R' : 'P');
  if (command.send() != kOk) return command.result();
  // The reply is classified before the pause, and the pause runs even when the reply is an error.
  const int result = command.classify_reply();
  // The PLC needs a moment after a mode change; the task's next command
  // waits for the task mutex, which is held through the pause.
  platform::sleep_ms(kModePauseMs);
  return result;
}

int switch_route(OpenRecord& open, bool on) {
  // The frame goes to the routing unit only while a routing route is set; otherwise it goes to
  // station 0.
  const int station = open.routing_route != 0 ? open.routing_unit : 0;
  return run_single_frame(
      open, station,
      [&](TaskCommand& task) {
        // The route kind goes as four hex digits, then on/off as four decimal digits: "0001" or
        // "0000".
        return task.format_frame("%%%s#PT00%04X%04d", station_text(station).c_str(),
                                 static_cast<unsigned>(open.route_kind), on ? 1 : 0);
      },
      [](TaskCommand& task) { return task.classify_reply(); });
}

int set_extended_route(OpenRecord& open, bool on) {
  // With no routing route there is nothing to switch, and nothing is sent.
  if (open.routing_route == 0) return kOk;
  // Always station 0: on selects the stored routing route, off selects route 0.
  return select_route(open, 0, on ? open.routing_route : 0);
}

// Example: "%01#RCSX0000" followed by a two-character check code and CR keeps everything but the
// last three characters. A non-route frame with "&" keeps the text up to its check code, drops
// that code and what follows "&", and puts the "&" back.
bool pass_through_text(const char* frame, bool route, char (&text)[sizeof RequestRecord::data]) {
  const std::size_t length = ::strnlen(frame, sizeof text);
  // A frame with no terminator inside the request area is refused, so room always remains for the
  // terminator.
  if (length >= sizeof text) return false;
  const std::string_view whole(frame, length);
  std::size_t keep = 0;
  bool continued = false;
  const std::size_t more = whole.find('&');
  if (!route && more != std::string_view::npos) {
    // The check code stands before the "&", which stays.
    if (more < kCheckCodeChars) return false;
    keep = more - kCheckCodeChars;
    continued = true;
  } else {
    if (length < kCheckCodeAndCr) return false;
    keep = length - kCheckCodeAndCr;
  }
  if (keep == 0) return false;  // nothing but a check code
  // Zeroing first leaves a terminator after the kept text, and after the re-added "&".
  std::memset(text, 0, sizeof text);
  whole.copy(text, keep);
  if (continued) text[keep] = '&';
  return true;
}

int send_caller_frame(OpenRecord& open, int station, std::uint32_t flags, const char* frame,
                      char* reply) {
  // Nothing is sent and the reply buffer is not touched.
  if (runs_without_manager(open)) return kOk;
  if (frame == nullptr || frame[0] == '\0') return kErrEmptyFrame;
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  const bool route = (flags & kSendRecRoute) != 0;
  // A null reply buffer marks the request as needing no answer.
  command.new_request(station, reply == nullptr ? kRequestNoReply : 0);
  if (!pass_through_text(frame, route, command.request().data)) {
    return command.set_result(kErrBadArgument);
  }
  // A continued frame's answer parts may begin with data.
  const bool after_continuation = is_continuation_frame(command.data());
  if (command.send(route ? REQ_ROUTE : REQ_TEXT) != kOk) {
    return command.result();
  }
  if (reply == nullptr) return command.result();
  // Nobody answers a frame to every station: it ends as a write does.
  if (command.sent_to_every_station()) {
    // The caller's reply is still zeroed for kReplyReadSize bytes, so it never holds stale text.
    std::memset(reply, 0, kReplyReadSize);
    return command.result();
  }
  const std::string_view answer = command.read_reply();
  // The whole reply area is copied, so the caller's buffer must hold kReplyReadSize bytes.
  std::memcpy(reply, command.request().data, kReplyReadSize);
  return command.set_result(classify_response(answer, after_continuation, kOk));
}

int read_received_data(OpenRecord& open, std::span<char> out) {
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  command.new_request(0, kRequestReceivedData);
  if (command.send(REQ_RECDATA) != kOk) return command.result();
  // At most kReplyReadSize bytes are read, fewer when the caller's span is shorter.
  const std::size_t count = std::min(out.size(), kReplyReadSize);
  QorInterGetData(open.task_number, static_cast<std::int32_t>(count), out.data());
  return command.result();
}

int set_board_timer(OpenRecord& open) {
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  command.new_request(0);
  // The first two bytes of text1 are sent as the timer word; the send result is returned directly.
  std::memcpy(command.request().data, open.text1, kTimerBytes);
  command.request().data_length = kTimerBytes;
  return command.send(REQ_BOARD_TIMER);
}

int read_pc_link(OpenRecord& open, std::span<char> relays, std::span<char> registers) {
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  command.new_request(0);
  if (command.send(REQ_PCLINK) != kOk) return command.result();
  const int copied = QorInterGetPcLink(open.task_number, static_cast<std::int32_t>(relays.size()),
                                       relays.data(), static_cast<std::int32_t>(registers.size()),
                                       registers.data());
  // A negative copy result replaces the request's result; otherwise the send's result stands.
  return copied < 0 ? command.set_result(copied) : command.result();
}

}  // namespace plclink

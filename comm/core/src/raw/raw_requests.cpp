/*
 * Sends raw data through a TaskCommand and reads back the answer the manager stores. dev_send_data
 * and p3_send_message send a caller's text as a formatted frame and copy back a text reply.
 * dulmo_send_data sends bytes, preceded, when the record names a route, by a routing head built
 * from the record's route fields, the manager's next frame sequence number and, when needed, the
 * station's extended status. Its answer is then cut from the reply either after the answer head up
 * to the unescaped CR or by the leading length. Each body checks the command's status, builds a
 * new request, sends it and reads the reply into the request's own data area.
 */
#include "raw/raw_requests.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "commands/command_template.h"
#include "commands/status_reads.h"
#include "plclink/codes.h"
#include "plclink/transport.h"
#include "records/fixed_text.h"
#include "records/frame_sequence.h"
#include "records/shared_blocks.h"

namespace plclink {
namespace {

constexpr char kEsc = 0x1B;
constexpr char kCr = '\r';
constexpr std::size_t kAnswerLengthBytes = 2;
constexpr std::size_t kCheckCodeChars = 2;
constexpr std::size_t kShortAnswerHead = 27;
constexpr std::size_t kLongAnswerHead = 39;
constexpr std::uint8_t kExtendedKindPlain = 1;
constexpr std::uint16_t kRouteWordPlain = 0x8000;
constexpr std::uint16_t kRouteWordOther = 0x8001;
constexpr int kStationOnLine = 0;

// 0x8000 only when a status was read and its extended kind is 1; a null status gives 0x8001.
std::uint16_t route_word(const PlcStatus* status) {
  return status != nullptr && status->ext_kind == kExtendedKindPlain ? kRouteWordPlain
                                                                     : kRouteWordOther;
}

// The record's flag bits that its raw requests carry.
std::uint16_t copied_flags(const OpenRecord& open, std::uint16_t bits) {
  return static_cast<std::uint16_t>(open.flags & bits);
}

}  // namespace

// Only a destination route without a routing route skips the status read; that is also the one
// header in routed_head that does not use the route word.
bool route_needs_status(const OpenRecord& open) {
  return open.routing_route != 0 || open.dest_route == 0;
}

RoutedHead routed_head(const OpenRecord& open, const PlcStatus* status, std::uint16_t sequence) {
  char header[96];
  RoutedHead head;
  const unsigned route_kind = open.route_kind;
  // Neither route gives the short header and a 27-character answer head; for sequence 12 it ends
  // "0012#".
  if (open.routing_route == 0 && open.dest_route == 0) {
    std::snprintf(header, sizeof header, "08EE%04X48EE%04X%04d#", route_kind, route_word(status),
                  sequence);
    head.answer_head = kShortAnswerHead;
  } else if (open.routing_route == 0) {
    std::snprintf(header, sizeof header, "18%02d%04X0101%02d58%02d%04X000101%04d#",
                  open.line_word3, route_kind, open.dest_route, open.port_number,
                  static_cast<unsigned>(open.line_word2), sequence);
    head.answer_head = kLongAnswerHead;
  } else {
    std::snprintf(header, sizeof header, "18%02d%04X0001%02d58%02d%04X0001%02d%04d#",
                  open.dest_unit, route_kind, open.dest_route, open.routing_unit,
                  route_word(status), open.routing_route, sequence);
    head.answer_head = kLongAnswerHead;
  }
  // The head is "<F2", the header, ESC, then "CY".
  head.text = std::string("<F2") + header + kEsc + "CY";
  return head;
}

std::optional<std::span<const std::uint8_t>> unrouted_answer(std::span<const std::uint8_t> reply) {
  if (reply.size() < kAnswerLengthBytes) return std::nullopt;
  // Low byte first: bytes 0x05 0x00 mean 5 answer bytes after the two-byte length.
  const std::size_t length = reply[0] | reply[1] << 8;
  // Compared with what the reply holds beyond the two length bytes, so no sum can overflow.
  if (length > reply.size() - kAnswerLengthBytes) return std::nullopt;
  return reply.subspan(kAnswerLengthBytes, length);
}

std::optional<std::span<const std::uint8_t>> routed_answer(std::span<const std::uint8_t> reply,
                                                           std::size_t answer_head) {
  // Starts at least at 1 so that reply[at - 1] exists, and looks for the first CR not preceded by
  // ESC.
  for (std::size_t at = std::max<std::size_t>(answer_head, 1); at < reply.size(); ++at) {
    if (reply[at] != kCr || reply[at - 1] == kEsc) continue;
    if (at < answer_head + kCheckCodeChars) return std::nullopt;
    // The two check characters before the CR are dropped: head 27 and CR at 35 give bytes 27 to
    // 32, six in all.
    return reply.subspan(answer_head, at - answer_head - kCheckCodeChars);
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Bodies.

int dev_send_data(OpenRecord& open, int station, const char* text, char* out) {
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  // Only these two bits of the record's flags go into a raw text request.
  std::uint16_t flags = copied_flags(open, kOpenFlagCopy3 | kOpenFlagCopy4);
  if (out == nullptr) flags |= kRequestNoReply;
  int request_station = station;
  // The two special station values both send to station 0; unframed also adds raw-station-minus-1,
  // and any other value is sent as given.
  if (station == kRawStationUnframed) {
    flags |= kRequestRawStationMinus1 | kRequestOneTry;
    request_station = kStationOnLine;
  } else if (station == kRawStationOneTry) {
    flags |= kRequestOneTry;
    request_station = kStationOnLine;
  }
  // A null or empty text makes a receive-only request and formats no frame.
  const bool has_text = text != nullptr && text[0] != '\0';
  if (!has_text) flags |= kRequestReceiveOnly;
  command.new_request(request_station, flags);
  if (has_text && !command.format_frame("%s", text)) return command.set_result(kErrBadArgument);

  if (command.send(REQ_RAW) != kOk || out == nullptr) return command.result();
  // The reply overwrites the request's data area that held the sent frame.
  const int copied = QorInterGetData(command.task(), kReplyReadSize, command.request().data);
  if (copied < 0) return command.set_result(copied);
  // A reply that fills the area has no NUL of its own: it ends one short.
  const std::string_view reply = fixed_text(command.request().data, kRawAnswerBytes - 1);
  std::memcpy(out, reply.data(), reply.size());
  out[reply.size()] = '\0';
  return command.result();
}

int dulmo_send_data(OpenRecord& open, std::span<const std::uint8_t> data, unsigned char* out,
                    std::int16_t* out_length) {
  TaskCommand command(open);
  if (command.status() != kOk) return command.status();
  std::uint16_t flags = static_cast<std::uint16_t>(
      kRequestRawStationMinus1 | kRequestOneTry |
      copied_flags(open, kOpenFlagCopy3 | kOpenFlagCopy4 | kOpenFlagCopy12));
  if (out == nullptr) flags |= kRequestNoReply;

  // kRouteNone sends the bytes bare, with an empty head and a zero answer head.
  const bool routed = open.route_kind != kRouteNone;
  RoutedHead head;
  if (routed) {
    PlcStatus status{};
    const bool needs_status = route_needs_status(open);
    if (needs_status) {
      // The status is read before the sequence is advanced, so a failed read leaves the manager's
      // number as it was.
      const int read = read_extended_status(open, kStationOnLine, status);
      if (read != kOk) return command.set_result(read);
    }
    ManagerBlock* block = manager_block(open.manager_index);
    if (block == nullptr) return command.set_result(kErrTaskNotOpen);
    // The manager's shared sequence advances before the size check below, so a refused send still
    // uses up a number.
    head = routed_head(open, needs_status ? &status : nullptr, advance_frame_sequence(*block));
  }
  command.new_request(kStationOnLine, flags);
  RequestRecord& request = command.request();
  // Head and data together must fit the request area.
  if (head.text.size() + data.size() > sizeof request.data) {
    return command.set_result(kErrBadArgument);
  }
  std::memcpy(request.data, head.text.data(), head.text.size());
  if (!data.empty()) std::memcpy(request.data + head.text.size(), data.data(), data.size());
  request.data_length = static_cast<std::int16_t>(head.text.size() + data.size());

  if (command.send(routed ? REQ_ROUTED_RAW : REQ_RAW_DATA) != kOk || out == nullptr) {
    return command.result();
  }
  const int copied = QorInterGetData(command.task(), kReplyReadSize, request.data);
  if (copied < 0) return command.set_result(copied);
  // The span covers kReplyReadSize bytes whatever count QorInterGetData returned.
  const std::span<const std::uint8_t> reply(reinterpret_cast<const std::uint8_t*>(request.data),
                                            kReplyReadSize);
  const auto answer = routed ? routed_answer(reply, head.answer_head) : unrouted_answer(reply);
  // Each path has its own error code: kErrBadReply for routed replies, kErrReplyTooLong for
  // unrouted ones.
  if (!answer) return command.set_result(routed ? kErrBadReply : kErrReplyTooLong);
  // out must hold the whole answer; its length is written back as a 16-bit value.
  if (!answer->empty()) std::memcpy(out, answer->data(), answer->size());
  if (out_length != nullptr) *out_length = static_cast<std::int16_t>(answer->size());
  return command.result();
}

int p3_send_message(OpenRecord& open, int station, const char* text, char* out) {
  // An empty text is refused before any command is made, unlike dev_send_data, which turns it into
  // a receive-only request.
  if (text == nullptr || text[0] == '\0') return kErrEmptyFrame;
  // The only body here whose command is created with Mutex::skip.
  TaskCommand command(open, TaskCommand::Mutex::skip);
  if (command.status() != kOk) return command.status();
  command.new_request(station, out == nullptr ? kRequestNoReply : 0);
  if (!command.format_frame("%s", text)) return command.set_result(kErrBadArgument);
  if (command.send(REQ_RAW_P3) != kOk || out == nullptr) return command.result();
  const int copied = QorInterGetData(command.task(), kReplyReadSize, command.request().data);
  if (copied < 0) return command.set_result(copied);
  // A fixed kP3AnswerBytes bytes are copied whatever the reply held.
  std::memcpy(out, command.request().data, kP3AnswerBytes);
  return command.result();
}

}  // namespace plclink

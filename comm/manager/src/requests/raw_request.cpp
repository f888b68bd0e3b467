// Requests that carry raw data rather than one text frame: raw texts
// written framed or as they are, raw bytes answered by a binary block, raw
// frames with an ESC-protected answer, image-device frames, each on
// Ethernet by that line's rules (raw texts always as they are, frames
// byte for byte with their check code or CRC), the data a PLC sends by
// itself, and the board-only requests on lines that have no board.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "comm_port.h"
#include "ethernet/ether_frame.h"
#include "ethernet/ether_text.h"
#include "frame_check.h"
#include "ledger/settle_station.h"
#include "line_exchange.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/device_names.h"
#include "plclink/transport.h"
#include "requests/request_text.h"
#include "text_frame.h"

namespace commmanager {
namespace {

using namespace plclink;
using requests::clear_reply;
using requests::frame_text;
using requests::kRawReplySize;
using requests::seconds_to_ms;

// A binary block is stored behind its 16-bit count.
constexpr std::size_t kBlockCountSize = 2;
// What a received-data request stores for its task.
constexpr std::size_t kReceivedDataSize = 2050;
// A frame sent on a port opened again waits this long for its reply.
constexpr std::uint32_t kReopenedReplyWaitMs = 1000;
// Kind 101 hands its caller the reply without start character and station.
constexpr std::size_t kReplyHead = 3;
// The PC-link areas a task receives: the request's part and the board's.
constexpr std::size_t kPcLinkLoadSize = 2048 + 2;
constexpr std::size_t kPcLinkFirstSize = 512;
constexpr std::size_t kPcLinkSecondSize = 8192;

// A frame guarded by a CRC-16 (an image device's, or a raw frame whose
// request asks for it): the frame, its CRC in four upper-case
// hexadecimal characters, and CR.
constexpr std::size_t kImageCrcChars = 4;
constexpr std::size_t kImageTrailer = kImageCrcChars + 1;
// The stored answer of an image request: its 16-bit length, then the frame.
constexpr std::size_t kImageLengthSize = 2;

std::string crc_text(std::string_view bytes) {
  const auto crc = static_cast<unsigned>(
      CalculateCRC(bytes.data(), static_cast<std::uint32_t>(bytes.size())) & 0xFFFF);
  char text[kImageCrcChars + 1];
  std::snprintf(text, sizeof text, "%04X", crc);
  return std::string(text, kImageCrcChars);
}

// Whether an answer ends in the CRC of what precedes it and CR.
bool crc_matches(std::string_view answer) {
  if (answer.size() < kImageTrailer || answer.back() != kFrameEnd) return false;
  const std::string_view frame = answer.substr(0, answer.size() - kImageTrailer);
  return answer.substr(frame.size(), kImageCrcChars) == crc_text(frame);
}

// The raw data of a request: its length word, bounded by the record.
std::string_view raw_data(const RequestRecord& request) {
  const auto length = static_cast<std::size_t>(std::clamp<int>(
      request.data_length, 0, static_cast<int>(sizeof request.data)));
  return std::string_view(request.data, length);
}

// Stores `room` bytes for the task: the reply from `skip` on, then zeros.
// Nothing is read beyond the reply itself.
void store_bytes(int task, std::string_view reply, std::size_t skip, std::size_t room) {
  std::string stored(room, '\0');
  if (reply.size() > skip) {
    const std::size_t n = std::min(reply.size() - skip, room);
    std::memcpy(stored.data(), reply.data() + skip, n);
  }
  QorInterSetData(task, static_cast<std::int32_t>(room), stored.data());
}

// What guards a raw frame on Ethernet: nothing, the check code of a raw
// frame, or (request flag 0x0040) the CRC-16 of an image-device frame.
enum class RawCheck { none, check_code, crc };

// How a raw kind goes on Ethernet.
struct EtherRawRule {
  EtherFraming framing;
  ReadMode read;
  // The request's data by its length word (else its text, to its NUL).
  bool data = true;
  // The answer is stored behind its 16-bit length, low byte first.
  bool length_first = false;
  std::size_t skip = 0;
};

EtherRawRule ether_raw_rule(std::uint32_t kind) {
  switch (kind) {
    // The caller's bytes are a whole frame: no header, nothing added; the
    // answer is a "~" frame with its length field.
    case REQ_RAW_DATA: return {EtherFraming::bare, ReadMode::binary_block};
    // A routed frame of binary data: the header's variant form, the check
    // code over every byte, an ESC-stuffed answer.
    case REQ_ROUTED_RAW: return {EtherFraming::variant_header, ReadMode::image_frame};
    case REQ_IMAGE: return {EtherFraming::header, ReadMode::image_frame, true, true};
    // A raw text is the caller's whole message, its answer a text to CR.
    default:
      return {EtherFraming::header, ReadMode::plain, false, false,
              kind == REQ_RAW_P3 ? kReplyHead : 0};
  }
}

RawCheck ether_raw_check(std::uint32_t kind, const RequestRecord& request) {
  const bool binary = kind == REQ_RAW_DATA || kind == REQ_ROUTED_RAW || kind == REQ_IMAGE;
  if (binary && (request.flags & kRequestImage) != 0) return RawCheck::crc;
  return kind == REQ_ROUTED_RAW ? RawCheck::check_code : RawCheck::none;
}

// What goes on the line for a raw request on Ethernet: the bytes as the
// request carries them (NULs, ESC pairs and all), with their check code
// or CRC and CR, unless they are a whole frame already.
std::string ether_raw_message(std::uint32_t kind, const RequestRecord& request, RawCheck check) {
  if (!ether_raw_rule(kind).data) return std::string(frame_text(request));
  std::string message(raw_data(request));
  if (kind == REQ_RAW_DATA) return message;
  if (check == RawCheck::crc) return message + crc_text(message) + kFrameEnd;
  if (check == RawCheck::check_code) return framed_text(message, WriteMode::raw_frame);
  return message;
}

// Tests an answer (a binary block without its count) by its guard: 0,
// -10013 or -10080.
int test_ether_raw_answer(std::string_view answer, RawCheck check) {
  switch (check) {
    case RawCheck::crc: return crc_matches(answer) ? kOk : kErrEtherCrc;
    case RawCheck::check_code: return test_raw_check_code(answer);
    case RawCheck::none: return kOk;
  }
  return kOk;
}

}  // namespace

// A raw request on Ethernet: request flag 0x0100 only looks whether an
// answer waits (nothing is sent, and nothing waiting is no failure), 0x0001
// only sends. A raw text goes on the connection where the answers still
// owed arrive: one that is a PLC's frame is owed and answered as any frame
// (its station settled first, its answer read from its start character,
// answers to earlier frames passed over). Any failure of the read or of
// the answer's test closes a client's connection: what is left of a
// spoilt or late answer must not be taken for the start of the next one,
// which connects again. A look that finds nothing leaves the task an empty
// answer, never the last one.
int CCommPort::ExecEtherRaw(std::uint32_t kind, const RequestRecord& request) {
  EtherConnections& connections = *ether();
  const EtherRawRule rule = ether_raw_rule(kind);
  const RawCheck check = ether_raw_check(kind, request);
  const bool look = (request.flags & kRequestReceiveOnly) != 0;
  const bool no_reply = (request.flags & kRequestNoReply) != 0;
  connections.set_framing(rule.framing);
  const std::string message = look ? std::string() : ether_raw_message(kind, request, check);
  // A raw text is read by the rule of every line, as a text written as it
  // stands: the caller's message is whole.
  ReadOptions options;
  if (!rule.data) {
    options = raw_text_read(message, true, (request.flags & kRequestOneTry) != 0, look,
                            kEthernetExtendedEcho);
  }
  options.mode = rule.read;
  options.timeout_ms = seconds_to_ms(destination_timeout_s_);
  options.non_blocking = look;
  options.capacity = rule.read == ReadMode::binary_block ? kRawReplySize - kBlockCountSize
                     : rule.length_first                 ? kRawReplySize - kImageLengthSize
                                                         : kRawReplySize;
  // Every raw kind goes on the connection where the answers still owed
  // arrive, and through its ledger: what it writes is recorded there, what
  // it reads heard, so that none takes an answer another frame is owed.
  const std::shared_ptr<LineLedger> ledger = connections.selected_ledger();
  if (!ledger) return ether_code(kErrWriteFailed);
  std::string answer;
  int result = kOk;
  if (!rule.data) {
    const SingleText text{message, WriteMode::as_is, !no_reply, options.timeout_ms};
    std::optional<std::string> taken;
    bool refused = false;
    result = exchange_ether_raw_text(connections, *line_, log_, request.task_number, time_, text,
                                     options, taken, refused);
    // A repeat request with nothing of the caller's to ask for was refused
    // before anything went: the connection has done nothing wrong.
    if (refused) return ether_code(result);
    if (plc_refused(result)) return result;
    if (result == kOk && !taken) return kOk;  // nothing to read
    if (taken) answer = std::move(*taken);
  } else {
    // A raw frame to a station (kind 50) and an image-device frame are
    // owed on their connection as on every line, sent with or without a
    // reply: the station is settled before them when their answer is
    // read, and their answer, whole when its check code or CRC holds (or,
    // for the ledger, a framed text's check code: another frame's late
    // answer), ends them. Raw bytes (110) hold no text frame: what waits
    // is heard before they go, and their answer is a block of their own.
    const bool frame = kind != REQ_RAW_DATA;
    options.raw_answer_whole = [check, kind](std::string_view reply) {
      const bool guarded = check == RawCheck::none ? test_raw_check_code(reply) == kOk
                                                   : test_ether_raw_answer(reply, check) == kOk;
      return guarded || (kind == REQ_IMAGE && test_check_code(reply, false) == kOk);
    };
    LineExchange exchange(*line_, log_, request.task_number, time_, ResendPolicy{}, *ledger);
    if (!look && frame && !no_reply) {
      if (const int settled = settle_station(exchange, *ledger, time_, raw_data(request),
                                             options.timeout_ms, options);
          settled != kOk) {
        if (plc_refused(settled)) return settled;
        connections.exchange_failed();
        return ether_code(settled);
      }
    }
    if (!look) {
      const SentText carries = kind == REQ_ROUTED_RAW ? SentText::raw_frame
                               : frame                ? SentText::frames
                                                      : SentText::bytes;
      if (const int written =
              exchange.write(message, WriteMode::as_is, true, LineExchange::Writer::task, carries);
          written != kOk) {
        return ether_code(written);
      }
    }
    if (no_reply) return kOk;
    result = exchange.read(options, answer);
  }
  if (look && result == kErrNoReply) {
    store_bytes(request.task_number, {}, 0, kRawReplySize);
    return kOk;
  }
  if (result == kOk) {
    const bool counted = rule.read == ReadMode::binary_block;
    result = test_ether_raw_answer(std::string_view(answer).substr(counted ? kBlockCountSize : 0),
                                   check);
  }
  if (result != kOk) {
    connections.exchange_failed();
    return ether_code(result);
  }
  std::string stored;
  if (rule.length_first) {
    stored.assign({static_cast<char>(answer.size() & 0xFF), static_cast<char>(answer.size() >> 8)});
  }
  stored += answer;
  store_bytes(request.task_number, stored, rule.skip, kRawReplySize);
  return kOk;
}

int CCommPort::ExecRaw(std::uint32_t kind, const RequestRecord& request) {
  if (port_.port_kind == kPortUnused) return kOk;
  const bool reopen = ReopenAsked(request);
  if (!reopen) {
    if (const int opened = OpenClosedPort(); opened != kOk) return opened;
  }
  if (board_line() != nullptr) {
    // A board carries texts only: the raw kinds' texts go as text frames,
    // and a raw frame only when the board can carry it as one.
    return kind == REQ_RAW_DATA || kind == REQ_ROUTED_RAW ? ExecBoardRawFrame(kind, request)
                                                          : ExecBoardText(request, true);
  }
  if (ether() != nullptr) return ExecEtherRaw(kind, request);
  const int task = request.task_number;
  ReadOptions options;
  options.capacity = kRawReplySize;
  options.timeout_ms = seconds_to_ms(port_.timeout);
  if (reopen) {
    if (const int opened = ReopenPort(); opened != kOk) return opened;
    if ((request.flags & kRequestFlag4) != 0) {  // only the re-open was asked for
      clear_reply(task);
      return kOk;
    }
    options.timeout_ms = kReopenedReplyWaitMs;
  }

  LineExchange exchange = Exchange(task, SerialResends());
  const bool one_try = (request.flags & kRequestOneTry) != 0;
  if (kind == REQ_RAW_DATA || kind == REQ_ROUTED_RAW) {
    const bool bytes = kind == REQ_RAW_DATA;
    if (!bytes && (request.flags & kRequestNoReply) == 0) {
      // A raw frame to a station is answered in turn with what the station
      // still owes: without settling first, an answer owed for an earlier
      // frame of its command would take its place, and its own answer be
      // passed over as that frame's, request after request.
      ReadOptions settle = options;
      WatchCall(settle);
      const std::uint32_t wait = reopen ? kReopenedReplyWaitMs : SerialReplyWaitMs();
      if (const int settled =
              settle_station(exchange, ledger_, time_, raw_data(request), wait, settle);
          settled != kOk) {
        if (exchange.call_lost()) LoseCall();
        return settled;
      }
    }
    const int written =
        exchange.write(raw_data(request), bytes ? WriteMode::as_is : WriteMode::raw_frame, bytes);
    if (written != kOk) return written;
    if ((request.flags & kRequestNoReply) != 0) return kOk;
    options.mode = bytes ? ReadMode::binary_block : ReadMode::esc_text;
    if (bytes) options.capacity = kRawReplySize - kBlockCountSize;
    options.check_code = !bytes;
    options.compare = !bytes && !one_try;
    options.non_blocking = (request.flags & kRequestNonBlockingRead) != 0;
  } else {
    const bool as_is = (request.flags & kRequestRawStationMinus1) != 0;
    const bool read_only = (request.flags & kRequestReceiveOnly) != 0;
    const std::string_view text = frame_text(request);
    const bool writes = !read_only && !text.empty();
    const std::uint32_t timeout_ms = options.timeout_ms;
    options = raw_text_read(text, as_is, one_try, read_only, kSerialExtendedEcho);
    options.capacity = kRawReplySize;
    options.timeout_ms = timeout_ms;
    options.non_blocking = (request.flags & (kRequestNonBlockingRead | kRequestReceiveOnly)) != 0;
    WatchCall(options);
    // A text that is a PLC's command frame is answered in turn with what
    // its station still owes, as any other frame.
    const SingleText single{writes ? text : std::string_view{},
                            as_is ? WriteMode::as_is : WriteMode::frame,
                            (request.flags & kRequestNoReply) == 0,
                            reopen ? kReopenedReplyWaitMs : SerialReplyWaitMs()};
    std::optional<std::string> taken;
    const int result = exchange_text_once(exchange, ledger_, time_, single, options, taken);
    if (exchange.call_lost()) LoseCall();
    if (result != kOk) return result;
    if (taken) store_bytes(task, *taken, kind == REQ_RAW_P3 ? kReplyHead : 0, kRawReplySize);
    return kOk;
  }
  WatchCall(options);
  std::string reply;
  if (const int read = exchange.read(options, reply); read != kOk) {
    if (exchange.call_lost()) LoseCall();
    return read;
  }
  store_bytes(task, reply, 0, kRawReplySize);
  return kOk;
}

int CCommPort::ServeReceivedData(const RequestRecord& request) {
  if (port_.port_kind == kPortUnused) return kOk;
  // A port that could not be opened again is opened now, or the read
  // answers why not: a read that never happened has no data to hand over.
  if (const int opened = OpenClosedPort(); opened != kOk) return opened;
  if (board_line() != nullptr) return ReadBoardReceivedData(request);
  const int task = request.task_number;
  const bool ethernet = ether() != nullptr;
  // Nothing was written: there is no frame the data could answer, and
  // none to write again.
  ReadOptions options;
  options.mode = ReadMode::text;
  options.check_code = (request.flags & kRequestRawStationMinus1) == 0;
  options.capacity = kReceivedDataSize;
  options.timeout_ms = seconds_to_ms(ethernet ? destination_timeout_s_ : port_.timeout);
  WatchCall(options);
  // A whole answer read here is heard by the ledger of the line or the
  // connection it came on: its frame is answered.
  std::shared_ptr<LineLedger> connection_ledger;
  if (ethernet) {
    connection_ledger = ether()->selected_ledger();
    if (!connection_ledger) return ether_code(kErrReadFailed);
  }
  LineExchange exchange(*line_, log_, task, time_, ResendPolicy{},
                        ethernet ? *connection_ledger : ledger_);
  std::string reply;
  if (const int read = exchange.read(options, reply); read != kOk) {
    if (exchange.call_lost()) LoseCall();
    return ethernet ? ether_code(read) : read;
  }
  store_bytes(task, reply, 0, kReceivedDataSize);
  return kOk;
}

// Without a board the PC-link read has nothing to load: the task gets the
// request's part back and an empty board part.
int CCommPort::ServePcLink(const RequestRecord& request) {
  if (const int modem = ModemCheck(); modem != kOk) return modem;
  if (board_line() != nullptr) return ExecBoardPcLink(request);
  const int task = request.task_number;
  log_.write(task, kLogSent, std::string_view("PcLink load"));
  std::array<char, kPcLinkLoadSize> load{};
  std::memcpy(load.data(), request.data, load.size());
  static const std::array<char, kPcLinkSecondSize> kNoBoardData{};
  log_.write(task, kLogReceived, std::string_view("Normal end"));
  QorInterSetPcLink(task, static_cast<std::int32_t>(kPcLinkFirstSize), load.data(),
                    static_cast<std::int32_t>(kPcLinkSecondSize), kNoBoardData.data());
  return kOk;
}

}  // namespace commmanager

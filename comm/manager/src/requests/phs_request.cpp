// PHS requests (kinds 51 to 55): texts and bytes of the PHS data link
// written on a serial or modem line, and their answers read by the rule
// the request names. A spoilt or missing answer to a checked frame has
// the frame written again, up to three times.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "comm_port.h"
#include "ledger/settle_station.h"
#include "line_exchange.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/transport.h"
#include "requests/phs_answer.h"
#include "requests/request_text.h"

namespace commmanager {
namespace {

using namespace plclink;
using requests::clear_reply;
using requests::frame_text;
using requests::seconds_to_ms;

constexpr std::size_t kPhsRoom = 2050;  // what an answer may hold, and what the task gets
constexpr int kPhsRepeats = 3;
constexpr std::uint32_t kReopenedReplyWaitMs = 1000;
constexpr std::string_view kNoCarrier = "NO CARRIER";
constexpr std::uint32_t kPhsFramed = REQ_PHS + 2;  // kind 53
constexpr std::uint32_t kPhsAckNak = REQ_PHS + 3;  // kind 54

bool sends_text(std::uint32_t kind) { return kind == REQ_PHS || kind == REQ_PHS_LAST; }

std::string_view without_end(std::string_view line) {
  return !line.empty() && line.back() == kFrameEnd ? line.substr(0, line.size() - 1) : line;
}

}  // namespace

int CCommPort::ServePhs(std::uint32_t kind, const RequestRecord& request) {
  // The PHS link runs on serial lines only: elsewhere nothing is sent, and
  // nothing answers.
  if (port_.port_kind != kPortSerial && !is_modem_port(port_.port_kind)) {
    clear_reply(request.task_number);
    return kOk;
  }
  if (!ReopenAsked(request)) {
    if (const int opened = OpenClosedPort(); opened != kOk) return opened;
  }
  const int result = ExecPhs(kind, request);
  // A PHS exchange that fails on a modem line takes the call as lost
  // (kind 55 leaves it to its caller).
  if (result != kOk && kind != REQ_PHS_LAST && modem_connected_) DropCall();
  return result;
}

int CCommPort::ExecPhs(std::uint32_t kind, const RequestRecord& request) {
  const int task = request.task_number;
  std::uint32_t wait_ms = seconds_to_ms(port_.timeout);
  if (ReopenAsked(request)) {
    if (const int opened = ReopenPort(); opened != kOk) return opened;
    if ((request.flags & kRequestFlag4) != 0) {  // only the re-open was asked for
      clear_reply(task);
      return kOk;
    }
    wait_ms = kReopenedReplyWaitMs;
  }

  const bool checked = (request.flags & kRequestRawStationMinus1) == 0;
  const bool matched = (request.flags & kRequestOneTry) == 0;
  // What the PHS link carries reaches the stations as every frame does: it
  // is recorded in the line's ledger, and its answer read through it.
  LineExchange exchange = Exchange(task, ResendPolicy{});
  const bool text = sends_text(kind);
  std::string frame;  // as it went out, for the echo, the match and the repeats
  const auto length = std::clamp<int>(request.data_length, 0, static_cast<int>(sizeof request.data));
  if (text && length != 0) {
    const std::string_view data = frame_text(request);
    if (!data.empty()) {
      // A text that is a PLC command frame has its station settled first
      // when its answer is read, as every frame: an answer the station
      // still owes must not pass for this one's.
      if ((request.flags & kRequestNoReply) == 0) {
        ReadOptions settle;
        settle.timeout_ms = wait_ms;
        if (const int settled = settle_station(exchange, ledger_, time_, data, wait_ms, settle);
            settled != kOk) {
          return settled;
        }
      }
      if (const int written = exchange.write(data, checked ? WriteMode::frame : WriteMode::as_is);
          written != kOk) {
        return written;
      }
      frame = exchange.last_written();
    }
  } else if (!text && length != 0) {
    const std::string_view data(request.data, static_cast<std::size_t>(length));
    if (const int written = exchange.write(data, WriteMode::as_is, true); written != kOk) {
      return written;
    }
    frame = exchange.last_written();
  }
  if (frame.size() > kPhsRoom) frame.resize(kPhsRoom);
  if ((request.flags & kRequestNoReply) != 0) return kOk;

  PhsAnswerRules rules;
  rules.expected = static_cast<std::size_t>(std::max<int>(request.answer_length, 0));
  rules.framed = kind == kPhsFramed;
  rules.ack_nak = kind == kPhsAckNak;
  rules.enq = (request.flags & kRequestPhsEnq) != 0;
  rules.dle_eot = (request.flags & kRequestPhsDleEot) != 0;
  rules.percent = (request.flags & kRequestPhsPercent) != 0;

  std::string answer;
  int result = kOk;
  for (int repeats = 0;; ++repeats) {
    result = ReadPhsAnswer(exchange, rules, wait_ms, checked, matched, frame, text, answer);
    if (result == kOk) break;
    if (!checked || !matched || result == kErrReadFailed || repeats == kPhsRepeats) return result;
    if (!frame.empty()) {
      if (const int written = exchange.write(frame, WriteMode::as_is, !text); written != kOk) {
        return result;
      }
    }
  }
  std::string stored(kPhsRoom, '\0');
  std::memcpy(stored.data(), answer.data(), std::min(answer.size(), kPhsRoom));
  QorInterSetData(task, static_cast<std::int32_t>(kPhsRoom), stored.data());
  return kOk;
}

int CCommPort::ReadPhsAnswer(LineExchange& exchange, const PhsAnswerRules& rules,
                             std::uint32_t wait_ms, bool checked, bool matched,
                             const std::string& frame, bool text, std::string& answer) {
  const int task = current_task_;
  PhsAnswer collector(rules, kPhsRoom);
  const bool lines = rules.expected == 0 && !rules.framed && !rules.percent;
  std::array<char, kPhsRoom> buffer;
  // What the exchange took in before the frame went (a reply coming in)
  // is read first; what follows the answer is left to it.
  std::string unread = exchange.take_unread();
  struct LeaveUnread {
    LineExchange& exchange;
    std::string& unread;
    ~LeaveUnread() { exchange.put_unread(std::move(unread)); }
  } leave{exchange, unread};
  std::uint32_t last_byte = time_.now();
  for (;;) {
    std::string_view chunk;
    std::string held;
    if (!unread.empty()) {
      held = std::exchange(unread, {});
      chunk = held;
    } else {
      const std::uint32_t waited = time_.now() - last_byte;
      const int got = line_->receive(std::as_writable_bytes(std::span(buffer)),
                                     waited < wait_ms ? wait_ms - waited : 0);
      if (got < 0) return kErrReadFailed;
      if (got == 0) {
        if (time_.now() - last_byte >= wait_ms) {
          return collector.started() ? kErrReplyCut : kErrNoReply;
        }
        continue;
      }
      last_byte = time_.now();
      chunk = std::string_view(buffer.data(), static_cast<std::size_t>(got));
      log_.write(task, text ? kLogReceived : static_cast<std::uint16_t>(kLogBinaryWhole), chunk);
    }
    std::string noise;
    std::size_t used = 0;
    const PhsAnswer::State state = collector.feed(chunk, noise, used);
    if ((collector.answer() + noise).find(kNoCarrier) != std::string::npos) return kErrReadFailed;
    if (state == PhsAnswer::State::too_long) return kErrReplyTooLong;
    if (state == PhsAnswer::State::collecting) continue;
    unread = std::string(chunk.substr(used));
    const std::string& got = collector.answer();
    // The modem's echo of the frame, and an answer to another frame, are
    // passed over: one the line's ledger places on a frame written before
    // this one (it is heard there, taken or not) included.
    const bool echo = lines && !frame.empty() && without_end(got) == without_end(frame);
    const bool owed_earlier = !echo && exchange.hear_reply(got, checked);
    if (!echo && !owed_earlier && checked) {
      if (const int code = test_phs_check_code(got); code != kOk) return code;
    }
    if (echo || owed_earlier || (checked && matched && got.compare(0, 2, frame, 0, 2) != 0)) {
      log_.write(task, kLogBinary, got);
      collector.clear();
      continue;
    }
    answer = got;
    return kOk;
  }
}

}  // namespace commmanager

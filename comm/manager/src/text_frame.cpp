// A text frame on the line: the frame goes out with its check code and CR,
// the reply is read, tested and stored for the task without its start
// character and station. A frame whose reply is spoilt is tried again; a
// frame to every station is only written, and the stations get a pause to
// act on it.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "comm_port.h"
#include "commands/reply_parsing.h"
#include "frame_check.h"
#include "line_exchange.h"
#include "owed_answers.h"
#include "platform/sync.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/transport.h"

namespace commmanager {
namespace {

using namespace plclink;

constexpr int kTries = 3;
// After a spoilt or cut reply the line gets a moment to settle.
constexpr std::uint32_t kSpoiltReplyPauseMs = 1000;
// A frame sent on a port opened again waits this long for its reply.
constexpr std::uint32_t kReopenedReplyWaitMs = 1000;
constexpr std::size_t kReplyHead = 3;           // start character and station
constexpr std::size_t kStoredReplySize = 2047;  // what a task's reply area receives
// The PLC's error 40 is worth writing the frame again at once.
constexpr int kPlcCodeRetry = 40;
// Settle frames sent before one command frame at most: a second is needed
// only when the first had to be one already owed.
constexpr int kSettleRoundsMost = 3;

std::string_view frame_text(const RequestRecord& request) {
  return std::string_view(request.data, ::strnlen(request.data, sizeof request.data));
}

// Frames to all stations, and frames sent with the "no reply" flag, are
// only written.
bool expects_reply(const RequestRecord& request) {
  return (request.flags & kRequestNoReply) == 0 && !addressed_to_all(frame_text(request));
}

bool plc_asks_again(std::string_view reply) {
  return reply.size() > kReplyHead + 2 && reply[kReplyHead] == '!' &&
         plc_error_code(reply.substr(kReplyHead + 1, 2)) == kPlcCodeRetry;
}

std::uint32_t seconds_to_ms(std::uint32_t seconds) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::uint64_t{seconds} * 1000u, platform::kInfinite - 1));
}

}  // namespace

ResendPolicy CCommPort::SerialResends() const {
  ResendPolicy policy;
  policy.count = std::max<int>(settings_.serial_resend_count, 0);
  // On a plain COM port the frame written again waits the shorter re-send
  // time for its reply; a modem line keeps the port's time-out.
  if (port_.port_kind == kPortSerial) {
    policy.wait_ms =
        seconds_to_ms(static_cast<std::uint32_t>(std::max(settings_.serial_resend_timeout_s, 0)));
  }
  return policy;
}

void CCommPort::StoreReply(int task, std::string_view reply) {
  // The reply area is cleared before the bytes go in, so the rest of what
  // it receives reads as zeros without being copied.
  const std::string_view stored =
      reply.size() > kReplyHead
          ? reply.substr(kReplyHead, std::min(reply.size() - kReplyHead, kStoredReplySize - 1))
          : std::string_view{};
  QorInterSetData(task, static_cast<std::int32_t>(stored.size()), stored.data());
}

std::uint32_t CCommPort::SerialReplyWaitMs() const {
  const ResendPolicy resends = SerialResends();
  const std::uint64_t timeout = seconds_to_ms(port_.timeout);
  const std::uint64_t whole =
      timeout + std::uint64_t{static_cast<std::uint32_t>(resends.count)} *
                    resends.wait_ms.value_or(static_cast<std::uint32_t>(timeout));
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(whole, platform::kInfinite - 1));
}

int CCommPort::ListenForUnread(LineExchange& exchange, const std::string& station,
                               ReadOptions options) {
  if (!ledger_.owed.owes_unwaited(station)) return kOk;
  const std::uint32_t start = time_.now();
  const std::uint32_t wait_ms = options.timeout_ms;
  int result = kOk;
  while (ledger_.owed.must_settle(station)) {
    // After its reply wait, a frame nobody read counts as unanswered.
    const std::uint32_t waited = time_.now() - start;
    if (waited >= wait_ms) break;
    options.timeout_ms = wait_ms - waited;
    std::string reply;
    // Whatever else ends the read, the settling goes on; a line that has
    // failed ends it.
    if (const int read = exchange.read(options, reply); read != kOk) {
      if (read == kErrReadFailed) result = read;
      break;
    }
  }
  ledger_.owed.waited(station);
  return result;
}

int CCommPort::SettleStation(LineExchange& exchange, std::string_view frame,
                             std::uint32_t wait_ms, const ReadOptions& base) {
  const std::string station(answering_station(frame));
  if (station.empty()) return kOk;
  // The request for the next part of an answer, a frame that continues a
  // command, and the request to repeat the last answer belong to the
  // exchange under way at the PLC, which a frame of another command would
  // end. The last answer is the caller's to ask for again only when the
  // last frame the station got was the caller's, not a settle frame.
  if (asks_answer_again(frame)) {
    const auto settled = last_settle_frame_.find(station);
    const bool ours = settled != last_settle_frame_.end() &&
                      settled->second == ledger_.owed.last_written(station);
    return ours ? kErrNoReply : kOk;
  }
  if (!is_command_frame(frame) || !ledger_.owed.must_settle(station)) return kOk;
  // An answer that has come by now may end what the station owes.
  exchange.hear_waiting();
  if (!ledger_.owed.must_settle(station)) return kOk;

  // Every reply of the station ends a read here, to be judged below. The
  // reads wait as the request's own does: a request whose read waits only
  // a moment (a search of the line settings trying each one) has its
  // settle frames wait as briefly.
  ReadOptions options = base;
  options.mode = ReadMode::text;
  options.check_code = true;
  options.compare = false;
  options.pass_over_owed = false;
  options.answers = [&station](std::string_view reply, std::string_view) {
    return answering_station(reply) == station;
  };
  const std::uint32_t quiet_ms = base.timeout_ms;

  // Frames written without their answers being read (sent without a
  // reply) are answered in their time by a station that answers: their
  // answers are waited for before anything else is sent.
  options.timeout_ms = quiet_ms;
  if (const int listened = ListenForUnread(exchange, station, options); listened != kOk) {
    return listened;
  }

  // A station answers in order, so the answer placed on a settle frame
  // ends every frame owed before it. When the settle frame had to be one
  // already owed, its answer may be that copy's: once a free one exists, a
  // second one follows. An answer that may be the settle frame's (a
  // refusal, say) followed by a quiet line may as well be an owed frame's,
  // with the station pausing before the rest: nothing is ended, and a free
  // settle frame follows, whose own answer will tell.
  for (int round = 0; round < kSettleRoundsMost && ledger_.owed.must_settle(station); ++round) {
    const std::optional<SettlePlan> plan = ledger_.owed.settle_plan(station);
    if (!plan) return kOk;
    if (const int written = exchange.write(plan->frame.text, WriteMode::frame); written != kOk) {
      return written;
    }
    const std::uint64_t own = ledger_.owed.last_written(station);
    last_settle_frame_[station] = own;
    const OwedFrame settle{AnswerKind::command, plan->frame.shape};
    const std::uint32_t sent_at = time_.now();
    const std::uint32_t whole_ms = whole_read_ms(wait_ms, options.capacity);
    bool may_be_answered = false;
    for (;;) {
      if (time_.now() - sent_at >= whole_ms) return kErrNoReply;
      options.timeout_ms = may_be_answered ? quiet_ms : wait_ms;
      std::string reply;
      const int read = exchange.read(options, reply);
      if (read == kErrNoReply && may_be_answered) break;
      if (read != kOk) return read;
      if (exchange.last_placed() == own) {
        // Nothing was owed before the settle frame any more: a refusal is
        // its own, and the PLC's code is the request's.
        if (reply.size() > kReplyHead && reply[kReplyHead] == '!') {
          return plc_error_result(reply.substr(kReplyHead));
        }
        return kOk;
      }
      if (may_answer(settle, reply, true)) may_be_answered = true;
      if (!ledger_.owed.must_settle(station)) return kOk;
      if (plan->ends_at != 0) {
        const std::optional<SettlePlan> next = ledger_.owed.settle_plan(station);
        if (next && next->ends_at == 0) break;
      }
    }
  }
  return ledger_.owed.must_settle(station) ? kErrNoReply : kOk;
}

int CCommPort::ExecText(const RequestRecord& request) {
  if (port_.port_kind == kPortUnused) return kOk;  // nothing is sent on this port kind
  if (ReopenAsked(request)) return ExecReopened(request);
  // A port that did not open (again) is opened with the next frame, rather
  // than the frame passing for sent.
  if (const int opened = OpenClosedPort(); opened != kOk) return opened;
  if (ether() != nullptr) return ExecEtherText(request);
  if (board_line() != nullptr) return ExecBoardText(request, false);
  if (port_.port_kind == kPortUsb) return ExecUsbText(request);

  const int task = request.task_number;
  const std::string_view text = frame_text(request);
  const bool one_try = (request.flags & kRequestOneTry) != 0;
  ReadOptions options;
  options.mode = ReadMode::text;
  options.check_code = true;
  options.compare = !one_try;
  options.timeout_ms = seconds_to_ms(port_.timeout);
  WatchCall(options);

  LineExchange exchange(*line_, log_, task, time_, SerialResends(), &ledger_);
  if (expects_reply(request)) {
    if (const int settled = SettleStation(exchange, text, SerialReplyWaitMs(), options);
        settled != kOk) {
      if (exchange.call_lost()) LoseCall();
      return settled;
    }
  }
  if (one_try) {
    options.answers = [](std::string_view reply, std::string_view written) {
      return reply_echoes_command(reply, written);
    };
  }
  const int tries = one_try ? 1 : kTries;
  int result = kOk;
  for (int attempt = 1; attempt <= tries; ++attempt) {
    const bool more_tries = attempt < tries;
    result = exchange.write(text, WriteMode::frame);
    if (result != kOk || !expects_reply(request)) break;
    std::string reply;
    result = exchange.read(options, reply);
    if (result == kOk) {
      StoreReply(task, reply);
      if (more_tries && plc_asks_again(reply)) continue;
      break;
    }
    if ((result == kErrCheckCode || result == kErrReplyCut) && more_tries) {
      time_.sleep(kSpoiltReplyPauseMs);
      continue;
    }
    break;
  }
  if (exchange.call_lost()) LoseCall();
  if (result == kOk && addressed_to_all(text) && settings_.broadcast_pause_ms > 0) {
    time_.sleep(static_cast<std::uint32_t>(settings_.broadcast_pause_ms));
  }
  return result;
}

// A USB exchange has no re-sends of its own: a try that fails closes the
// device, and the next one opens it again (which may find it plugged in
// again). Replies are not compared with the frame.
int CCommPort::ExecUsbText(const RequestRecord& request) {
  constexpr int kUsbTries = 4;
  constexpr std::uint32_t kUsbReopenPauseMs = 1000;
  const int task = request.task_number;
  const bool one_try = (request.flags & kRequestOneTry) != 0;
  const int tries = one_try ? 1 : kUsbTries;
  ReadOptions options;
  options.mode = ReadMode::text;
  options.check_code = true;
  options.timeout_ms = seconds_to_ms(port_.timeout);
  // One exchange for every try: an answer to an earlier try is this
  // request's as well.
  LineExchange exchange(*line_, log_, task, time_, ResendPolicy{}, &ledger_);
  if (expects_reply(request)) {
    line_->set_write_timeout(options.timeout_ms);
    if (const int settled =
            SettleStation(exchange, frame_text(request), options.timeout_ms, options);
        settled != kOk) {
      return settled;
    }
  }
  int result = kOk;
  for (int attempt = 1; attempt <= tries; ++attempt) {
    line_->set_write_timeout(options.timeout_ms);
    result = exchange.write(frame_text(request), WriteMode::frame);
    if (result == kOk && !expects_reply(request)) return kOk;
    if (result == kOk) {
      std::string reply;
      result = exchange.read(options, reply);
      if (result == kOk) {
        StoreReply(task, reply);
        return kOk;
      }
    }
    line_->close();
    // What was coming in from the device is lost with it.
    (void)exchange.take_unread();
    while (attempt < tries && line_->open(port_) != kOk) {
      time_.sleep(kUsbReopenPauseMs);
      ++attempt;
    }
  }
  return result;
}

// The port is opened again with the open data in force (a caller may have
// changed the line settings meanwhile), then the frame has one try.
int CCommPort::ExecReopened(const RequestRecord& request) {
  if (const int opened = ReopenPort(); opened != kOk) return opened;
  if ((request.flags & kRequestFlag4) != 0) return kOk;  // only the re-open was asked for

  const int task = request.task_number;
  const std::string_view text = frame_text(request);
  LineExchange exchange(*line_, log_, task, time_, SerialResends(), &ledger_);
  ReadOptions options;
  options.mode = ReadMode::plain;
  options.check_code = true;
  options.non_blocking = (request.flags & kRequestNonBlockingRead) != 0;
  options.timeout_ms = kReopenedReplyWaitMs;
  // What the station still owes comes on the port opened again too.
  if (expects_reply(request)) {
    if (const int settled = SettleStation(exchange, text, kReopenedReplyWaitMs, options);
        settled != kOk) {
      return settled;
    }
  }
  int result = exchange.write(text, WriteMode::frame);
  if (result != kOk || !expects_reply(request)) return result;
  std::string reply;
  result = exchange.read(options, reply);
  if (result == kOk) StoreReply(task, reply);
  return result;
}

}  // namespace commmanager

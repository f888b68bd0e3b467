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

int CCommPort::SettleStation(LineExchange& exchange, std::string_view frame,
                             std::uint32_t wait_ms, const ReadOptions& base) {
  // The request for the next part of an answer, a frame that continues a
  // command, and the request to repeat the last answer belong to the
  // exchange under way at the PLC, which a frame of another command would
  // end.
  if (!is_command_frame(frame) || asks_answer_again(frame)) return kOk;
  const std::string station(answering_station(frame));
  if (station.empty()) return kOk;
  // A station answers in order, so the answer that ends a settle frame's
  // read ends every frame owed before it. When a settle frame had to be
  // one already owed, its answer may be that copy's, and a second, free
  // one follows.
  for (int round = 0; round < kSettleRoundsMost; ++round) {
    if (!owed_.must_settle(station)) return kOk;
    const std::optional<SettlePlan> plan = owed_.settle_plan(station);
    if (!plan) return kOk;
    if (const int written = exchange.write(plan->frame.text, WriteMode::frame); written != kOk) {
      return written;
    }
    const std::uint64_t own = owed_.last_written(station);
    const std::uint64_t ends_at = plan->ends_at != 0 ? plan->ends_at : own;
    ReadOptions options = base;
    options.mode = ReadMode::text;
    options.check_code = true;
    options.compare = false;
    options.non_blocking = false;
    options.timeout_ms = wait_ms;
    std::uint64_t answered = 0;
    options.answers = [&](std::string_view reply, std::string_view) {
      if (answering_station(reply) != station) return false;
      answered = owed_.answered(reply, true);
      return answered >= ends_at;
    };
    std::string reply;
    if (const int read = exchange.read(options, reply); read != kOk) return read;
    // Nothing was owed before the settle frame any more: the refusal is
    // its own, and the PLC's code is the request's.
    if (answered == own && reply.size() > kReplyHead && reply[kReplyHead] == '!') {
      return plc_error_result(reply.substr(kReplyHead));
    }
  }
  return owed_.must_settle(station) ? kErrNoReply : kOk;
}

bool CCommPort::OneTryAnswers(std::string_view reply, std::string_view written) const {
  const std::string_view from = answering_station(reply);
  if (from != answering_station(written) && owed_.owes(from)) return false;
  return reply_echoes_command(reply, written);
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

  LineExchange exchange(*line_, log_, task, time_, SerialResends(), &owed_);
  if (expects_reply(request)) {
    if (const int settled = SettleStation(exchange, text, SerialReplyWaitMs(), options);
        settled != kOk) {
      if (exchange.call_lost()) LoseCall();
      return settled;
    }
  }
  if (one_try) {
    options.answers = [this](std::string_view reply, std::string_view written) {
      return OneTryAnswers(reply, written);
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
  if (expects_reply(request)) {
    line_->set_write_timeout(options.timeout_ms);
    LineExchange exchange(*line_, log_, task, time_, ResendPolicy{}, &owed_);
    if (const int settled =
            SettleStation(exchange, frame_text(request), options.timeout_ms, options);
        settled != kOk) {
      return settled;
    }
  }
  int result = kOk;
  for (int attempt = 1; attempt <= tries; ++attempt) {
    line_->set_write_timeout(options.timeout_ms);
    LineExchange exchange(*line_, log_, task, time_, ResendPolicy{}, &owed_);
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
  LineExchange exchange(*line_, log_, task, time_, SerialResends(), &owed_);
  int result = exchange.write(frame_text(request), WriteMode::frame);
  if (result != kOk || !expects_reply(request)) return result;
  ReadOptions options;
  options.mode = ReadMode::plain;
  options.check_code = true;
  options.non_blocking = (request.flags & kRequestNonBlockingRead) != 0;
  options.timeout_ms = kReopenedReplyWaitMs;
  std::string reply;
  result = exchange.read(options, reply);
  if (result == kOk) StoreReply(task, reply);
  return result;
}

}  // namespace commmanager

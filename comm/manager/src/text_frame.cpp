// A text frame on the line: the frame goes out with its check code and CR,
// the reply is read, tested and stored for the task without its start
// character and station. A frame whose reply is spoilt is tried again; a
// frame to every station is only written, and the stations get a pause to
// act on it.
#include "text_frame.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "comm_port.h"
#include "frame_check.h"
#include "ledger/owed_answers.h"
#include "ledger/settle_station.h"
#include "platform/sync.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/transport.h"
#include "requests/request_text.h"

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

void answer_one_try(ReadOptions& options) {
  options.answers = [echo = options.extended_echo](std::string_view reply,
                                                    std::string_view written) {
    return reply_echoes_command(reply, written, echo);
  };
}

ReadOptions raw_text_read(std::string_view text, bool as_is, bool one_try, bool look,
                          std::size_t extended_echo) {
  const bool writes = !look && !text.empty();
  ReadOptions options;
  options.mode = look ? ReadMode::plain : ReadMode::text;
  options.check_code = !as_is;
  options.compare = !as_is && !one_try && writes;
  options.extended_echo = extended_echo;
  // A text of another protocol, written as it stands, has nothing a PLC's
  // reply could be matched with.
  if (!writes || (as_is && plc_frame_in(text).empty())) return options;
  if (one_try) {
    answer_one_try(options);
  } else if (as_is) {
    options.answers = [extended_echo](std::string_view reply, std::string_view written) {
      return reply_answers(reply, written, extended_echo);
    };
  }
  return options;
}

int exchange_text_frame(LineExchange& exchange, LineLedger& ledger, const LineTime& time,
                        const TextFrameTries& frame, ReadOptions options,
                        std::optional<std::string>& taken) {
  if (frame.expects_reply) {
    if (const int settled =
            settle_station(exchange, ledger, time, frame.text, frame.settle_wait_ms, options);
        settled != kOk) {
      return settled;
    }
  }
  if (frame.one_try) answer_one_try(options);
  const int tries = frame.one_try ? 1 : kTries;
  int result = kOk;
  for (int attempt = 1; attempt <= tries; ++attempt) {
    const bool more_tries = attempt < tries;
    result = exchange.write(frame.text, WriteMode::frame);
    if (result != kOk || !frame.expects_reply) break;
    std::string reply;
    result = exchange.read(options, reply);
    if (result == kOk) {
      taken = reply;
      if (more_tries && plc_asks_again(reply)) continue;
      break;
    }
    if ((result == kErrCheckCode || result == kErrReplyCut) && more_tries) {
      time.sleep(kSpoiltReplyPauseMs);
      continue;
    }
    break;
  }
  return result;
}

int exchange_text_once(LineExchange& exchange, LineLedger& ledger, const LineTime& time,
                       const SingleText& text, const ReadOptions& options,
                       std::optional<std::string>& taken) {
  const bool writes = !text.text.empty();
  if (writes && text.expects_reply) {
    if (const int settled =
            settle_station(exchange, ledger, time, text.text, text.settle_wait_ms, options);
        settled != kOk) {
      return settled;
    }
  }
  if (writes) {
    if (const int written = exchange.write(text.text, text.mode); written != kOk) return written;
  }
  if (!text.expects_reply) return kOk;
  std::string reply;
  const int result = exchange.read(options, reply);
  if (result == kOk) taken = std::move(reply);
  return result;
}

int CCommPort::ExecText(const RequestRecord& request) {
  if (port_.port_kind == kPortUnused) return kOk;  // nothing is sent on this port kind
  // A frame that gets no reply leaves its task an empty reply area on
  // every line: a caller that reads it anyway never finds the request
  // before's answer there.
  if (!expects_reply(request)) requests::clear_reply(request.task_number);
  if (ReopenAsked(request)) return ExecReopened(request);
  // A port that did not open (again) is opened with the next frame, rather
  // than the frame passing for sent.
  if (const int opened = OpenClosedPort(); opened != kOk) return opened;
  if (ether() != nullptr) return ExecEtherText(request);
  if (board_line() != nullptr) return ExecBoardText(request, false);
  if (port_.port_kind == kPortUsb) return ExecUsbText(request);

  const std::string_view text = frame_text(request);
  ReadOptions options;
  options.mode = ReadMode::text;
  options.check_code = true;
  options.compare = (request.flags & kRequestOneTry) == 0;
  options.timeout_ms = seconds_to_ms(port_.timeout);
  WatchCall(options);

  LineExchange exchange = Exchange(request.task_number, SerialResends());
  const TextFrameTries frame{text, expects_reply(request), (request.flags & kRequestOneTry) != 0,
                             SerialReplyWaitMs()};
  std::optional<std::string> taken;
  const int result = exchange_text_frame(exchange, ledger_, time_, frame, options, taken);
  if (taken) StoreReply(request.task_number, *taken);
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
  LineExchange exchange = Exchange(task, ResendPolicy{});
  if (expects_reply(request)) {
    line_->set_write_timeout(options.timeout_ms);
    if (const int settled = settle_station(exchange, ledger_, time_, frame_text(request),
                                           options.timeout_ms, options);
        settled != kOk) {
      return settled;
    }
  }
  int result = kOk;
  for (int attempt = 1; attempt <= tries; ++attempt) {
    line_->set_write_timeout(options.timeout_ms);
    result = exchange.write(frame_text(request), WriteMode::frame);
    // Nothing went: the device has done nothing wrong.
    if (exchange.refused()) return result;
    if (result == kOk && !expects_reply(request)) return kOk;
    if (result == kOk) {
      std::string reply;
      result = exchange.read(options, reply);
      if (result == kOk) {
        StoreReply(task, reply);
        return kOk;
      }
      // Asked again, the station repeats the same earlier answer.
      if (exchange.repeated_earlier()) return result;
    }
    line_->close();
    // What was coming in from the device is lost with it.
    exchange.drop_unread();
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
  if ((request.flags & kRequestFlag4) != 0) {  // only the re-open was asked for
    requests::clear_reply(request.task_number);
    return kOk;
  }

  const int task = request.task_number;
  LineExchange exchange = Exchange(task, SerialResends());
  ReadOptions options;
  options.mode = ReadMode::plain;
  options.check_code = true;
  options.non_blocking = (request.flags & kRequestNonBlockingRead) != 0;
  options.timeout_ms = kReopenedReplyWaitMs;
  // What the station still owes comes on the port opened again too.
  const SingleText frame{frame_text(request), WriteMode::frame, expects_reply(request),
                         kReopenedReplyWaitMs};
  std::optional<std::string> taken;
  const int result = exchange_text_once(exchange, ledger_, time_, frame, options, taken);
  if (taken) StoreReply(task, *taken);
  return result;
}

}  // namespace commmanager

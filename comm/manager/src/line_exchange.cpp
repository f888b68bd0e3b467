#include "line_exchange.h"

#include <algorithm>
#include <array>

#include "platform/clock.h"
#include "plclink/codes.h"

namespace commmanager {
namespace {

using namespace plclink;

constexpr std::uint32_t kNonBlockingWaitMs = 100;

std::span<const std::byte> bytes_of(std::string_view text) {
  return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

}  // namespace

LineTime real_line_time() {
  return {platform::tick_count, platform::sleep_ms};
}

LineExchange::LineExchange(Line& line, CommLog& log, int task, const LineTime& time,
                           const ResendPolicy& resends)
    : line_(line), log_(log), task_(task), time_(time), resend_policy_(resends) {}

int LineExchange::write(std::string_view text, WriteMode mode, bool log_as_bytes) {
  last_written_ = framed_text(text, mode);
  unread_.clear();
  // A late reply to an earlier frame must not pass for this frame's.
  line_.flush();
  if (const int sent = line_.send(bytes_of(last_written_)); sent != kOk) {
    line_.flush();
    // A write that hung is told apart from one that failed.
    return sent == kErrWriteTimeout ? kErrWriteTimeout : kErrWriteFailed;
  }
  log_.write(task_, static_cast<std::uint16_t>(kLogSent | (log_as_bytes ? kLogBinaryWhole : 0)),
             last_written_);
  return kOk;
}

int LineExchange::collect(ReplyCollector& collector, std::uint32_t wait_ms) {
  std::array<char, kLineChunk> buffer;
  std::uint32_t last_byte = time_.now();
  for (;;) {
    std::string_view chunk;
    if (!unread_.empty()) {
      chunk = unread_;
    } else {
      // What has come is read even when the wait is over.
      const std::uint32_t waited = time_.now() - last_byte;
      const int got = line_.receive(std::as_writable_bytes(std::span(buffer)),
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
    }
    std::string noise;
    std::size_t used = 0;
    const ReplyCollector::State state = collector.feed(chunk, noise, used);
    if (!noise.empty()) log_.write(task_, kLogBinary, noise);
    const std::string rest(chunk.substr(used));
    unread_ = rest;
    if (state == ReplyCollector::State::done) return kOk;
    if (state == ReplyCollector::State::too_long) return kErrReplyTooLong;
  }
}

int LineExchange::read(const ReadOptions& options, std::string& reply) {
  std::uint32_t wait_ms = options.non_blocking ? kNonBlockingWaitMs : options.timeout_ms;
  ReplyCollector collector(options.mode, options.capacity, options.answer_mode);
  const bool binary = options.mode == ReadMode::binary_block;
  resends_ = 0;
  int result = kOk;
  for (;;) {
    collector.clear();
    result = collect(collector, wait_ms);
    if (!collector.reply().empty()) {
      log_.write(task_, binary ? kLogBinaryWhole : kLogReceived, collector.reply());
    }
    if (result == kOk && options.check_code) {
      result = test_check_code(collector.reply(), collector.has_nul());
      // An answer to an earlier frame, or another station's, does not end
      // the exchange: wait on for this frame's reply.
      if (result == kOk && options.compare && !reply_answers(collector.reply(), last_written_, options.extended_echo)) {
        continue;
      }
    }
    const bool resend = options.check_code && options.compare && result != kOk &&
                        result != kErrReadFailed && resends_ < resend_policy_.count;
    if (!resend) break;
    ++resends_;
    if (resend_policy_.wait_ms) wait_ms = *resend_policy_.wait_ms;
    const std::string frame = last_written_;
    if (write(frame, WriteMode::as_is) != kOk) break;
  }
  reply = collector.reply();
  return result;
}

}  // namespace commmanager

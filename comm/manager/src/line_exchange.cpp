#include "line_exchange.h"

#include <algorithm>
#include <array>

#include "platform/clock.h"
#include "platform/sync.h"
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
                           const ResendPolicy& resends, OwedAnswers* owed)
    : line_(line), log_(log), task_(task), time_(time), resend_policy_(resends), owed_(owed) {}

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
  // The station answers it whether or not its answer is read.
  if (owed_ != nullptr) owed_->written(last_written_);
  return kOk;
}

std::uint32_t whole_read_ms(std::uint32_t wait_ms, std::size_t capacity) {
  const std::uint64_t whole =
      std::uint64_t{wait_ms} * kWholeReadWaits + std::uint64_t{capacity} * kSlowestByteMs;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(whole, platform::kInfinite - 1));
}

bool LineExchange::hears_call_lost(const ReadOptions& options, std::string_view chunk) {
  // Enough of what came before for a word that a chunk boundary cut.
  constexpr std::size_t kKeptBytes = 16;
  if (!options.call_lost) return false;
  heard_.append(chunk);
  const bool lost = options.call_lost(heard_);
  if (heard_.size() > kKeptBytes) heard_.erase(0, heard_.size() - kKeptBytes);
  return lost;
}

int LineExchange::collect(const ReadOptions& options, ReplyCollector& collector,
                          std::uint32_t wait_ms, std::uint32_t read_start, std::uint32_t whole_ms) {
  std::array<char, kLineChunk> buffer;
  std::uint32_t last_byte = time_.now();
  // The time-out restarts with every byte of a reply, but a line that keeps
  // sending (noise, a device at another rate, other stations' replies)
  // must not hold the manager for ever.
  auto timed_out = [&] { return collector.started() ? kErrReplyCut : kErrNoReply; };
  auto whole_over = [&] { return time_.now() - read_start >= whole_ms; };
  for (;;) {
    std::string_view chunk;
    if (!unread_.empty()) {
      chunk = unread_;
    } else {
      // What has come is read even when the wait is over.
      const std::uint32_t now = time_.now();
      const std::uint32_t waited = now - last_byte;
      const std::uint32_t whole_waited = now - read_start;
      const std::uint32_t left = std::min(waited < wait_ms ? wait_ms - waited : 0,
                                          whole_waited < whole_ms ? whole_ms - whole_waited : 0);
      const int got = line_.receive(std::as_writable_bytes(std::span(buffer)), left);
      if (got < 0) return kErrReadFailed;
      if (got == 0) {
        if (time_.now() - last_byte >= wait_ms || whole_over()) return timed_out();
        continue;
      }
      last_byte = time_.now();
      chunk = std::string_view(buffer.data(), static_cast<std::size_t>(got));
      if (hears_call_lost(options, chunk)) {
        log_.write(task_, kLogBinary, chunk);
        call_lost_ = true;
        return kErrReadFailed;
      }
    }
    std::string noise;
    std::size_t used = 0;
    const ReplyCollector::State state = collector.feed(chunk, noise, used);
    if (!noise.empty()) log_.write(task_, kLogBinary, noise);
    const std::string rest(chunk.substr(used));
    unread_ = rest;
    if (state == ReplyCollector::State::done) return kOk;
    if (state == ReplyCollector::State::too_long) return kErrReplyTooLong;
    if (whole_over()) return timed_out();
  }
}

ReplyVerdict judge_reply(std::string_view reply, bool has_nul, std::string_view written,
                         const ReadOptions& options) {
  ReplyVerdict verdict;
  if (!options.check_code) return verdict;
  verdict.result = test_check_code(reply, has_nul);
  if (verdict.result != kOk) return verdict;
  // An answer to an earlier frame, or another station's, does not end the
  // exchange: wait on for this frame's reply.
  if (options.answers) {
    verdict.passed_over = !options.answers(reply, written);
  } else {
    verdict.passed_over = options.compare && !reply_answers(reply, written, options.extended_echo);
  }
  return verdict;
}

void LineExchange::count_answer(const ReadOptions& options, std::string_view reply,
                                bool has_nul) {
  // Only a PLC's text replies are answers to its frames; a spoilt or cut
  // one is an answer all the same, though nobody can say to which frame.
  const bool text = options.mode == ReadMode::text || options.mode == ReadMode::plain ||
                    options.mode == ReadMode::esc_text;
  if (owed_ == nullptr || !text || reply.empty()) return;
  const bool intact = reply.back() == kFrameEnd && test_check_code(reply, has_nul) == kOk;
  owed_->heard(reply, intact);
}

int LineExchange::read(const ReadOptions& options, std::string& reply) {
  std::uint32_t wait_ms = options.non_blocking ? kNonBlockingWaitMs : options.timeout_ms;
  ReplyCollector collector(options.mode, options.capacity, options.answer_mode);
  const bool binary = options.mode == ReadMode::binary_block;
  resends_ = 0;
  heard_.clear();
  call_lost_ = false;
  int result = kOk;
  // Replies passed over count towards the whole read of a frame; a frame
  // written again starts a new one.
  std::uint32_t read_start = time_.now();
  for (;;) {
    collector.clear();
    result = collect(options, collector, wait_ms, read_start,
                     whole_read_ms(wait_ms, options.capacity));
    if (!collector.reply().empty()) {
      const std::uint16_t flags = binary                                   ? kLogBinaryWhole
                                  : options.mode == ReadMode::image_frame ? kLogDump
                                                                          : kLogReceived;
      log_.write(task_, flags, collector.reply());
    }
    if (result == kOk && options.check_code) {
      const ReplyVerdict verdict =
          judge_reply(collector.reply(), collector.has_nul(), last_written_, options);
      result = verdict.result;
      if (verdict.passed_over) {
        count_answer(options, collector.reply(), collector.has_nul());
        continue;
      }
    }
    count_answer(options, collector.reply(), collector.has_nul());
    const bool resend = options.check_code && options.compare && result != kOk &&
                        result != kErrReadFailed && resends_ < resend_policy_.count;
    if (!resend) break;
    ++resends_;
    if (resend_policy_.wait_ms) wait_ms = *resend_policy_.wait_ms;
    const std::string frame = last_written_;
    if (write(frame, WriteMode::as_is) != kOk) break;
    read_start = time_.now();
  }
  reply = collector.reply();
  return result;
}

}  // namespace commmanager

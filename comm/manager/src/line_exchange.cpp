#include "line_exchange.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/clock.h"
#include "platform/sync.h"
#include "plclink/codes.h"

namespace commmanager {
namespace {

using namespace plclink;

// How a raw frame's answer is read: ESC-protected, its check code over
// every byte (on Ethernet as it came, NULs and all).
bool raw_frame_mode(ReadMode mode) {
  return mode == ReadMode::esc_text || mode == ReadMode::image_frame;
}

constexpr std::uint32_t kNonBlockingWaitMs = 100;
// What is taken from the line without waiting, at most: a line that keeps
// sending is looked at, not followed.
constexpr std::size_t kWaitingMost = 4 * kLineChunk;
// Of the noise before a reply still coming in, only the end is kept: a
// modem's word that the call has ended fits in it.
constexpr std::size_t kNoiseKept = 32;

bool text_mode(ReadMode mode) {
  return mode == ReadMode::text || mode == ReadMode::plain || raw_frame_mode(mode);
}

std::span<const std::byte> bytes_of(std::string_view text) {
  return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

}  // namespace

LineTime real_line_time() {
  return {platform::tick_count, platform::sleep_ms};
}

LineExchange::LineExchange(Line& line, CommLog& log, int task, const LineTime& time,
                           const ResendPolicy& resends, LineLedger& ledger, FrameSender::Role role)
    : line_(line),
      log_(log),
      task_(task),
      sender_{task, role, new_exchange_number()},
      time_(time),
      resend_policy_(resends),
      ledger_(&ledger),
      owed_(&ledger.owed) {
  if (!ledger_->coming.empty()) {
    unread_ = std::exchange(ledger_->coming, {});
    unread_unwatched_ = true;
  }
}

LineExchange::LineExchange(Line& line, CommLog& log, int task, const LineTime& time)
    : line_(line),
      log_(log),
      task_(task),
      sender_{task, FrameSender::Role::caller, 0},
      time_(time),
      resend_policy_(ResendPolicy{}),
      ledger_(nullptr),
      owed_(nullptr) {}

LineExchange::~LineExchange() {
  hear_unread();
  // Only a reply that has begun, while answers are owed, is worth its
  // first bytes; noise is dropped. hear_unread has left no more of it
  // than the longest answer.
  if (ledger_ == nullptr || !owed_->owes_any()) return;
  const std::size_t start = unread_.find_first_of("%<");
  if (start != std::string::npos) ledger_->coming = unread_.substr(start);
}

int LineExchange::write(std::string_view text, WriteMode mode, bool log_as_bytes, Writer writer,
                        std::optional<SentText> carries) {
  std::string framed = framed_text(text, mode);
  FrameSender sender = sender_;
  if (writer == Writer::settle) sender.role = FrameSender::Role::settle;
  // Raw data holds no text frame; a raw frame is one, whatever its bytes.
  const SentText kind = carries                        ? *carries
                        : mode == WriteMode::raw_frame ? SentText::raw_frame
                        : log_as_bytes                 ? SentText::bytes
                                                       : SentText::frames;
  refused_ = ledger_ != nullptr && ledger_->refuses(framed, sender, kind);
  if (refused_) return kRepeatRefused;
  const bool repeat = asks_answer_again(plc_frame_in(framed));
  if (owed_ != nullptr && owed_->owes_any()) {
    // Answers still owed may be on their way, some of their bytes in: what
    // the line has brought is heard, and nothing is purged, so that a
    // reply coming in is read to its end and heard too. What answers an
    // earlier frame is passed over by the read.
    hear_waiting();
    // A reply that began before a repeat request goes tells what the
    // station heard before it.
    if (repeat) hear_coming_part();
  } else {
    // Nothing can come that a read should hear: what came since the last
    // read is dropped.
    unread_.clear();
    unread_unwatched_ = false;
    line_.flush();
  }
  last_written_ = std::move(framed);
  last_frame_ = plc_frame_in(last_written_);
  if (const int sent = line_.send(bytes_of(last_written_)); sent != kOk) {
    line_.flush();
    // A write that hung is told apart from one that failed.
    return sent == kErrWriteTimeout ? kErrWriteTimeout : kErrWriteFailed;
  }
  log_.write(task_, static_cast<std::uint16_t>(kLogSent | (log_as_bytes ? kLogBinaryWhole : 0)),
             last_written_);
  if (ledger_ == nullptr) return kOk;
  // The station answers it whether or not its answer is read.
  const LineLedger::Sent sent = ledger_->sent(last_written_, sender, kind);
  if (!sent.copy || sent.station != own_station_) {
    own_station_ = sent.station;
    own_from_ = sent.number;
    // The answer asked for again is the one the frame asked about (any
    // copy of it) still owes, if it owes it: either is this exchange's.
    if (sent.number > 1 && sent.asked_from != 0) own_from_ = sent.asked_from;
  }
  own_repeat_ = repeat ? sent.number : 0;
  return kOk;
}

void LineExchange::hear_waiting() {
  if (owed_ == nullptr) return;
  std::array<char, kLineChunk> buffer;
  for (std::size_t taken = 0; taken < kWaitingMost;) {
    const int got = line_.receive(std::as_writable_bytes(std::span(buffer)), 0);
    if (got <= 0) break;
    unread_.append(buffer.data(), static_cast<std::size_t>(got));
    taken += static_cast<std::size_t>(got);
    unread_unwatched_ = true;
  }
  hear_unread();
}

void LineExchange::hear_unread() {
  if (owed_ == nullptr || unread_.empty()) return;
  ReplyCollector collector(ReadMode::text, kReplyLimit);
  collector.restart_at_start();
  std::string_view rest = unread_;
  std::size_t used_to = 0;  // replies heard, cut ones and runs too long dropped
  std::string noise;
  while (!rest.empty()) {
    std::size_t used = 0;
    noise.clear();
    const ReplyCollector::State state = collector.feed(rest, noise, used);
    rest.remove_prefix(std::min(used, rest.size()));
    if (state == ReplyCollector::State::collecting) break;
    if (state == ReplyCollector::State::done) {
      log_.write(task_, kLogReceived, collector.reply());
      const bool intact = test_check_code(collector.reply(), collector.has_nul()) == kOk;
      owed_->heard(collector.reply(), intact);
    } else {
      // Cut by the start of the next reply, or longer than any answer:
      // nobody's answer, and nothing more of it is coming.
      if (!noise.empty()) log_.write(task_, kLogBinary, noise);
      log_.write(task_, kLogBinary, collector.reply());
      if (state == ReplyCollector::State::cut) owed_->heard(collector.reply(), false);
    }
    used_to = unread_.size() - rest.size();
    collector.clear();
  }
  // What follows (noise, a reply coming in) is read as the line brings
  // the rest. A reply coming in is the end of what is unread; of the noise
  // before it, only the last few bytes are kept.
  const std::size_t coming = collector.started() ? collector.reply().size() : 0;
  const std::size_t noise_end = unread_.size() - coming;
  const std::size_t keep_from = std::max(used_to, noise_end - std::min(noise_end, kNoiseKept));
  unread_.erase(0, keep_from);
}

void LineExchange::hear_coming_part() {
  const std::size_t start = unread_.find_last_of("%<");
  if (owed_ != nullptr && start != std::string::npos) {
    owed_->heard(std::string_view(unread_).substr(start), false);
  }
}

void LineExchange::drop_unread() {
  hear_unread();
  hear_coming_part();
  unread_.clear();
  unread_unwatched_ = false;
}

bool LineExchange::reads_text_for_ledger(const ReadOptions& options) const {
  return owed_ != nullptr && options.mode == ReadMode::text;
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
  auto timed_out = [&] {
    if (collector.started()) return kErrReplyCut;
    return too_long_seen_ ? kErrReplyTooLong : kErrNoReply;
  };
  auto whole_over = [&] { return time_.now() - read_start >= whole_ms; };
  for (;;) {
    std::string_view chunk;
    if (!unread_.empty()) {
      chunk = unread_;
      // Taken in without a read (hear_waiting): it may say the call ended.
      if (std::exchange(unread_unwatched_, false) && hears_call_lost(options, chunk)) {
        log_.write(task_, kLogBinary, chunk);
        unread_.clear();
        call_lost_ = true;
        return kErrReadFailed;
      }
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
    // A reply cut by the next one's start, or a run longer than the
    // longest answer on a line with a ledger, is nobody's answer: the
    // read looks on for one.
    const bool babble = state == ReplyCollector::State::too_long &&
                        reads_text_for_ledger(options) && options.capacity >= kReplyLimit;
    if (state == ReplyCollector::State::cut || babble) {
      log_.write(task_, kLogBinary, collector.reply());
      if (owed_ != nullptr && state == ReplyCollector::State::cut) {
        owed_->heard(collector.reply(), false);
      }
      too_long_seen_ = too_long_seen_ || babble;
      collector.clear();
      if (whole_over()) return too_long_seen_ ? kErrReplyTooLong : kErrNoReply;
      continue;
    }
    if (state == ReplyCollector::State::too_long) return kErrReplyTooLong;
    if (whole_over()) return timed_out();
  }
}

ReplyVerdict judge_reply(std::string_view reply, bool has_nul, std::string_view written,
                         const ReadOptions& options, bool owed_earlier) {
  ReplyVerdict verdict;
  if (!options.check_code) {
    // Taken untested, but a reply whose check code holds is told apart as
    // a tested one would be: another station's answer to another command
    // is never this frame's.
    verdict.passed_over = owed_earlier || (options.answers &&
                                           test_check_code(reply, has_nul) == kOk &&
                                           !options.answers(reply, written));
    return verdict;
  }
  verdict.result = test_check_code(reply, has_nul);
  if (verdict.result != kOk) return verdict;
  // An answer to an earlier frame, or another station's, does not end the
  // exchange: wait on for this frame's reply.
  if (owed_earlier) {
    verdict.passed_over = true;
  } else if (options.answers) {
    verdict.passed_over = !options.answers(reply, written);
  } else {
    verdict.passed_over = options.compare && !reply_answers(reply, written, options.extended_echo);
  }
  return verdict;
}

bool placed_before_own(std::string_view station, std::uint64_t placed, std::string_view own_station,
                       std::uint64_t own_from) {
  // The frame's own copies are owed until answered: a reply of its station
  // that none of them may have (placed on none, or on an earlier frame)
  // is not its answer.
  if (!own_station.empty() && station == own_station) return placed < own_from;
  return placed != 0;
}

LineExchange::Placement LineExchange::place(const ReadOptions& options, std::string_view reply,
                                            bool has_nul) const {
  // Only a PLC's text replies are answers to its frames.
  Placement placement;
  if (owed_ == nullptr || !text_mode(options.mode) || reply.empty()) return placement;
  placement.counted = true;
  // Only a reply whose check code holds ends a frame, even where the read
  // takes it untested (a text written as it stands): noise or an answer
  // spoilt on the line, taken by such a read, may stand before the real
  // answer, which is still to come. A raw frame's answer carries binary
  // data, its check code over every byte.
  const bool code_holds =
      !raw_frame_mode(options.mode) ? !has_nul && test_check_code(reply, has_nul) == kOk
      : options.raw_answer_whole    ? options.raw_answer_whole(reply)
                                    : test_raw_check_code(reply) == kOk;
  placement.intact = reply.back() == kFrameEnd && code_holds;
  placement.number = owed_->answered(reply, placement.intact);
  // Nothing written, nothing to pass over: a read of what a PLC sends by
  // itself takes what comes.
  const std::string_view station = answering_station(reply);
  placement.earlier = options.pass_over_owed && !last_written_.empty() &&
                      placed_before_own(station, placement.number, own_station_, own_from_);
  // A link unit's address read may take the answer of an address read it
  // owes from before: it carries the same addresses.
  if (placement.earlier && placement.intact &&
      owed_->answers_alike(reply, placement.number, last_frame_)) {
    placement.earlier = false;
    placement.alike = true;
  }
  // A station that never heard the frame a repeat request asks about
  // repeats the answer it gave before that frame: another frame's answer,
  // which may even look like the one asked for (every write's "$WD").
  placement.repeats_earlier = own_repeat_ != 0 && placement.intact && !placement.earlier &&
                              station == own_station_ &&
                              owed_->repeats_answer_before(reply, own_repeat_);
  return placement;
}

bool LineExchange::hear_reply(std::string_view reply, bool tested) {
  if (owed_ == nullptr || answering_station(reply).empty()) return false;
  const bool intact = !reply.empty() && reply.back() == kFrameEnd &&
                      test_check_code(reply, reply.find('\0') != std::string_view::npos) == kOk;
  const std::uint64_t placed = owed_->answered(reply, intact);
  const bool earlier = (intact || !tested) && !last_written_.empty() &&
                       placed_before_own(answering_station(reply), placed, own_station_, own_from_);
  owed_->heard(reply, intact);
  return earlier;
}

int LineExchange::read(const ReadOptions& options, std::string& reply) {
  std::uint32_t wait_ms = options.non_blocking ? kNonBlockingWaitMs : options.timeout_ms;
  ReplyCollector collector(options.mode, options.capacity, options.answer_mode);
  const bool ledger_text = reads_text_for_ledger(options);
  if (ledger_text) collector.restart_at_start();
  const bool binary = options.mode == ReadMode::binary_block;
  resends_ = 0;
  heard_.clear();
  call_lost_ = false;
  too_long_seen_ = false;
  repeated_earlier_ = false;
  last_placed_ = 0;
  int result = kOk;
  // Replies passed over count towards the whole read of a frame; a frame
  // written again starts a new one.
  std::uint32_t read_start = time_.now();
  for (;;) {
    collector.clear();
    result = collect(options, collector, wait_ms, read_start,
                     whole_read_ms(wait_ms, options.capacity));
    // A reply still coming in is no answer yet, to this frame or any
    // other: the rest is read by the next read, and the whole reply is
    // placed then. One with a NUL is spoilt whatever follows.
    const bool coming = ledger_text && result == kErrReplyCut && !collector.has_nul();
    if (coming) unread_.insert(0, collector.reply());
    if (!collector.reply().empty() && !coming) {
      const std::uint16_t flags = binary                                   ? kLogBinaryWhole
                                  : options.mode == ReadMode::image_frame ? kLogDump
                                                                          : kLogReceived;
      log_.write(task_, flags, collector.reply());
    }
    const Placement placement =
        coming ? Placement{} : place(options, collector.reply(), collector.has_nul());
    bool passed_over = false;
    if (result == kOk) {
      const ReplyVerdict verdict =
          judge_reply(collector.reply(), collector.has_nul(),
                      last_frame_.empty() ? std::string_view(last_written_) : last_frame_, options,
                      placement.earlier);
      result = verdict.result;
      passed_over = verdict.passed_over;
      // Nothing else is to come for the frame asked about: the station
      // has answered the repeat request.
      if (result == kOk && !passed_over && placement.repeats_earlier) {
        result = kErrNoReply;
        repeated_earlier_ = true;
      }
    }
    // Heard whether taken or passed over: a whole answer ends its frame
    // and every earlier one, whoever reads it.
    if (placement.counted) {
      owed_->heard(collector.reply(), placement.intact);
      last_placed_ = placement.number;
      if (placement.alike && result == kOk && !passed_over) owed_->taken_alike(own_station_);
    }
    if (passed_over) continue;
    const bool resend = options.check_code && options.compare && result != kOk &&
                        result != kErrReadFailed && !repeated_earlier_ &&
                        resends_ < resend_policy_.count;
    if (!resend) break;
    ++resends_;
    if (resend_policy_.wait_ms) wait_ms = *resend_policy_.wait_ms;
    const std::string frame = last_written_;
    if (write(frame, WriteMode::as_is) != kOk) break;
    read_start = time_.now();
  }
  // Every frame written to the station so far has had this read's time
  // to be answered.
  if (owed_ != nullptr && !own_station_.empty()) owed_->waited(own_station_);
  reply = collector.reply();
  return result;
}

}  // namespace commmanager

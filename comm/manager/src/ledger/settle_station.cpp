#include "ledger/settle_station.h"

#include <algorithm>
#include <optional>
#include <string>

#include "commands/reply_parsing.h"
#include "frame_check.h"
#include "ledger/owed_answers.h"
#include "plclink/codes.h"

namespace commmanager {
namespace {

using namespace plclink;

constexpr std::size_t kReplyHead = 3;  // start character and station
// Settle frames in a row that end nothing owed, at most, before one
// command frame: a second is needed only when the first had to be one
// already owed. A settle frame whose answer ends owed frames is followed
// by another as long as the station still owes.
constexpr int kIdleSettleRoundsMost = 3;
// Once a settle frame sent again has ended owed frames, the next one goes
// when the line has been quiet this long: a station still answering what
// it held goes on meanwhile, one that answered only the settle frame is
// not waited for a whole time-out each time.
constexpr std::uint32_t kNextSettleAfterMs = 100;

// Reads the station's answers to frames written without a read (whose
// reply nobody has waited for yet), until it owes nothing or a reply wait
// (`options.timeout_ms`) is over.
int listen_for_unread(LineExchange& exchange, OwedAnswers& owed, const LineTime& time,
                      const std::string& station, ReadOptions options) {
  if (!owed.owes_unwaited(station)) return kOk;
  const std::uint32_t start = time.now();
  const std::uint32_t wait_ms = options.timeout_ms;
  int result = kOk;
  while (owed.must_settle(station)) {
    // After its reply wait, a frame nobody read counts as unanswered.
    const std::uint32_t waited = time.now() - start;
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
  owed.waited(station);
  return result;
}

}  // namespace

int settle_station(LineExchange& exchange, LineLedger& ledger, const LineTime& time,
                   std::string_view frame, std::uint32_t wait_ms, const ReadOptions& base) {
  OwedAnswers& owed = ledger.owed;
  // A text may carry bytes before its frame's start character, which the
  // station passes over.
  frame = plc_frame_in(frame);
  const std::string station(answering_station(frame));
  if (station.empty() || asks_answer_again(frame)) return kOk;
  if (!is_command_frame(frame) || !owed.must_settle(station, frame)) return kOk;
  // An answer that has come by now may end what the station owes.
  exchange.hear_waiting();
  if (!owed.must_settle(station, frame)) return kOk;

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
  if (const int listened = listen_for_unread(exchange, owed, time, station, options);
      listened != kOk) {
    return listened;
  }

  // A station answers in order, so the answer placed on a settle frame
  // ends every frame owed before it. When the settle frame had to be one
  // already owed, its answer may be that copy's: once a free one exists, a
  // second one follows. An answer that may be the settle frame's (a
  // refusal, say) followed by a quiet line may as well be an owed frame's,
  // with the station pausing before the rest: nothing is ended, and a free
  // settle frame follows, whose own answer will tell.
  // Each answer ends at least one frame, so the rounds that end something
  // are bounded by what was owed.
  std::size_t rounds_left = owed.owed_count(station) + kIdleSettleRoundsMost;
  for (int idle = 0; idle < kIdleSettleRoundsMost && rounds_left > 0 && owed.must_settle(station);
       --rounds_left) {
    // What came meanwhile may have ended what the station owed: a settle
    // frame then would only cost its exchange.
    exchange.hear_waiting();
    if (!owed.must_settle(station)) return kOk;
    const std::optional<SettlePlan> plan = owed.settle_plan(station);
    if (!plan) return kOk;
    const std::uint64_t owed_from = owed.first_owed(station);
    if (const int written = exchange.write(plan->frame.text, WriteMode::frame, false,
                                           LineExchange::Writer::settle);
        written != kOk) {
      return written;
    }
    const std::uint64_t own = owed.last_written(station);
    const OwedFrame settle{AnswerKind::command, plan->frame.shape};
    const std::uint32_t sent_at = time.now();
    const std::uint32_t whole_ms = whole_read_ms(wait_ms, options.capacity);
    bool may_be_answered = false;
    bool ended_owed = false;
    // No answer that may be its own came: the next settling tries another
    // first, since the station may never answer this one.
    const auto unanswered = [&] {
      if (!may_be_answered && !ended_owed) owed.settle_unanswered(station, plan->frame.shape);
      return kErrNoReply;
    };
    for (;;) {
      if (time.now() - sent_at >= whole_ms) return unanswered();
      options.timeout_ms = ended_owed        ? std::min(kNextSettleAfterMs, quiet_ms)
                           : may_be_answered ? quiet_ms
                                             : wait_ms;
      std::string reply;
      const int read = exchange.read(options, reply);
      if (read == kErrNoReply && (may_be_answered || ended_owed)) break;
      // A spoilt reply, or a run too long for any answer, is nobody's
      // answer: the settle frame's own may still follow.
      if (read == kErrCheckCode || read == kErrReplyTooLong) continue;
      if (read == kErrNoReply) return unanswered();
      if (read != kOk) return read;
      if (exchange.last_placed() == own) {
        // Nothing was owed before the settle frame any more: a refusal is
        // its own, and the PLC's code is the request's, unless the station
        // may well not take that read at all.
        if (reply.size() > kReplyHead && reply[kReplyHead] == '!' && !plan->frame.may_be_refused) {
          return plc_error_result(reply.substr(kReplyHead));
        }
        return kOk;
      }
      if (may_answer(settle, reply, true)) may_be_answered = true;
      if (!owed.must_settle(station)) return kOk;
      if (plan->ends_at != 0) {
        ended_owed = owed.first_owed(station) > owed_from;
        const std::optional<SettlePlan> next = owed.settle_plan(station);
        if (next && next->ends_at == 0) break;
      }
    }
    idle = owed.first_owed(station) > owed_from ? 0 : idle + 1;
  }
  return owed.must_settle(station) ? kErrNoReply : kOk;
}

}  // namespace commmanager

// Writing a frame to a line and reading its reply: the check code added
// and tested, replies that answer another frame passed over, and the
// frame written again while its reply is missing or spoilt. Written once
// for every line that carries text frames; the line itself only moves
// bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "comm_log.h"
#include "frame_check.h"
#include "ledger/line_ledger.h"
#include "ledger/owed_answers.h"
#include "line.h"
#include "reply_collector.h"

namespace commmanager {

// What a write refused by the ledger ends its request with (on Ethernet
// the line's own no-reply code): a repeat request that has nothing of its
// caller's to ask for, as if its station had not answered.
inline constexpr int kRepeatRefused = plclink::kErrNoReply;

// The longest reply read (a task's reply area takes 2047 characters of it)
// and the most read from a line at once.
inline constexpr std::size_t kReplyLimit = 2049;
inline constexpr std::size_t kLineChunk = 2050;

// One read ends after three of its waits plus the time the longest reply
// takes on the slowest line (1200 baud, 11 bits a character), however the
// bytes keep coming: a reply that is coming in restarts its wait with
// every byte, and a line that never stops sending must not hold the
// manager for ever. A reply at the line's rate always fits.
inline constexpr std::uint32_t kWholeReadWaits = 3;
inline constexpr std::uint32_t kSlowestByteMs = 10;
// The most one read of `capacity` characters takes with a wait of `wait_ms`.
std::uint32_t whole_read_ms(std::uint32_t wait_ms, std::size_t capacity);

// The clock that the waits on a line are measured with and the sleep of
// the pauses between tries. Tests put a virtual clock in.
struct LineTime {
  std::function<std::uint32_t()> now;
  std::function<void(std::uint32_t ms)> sleep;
};
LineTime real_line_time();

struct ReadOptions {
  ReadMode mode = ReadMode::text;
  // Test the check code; with `compare` also pass over replies that answer
  // another frame and write the frame again when its reply is missing or
  // spoilt.
  bool check_code = false;
  bool compare = false;
  // Which replies answer the frame written (as it went out), in place of
  // `compare`'s station and command comparison; the others are passed
  // over. `compare` still decides the re-sends. A read that does not test
  // the check code (a text written as it stands) asks this only of a reply
  // whose check code holds all the same: one spoilt on the line is taken
  // as it comes.
  std::function<bool(std::string_view reply, std::string_view written)> answers;
  // After a frame written by this exchange, a reply that the owed answers
  // place on a frame written before it is that frame's late answer and is
  // passed over, whatever the other rules say. A read that judges every
  // reply itself (the settling of a station) turns this off.
  bool pass_over_owed = true;
  // Wait at most 100 ms in all instead of `timeout_ms`.
  bool non_blocking = false;
  bool answer_mode = false;
  // A raw frame's answer (read ESC-protected) is whole, for the owed
  // answers, when this says so; unset, when its check code over every byte
  // holds.
  std::function<bool(std::string_view reply)> raw_answer_whole;
  // Characters of an "EX" command that a success reply must echo.
  std::size_t extended_echo = kSerialExtendedEcho;
  std::uint32_t timeout_ms = 0;
  std::size_t capacity = kReplyLimit;
  // On a modem line with a call up: whether what the line has brought says
  // that the call has ended. The read then ends at once with -10010, since
  // no reply can come any more.
  std::function<bool(std::string_view heard)> call_lost;
};

// What a read makes of one reply collected for the frame `written` (as it
// went out): its result (0, or -10013 when the check code is wrong, when
// the read tests it) and whether it is passed over as the answer to
// another frame: one that a frame written earlier still owes
// (`owed_earlier`), or by `answers` (untested: when the check code holds
// all the same), else with `compare` the station and command.
struct ReplyVerdict {
  int result = 0;
  bool passed_over = false;
};
ReplyVerdict judge_reply(std::string_view reply, bool has_nul, std::string_view written,
                         const ReadOptions& options, bool owed_earlier = false);

// Whether a reply of `station`, which the owed answers place on frame
// `placed` (0: on none), answers a frame written before the exchange's own
// frames of `own_station` (numbered from `own_from`) and is passed over. A
// reply of the frame's own station that no owed frame may have is no
// answer to it either; another station's is, for a frame that takes it,
// when that station owes nothing it may be.
bool placed_before_own(std::string_view station, std::uint64_t placed, std::string_view own_station,
                       std::uint64_t own_from);

// The re-sends of a read: how many, and how long each waits for its reply
// (none: as long as the read itself).
struct ResendPolicy {
  int count = 0;
  std::optional<std::uint32_t> wait_ms;
};

class LineExchange {
 public:
  // Every frame written goes through `ledger` (line_ledger.h), where it is
  // recorded for its station with its sender (`task`, as the caller's own
  // frame or, with `role`, one the manager adds for the request), and every
  // reply read or heard is counted there. A reply coming in when the last
  // exchange ended is read first.
  LineExchange(Line& line, CommLog& log, int task, const LineTime& time,
               const ResendPolicy& resends, LineLedger& ledger,
               FrameSender::Role role = FrameSender::Role::caller);
  // An exchange of modem commands and the modem's answers, which reach no
  // station: it has no ledger, and writes nothing that is a PLC frame.
  static LineExchange modem_commands(Line& line, CommLog& log, int task, const LineTime& time) {
    return LineExchange(line, log, task, time);
  }
  // The replies already read and not taken are heard; one still coming in
  // is left to the next exchange.
  ~LineExchange();
  LineExchange(const LineExchange&) = delete;
  LineExchange& operator=(const LineExchange&) = delete;

  // Whom a frame is written for: the exchange's sender, or the manager
  // settling the station's line.
  enum class Writer { task, settle };
  // Writes `text` framed by `mode`; what is still unread on the line is
  // heard first while answers are owed (a reply coming in stays for the
  // next read), else dropped. 0, -10020, or -10021 when the line took too
  // long; kRepeatRefused, nothing written, for a repeat request the ledger
  // refuses (refused()). It is logged as sent, as bytes when
  // `log_as_bytes`. What it carries for the stations (`kind`) follows the
  // mode unless given: a raw frame for WriteMode::raw_frame, bytes of
  // another protocol when logged as bytes, else text frames.
  int write(std::string_view text, WriteMode mode, bool log_as_bytes = false,
            Writer writer = Writer::task, std::optional<SentText> kind = std::nullopt);
  // True after a write refused by the ledger: the line has done nothing
  // wrong, and asking again gets the same refusal.
  bool refused() const { return refused_; }
  // Takes what the line has brought by now, without waiting, and hears the
  // replies in it; a reply still coming in stays for the next read.
  void hear_waiting();
  // Reads one reply into `reply` (start character to CR, as received): 0,
  // -10010 (the line failed, or the call it went over has ended), -10011
  // (too long), -10012 (nothing came in time, or no reply to this frame
  // within the whole read, or, for the repeat request, the answer the
  // station gave before the frame it asks about: see repeated_earlier()),
  // -10015 (cut off), -10013 (check code wrong).
  // On a line with a ledger, a text reply still coming in when the read
  // gives up (-10015) is no answer yet: its bytes stay to be read to the
  // end by the next read, and a start character inside a reply begins the
  // next one. A run of text longer than any answer is noise there: the
  // read looks on for its reply, and ends with -10011 only when none came.
  int read(const ReadOptions& options, std::string& reply);
  // True after a read that ended because the call was lost.
  bool call_lost() const { return call_lost_; }
  // True after a read of a repeat request that ended (-10012) because the
  // station repeated the answer it gave before the frame asked about: it
  // never heard that frame, or its answer cannot be told from that earlier
  // one. Asking again gets the same answer.
  bool repeated_earlier() const { return repeated_earlier_; }
  // The owed frame that the last reply read was placed on, as it was
  // before the reply was heard (0: none may have it).
  std::uint64_t last_placed() const { return last_placed_; }

  // A reply collected by rules of its own (a PHS answer), as it came: a
  // PLC's text reply is heard, whole when it ends with CR and its check
  // code holds. True when it answers a frame written before this
  // exchange's own, and is to be passed over (by a read that tests the
  // check code, only a whole one).
  bool hear_reply(std::string_view reply, bool tested);

  // Bytes that came after the last reply read: an exchange that reads
  // unsolicited answers (a modem's) hands them on to the next one.
  std::string take_unread() { return std::exchange(unread_, {}); }
  // The line was closed: what came and was not read is lost with it, a
  // reply cut there heard as such.
  void drop_unread();
  void put_unread(std::string bytes) { unread_ = std::move(bytes); }

  // The frame as it last went out, with its check code and CR.
  const std::string& last_written() const { return last_written_; }
  int resends() const { return resends_; }

 private:
  // The modem's exchange: no ledger.
  LineExchange(Line& line, CommLog& log, int task, const LineTime& time);
  int collect(const ReadOptions& options, ReplyCollector& collector, std::uint32_t wait_ms,
              std::uint32_t read_start, std::uint32_t whole_ms);
  // Where the owed answers place a reply collected (before it is heard),
  // and whether that is a frame written before this exchange's own.
  struct Placement {
    std::uint64_t number = 0;
    bool intact = false;
    bool earlier = false;
    bool counted = false;  // a PLC's text reply, heard by the owed answers
    // Placed on an earlier frame whose answer carries what the exchange's
    // own frame asks for all the same (a link unit's address read).
    bool alike = false;
    // The exchange's repeat request got the answer its station gave before
    // the frame it asks about.
    bool repeats_earlier = false;
  };
  Placement place(const ReadOptions& options, std::string_view reply, bool has_nul) const;
  // Hears the complete replies in `unread_`; what follows the last of
  // them (a reply still coming in, and a little of the noise before it)
  // stays there. Cut replies are heard as such and dropped, runs too long
  // for an answer only dropped.
  void hear_unread();
  // Hears the beginning of the reply still coming in, as a reply that is
  // not whole (it was sent before what is written now).
  void hear_coming_part();
  // Whether a read in `options` follows the ledger's rules for text
  // replies (cut replies kept, start characters restart, long runs noise).
  bool reads_text_for_ledger(const ReadOptions& options) const;
  // Whether the chunk, with what came just before it, says the call ended.
  bool hears_call_lost(const ReadOptions& options, std::string_view chunk);

  Line& line_;
  CommLog& log_;
  int task_;
  FrameSender sender_;
  const LineTime& time_;
  ResendPolicy resend_policy_;
  LineLedger* ledger_;
  OwedAnswers* owed_;
  std::string last_written_;
  // The PLC frame in it (without bytes before its start character): what
  // replies are matched with.
  std::string last_frame_;
  bool refused_ = false;
  std::string unread_;  // bytes after a reply that was passed over
  // `unread_` holds bytes taken in by hear_waiting that no read has looked
  // at for the end of a call yet.
  bool unread_unwatched_ = false;
  std::string heard_;   // the last bytes from the line, for words split between chunks
  bool call_lost_ = false;
  // The current read dropped a run too long for any answer.
  bool too_long_seen_ = false;
  int resends_ = 0;
  // The frame this exchange answers for: its station and the number of
  // its first copy (re-sends and tries of the same text are copies of it;
  // a repeat request also answers for the frame before it).
  std::string own_station_;
  std::uint64_t own_from_ = 0;
  // The number of the last copy of the repeat request written (0: the
  // exchange's frame is no repeat request).
  std::uint64_t own_repeat_ = 0;
  std::uint64_t last_placed_ = 0;
  bool repeated_earlier_ = false;
};

}  // namespace commmanager

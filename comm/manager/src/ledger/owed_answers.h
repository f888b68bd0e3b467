// The answers a line still owes. A PLC answers the frames it hears one
// after the other, each at most once. A frame whose reply did not come in
// time, came cut, was given up or was written again may still be answered
// long after its exchange has ended (a PLC that stalled answers everything
// it held once it goes on), and that answer must never pass for a later
// frame's: "$RD" and four words read as well for DT100 as for DT110.
//
// The manager keeps, per station, the frames written that the station has
// not answered yet, in the order they went out, and every reply the line
// brings is heard here, whether it is read, passed over or still waiting
// when the next frame is written. Since the station answers in order, an
// answer heard ends the frame it answers and every frame written before
// it. Which frame that is cannot always be told, so an answer is placed on
// the earliest owed frame that could have had it: the frames after that
// one stay owed, and nothing is dropped that could still be answered. Only
// a whole answer (ended by its CR, its check code holding) is placed at
// all: a spoilt reply, noise, or a reply cut by a pause or by the end of a
// read ends nothing, whoever it was meant for, since the real answer may
// still come (the rest of a cut one is read to its end later).
//
// Every exchange takes as its frame's answer only a reply placed on that
// frame (or on a copy of it written for the same request); the others
// belong to earlier frames and are passed over, and so is a reply of the
// frame's station that no owed frame may have. While a station owes
// answers, its next command frame is preceded by a settle frame: a short
// read whose answer none of the owed ones can pass for, so that its answer
// ends everything owed. There are far more settle frames than kinds of
// answer a caller's frames can leave owed (the list keeps the shapes of
// its frames' answers, never "anything" for a command), so one is free
// for whatever mix a station was left owing. When none is (a station that
// left every one of them unanswered), the one whose owed copy comes latest
// is sent again: its answer, or that copy's, ends every frame up to the
// copy. Nothing else ends what a station owes: a line that stays quiet,
// however long, only says that the station has paused, and a station that
// stalled pauses between any two answers it holds, or in the middle of
// one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledger/answer_shapes.h"
#include "ledger/frame_sender.h"
#include "ledger/repeat_request.h"
#include "ledger/settle_frames.h"

namespace commmanager {

class OwedAnswers {
 public:
  // A frame went out (start character to CR): the number it got (frames
  // are numbered per station from 1 in the order written). Frames that no
  // station answers, and what is no PLC frame, are not kept: 0 (a frame to
  // every station still reaches each one, see repeat_request.h). `copy`: it
  // is the frame written just before it again, for the same request (a
  // re-send or another try), whose answer is this one's too.
  std::uint64_t written(std::string_view frame, bool copy = false, FrameSender sender = {});
  // A reply came in, as collected: when it is whole (`intact`), the answer
  // to the earliest frame of its station that may have it (that frame and
  // every earlier one are answered); nothing when none may. A reply that
  // is not whole (spoilt, or cut for good) ends nothing and is no frame's
  // answer, but tells that the station heard the frame written last when
  // nothing written before that frame is owed (repeat_request.h).
  void heard(std::string_view reply, bool intact);
  // The frames written to `station` before frame `number` will never have
  // their answers heard (a board hands each send its own answer): they are
  // owed no more, though no answer of theirs was heard.
  void lost_before(std::string_view station, std::uint64_t number);
  // A board hands each send its own answer: `reply` (whole) is frame
  // `number`'s even where that frame may not have it, as when the station
  // repeats for a repeat request what it gave an earlier frame (`earlier`).
  // It is the station's last answer from then on.
  void took(std::string_view reply, std::uint64_t number, bool earlier);
  // Every frame written to `station` so far has had its reply waited for
  // (a read followed it, or its answer was listened for).
  void waited(std::string_view station);
  // Whether the station owes the answer of a frame nobody has waited for
  // yet (one sent without a reply): it may still come in its time.
  bool owes_unwaited(std::string_view station) const;

  // The number of the owed frame that `reply` would be placed on: the
  // earliest that may have it; 0 when no owed frame may, and for a reply
  // that is not whole.
  std::uint64_t answered(std::string_view reply, bool intact) const;
  // The number the last frame written to `station` got; 0 before any.
  std::uint64_t last_written(std::string_view station) const;

  // The repeat request (repeat_request.h). The first copy of the frame a
  // repeat request written to `station` now would ask about (0: none).
  std::uint64_t asked_from(std::string_view station) const;
  // Rule 2: whether that frame is `task`'s own, so that the request may go.
  bool repeat_asks_own(std::string_view station, int task) const;
  // Rule 4: whether `reply` (whole), the answer of the repeat request
  // numbered `repeat`, is the answer its station gave before the frame
  // asked about, or cannot be told from it: such an answer never stands
  // for the frame's own.
  bool repeats_answer_before(std::string_view reply, std::uint64_t repeat) const;
  // Something reached every station that is none of their callers' frames
  // (bytes of another protocol): no repeat request may ask past it.
  void reached_by_others();

  bool owes(std::string_view station) const;
  // Whether any station owes an answer.
  bool owes_any() const;
  // Whether a station must be settled before a command frame: it owes an
  // answer that could pass for a later frame's. Any answer can: a refusal
  // may be any frame's, and a link unit's address reads all look alike.
  bool must_settle(std::string_view station) const;
  // Whether a station must be settled before `frame`, a command frame to
  // it. A link unit's address read ("#LA") need not be while the unit owes
  // only reads written since the last command that may have changed its
  // addresses: whichever address read's answer it takes carries the same
  // addresses, and no other read's answer echoes its command (see
  // answers_alike). Any other frame: must_settle(station).
  bool must_settle(std::string_view station, std::string_view frame) const;
  // Whether `reply` (whole), which the ledger places on the owed frame
  // `placed`, carries what `frame`, a frame written after it, asks for all
  // the same: an address read of the link unit's (or a repeat request of
  // one) and an address answer, with no command that may have changed the
  // unit's addresses written since `placed`.
  bool answers_alike(std::string_view reply, std::uint64_t placed, std::string_view frame) const;
  // Such an answer was taken for the frame `station` got last: the station
  // heard it, and what it repeats on request carries what it asked for.
  void taken_alike(std::string_view station);
  // The settle frame for `station` (nullopt: the station has none). A
  // station may never answer one of them: of the free ones, one it left
  // unanswered goes only when no other free one can, and none goes twice
  // in a row unanswered while another can.
  std::optional<SettlePlan> settle_plan(std::string_view station) const;
  // A settle frame of `shape` had no answer within its whole wait. It
  // stays so until an answer of its shape comes from the station.
  void settle_unanswered(std::string_view station, const AnswerShape& shape);
  // What `station` owes, oldest first, one entry a frame: the answers the
  // frame may have (one, or those of the run of frames it was kept in).
  std::vector<std::vector<OwedFrame>> owed(std::string_view station) const;
  // How many frames `station` owes.
  std::size_t owed_count(std::string_view station) const;
  // How many runs of like frames the list keeps for `station` (at most
  // kRunsMost).
  std::size_t run_count(std::string_view station) const;
  // The number of the earliest frame `station` owes; the number the next
  // frame will get when it owes none.
  std::uint64_t first_owed(std::string_view station) const;
  // The bytes the list holds for every station, roughly: it stays bounded
  // however many frames go unanswered.
  std::size_t held_bytes() const;

  // A station that never answers again must not make the list grow without
  // end: past this many runs of like frames, the two in a row that hold the
  // fewest frames are kept as one run, which keeps for each answer its
  // frames had where the first and the last such frame stand. That only
  // makes it harder to end; its frames' answers are still told from a
  // settle frame's of another shape, and a settle frame's answer that such
  // a run may have is placed no earlier than the first frame of its shape.
  static constexpr std::size_t kRunsMost = 1024;
  // A run kept from frames of more than this many kinds of answer keeps
  // only what tells them from a settle frame's answer: the shapes of settle
  // frames it holds, and "other" for the rest (a repeated answer counts as
  // its kind).
  static constexpr std::size_t kRunAnswersMost = 32;
  // The commands that "other" keeps, at most; past them it stands for any.
  // An answer to a command none of its frames was sent with (one spoilt on
  // the line with its check code still holding) is no answer of theirs.
  static constexpr std::size_t kOtherEchoesMost = 64;

 private:
  // An answer some frames of a run may have: those frames stand between
  // `first_at` and `last_at` (once frames before it are answered, the first
  // of them is not known any more: no earlier than the run's first).
  struct KeptAnswer {
    OwedFrame answer;
    std::uint64_t first_at = 0;
    std::uint64_t last_at = 0;
  };
  // Frames in a row that expect the same answer (a frame written again, a
  // settle frame sent to a silent station each time), or runs kept as one:
  // each of its frames may have one of the answers kept.
  struct Run {
    std::vector<KeptAnswer> answers;
    std::uint64_t first = 0;  // the number of its earliest frame
    std::uint64_t count = 0;
  };
  // The runs `a` and `b` (which follows it) as one, for `station`.
  static Run joined(std::string_view station, const Run& a, const Run& b);
  // The earliest frame of `run` that may have an answer `may` accepts; 0
  // when none may.
  template <typename May>
  static std::uint64_t earliest_in(const Run& run, May may);
  struct Station {
    std::deque<Run> runs;
    std::uint64_t next = 1;
    // The echo of the continued command under way: its last frame is
    // answered as the command.
    std::optional<std::string> continued_echo;
    // The last frame written whose reply was waited for.
    std::uint64_t waited_to = 0;
    // The last whole answer placed: a repeat request that follows its
    // frame asks for it again.
    LastAnswer last_answer;
    // What a repeat request written now would ask about.
    RepeatBasis repeat;
    // What the station did with the settle frames sent to it.
    SettleChoice settle;
    // A link unit: the frame after the last one that may have changed its
    // addresses (its address reads from here on all carry the same), and
    // whether the frame a repeat request would ask about is an address read.
    std::uint64_t alike_from = 1;
    bool asked_address_read = false;
  };
  // A reply of `station` that is not whole: it tells that the station
  // heard the frame written last, when it may be its answer.
  static void heard_part(Station& station, std::string_view reply);
  // What the frame `number` of `station` may be answered with.
  static OwedFrame expected_answer(Station& station, std::string_view frame, std::uint64_t number);
  // What the repeat request numbered `number` may be answered with.
  static OwedFrame repeat_expected(const Station& station, std::uint64_t number);
  // The station answered everything written to it before frame `number`.
  static void answered_before(Station& station, std::uint64_t number);
  // The number of the earliest frame of `station` that may have `reply`.
  static std::uint64_t earliest_answered(const Station& station, std::string_view reply,
                                         bool intact);
  std::map<std::string, Station, std::less<>> stations_;
};

}  // namespace commmanager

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

namespace commmanager {

// What a success answer to a frame looks like from outside: the command
// it echoes and, where the frame fixes it, how many data characters it
// carries (-1: any number).
struct AnswerShape {
  std::string echo;
  int data_chars = -1;
  auto operator<=>(const AnswerShape&) const = default;
};

// Which answers a frame written can have. Every frame can be refused
// ("!"); the parts of a long answer and the acknowledgements of continued
// frames (no "$" and no "!") answer only the frames that ask for them.
enum class AnswerKind {
  // A command: a success answer of its shape.
  command,
  // A continued command's first or middle frame, or the request for the
  // next part of an answer: an acknowledgement or a part of a long answer,
  // which never begins with "$" (a part that did would be refused as a
  // bad reply).
  no_success,
  // The repeat request ("#RQ"): the answer of frame `origin` again. Until
  // that answer is heard, whatever `origin` may have (`like`, `shape`), or,
  // when the station never heard `origin`, the answer it gave before: the
  // last one known when the request was written (`text`).
  same_as,
  // The repeat request whose answer is known: exactly `text`.
  text,
  // A success answer of any shape that no settle frame of the station has,
  // echoing one of the commands in `text` (the frames of many kinds kept
  // together in a long list).
  other,
  // Anything at all: the end of a continued command whose beginning was
  // not seen, a repeat request of an answer that came before anything was
  // written.
  any,
};

struct OwedFrame {
  OwedFrame() = default;
  OwedFrame(AnswerKind kind, AnswerShape shape = {}) : kind(kind), shape(std::move(shape)) {}
  // A repeat request while the answer it asks for again is not known.
  static OwedFrame repeat(std::uint64_t origin, AnswerKind like, AnswerShape shape,
                          std::uint64_t origin_from = 0) {
    OwedFrame frame(AnswerKind::same_as, std::move(shape));
    frame.origin = origin;
    frame.origin_from = origin_from != 0 ? origin_from : origin;
    frame.like = like;
    return frame;
  }
  // A repeat request of a known answer.
  static OwedFrame repeat_text(std::string text, bool earlier = false) {
    OwedFrame frame(AnswerKind::text);
    frame.text = std::move(text);
    frame.earlier = earlier;
    return frame;
  }

  AnswerKind kind = AnswerKind::any;
  // Of a command's success answer. same_as: of `origin`'s; for an origin
  // kept as "other", its commands as `text` holds them for "other".
  AnswerShape shape;
  // same_as: the frame whose answer comes again, the first copy of it
  // written for the same request (an answer to any copy is its answer),
  // and what that frame may have (a command, no_success, other or any).
  std::uint64_t origin = 0;
  std::uint64_t origin_from = 0;
  // same_as: the station heard `origin` (an answer was placed on a copy of
  // it, or a reply of the station's came for one while nothing earlier was
  // owed), and whatever it repeats is that frame's.
  bool origin_heard = false;
  // text: the answer repeated is (or cannot be told from) the one the
  // station gave before the frame asked about, which it never heard.
  bool earlier = false;
  AnswerKind like = AnswerKind::any;
  // text (and same_as: the answer the station gave before the first copy
  // of `origin`): an answer without its check code (answer_text).
  // other: the commands its frames were sent with, two characters each, in
  // order (kAnyEcho: too many to keep, any command).
  std::string text;
  static constexpr std::string_view kAnyEcho = "*";
  auto operator<=>(const OwedFrame&) const = default;
};

// The station field of a PLC text frame or reply as it goes on the line
// ('%' or '<', then two digits, "EE" or "AA"); empty for anything else
// (modem commands, raw bytes) and for frames to every station ("FF"),
// which no station answers.
std::string_view answering_station(std::string_view frame);

// The shape of the success answer to `frame` (as written, with or without
// its check code and CR); an empty echo for a frame that is no command.
AnswerShape answer_shape(std::string_view frame);

// The shape of a whole success answer (start character to CR); nullopt
// for anything else (a refusal, a part, an answer that is continued).
std::optional<AnswerShape> reply_shape(std::string_view reply);

// A reply as the PLC would send it again on request: start character to
// CR, without the two characters of its check code.
std::string answer_text(std::string_view reply);

// Whether a success answer of shape `owed` could look like one of shape
// `other`.
bool shapes_meet(const AnswerShape& owed, const AnswerShape& other);

// Whether `reply` (as collected, start character to CR) may be the answer
// to a frame owed as `owed`. `intact`: the reply ended with CR and its
// check code held; a reply that did not could be anyone's.
bool may_answer(const OwedFrame& owed, std::string_view reply, bool intact);

// A frame that settles a station's line: its text (start character to
// data, without check code) and the shape of its answer.
struct SettleFrame {
  std::string text;
  AnswerShape shape;
  // A read not every such station takes: its refusal only tells that the
  // station is settled, nothing of the request's own frame.
  bool may_be_refused = false;
};

// The settle frames of `station` in the order they are tried, only reads
// that callers send such a station themselves: a status read ("#RT"),
// reads of 1 to kSettleReadsMost words of DT0 ("#RDD"), whose answers
// differ in length (every one fits a normal frame), then a read of a word
// of internal relays ("#RCC"), of a timer's set value ("#RS") and of its
// elapsed value ("#RK"), whose answers differ in their echo. A link unit
// ("AA") has its address read ("#LA"), its network table read ("#34") and
// its status read ("#EX00RT10"; a unit without the extended commands
// refuses it): when it owes address reads (which all look alike) and
// leaves one of the others unanswered, the third is still free.
inline constexpr int kSettleReadsMost = 27;
std::vector<SettleFrame> settle_frames(std::string_view station);
// Whether a success answer of `shape` from `station` is one a settle frame
// of the station gets.
bool is_settle_shape(std::string_view station, const AnswerShape& shape);

// The settle frame to send to a station that owes answers, and which
// answer ends what it owes: with `ends_at` 0, the settle frame's own (none
// owed can pass for it); otherwise that of the owed frame numbered
// `ends_at`, the earliest that can pass for it, or any later one's.
struct SettlePlan {
  SettleFrame frame;
  std::uint64_t ends_at = 0;
};

// Whom a frame went out for: a caller's task, or the manager itself (a
// frame that settles the station's line).
struct FrameSender {
  int task = 0;
  bool settle = false;
  auto operator<=>(const FrameSender&) const = default;
};

class OwedAnswers {
 public:
  // A frame went out (start character to CR): the number it got (frames
  // are numbered per station from 1 in the order written). Frames that no
  // station answers, and what is no PLC frame, are not kept: 0 (a frame to
  // every station still reaches each one, see repeat_asks_own). `copy`: it
  // is the frame written just before it again, for the same request (a
  // re-send or another try), whose answer is this one's too.
  std::uint64_t written(std::string_view frame, bool copy = false, FrameSender sender = {});
  // A reply came in, as collected: when it is whole (`intact`), the answer
  // to the earliest frame of its station that may have it (that frame and
  // every earlier one are answered); nothing when none may. A reply that
  // is not whole (spoilt, or cut for good) ends nothing and is no frame's
  // answer, but tells that the station heard the frame written last when
  // nothing written before that frame is owed (see repeat_asks_own).
  void heard(std::string_view reply, bool intact);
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
  // The number of the first copy of that frame written for the same
  // request; 0 before any.
  std::uint64_t first_copy(std::string_view station) const;

  // The repeat request ("#RQ"). A caller whose frame failed asks the
  // station for its last answer again. It asks about the last frame the
  // station got on this line (or connection), any copy of it; a repeat
  // request after a repeat request asks what that one asked. That frame
  // must be the caller's own: when the station got nothing here, or a
  // settle frame of the manager's, another task's frame or a frame to
  // every station came after the caller's, whatever the station repeats is
  // not the caller's answer, and the request is refused before it goes.
  bool repeat_asks_own(std::string_view station, int task) const;
  // What the station repeats is the answer to that frame when it heard
  // the frame; otherwise the answer it gave before the frame's first copy,
  // which may look just like the one asked for (every write's "$WD"). The
  // station heard the frame when an answer to a copy of it was heard,
  // whole, or when, before the repeat request went, a reply of the
  // station's came, whole or not, while it owed nothing written before the
  // first copy. Whether `reply` (whole), for the repeat request numbered
  // `repeat`, is that earlier answer, or cannot be told from it: such an
  // answer never stands for the frame's own. When no answer of the station
  // was heard before the frame, any answer may be the earlier one.
  bool repeats_answer_before(std::string_view reply, std::uint64_t repeat) const;

  bool owes(std::string_view station) const;
  // Whether any station owes an answer.
  bool owes_any() const;
  // Whether a station must be settled before a command frame: it owes an
  // answer that could pass for a later frame's. Any answer can: a refusal
  // may be any frame's, and a link unit's address reads all look alike.
  bool must_settle(std::string_view station) const;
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
  struct LastAnswer {
    std::uint64_t number = 0;  // the frame it answered
    std::string text;          // as answer_text keeps it
    // It answered a repeat request with the answer given before the frame
    // that request asked about (or one that looks just like it).
    bool earlier = false;
  };
  // What a repeat request written now would ask about.
  struct RepeatBasis {
    // The first copy of the frame written last (a repeat request's own
    // number when that is one), and the last answer placed on a frame
    // before it: what a station that never heard any copy repeats.
    std::uint64_t copies_from = 0;
    LastAnswer answer_before;
    // Whose frame the repeat request asks about (repeat requests in a row
    // keep the sender of the frame before them), and whether anything but
    // its copies reached the station after it: a frame to every station,
    // another's repeat request.
    FrameSender sender;
    bool others_since = false;
    // The frame written last is a repeat request.
    bool repeat_last = false;
    // A reply of the station, whole or not, came for a copy of the frame
    // written last while nothing written before it was owed.
    bool copy_reply_heard = false;
  };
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
    RepeatBasis repeat;
    // The shapes of the settle frames that went unanswered (at most one
    // entry a settle frame), and the last of them while no settle frame of
    // another shape has gone since (see settle_unanswered).
    std::vector<AnswerShape> unanswered_settles;
    std::optional<AnswerShape> last_unanswered_settle;
  };
  // A reply of `station` that is not whole: it tells that the station
  // heard the frame written last, when it may be its answer.
  static void heard_part(Station& station, std::string_view reply);
  // What the frame `number` of `station` may be answered with.
  OwedFrame expected_answer(Station& station, std::string_view frame, std::uint64_t number) const;
  // The station answered everything written to it before frame `number`.
  static void answered_before(Station& station, std::uint64_t number);
  // The number of the earliest frame of `station` that may have `reply`.
  static std::uint64_t earliest_answered(const Station& station, std::string_view reply,
                                         bool intact);
  std::map<std::string, Station, std::less<>> stations_;
};

}  // namespace commmanager

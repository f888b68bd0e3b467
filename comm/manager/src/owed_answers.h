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
// one stay owed, and nothing is dropped that could still be answered. A
// spoilt or cut reply ends nothing: whoever it was meant for, a real
// answer may still come.
//
// Every exchange takes as its frame's answer only a reply placed on that
// frame (or on a copy of it written for the same request); the others
// belong to earlier frames and are passed over, and so is a reply of the
// frame's station that no owed frame may have. While a station owes
// answers, its next command frame is preceded by a settle frame: a short
// read whose answer none of the owed ones can pass for, so that its answer
// ends everything owed. When every settle frame is owed itself (a station
// that left them all unanswered), the one whose owed copy comes latest is
// sent again: its answer, or that copy's, ends every frame up to the copy,
// and the next settle frame is free again. Nothing else ends what a
// station owes: a line that stays quiet, however long, only says that the
// station has paused, and a station that stalled pauses between any two
// answers it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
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
// ("!"), and a spoilt or cut reply can be anyone's; the parts of a long
// answer and the acknowledgements of continued frames (no "$" and no "!")
// answer only the frames that ask for them.
enum class AnswerKind {
  // A command: a success answer of its shape.
  command,
  // A continued command's first or middle frame, or the request for the
  // next part of an answer: an acknowledgement or a part of a long answer,
  // which never begins with "$" (a part that did would be refused as a
  // bad reply).
  no_success,
  // Anything at all: the answer repeated on request ("#RQ"), the end of a
  // continued command whose beginning was not seen.
  any,
};

struct OwedFrame {
  AnswerKind kind = AnswerKind::any;
  AnswerShape shape;  // of a command's success answer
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
};

// The settle frames of `station` in the order they are tried: a status
// read ("#RT"), then reads of 1 to kSettleReadsMost words from DT0, whose
// answers differ in length. A link unit ("AA") has only its address read.
inline constexpr int kSettleReadsMost = 24;
std::vector<SettleFrame> settle_frames(std::string_view station);

// The settle frame to send to a station that owes answers, and which
// answer ends what it owes: with `ends_at` 0, the settle frame's own (none
// owed can pass for it); otherwise that of the owed frame numbered
// `ends_at`, the earliest that can pass for it, or any later one's.
struct SettlePlan {
  SettleFrame frame;
  std::uint64_t ends_at = 0;
};

class OwedAnswers {
 public:
  // A frame went out (start character to CR): the number it got (frames
  // are numbered per station from 1 in the order written). Frames that no
  // station answers, and what is no PLC frame, are not kept: 0.
  std::uint64_t written(std::string_view frame);
  // A reply came in, as collected: the answer to the earliest frame of its
  // station that may have it (that frame and every earlier one are
  // answered); nothing when none may, and nothing for a reply that is not
  // intact, whose real answer may still come.
  void heard(std::string_view reply, bool intact);
  // Every frame written to `station` so far has had its reply waited for
  // (a read followed it, or its answer was listened for).
  void waited(std::string_view station);
  // Whether the station owes the answer of a frame nobody has waited for
  // yet (one sent without a reply): it may still come in its time.
  bool owes_unwaited(std::string_view station) const;
  // A reply was taken as the answer of the frames `first` to `last` of
  // `station`, written for one request (copies of one frame; a repeat
  // request and the frame whose answer it asks for again): `first` and
  // every frame before it are answered. When `first` had a spoilt reply,
  // that was its answer, and the one taken is the last frame's: all of
  // them are answered.
  void taken(std::string_view station, std::uint64_t first, std::uint64_t last);

  // The number of the owed frame that `reply` would be placed on: the
  // earliest that may have it; 0 when no owed frame may.
  std::uint64_t answered(std::string_view reply, bool intact) const;
  // The number the last frame written to `station` got; 0 before any.
  std::uint64_t last_written(std::string_view station) const;

  bool owes(std::string_view station) const;
  // Whether any station owes an answer.
  bool owes_any() const;
  // Whether a station must be settled before a command frame: it owes an
  // answer that could pass for a later frame's. A link unit's own address
  // reads are let come: the same read every time, whose answer is passed
  // over by every other command.
  bool must_settle(std::string_view station) const;
  // The settle frame for `station` (nullopt: the station has none).
  std::optional<SettlePlan> settle_plan(std::string_view station) const;
  // What `station` owes, oldest first, one entry a frame: the answers the
  // frame may have (one, or those of the run of frames it was kept in).
  std::vector<std::vector<OwedFrame>> owed(std::string_view station) const;
  // How many frames `station` owes.
  std::size_t owed_count(std::string_view station) const;

  // A station that never answers again must not make the list grow without
  // end: past this many runs of like frames, the oldest two are kept as one
  // run whose frames may have any answer either had. That only makes it
  // harder to end; its frames' answers are still told from a settle
  // frame's of another shape.
  static constexpr std::size_t kRunsMost = 1024;
  // A run kept from many kinds of frame that may have more than this many
  // kinds of answer is kept as one that may have any answer.
  static constexpr std::size_t kRunAnswersMost = 32;

 private:
  // Frames in a row that expect the same answers (a frame written again,
  // a settle frame sent to a silent station each time), or runs kept as
  // one: each of its frames may have any of the answers listed.
  struct Run {
    std::vector<OwedFrame> answers;
    std::uint64_t first = 0;  // the number of its earliest frame
    std::uint64_t count = 0;
  };
  struct Station {
    std::deque<Run> runs;
    std::uint64_t next = 1;
    // The echo of the continued command under way: its last frame is
    // answered as the command.
    std::optional<std::string> continued_echo;
    // The last frame written whose reply was waited for.
    std::uint64_t waited_to = 0;
    // The frame that a spoilt reply came for, as placed when it came.
    std::uint64_t spoilt_for = 0;
  };
  // The station answered everything written to it before frame `number`.
  static void answered_before(Station& station, std::uint64_t number);
  // The number of the earliest frame of `station` that may have `reply`.
  std::uint64_t earliest_answered(const Station& station, std::string_view reply,
                                  bool intact) const;
  std::map<std::string, Station, std::less<>> stations_;
};

}  // namespace commmanager

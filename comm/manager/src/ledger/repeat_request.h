// The repeat request ("#RQ"): a caller whose frame failed (its reply
// missing, cut or spoilt) asks the station to send its last answer again,
// as the program upload and the comment read do for one try. Its rules:
//
// 1. It asks about the last frame the station got on the line (or the
//    connection), any copy of it; a repeat request after a repeat request
//    asks what that one asked.
// 2. Only the caller's own frame has an answer the caller may take. When
//    the station got nothing here, or anything but a copy of the caller's
//    frame reached it after that frame (another task's frame or repeat
//    request, a frame the manager added, a frame to every station), the
//    request is refused before it goes.
// 3. A station that heard the frame repeats that frame's answer; one that
//    never heard it repeats the answer it gave before it, which may look
//    just like the one asked for (every write's "$WD"). The station heard
//    the frame when an answer to a copy of it came that cannot be that
//    earlier answer, or when a reply of the station's came for a copy,
//    spoilt on the line or cut short, while it owed nothing written before
//    (or, for a link unit's address read, when an answer alike with its
//    own was taken for it, see OwedAnswers::answers_alike).
// 4. The request ends with 0 only with an answer that is the frame's own:
//    one that is, or cannot be told from, the answer given before, while
//    the station is not known to have heard the frame, ends it with no
//    reply, however many repeat requests came before it. A station's
//    refusal of the request itself is its answer too.
//
// RepeatBasis keeps what rules 1 to 3 need of each station; RepeatOf is
// what a repeat request still owed knows of the frame it asks about. The
// ledger (owed_answers.h) places the answers and calls these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ledger/frame_sender.h"

namespace commmanager {

// The last whole answer a station gave, as placed on a frame.
struct LastAnswer {
  std::uint64_t number = 0;  // the frame it answered
  std::string text;          // as answer_text keeps it
  // It answered a repeat request with the answer given before the frame
  // that request asked about (or one that looks just like it).
  bool earlier = false;
};

// What an owed repeat request knows of the frame it asks about.
struct RepeatOf {
  // The frame asked about: its last copy before the request, and its first
  // (an answer to any copy is its answer).
  std::uint64_t origin = 0;
  std::uint64_t origin_from = 0;
  // Rule 3: the station heard it, and whatever it repeats is its answer.
  bool heard = false;
  // Of a known answer: it is (or cannot be told from) the one the station
  // gave before the frame asked about.
  bool earlier = false;
  auto operator<=>(const RepeatOf&) const = default;
};

// What a repeat request written to a station now would ask about.
class RepeatBasis {
 public:
  // Frame `number` went out to the station for `sender`; `copy`: it is the
  // frame written just before it again, for the same request. `last` is
  // the station's last answer placed so far.
  void written(std::uint64_t number, const FrameSender& sender, bool repeat, bool copy,
               const LastAnswer& last);
  // Something reached the station that is no caller's frame for it: a
  // frame to every station, bytes of another protocol.
  void reached_by_others() { others_since_ = true; }
  // Rule 2: whether the frame asked about is `task`'s own.
  bool asks_own(int task) const;

  // The first and the last copy of the frame asked about (0: none yet).
  std::uint64_t asked_from() const { return asked_from_; }
  std::uint64_t asked_to() const { return asked_to_; }
  // Whether the frame written last is a copy of the frame asked about (not
  // a repeat request): only a reply that comes before a repeat request
  // goes tells what the station heard.
  bool last_is_asked(std::uint64_t last) const { return asked_to_ == last && last != 0; }
  // What the station repeats when it never heard the frame asked about:
  // the last answer placed on a frame before it (number 0: none known).
  const LastAnswer& answer_before() const { return answer_before_; }
  // An answer was placed on frame `number`.
  void answered(const LastAnswer& answer) {
    if (answer.number < asked_from_) answer_before_ = answer;
  }
  // Rule 3: the station is known to have heard the frame asked about,
  // though no answer to it was placed: a reply of its came for a copy,
  // spoilt or cut, while nothing written before was owed, or an answer
  // alike with its own was taken for it.
  void asked_heard() { asked_heard_ = true; }
  bool is_asked_heard() const { return asked_heard_; }

 private:
  std::uint64_t asked_from_ = 0;
  std::uint64_t asked_to_ = 0;
  LastAnswer answer_before_;
  FrameSender sender_;
  bool others_since_ = false;
  bool asked_heard_ = false;
};

// Rule 4: whether `text` (as answer_text keeps it), the answer of a repeat
// request that knows `of` of its frame and expects `expected` (its answer
// when known, else the answer given before, empty while unknown), is the
// answer the station gave before the frame asked about, or cannot be told
// from it.
bool gives_answer_before(const RepeatOf& of, bool known, std::string_view expected,
                         std::string_view text);

// Rule 3, for a repeat request owed that asks about `of`: an answer
// `text` was placed on frame `number`, which may be a copy of the frame
// asked about. That tells the station heard it, unless the answer may
// just as well be the one it gave before (the repeat request's own answer,
// should it never have heard the frame).
void copy_answered(RepeatOf& of, std::string_view expected, std::uint64_t number,
                   std::string_view text);

}  // namespace commmanager

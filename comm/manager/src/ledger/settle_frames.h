// The frames that settle a station's line, and which of them to send. A
// station that owes answers gets a settle frame before a command frame: a
// short read whose answer none of the owed ones can pass for, so that its
// answer ends everything owed (settle_station.h sends them). There are far
// more settle frames than kinds of answer a caller's frames can leave
// owed, so one is free for whatever mix a station was left owing; when none
// is, the one whose owed copy comes latest goes again. A station may never
// answer one kind of settle frame (a unit that does not take that read):
// it goes after the others from then on, and never twice in a row while
// another can, until an answer of its shape comes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/answer_shapes.h"

namespace commmanager {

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
// Whether a settle frame's answer could look like a success answer of
// `shape` (of any length when the shape leaves it open).
bool meets_settle_shape(std::string_view station, const AnswerShape& shape);

// The settle frame to send to a station that owes answers, and which
// answer ends what it owes: with `ends_at` 0, the settle frame's own (none
// owed can pass for it); otherwise that of the owed frame numbered
// `ends_at`, the earliest that can pass for it, or any later one's.
struct SettlePlan {
  SettleFrame frame;
  std::uint64_t ends_at = 0;
};

// Which settle frame a station gets, from what it did with those sent
// before.
class SettleChoice {
 public:
  // A settle frame of `shape` goes out.
  void sent(const AnswerShape& shape);
  // A settle frame of `shape` had no answer within its whole wait. It
  // stays so until an answer of its shape comes from the station.
  void unanswered(const AnswerShape& shape);
  // A whole success answer of `shape` came from the station: a settle
  // frame of its shape is worth sending again.
  void answer_heard(const AnswerShape& shape);
  // The settle frame for `station`; `earliest_meeting` gives the earliest
  // owed frame whose answer a settle frame's answer of a shape could pass
  // for (0: none, the frame is free). In this order: a free one, those the
  // station left unanswered after the others; then one already owed, the
  // one whose owed copy comes latest (sent again, its answer ends every
  // frame up to that copy); last, the one left unanswered the last time.
  std::optional<SettlePlan> plan(
      std::string_view station,
      const std::function<std::uint64_t(const AnswerShape&)>& earliest_meeting) const;

  std::size_t held_bytes() const { return unanswered_.size() * sizeof(AnswerShape); }

 private:
  // The shapes of the settle frames that went unanswered (at most one
  // entry a settle frame), and the last of them while no settle frame of
  // another shape has gone since.
  std::vector<AnswerShape> unanswered_;
  std::optional<AnswerShape> last_unanswered_;
};

}  // namespace commmanager

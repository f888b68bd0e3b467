/*
 * Tracks, per station, which frame a repeat request would ask about as frames go out, and decides
 * from a repeat request's answer whether the station heard that frame or repeats what it gave
 * before.
 */
#include "ledger/repeat_request.h"

namespace commmanager {

void RepeatBasis::written(std::uint64_t number, const FrameSender& sender, bool repeat, bool copy,
                          const LastAnswer& last) {
  if (repeat) {
    // Rule 1: it asks what the frame before it asked. Rule 2: somebody
    // else's repeat request leaves nothing for anybody to ask about.
    if (!copy)
      others_since_ = others_since_ || asked_from_ == 0 || !sender.is_callers(sender_.task);
    return;
  }
  asked_to_ = number;
  // A copy only moves asked_to_; the first copy keeps the basis, its sender and the answer given
  // before it.
  if (copy && asked_from_ != 0) return;
  asked_from_ = number;
  answer_before_ = last;
  sender_ = sender;
  others_since_ = false;
  asked_heard_ = false;
}

bool RepeatBasis::asks_own(int task) const {
  return asked_from_ != 0 && !others_since_ && sender_.is_callers(task);
}

bool gives_answer_before(const RepeatOf& of, bool known, std::string_view expected,
                         std::string_view text) {
  if (known) return of.earlier && expected == text;
  // With the answer unknown, an empty expected text matches anything, unless the station is known
  // to have heard the frame.
  return !of.heard && (expected.empty() || expected == text);
}

void copy_answered(RepeatOf& of, std::string_view expected, std::uint64_t number,
                   std::string_view text) {
  if (number >= of.origin_from && number <= of.origin &&
      !gives_answer_before(of, false, expected, text)) {
    of.heard = true;
  }
}

}  // namespace commmanager

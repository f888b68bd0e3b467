/*
 * Splits each written text into PLC frames and records every frame in the station ledger with its
 * sender, so replies can later be placed against what each station owes. `refuses` checks a text
 * before it is written and records nothing; `sent` must follow the actual write. A repeat request
 * is refused unless it comes from a caller whose frame the station got last.
 */
#include "ledger/line_ledger.h"

#include <atomic>
#include <vector>

#include "frame_check.h"

namespace commmanager {
namespace {

// The frames in `text`, each from its start character (whatever came
// before it) to its CR; a raw frame is one, its CR bytes data.
std::vector<std::string_view> frames_in(std::string_view text, SentText kind) {
  std::vector<std::string_view> frames;
  // Bytes of another protocol give no frames; `sent` then treats a non-empty text as reaching
  // every station.
  if (kind == SentText::bytes) return frames;
  if (kind == SentText::raw_frame) {
    if (const std::string_view frame = plc_frame_in(text); !frame.empty()) frames.push_back(frame);
    return frames;
  }
  while (!text.empty()) {
    const std::size_t end = text.find(kFrameEnd);
    // A last piece without a CR runs to the end of the text, so a frame cut short is still
    // recorded.
    const std::string_view piece =
        text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
    text.remove_prefix(piece.size());
    if (const std::string_view frame = plc_frame_in(piece); !frame.empty()) {
      frames.push_back(frame);
    }
  }
  return frames;
}

}  // namespace

std::uint64_t new_exchange_number() {
  static std::atomic<std::uint64_t> last{0};
  // Counting up from 0 makes the first number 1, keeping 0 for "no exchange"; the atomic keeps
  // numbers distinct across threads.
  return ++last;
}

std::string_view plc_frame_in(std::string_view text) {
  // A '%' or '<' without a valid station field is skipped, and the search goes on from the next
  // character.
  for (std::size_t at = text.find_first_of("%<"); at != std::string_view::npos;
       at = text.find_first_of("%<", at + 1)) {
    const std::string_view frame = text.substr(at);
    if (!answering_station(frame).empty() || addressed_to_all(frame)) return frame;
  }
  return {};
}

bool LineLedger::refuses(std::string_view text, const FrameSender& sender, SentText kind) const {
  for (const std::string_view frame : frames_in(text, kind)) {
    if (asks_answer_again(frame) &&
        (sender.role != FrameSender::Role::caller ||
         !owed.repeat_asks_own(answering_station(frame), sender.task))) {
      return true;
    }
  }
  return false;
}

LineLedger::Sent LineLedger::sent(std::string_view text, const FrameSender& sender, SentText kind) {
  Sent first;
  const std::vector<std::string_view> frames = frames_in(text, kind);
  if (frames.empty()) {
    if (!text.empty()) owed.reached_by_others();
    return first;
  }
  for (const std::string_view frame : frames) {
    const std::string_view station = answering_station(frame);
    const auto last = last_frames_.find(station);
    const bool copy = sender.exchange != 0 && last != last_frames_.end() &&
                      last->second.sender == sender && last->second.text == frame;
    // Read before `written`, which moves the station's repeat record on to this frame.
    const std::uint64_t asked_from = asks_answer_again(frame) ? owed.asked_from(station) : 0;
    const std::uint64_t number = owed.written(frame, copy, sender);
    if (!station.empty()) last_frames_[std::string(station)] = {std::string(frame), sender};
    // Only the first frame is reported.
    if (first.frame.empty()) {
      first = {std::string(station), number, copy, asked_from, std::string(frame)};
    }
  }
  return first;
}

}  // namespace commmanager

// Writes whose data continue over several frames: each frame but the last
// ends with "&", and the PLC answers it with a part that has more to come,
// asking for the next. The byte blocks ("#13"), system registers ("#WR0"),
// unit shared memory ("#38") and configuration ranges ("#CG09") send their
// data this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "commands/command_template.h"
#include "plclink/codes.h"

namespace plclink {

// How many values of `width` characters the next frame takes, after a text
// of `prefix` characters (start character to the last field), when
// `remaining` values are left. A frame with its check code, its "&" when
// more follow, and its CR stays within 118 characters (kFrameLimit).
struct FramePlan {
  std::size_t values = 0;
  bool more = false;  // values remain after this frame: it ends with "&"
};

enum class FrameTail {
  // The frame is planned as followed by more when the values left cannot
  // all fit behind the prefix (118 - 3 - prefix < remaining * width); its
  // tail is then 4 characters (check code, "&", CR), else 3.
  planned,
  // Every frame leaves room for the tail of 4.
  always_more,
};

FramePlan plan_frame(std::size_t prefix, std::size_t remaining, std::size_t width,
                     FrameTail tail = FrameTail::planned);

enum class ContinuedReplies {
  // A "!" ends the write with the PLC's code; any other reply to a frame
  // with more to come lets the next go; the last reply must begin with
  // "$" (else -10099).
  data_check,
  // Rule T: -10100 asks for the next frame, "$" ends, "!" the PLC's code.
  // A "$" while values remain, or a request for more after the last
  // value, is a bad reply (-10099): the data did not go as sent.
  template_rule,
};

struct ContinuedWrite {
  int station = 0;
  std::uint16_t flags = kRequestOneTry;
  ContinuedReplies replies = ContinuedReplies::template_rule;
  // The caller's cancel word stops the write between frames: 1 ends the
  // station's exchange (QorAbort) and calls clear(); the result is -10100.
  bool honours_cancel = false;
};

struct FrameFill {
  bool ok = true;     // false: the frame could not be built (-10028)
  bool more = false;  // values remain after this frame
};

// The reply to one frame of a continued write by the write's rule.
int read_continued_reply(TaskCommand& command, ContinuedReplies replies, bool more);

// Sends the frame that the request holds (the command's head, written by
// the caller) with the values fill(command) appends, then further frames,
// each `prefix` (the start character and station text) and the next
// values, until none remain or a reply ends the write. The result. Frames
// to every station get no reply to go by: each goes in turn, and the
// write ends with the last one's send.
template <typename Fill, typename Clear>
int send_continued_write(TaskCommand& command, const ContinuedWrite& write,
                         std::string_view prefix, Fill&& fill, Clear&& clear) {
  OpenRecord& open = command.open();
  for (bool first = true;; first = false) {
    if (!first) {
      command.new_request(write.station, write.flags);
      if (!command.format_frame("%.*s", static_cast<int>(prefix.size()), prefix.data())) {
        return command.set_result(kErrBadArgument);
      }
    }
    const FrameFill filled = fill(command);
    if (!filled.ok || (filled.more && !command.append_frame("&"))) {
      return command.set_result(kErrBadArgument);
    }
    if (command.send(REQ_TEXT, 0) != kOk) return command.result();
    const int result = command.sent_to_every_station()
                           ? (filled.more ? kMoreFrames : command.result())
                           : read_continued_reply(command, write.replies, filled.more);
    if (!filled.more) {
      if (result != kMoreFrames) return command.set_result(result);
      abort_answer(open, write.station);
      return command.set_result(kErrBadReply);
    }
    if (result != kMoreFrames) return command.set_result(result);
    if (write.honours_cancel) {
      if (command.cancel_at_start() != 0) return command.set_result(kMoreFrames);
      const std::int16_t cancel = open.cancel;
      if (cancel == 1) {
        abort_answer(open, write.station);
        clear();
        return command.set_result(kMoreFrames);
      }
      if (cancel != 0) return command.set_result(kMoreFrames);
    }
  }
}

}  // namespace plclink

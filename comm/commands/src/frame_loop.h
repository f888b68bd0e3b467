// The loop of every multi-frame exchange of the library: one frame after
// the other (the caller's step sends it, classifies the reply and hands the
// data to a pure decoder), the progress window served after each frame,
// and a cancel that ends the exchange with -10054, first ending the answer
// the station still holds (QorAbort) where the exchange asks for that and
// the station answered the frame in progress.
#pragma once

#include <cstdint>
#include <string_view>

#include "command_frame.h"
#include "commands/command_template.h"
#include "plclink/codes.h"

namespace plccmd {

struct FrameLoopOptions {
  int station = 0;
  // The bar moves for the frame just done before a cancel is looked at.
  bool advance_before_cancel = false;
  // A cancel ends the station's answer sequence first.
  bool abort_on_cancel = false;
  // The window is served after the last frame too.
  bool pump_after_last = true;
  // When given, set to whether the exchange ended on a frame that timed
  // out (what the caller sends after a cancel then would wait in vain).
  bool* ended_on_time_out = nullptr;
};

// Whether a frame ended on the line's time-out: the station answered
// nothing, or not all, in time. The station then holds nothing of the
// exchange that its next command would not end, and a command sent to end
// it would only wait out a time-out of its own on the same silent line.
inline bool frame_timed_out(int result) {
  return result == plclink::kErrNoReply || result == plclink::kErrReplyCut ||
         result == plclink::kErrEtherNoReply || result == plclink::kErrWriteTimeout;
}

// Runs step(i) for frames i = 0, 1, ... while it returns -10100 (more
// frames); 0 ends the loop after its frame, any other result at once.
// After each frame, the progress window (when there is one: anything with
// cancel_asked() and advance(position)) is pumped and, after a good one,
// its bar set to i + 1. The result is stored in the command's request.
template <typename Progress, typename Step>
int run_frame_loop(plclink::TaskCommand& command, Progress* progress,
                   const FrameLoopOptions& options, Step&& step) {
  bool timed_out = false;
  const auto cancelled = [&] {
    // After a frame that timed out the user is not kept waiting for the
    // abort's own time-out: the station has nothing left to end.
    if (options.abort_on_cancel && !timed_out) {
      plclink::abort_answer(command.open(), options.station);
    }
    return plclink::kErrCancelled;
  };
  int result = plclink::kMoreFrames;
  for (int frame = 0; result == plclink::kMoreFrames; ++frame) {
    result = step(frame);
    timed_out = frame_timed_out(result);
    if (progress == nullptr) continue;
    if (result != plclink::kOk && result != plclink::kMoreFrames) {
      // The user who stopped while the frame waited has his answer, however
      // the frame ended: a line that went silent must not turn his cancel
      // into a time-out.
      if (progress->cancel_asked()) result = cancelled();
      break;
    }
    if (result == plclink::kOk && !options.pump_after_last) break;
    if (options.advance_before_cancel) progress->advance(frame + 1);
    if (progress->cancel_asked()) {
      result = cancelled();
      break;
    }
    if (!options.advance_before_cancel) progress->advance(frame + 1);
  }
  if (options.ended_on_time_out != nullptr) *options.ended_on_time_out = timed_out;
  return command.set_result(result);
}

// Sends `text` as one frame: a fresh request for the station with `flags`
// as its flag word. The send's result (-10028 for a text the request cannot
// hold).
int send_frame(plclink::TaskCommand& command, int station, std::string_view text,
               std::uint16_t flags = 0);

// command.send(), with the progress windows on the screen served until
// the manager has answered.
int send_serving_windows(plclink::TaskCommand& command);

// plclink's request for the next part of a multi-part answer, sent the
// same way: a window stays alive and takes its Cancel while a later part
// waits on a silent line, as it does while the first frame waits.
int send_next_part(plclink::TaskCommand& command, int station, char start,
                   std::uint16_t flags = 0,
                   plclink::StationNames names = plclink::StationNames::plain);

// The step result of frame `frame` of `count` when it went well.
inline int next_or_done(int frame, int count) {
  return frame + 1 < count ? plclink::kMoreFrames : plclink::kOk;
}

}  // namespace plccmd

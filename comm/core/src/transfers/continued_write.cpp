/*
 * Plans how many values fit in each frame of a continued write and reads the reply to one such
 * frame by the write's rule; kMoreFrames lets the next frame go.
 */
#include "transfers/continued_write.h"

#include "commands/reply_parsing.h"

namespace plclink {
namespace {

constexpr std::size_t kLastFrameTail = 3;  // check code and CR
constexpr std::size_t kMoreFrameTail = 4;  // check code, "&" and CR
constexpr char kErrorMark = '!';

}  // namespace

FramePlan plan_frame(std::size_t prefix, std::size_t remaining, std::size_t width,
                     FrameTail tail) {
  if (width == 0) return {};
  // Ordered so no subtraction wraps: prefix 20, width 4, 30 left gives 95 < 120, so an "&" tail
  // and (118 - 24) / 4 = 23 values.
  const bool planned_more =
      tail == FrameTail::always_more || prefix + kLastFrameTail > kFrameLimit ||
      kFrameLimit - kLastFrameTail - prefix < remaining * width;
  const std::size_t used = prefix + (planned_more ? kMoreFrameTail : kLastFrameTail);
  // A prefix filling the frame leaves zero values.
  const std::size_t room = used >= kFrameLimit ? 0 : (kFrameLimit - used) / width;
  FramePlan plan;
  plan.values = std::min(room, remaining);
  plan.more = plan.values < remaining;
  return plan;
}

int read_continued_reply(TaskCommand& command, ContinuedReplies replies, bool more) {
  if (replies == ContinuedReplies::data_check) {
    if (!more) {
      const std::string_view reply = command.read_reply();
      return command.set_result(classify_data_reply(reply));
    }
    const std::string_view reply = command.read_reply();
    if (!reply.empty() && reply.front() == kErrorMark) {
      return command.set_result(plc_error_result(reply));
    }
    return command.set_result(kMoreFrames);
  }
  const int result = command.classify_reply();
  // A plain success while values remain means the PLC ended early.
  if (more && result == kOk) return command.set_result(kErrBadReply);
  return result;
}

}  // namespace plclink

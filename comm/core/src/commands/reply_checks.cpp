/*
 * Checks that a success reply repeats the command it answers. frame_echo copies the characters
 * after a sent frame's "#", and echoes compares them with the text right after a reply's "$". The
 * classify functions join that check to the plain classification in reply_parsing.
 * answer_part_data_at demands the echo only from the first part of a multi-part answer.
 */
#include "commands/reply_checks.h"

#include <algorithm>

#include "commands/reply_parsing.h"

namespace plclink {
namespace {

constexpr char kSuccessMark = '$';
constexpr char kCommandMark = '#';

bool is_success(std::string_view reply) { return !reply.empty() && reply.front() == kSuccessMark; }

}  // namespace

FrameEcho frame_echo(std::string_view frame, std::size_t chars) {
  FrameEcho echo;
  const std::size_t mark = frame.find(kCommandMark);
  if (mark == std::string_view::npos) return echo;
  const std::string_view command =
      frame.substr(mark + 1, std::min(chars, sizeof echo.text - 1));
  command.copy(echo.text, command.size());
  echo.length = command.size();
  return echo;
}

bool echoes(std::string_view reply, std::string_view echo) {
  // substr stops at the reply's end, so a reply shorter than the echo compares unequal instead of
  // failing.
  return is_success(reply) && reply.substr(1, echo.size()) == echo;
}

int classify_echoed_reply(std::string_view reply, std::string_view echo) {
  const int classified = classify_data_reply(reply);
  // Only a success is checked against the echo. A PLC error code or kErrBadReply passes through
  // unchanged.
  if (classified == kOk && !echoes(reply, echo)) return kErrBadReply;
  return classified;
}

std::string_view echoed_data(std::string_view reply, std::string_view echo) {
  return part_data(reply, 1 + echo.size());
}

std::optional<std::size_t> answer_part_data_at(std::string_view part, bool first,
                                               std::string_view echo) {
  if (first) {
    if (!echoes(part, echo)) return std::nullopt;
    return 1 + echo.size();
  }
  if (is_success(part)) return std::nullopt;
  return 0;
}

int classify_echoed_response(TaskCommand& command, std::string_view echo) {
  const int classified = command.classify_reply();
  // Both kOk and kMoreFrames count as success here, so the first part of a multi-part answer must
  // also carry the echo. On a mismatch, kErrBadReply is stored in the request.
  if ((classified == kOk || classified == kMoreFrames) && !echoes(command.data(), echo)) {
    return command.set_result(kErrBadReply);
  }
  return classified;
}

}  // namespace plclink

// Whether a reply is the answer to the frame that was sent. A late answer
// to an earlier frame (another command, or the same command for another
// range) can reach a command in place of its own, and must not be read as
// its own. A success answer repeats part of its command after the "$" (the
// echo: two characters, eight of an "EX" command, four of "IC" and "ET",
// five of "PN"), and where the frame fixes how much data comes back, the
// data of another frame's answer has another length.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "commands/command_template.h"
#include "plclink/codes.h"
#include "plclink/export.h"

namespace plclink {

// The echo of a frame: the `chars` characters after its "#" (fewer when the
// frame ends sooner; none without a "#"). It keeps its own copy, so that it
// outlives the request whose frame it came from.
struct FrameEcho {
  char text[16] = {};
  std::size_t length = 0;
  std::string_view view() const { return {text, length}; }
  operator std::string_view() const { return view(); }
};
FrameEcho frame_echo(std::string_view frame, std::size_t chars);

// Echo lengths of the command kinds.
inline constexpr std::size_t kPlainEcho = 2;
inline constexpr std::size_t kExtendedEcho = 8;  // "EX" commands

// True for a success reply ("$") that repeats `echo` right after its "$".
// The command library checks its own answers with it too.
PLCLINK_CXX_API bool echoes(std::string_view reply, std::string_view echo);

// classify_data_reply with the echo checked: "$" and `echo` 0, a "$" reply
// of another command -10099, "!" the PLC's code, anything else -10099.
PLCLINK_CXX_API int classify_echoed_reply(std::string_view reply, std::string_view echo);

// The data characters of a success reply behind its "$" and `echo`, before
// its check code (part_data).
std::string_view echoed_data(std::string_view reply, std::string_view echo);

// Where the data of one part of a multi-part answer begin: in the first
// part behind "$" and `echo`, at 0 in a later part, which carries data
// only. nullopt for a first part without "$" and the echo, or a later part
// that begins with "$" (the start of some answer of its own).
std::optional<std::size_t> answer_part_data_at(std::string_view part, bool first,
                                               std::string_view echo);

// The reply of a command frame by QorGetResponse's rule (classify_reply),
// where a success must also repeat `echo`: 0, -10100 (more parts follow),
// the PLC's code, or -10099 (also for an answer to another command). The
// result is stored in the request.
int classify_echoed_response(TaskCommand& command, std::string_view echo);

// TaskCommand::decode_reply with the echo checked: "$" and `echo` gives
// what decode(reply) returns, "!" the PLC's code, anything else -10099.
template <typename Decode>
int decode_echoed_reply(TaskCommand& command, std::string_view echo, Decode&& decode) {
  const std::string_view reply = command.read_reply();
  const int classified = classify_echoed_reply(reply, echo);
  if (classified != kOk) return command.set_result(classified);
  return command.set_result(decode(reply));
}

}  // namespace plclink

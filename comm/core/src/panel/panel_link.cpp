#include "panel/panel_link.h"

#include <cstdio>

#include "commands/command_template.h"
#include "commands/reply_checks.h"
#include "commands/reply_parsing.h"
#include "devices/hex_fields.h"
#include "plclink/codes.h"
#include "transport/replay_table.h"

namespace plclink {
namespace {

constexpr std::size_t kFirstFrameTextAt = 6;  // "$", "PN0" or "PN1", two sub-command digits
constexpr std::size_t kTextPartAt = 2;        // later "#PN1" frames
constexpr std::size_t kCheckCodeChars = 2;
constexpr std::size_t kCodeChars = 3;         // "PN0", "PN1"
constexpr std::size_t kEchoChars = 5;         // and the sub-command
constexpr char kErrorMark = '!';
constexpr std::uint16_t kContinuationFlag = kRequestOneTry;

const char* command_code(PanelCommand command) {
  return command == PanelCommand::bytes ? "PN0" : "PN1";
}

}  // namespace

std::string encode_panel_request(const PanelRequest& request) {
  char head[8];
  std::snprintf(head, sizeof head, "%02X%02X%01X%01X", request.count, request.code,
                request.fields >> 4, request.fields & 0xF);
  std::string text = head;
  for (int i = 0; i <= request.count; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", request.data[i]);
    text += pair;
  }
  return text;
}

std::string_view panel_answer_part(std::string_view reply, bool first, PanelCommand command) {
  // A reply from the line ends in check code and CR ("&" before the CR when
  // more follow); one from the replay table has no CR.
  std::size_t end = reply.find('\r');
  if (end == std::string_view::npos) end = reply.size();
  if (end > 0 && reply[end - 1] == '&') --end;
  end = end >= kCheckCodeChars ? end - kCheckCodeChars : 0;
  const std::size_t at =
      first ? kFirstFrameTextAt : (command == PanelCommand::text ? kTextPartAt : 0);
  return at < end ? reply.substr(at, end - at) : std::string_view();
}

bool panel_part_fits(std::string_view reply, bool first, PanelCommand command,
                     std::string_view echo) {
  if (!answer_part_data_at(reply, first, echo)) return false;
  if (first || command != PanelCommand::text || echo.size() < kEchoChars) return true;
  return reply.substr(0, kTextPartAt) == echo.substr(kCodeChars, kTextPartAt);
}

std::size_t panel_answer_bytes(std::string_view text, unsigned char* out, std::size_t out_size) {
  std::size_t count = 0;
  for (std::size_t at = 0; at + 2 <= text.size() && count < out_size; at += 2) {
    const int high = hex_digit(text[at]).value_or(0);
    const int low = hex_digit(text[at + 1]).value_or(0);
    out[count++] = static_cast<unsigned char>(high << 4 | low);
  }
  return count;
}

int panel_exchange(OpenRecord& open, int station, int sub_command, PanelCommand command,
                   std::string_view request, bool has_request, bool want_answer,
                   std::string& answer) {
  TaskCommand task(open, TaskCommand::Mutex::skip);
  if (task.status() != kOk) return task.status();
  // Mode 0 is the mode before the settings were read: not replaying.
  const std::int16_t mode = panel_replay_mode();
  const bool replaying = mode != kReplayOff && mode != 0;
  const char start = replaying || station_takes_long_frames(open, station) ? kStartLong
                                                                          : kStartNormal;
  std::uint16_t flags = 0;
  if (!want_answer) flags |= kRequestNoReply;
  if (!has_request) flags |= kRequestReceiveOnly;
  task.new_request(station, flags);
  if (has_request &&
      (!task.format_frame("%c%s#%s%02d", start, station_text(station).c_str(),
                          command_code(command), sub_command) ||
       !task.append_frame("%.*s", static_cast<int>(request.size()), request.data()))) {
    return task.set_result(kErrBadArgument);
  }

  // What the answer's first frame repeats: the frame's command and
  // sub-command, or, for a request that sends no frame, the command.
  const FrameEcho echo = frame_echo(task.data(), kEchoChars);
  const std::string_view expected = has_request ? echo.view() : command_code(command);

  answer.clear();
  for (bool first = true;; first = false) {
    const int sent = task.send(REQ_PANEL, first ? 1 : 0);
    if (sent != kOk && sent != kMgrReplayAnswer) return sent;
    if (!want_answer) return kOk;
    // The replay answer is in the request already.
    const std::string_view reply = sent == kMgrReplayAnswer ? task.data() : task.read_reply();
    const bool more = announces_more_parts(reply);
    if (!more && !reply.empty() && reply.front() == kErrorMark) {
      return task.set_result(plc_error_result(reply));
    }
    if (!panel_part_fits(reply, first, command, expected)) {
      if (more) abort_answer(open, station);
      return task.set_result(kErrBadReply);
    }
    const std::string_view part = panel_answer_part(reply, first, command);
    if (answer.size() + part.size() > kPanelAnswerMost) {
      if (more) abort_answer(open, station);
      return task.set_result(kErrReplyTooLong);
    }
    answer.append(part);
    if (!more) return task.set_result(kOk);

    // Between frames the caller may stop, as in every multi-part read.
    if (task.cancel_at_start() == 0 && open.cancel != 0) {
      if (open.cancel == 1) abort_answer(open, station);
      return task.set_result(kMoreFrames);
    }
    // A request for the next frame carries its text, whatever the first did.
    task.new_request(station, (flags & ~kRequestReceiveOnly) | kContinuationFlag);
    task.format_frame("%c%s&", start, station_text(station).c_str());
  }
}

}  // namespace plclink

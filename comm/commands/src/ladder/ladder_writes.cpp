/*
 * Sends a ladder block write ("#31") or insert ("#32"), for the program area or a numbered "#EX00"
 * block, as a run of frames on the task. ladder_command lays out the first frame's header, and
 * download_frames places the words' characters behind it. run_frame_loop then sends one frame per
 * turn and hands each answer to ladder_reply_result. That function uses the echo from ladder_echo
 * and parse_ladder_answer to tell apart an acknowledgement, a finished block and a failed program
 * check. A block of more than one frame holds the transaction lock and shows a progress window.
 */
#include "ladder_writes.h"

#include <cstdio>
#include <optional>

#include "command_frame.h"
#include "command_texts.h"
#include "frame_loop.h"
#include "plclink/codes.h"
#include "program/program_download.h"
#include "commands/reply_parsing.h"

namespace plccmd {
namespace {

using plclink::OpenRecord;
using plclink::TaskCommand;

constexpr int kHighestBlock = 99;
constexpr int kNumberDigits = 5;
constexpr int kCountDigits = 4;
constexpr char kCheckFailedMark = '1';
constexpr std::size_t kPlainEchoChars = 3;     // "$31"
constexpr std::size_t kNumberedEchoChars = 9;  // "$EX003102"
constexpr std::size_t kCodeDigits = 2;
constexpr std::size_t kPositionDigits = 5;

}  // namespace

// The count includes the leading "$": block 2 gives "$EX003102", nine characters, and block 0
// gives "$31", three.
std::size_t ladder_echo_chars(int block) {
  return block >= 1 ? kNumberedEchoChars : kPlainEchoChars;
}

std::string ladder_echo(const LadderRequest& request) {
  char echo[24];
  if (request.block >= 1) {
    // A write to block 2 gives "EX003102"; an insert with block 0 gives "32". The "#" and "$" are
    // left out, so the same text matches the answers.
    std::snprintf(echo, sizeof echo, "EX00%s%02d", request.insert ? "32" : "31", request.block);
  } else {
    std::snprintf(echo, sizeof echo, "%s", request.insert ? "32" : "31");
  }
  return echo;
}

// Returns empty when there is no station text, the block is above 99, first is outside 0..99999,
// count needs more than four digits, or a write's second is outside 0..99999. For a write with
// first 10, second 20 and count 3, the command is followed by "0001000020" and "0003".
std::string ladder_command(const LadderRequest& r, char start) {
  const std::optional<StationText> name = frame_station(r.station, false);
  if (!name || r.block > kHighestBlock || r.first < 0 || r.first > 99999 ||
      !fits_digits(r.count, kCountDigits)) {
    return {};
  }
  if (!r.insert && (r.second < 0 || r.second > 99999)) return {};
  char command[24];
  if (r.block >= 1) {
    std::snprintf(command, sizeof command, "#EX00%s%02d", r.insert ? "32" : "31", r.block);
  } else {
    std::snprintf(command, sizeof command, "#%s", r.insert ? "32" : "31");
  }
  char text[64];
  if (r.insert) {
    std::snprintf(text, sizeof text, "%c%s%s%05ld%04d", start, name->c_str(), command, r.first,
                  r.count);
  } else {
    std::snprintf(text, sizeof text, "%c%s%s%05ld%05ld%04d", start, name->c_str(), command,
                  r.first, r.second, r.count);
  }
  // The "%05ld" widths above assume five-digit numbers; this keeps them tied to kNumberDigits.
  static_assert(kNumberDigits == 5);
  return text;
}

// `echo` counts the "$" too, so data[echo] is the first character after it. With "$31" and the
// data "10A00123", the code is 0x0A = 10 and the position is 123.
std::optional<LadderCheckFailure> parse_ladder_answer(std::string_view reply, std::size_t echo) {
  const std::string_view data = plclink::part_data(reply, 0);
  // An answer with nothing after the echo, or with any mark other than "1" there, counts as a
  // write that went in; unreadable digits are treated the same way.
  if (data.size() <= echo || data[0] != kSuccessMark || data[echo] != kCheckFailedMark) {
    return std::nullopt;
  }
  const auto code = number_at(data, echo + 1, kCodeDigits, 16);
  const auto position = number_at(data, echo + 1 + kCodeDigits, kPositionDigits, 10);
  if (!code || !position) return std::nullopt;
  return LadderCheckFailure{*code, *position};
}

int ladder_reply_result(std::string_view reply, std::string_view echo, bool last,
                        std::int32_t* position) {
  if (!reply.empty() && reply[0] == kErrorMark) return plclink::plc_error_result(reply);
  if (!reply.empty() && reply[0] == kSuccessMark) {
    // A "$" answer that repeats another command's text is rejected before its data are read.
    if (!echoes(reply, echo)) return plclink::kErrBadReply;
    if (const auto failure = parse_ladder_answer(reply, 1 + echo.size())) {
      if (position != nullptr) *position = failure->position;
      return failure->code;
    }
    // A "$" before the last frame ends the PLC's side with words unsent.
    return last ? plclink::kOk : plclink::kErrBadReply;
  }
  // Any answer other than "!" or "$" is the plain acknowledgement of a middle frame; after the
  // last frame it is a bad reply.
  return last ? plclink::kErrBadReply : plclink::kMoreFrames;
}

int write_ladder_block(OpenRecord& open, const LadderRequest& request, std::int32_t* position) {
  // The task is checked first, and resources are loaded before any argument check. The
  // empty-command test uses kStartNormal only to validate the fields.
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  CommandResources resources;
  resources.load(open);
  if (request.count < 1) return plclink::kErrCountBelowOne;
  if (request.words == nullptr || ladder_command(request, kStartNormal).empty()) {
    return plclink::kErrBadArgument;
  }

  TaskCommand command(open);
  if (command.status() != plclink::kOk) return command.status();
  // The station's frame size sets 17 or 500 words per frame; per_frame is that count times the
  // characters of one word.
  const bool long_frames = station_takes_long_frames(open, request.station);
  std::string data;
  // The words are reread as signed 16-bit values for append_words; the bits stay the same.
  append_words(data, std::span<const std::int16_t>(
                         reinterpret_cast<const std::int16_t*>(request.words),
                         static_cast<std::size_t>(request.count)));
  const int per_frame = static_cast<int>(kWordChars) *
                        (long_frames ? kLadderWordsPerLongFrame : kLadderWordsPerFrame);
  const std::vector<std::string> frames =
      download_frames(ladder_command(request, start_character(long_frames)), data, per_frame);
  const int frame_count = static_cast<int>(frames.size());

  // One frame needs neither the lock nor a window; more hold the line for
  // the whole block, so that no other task's frame comes between.
  std::optional<CommandProgress> progress;
  if (frame_count > 1) {
    if (const int locked = command.lock_transaction(); locked != plclink::kOk) return locked;
    progress.emplace(open, resources,
                     CommandProgress::Texts{kStrLadderWriteTitle, kStrLadderWriteMessage},
                     frame_count, false);
  }
  const std::string echo = ladder_echo(request);
  FrameLoopOptions options{request.station, false, true};
  // A cancel after the last answer would report a block that went in as
  // stopped.
  options.pump_after_last = false;
  // Frames are numbered from 0, so the last one is frame_count - 1. Each frame is sent with a
  // single try, and a send failure ends the loop with its code.
  return run_frame_loop(command, progress ? &*progress : nullptr, options, [&](int frame) {
    const int sent = send_frame(command, request.station,
                                frames[static_cast<std::size_t>(frame)], plclink::kRequestOneTry);
    if (sent != plclink::kOk) return sent;
    return ladder_reply_result(command.read_reply(), echo, frame + 1 == frame_count, position);
  });
}

}  // namespace plccmd

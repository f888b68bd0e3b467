/*
 * Sends a program to a PLC. download_program checks the request and turns words or text into one
 * character string. download_frames splits it into a first frame that carries the whole command
 * and continuation frames that repeat only its first three characters. run_frame_loop then sends
 * each frame and waits for its reply before the next. Only the last reply must repeat the
 * command's echo; in results mode it is also parsed by parse_download_result (words) or
 * parse_text_download_result (text). The locked TaskCommand and the optional progress window are
 * shared by every frame of one download.
 */
#include "program_download.h"


#include "command_frame.h"
#include "command_texts.h"
#include "frame_loop.h"
#include "plclink/codes.h"
#include "program_upload.h"
#include "commands/reply_parsing.h"

namespace plccmd {
namespace {

using plclink::OpenRecord;
using plclink::TaskCommand;

// Start character and station: what every continuation frame begins with.
constexpr std::size_t kFrameHeadChars = 3;
// The numbered offset is six past the plain one, since the numbered echo "EX0002nn" is six
// characters longer than "02".
constexpr std::size_t kPlainResultAt = 3;
constexpr std::size_t kNumberedResultAt = 9;

// Program text goes into frames as it is: a byte that ends or continues a
// frame cannot be part of it.
bool frame_can_carry(std::string_view text) {
  for (const char c : text) {
    // One control character or '&' anywhere rejects the whole text, so "A&B" makes the download
    // return a bad-argument code before any frame goes out.
    if (static_cast<unsigned char>(c) < 0x20 || c == '&') return false;
  }
  return true;
}

}  // namespace

// The do-while always yields at least one frame, so empty data still sends the bare command.
// Example: 150 characters at 68 a frame give frames carrying 68, 68 and 14 characters, and only
// the first two end in '&'.
std::vector<std::string> download_frames(std::string_view command, std::string_view data,
                                         int per_frame) {
  std::vector<std::string> frames;
  const std::string_view head = command.substr(0, kFrameHeadChars);
  std::size_t at = 0;
  do {
    std::string frame(frames.empty() ? command : head);
    // The last frame takes whatever remains, which may be fewer than per_frame.
    const std::size_t n = std::min(data.size() - at, static_cast<std::size_t>(per_frame));
    frame.append(data.substr(at, n));
    at += n;
    if (at < data.size()) frame += '&';
    frames.push_back(std::move(frame));
  } while (at < data.size());
  return frames;
}

// The result starts as all zeros, so a reply without a readable state gives {0, 0, 0}.
DownloadResult parse_download_result(std::string_view reply) {
  DownloadResult result{0, 0, 0};
  const std::string_view data = plclink::part_data(reply, 0);
  const auto state = number_at(data, kPlainResultAt, 1, 10);
  if (!state) return result;
  result.state = static_cast<std::int16_t>(*state);
  // A state of 0 stops here: number and detail stay 0 and are not read.
  if (*state == 0) return result;
  // An unreadable number or detail becomes 0 instead of failing the parse.
  result.number = static_cast<std::int16_t>(number_at(data, 4, 2, 10).value_or(0));
  result.detail = static_cast<std::int16_t>(number_at(data, 6, 5, 10).value_or(0));
  return result;
}

std::optional<TextDownloadResult> parse_text_download_result(std::string_view reply,
                                                             bool numbered_program) {
  const std::string_view data = plclink::part_data(reply, 0);
  const std::size_t at = numbered_program ? kNumberedResultAt : kPlainResultAt;
  // Data too short to reach the flag, or any flag other than '1', gives nullopt.
  if (data.size() <= at || data[at] != '1') return std::nullopt;
  // Example for a plain program: data with "1", "0A", "00123" from the flag on give result 10 and
  // number 123.
  const auto result = number_at(data, at + 1, 2, 16);
  const auto number = number_at(data, at + 3, 5, 10);
  if (!result || !number) return std::nullopt;
  return TextDownloadResult{*result, *number};
}

int download_program(OpenRecord& open, const DownloadRequest& request) {
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  CommandResources resources;
  resources.load(open);
  // When both words and text are set, the words are sent.
  const bool words = request.words != nullptr;
  if (request.count < 1) return plclink::kErrCountBelowOne;
  if (!words && request.text == nullptr) return plclink::kErrBadArgument;
  // Text downloads always pass digit 0, so their block comes from the tool variant or from the
  // mode character.
  const int block_digit = words ? request.block_digit : 0;
  const char block = block_character(block_digit, open.tool_code, request.mode);
  std::string data;
  if (words) {
    append_words(data, std::span<const std::int16_t>(request.words,
                                                     static_cast<std::size_t>(request.count)));
  } else {
    // Exactly count characters are copied; a NUL inside them is sent like any other byte.
    data.assign(request.text, static_cast<std::size_t>(request.count));
    if (!frame_can_carry(data)) return plclink::kErrBadArgument;
  }
  // The command is formatted with the normal start character only to check the arguments before
  // the task is used; the real start character depends on the station.
  if (block == 0 || static_cast<unsigned char>(block) < 0x20 || block == '&' ||
      program_command(false, kStartNormal, request.station, request.program, block).empty()) {
    return plclink::kErrBadArgument;
  }

  TaskCommand command(open);
  if (command.status() != plclink::kOk) return command.status();
  const bool long_frames = station_takes_long_frames(open, request.station);
  // With four characters a word, 17 words give 68 characters and 500 give 2000, the same as the
  // text limits.
  const int per_frame =
      words ? kWordChars * (long_frames ? kDownloadWordsPerLongFrame : kDownloadWordsPerFrame)
            : (long_frames ? kDownloadCharsPerLongFrame : kDownloadCharsPerFrame);
  const std::vector<std::string> frames = download_frames(
      program_command(false, start_character(long_frames), request.station, request.program,
                      block),
      data, per_frame);
  const int frame_count = static_cast<int>(frames.size());
  // The lock is taken only after every argument check and all frames are built, so a rejected
  // request never holds it.
  if (const int locked = command.lock_transaction(); locked != plclink::kOk) return locked;

  std::optional<CommandProgress> progress;
  if (wants_progress(open, true)) {
    // The word download hides its button; the Enter key still stops it.
    progress.emplace(open, resources,
                     CommandProgress::Texts{kStrDownloadTitle, kStrDownloadMessage}, frame_count,
                     !words);
  }
  // Stays kOk unless a results-mode text reply parses, and it is returned only when the loop
  // itself succeeds.
  int text_result = plclink::kOk;
  const std::string echo = program_echo(false, request.program);
  const FrameLoopOptions options{request.station, false, true};
  const int result =
      run_frame_loop(command, progress ? &*progress : nullptr, options, [&](int frame) {
        const int sent = send_frame(command, request.station,
                                    frames[static_cast<std::size_t>(frame)],
                                    plclink::kRequestOneTry);
        if (sent != plclink::kOk) return sent;
        const std::string_view reply = command.read_reply();
        const bool last = frame + 1 == frame_count;
        // The error mark is checked on every reply, including continuation replies, before
        // anything else.
        if (!reply.empty() && reply[0] == kErrorMark) return plclink::plc_error_result(reply);
        // Replies to frames other than the last are only checked for the error mark.
        if (!last) return plclink::kMoreFrames;
        if (!echoes(reply, echo)) return plclink::kErrBadReply;
        if (request.mode == kModeResults) {
          if (words && request.result != nullptr) *request.result = parse_download_result(reply);
          if (!words && request.result_number != nullptr) {
            // A program of 1 or more was sent in the "#EX0002" form, so its result sits at the
            // numbered offset.
            if (const auto parsed = parse_text_download_result(reply, request.program >= 1)) {
              text_result = parsed->result;
              *request.result_number = parsed->number;
            }
          }
        }
        return plclink::kOk;
      });
  // An error from the loop wins; otherwise the parsed text result (0 when none) is returned.
  return result == plclink::kOk ? text_result : result;
}

}  // namespace plccmd

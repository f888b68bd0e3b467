/*
 * Fetches a program from a PLC and decodes the answer. upload_program sends the "#01" or "#EX0001"
 * command as frame 0 and continuation requests after it. A failed exchange is retried once through
 * repeat_request, and each reply goes to a ProgramUploadDecoder owned by the caller. The decoder's
 * kMoreFrames keeps run_frame_loop going, and its kOk or error code ends it. The decoder reads the
 * header from the first part only (a size, or three values in the extended form) and then stores
 * words or characters. header_seen_, count_ and half_ carry over from part to part and nothing
 * resets them, so parts must be fed in order and a decoder serves only one upload.
 * program_command, program_echo and block_character build the command text, its echo and its block
 * character for both upload and download.
 */
#include "program_upload.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "command_frame.h"
#include "command_texts.h"
#include "frame_loop.h"
#include "plclink/codes.h"
#include "plclink/status_reads.h"
#include "commands/reply_parsing.h"

namespace plccmd {
namespace {

using plclink::OpenRecord;
using plclink::TaskCommand;

// Where the header values and the data stand after the "$".
constexpr std::size_t kPlainSizeAt = 2;
// Plain form: a four-character size at 2, so the data start at 6.
constexpr std::size_t kPlainDataAt = 6;
constexpr std::size_t kExtendedValuesAt = 8;
// Extended form: three four-character values at 8, 12 and 16, so the data start at 20.
constexpr std::size_t kExtendedDataAt = 20;
// A word split between two parts leaves exactly two characters at the end of the first.
constexpr std::size_t kHalfWordChars = 2;
// Characters a progress step stands for.
constexpr int kNormalFrameStep = 55;
constexpr int kLongFrameStep = 1010;
// The program number is written as two digits, so 100 or more cannot be carried.
constexpr int kHighestProgram = 99;
constexpr int kToolVariantOne = 1;
// Tool codes 100 to 199 count as variant one, for example 150 / 100 = 1.
constexpr int kToolVariantDivisor = 100;

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

// Four characters, low byte first ("3412" is 0x1234).
std::optional<std::uint16_t> low_first_word(std::string_view text) {
  if (text.size() < kWordChars) return std::nullopt;
  unsigned value = 0;
  // The digits are read in the order 2, 3, 0, 1, so "CDAB" becomes 0xABCD.
  constexpr int kOrder[kWordChars] = {2, 3, 0, 1};
  for (const int at : kOrder) {
    const auto digit = hex_digit(text[static_cast<std::size_t>(at)]);
    if (!digit) return std::nullopt;
    value = value << 4 | static_cast<unsigned>(*digit);
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

ProgramUploadDecoder ProgramUploadDecoder::for_words(std::int16_t* words, int limit,
                                                     int program) {
  ProgramUploadDecoder decoder;
  decoder.echo_ = program_echo(true, program);
  // Programs of 1 or more use the "#EX0001" command, which answers with the extended header.
  decoder.extended_ = program >= 1;
  decoder.words_ = words;
  decoder.limit_ = limit;
  return decoder;
}

ProgramUploadDecoder ProgramUploadDecoder::for_characters(char* buffer, int size, int limit,
                                                          int program) {
  ProgramUploadDecoder decoder;
  decoder.echo_ = program_echo(true, program);
  decoder.extended_ = program >= 1;
  decoder.words_mode_ = false;
  decoder.buffer_ = buffer;
  decoder.buffer_size_ = size;
  decoder.limit_ = limit;
  return decoder;
}

int ProgramUploadDecoder::total() const {
  // Example: extended values 10, 20 and 30 give 120; a plain size of 20 gives 40.
  return extended_ ? 2 * (values_[0] + values_[1] + values_[2]) : 2 * size_;
}

int ProgramUploadDecoder::program_characters() const {
  return extended_ ? 2 * values_[2] : 2 * size_;
}

int ProgramUploadDecoder::take_header(std::string_view reply, std::size_t& data_at) {
  // An empty reply goes to plc_error_result along with an error-marked one.
  if (reply.empty() || reply[0] == kErrorMark) return plclink::plc_error_result(reply);
  if (!echoes(reply, echo_)) return plclink::kErrBadReply;
  // The data are taken from offset 1, past the "$", which the offsets below count from.
  const std::string_view after = plclink::part_data(reply, 1);
  if (extended_) {
    if (after.size() < kExtendedDataAt) return plclink::kErrBadReply;
    for (std::size_t i = 0; i < 3; ++i) {
      const auto value = low_first_word(after.substr(kExtendedValuesAt + i * kWordChars));
      if (!value) return plclink::kErrBadReply;
      values_[i] = *value;
    }
    // One is added back for the "$" because take() reads the data from offset 0 of the reply's
    // data.
    data_at = 1 + kExtendedDataAt;
  } else {
    if (after.size() < kPlainDataAt) return plclink::kErrBadReply;
    const auto size = low_first_word(after.substr(kPlainSizeAt));
    if (!size) return plclink::kErrBadReply;
    size_ = *size;
    data_at = 1 + kPlainDataAt;
  }
  header_seen_ = true;
  return plclink::kOk;
}

int ProgramUploadDecoder::take_words(std::string_view data, bool more) {
  // No more words than the header announced: a buffer of unknown size has
  // room for them, and the answer holds no others.
  const int announced = extended_ ? values_[0] + values_[1] + values_[2] : size_;
  // joined must live until the end of the function, since data views it from here on. Example:
  // "34" carried over and a part starting "12" give the word 0x1234.
  std::string joined;
  if (!half_.empty()) {
    joined = half_;
    joined.append(data);
    data = joined;
    half_.clear();
  }
  std::size_t at = 0;
  // The loop stops with fewer than four characters left; at never passes data.size(), so the
  // subtraction cannot wrap.
  for (; data.size() - at >= kWordChars; at += kWordChars) {
    const auto word = low_first_word(data.substr(at));
    if (!word) return plclink::kErrBadReply;
    // The count is checked before storing, so the buffer never receives more words than the header
    // announced.
    if (count_ >= announced) return plclink::kErrReplyTooLong;
    words_[count_++] = static_cast<std::int16_t>(*word);
    // When the limit is reached, the rest of this part is dropped and the upload counts as
    // complete.
    if (limit_ > 0 && count_ == limit_) {
      limit_reached_ = true;
      return plclink::kOk;
    }
  }
  const std::size_t left = data.size() - at;
  // Two leftover characters are kept only when another part follows; one or three leftover, or two
  // in the last part, make the reply bad.
  if (left == kHalfWordChars && more) {
    half_ = std::string(data.substr(at));
  } else if (left != 0) {
    return plclink::kErrBadReply;
  }
  if (more) return plclink::kMoreFrames;
  // The last part: the answer holds every word the header announced.
  return count_ == announced ? plclink::kOk : plclink::kErrBadReply;
}

int ProgramUploadDecoder::take_characters(std::string_view data) {
  for (const char c : data) {
    // The limit is checked before each store, so exactly limit characters are kept and the rest
    // are ignored.
    if (limit_ > 0 && count_ == limit_) {
      limit_reached_ = true;
      return plclink::kOk;
    }
    if (count_ >= buffer_size_) return plclink::kErrProgramBufferFull;
    buffer_[count_++] = c;
  }
  // A limit filled by the last character of this part also counts as reached.
  if (limit_ > 0 && count_ == limit_) limit_reached_ = true;
  // The character count is never compared with the header's size; take() turns kMoreFrames into
  // kOk on the last part.
  return limit_reached_ ? plclink::kOk : plclink::kMoreFrames;
}

int ProgramUploadDecoder::take(std::string_view reply) {
  // Read before the header is taken, since the header check does not depend on it.
  const bool more = plclink::announces_more_parts(reply);
  std::size_t data_at = 0;
  if (!header_seen_) {
    if (const int header = take_header(reply, data_at); header != plclink::kOk) return header;
  } else if (!more && !reply.empty() && reply[0] == kErrorMark) {
    return plclink::plc_error_result(reply);
  }
  // data_at stays 0 for later parts, so their whole data area is program data.
  const std::string_view data = plclink::part_data(reply, data_at);
  if (words_mode_) return take_words(data, more);
  const int taken = take_characters(data);
  if (taken != plclink::kMoreFrames) return taken;
  return more ? plclink::kMoreFrames : plclink::kOk;
}

char block_character(int block_digit, int tool_code, char otherwise) {
  // Digits outside 0 to 9 give 0, which program_command rejects.
  if (block_digit < 0 || block_digit > 9) return 0;
  if (block_digit != 0) return static_cast<char>('0' + block_digit);
  // Example with digit 0: tool code 105 gives '3', and tool code 205 gives `otherwise`.
  if (tool_code / kToolVariantDivisor == kToolVariantOne) return '3';
  return otherwise;
}

std::string program_command(bool upload, char start, int station, int program, char block) {
  const std::optional<StationText> name = frame_station(station, false);
  // An invalid station, a 0 block or a program above 99 gives an empty string, which callers treat
  // as a bad argument.
  if (!name || block == 0 || program > kHighestProgram) return {};
  char text[32];
  if (program < 1) {
    std::snprintf(text, sizeof text, "%c%s#%s%c", start, name->c_str(), upload ? "01" : "02",
                  block);
  } else {
    // Example: an upload of program 7 with block '0' gives the start character, the station text,
    // "#EX000107" and then '0'.
    std::snprintf(text, sizeof text, "%c%s#EX%s%02d%c", start, name->c_str(),
                  upload ? "0001" : "0002", program, block);
  }
  return text;
}

std::string program_echo(bool upload, int program) {
  if (program < 1) return upload ? "01" : "02";
  char text[24];
  std::snprintf(text, sizeof text, "EX%s%02d", upload ? "0001" : "0002", program);
  return text;
}

int repeat_request(int status, TaskCommand& command, int station) {
  if (status == plclink::kOk) return plclink::kOk;
  const std::uint8_t flags = plclink::station_capabilities(command.open(), station);
  if ((flags & plclink::kCapRepeatRequest) == 0) return status;
  // The start character follows the extended-commands flag here, not station_takes_long_frames.
  const char start = (flags & plclink::kCapExtendedCommands) != 0 ? kStartLong : kStartNormal;
  command.new_request(station, plclink::kRequestOneTry);
  command.format_frame("%c%s#RQ", start, plclink::station_text(station).c_str());
  // This send's result replaces `status`, so a failed repeat returns its own code; a failure gets
  // at most one repeat.
  return send_serving_windows(command);
}

int upload_program(OpenRecord& open, const UploadRequest& request,
                   ProgramUploadDecoder& decoder) {
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  CommandResources resources;
  resources.load(open);
  // With digit 0 and a tool that is not variant one, the block is '0'.
  const char block = block_character(request.block_digit, open.tool_code, '0');
  // Checked on a normal start character: the real one needs the task.
  if (program_command(true, kStartNormal, request.station, request.program, block).empty()) {
    return plclink::kErrBadArgument;
  }

  TaskCommand command(open);
  if (command.status() != plclink::kOk) return command.status();
  const bool long_frames = station_takes_long_frames(open, request.station);
  const char start = start_character(long_frames);
  if (const int locked = command.lock_transaction(); locked != plclink::kOk) return locked;

  std::optional<CommandProgress> progress;
  // A limited upload shows no window. Until the header is known, the range is 1.
  if (request.limit <= 0 && wants_progress(open, true)) {
    progress.emplace(open, resources, CommandProgress::Texts{kStrUploadTitle, kStrUploadMessage},
                     1, true);
  }
  const std::string text =
      program_command(true, start, request.station, request.program, block);
  bool timed_out = false;
  FrameLoopOptions options{request.station, false, true};
  options.ended_on_time_out = &timed_out;
  const int result =
      run_frame_loop(command, progress ? &*progress : nullptr, options, [&](int frame) {
        // Frame 0 sends the command; every later frame asks for the next part.
        int sent = frame == 0 ? send_frame(command, request.station, text,
                                           plclink::kRequestOneTry)
                              : send_next_part(command, request.station, start,
                                                           plclink::kRequestOneTry);
        sent = repeat_request(sent, command, request.station);
        if (sent != plclink::kOk) return sent;
        const int taken = decoder.take(command.read_reply());
        // The range is set once, from the first part. Example: an extended total of 2200 with long
        // frames gives 2200 / 1010 = 2; a plain size of 20 gives 40 / 55 = 0, raised to 1.
        if (frame == 0 && progress && decoder.header_seen()) {
          const int step = long_frames ? kLongFrameStep : kNormalFrameStep;
          progress->set_range(std::max(1, decoder.total() / step));
        }
        return taken;
      });
  // The PLC may still hold the rest of its answer; a user who stopped on a
  // line gone silent is not kept waiting for it.
  const bool cancelled_in_silence = result == plclink::kErrCancelled && timed_out;
  // A limited upload or a failure may leave parts unsent, so the rest of the answer is aborted,
  // except after a cancel on a silent line.
  if ((request.limit > 0 || result != plclink::kOk) && !cancelled_in_silence) {
    plclink::abort_answer(open, request.station);
  }
  return command.set_result(result);
}

}  // namespace plccmd

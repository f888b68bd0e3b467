/*
 * Moves bytes between the host and the PLC's general memory as text frames. A read sends "#3A"
 * with the first and last addresses as eight hex digits each, then gathers the answer's parts
 * through `GeneralReadDecoder`. A write sends "#3B" with the addresses, then the data as hex byte
 * pairs split over frames, each frame but the last ending in '&'. Every transfer runs inside
 * `run_frame_loop` under the transaction lock of a `TaskCommand`. A progress window, when there is
 * one, is stepped by the bytes or frames each frame moves. The buffer workers take a `GeneralRead`
 * or `GeneralWrite` request; the file workers stream to or from a file and always use short
 * frames.
 */
#include "general_memory.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <system_error>

#include "command_frame.h"
#include "command_texts.h"
#include "commands/command_template.h"
#include "commands/reply_parsing.h"
#include "frame_loop.h"
#include "plccmd/file_codes.h"
#include "plclink/codes.h"

namespace plccmd {
namespace {

using plclink::OpenRecord;
using plclink::TaskCommand;

// What the answers repeat of the read's and the write's command: "$3A"
// stands before the first data of a read.
constexpr std::string_view kReadEcho = "3A";
constexpr std::string_view kWriteEcho = "3B";
// The '$' plus "3A": the characters skipped before the data of the first reply.
constexpr std::size_t kReadEchoChars = 1 + kReadEcho.size();
// Each byte travels as two hex characters.
constexpr std::size_t kPairChars = 2;

// The last address is that of the whole write, not of this frame: first 512 and count 100 give
// "#3B0000020000000263".
std::string first_write_frame(std::string_view head, std::int32_t first, std::int64_t count) {
  char fields[32];
  std::snprintf(fields, sizeof fields, "#3B%08X%08X", static_cast<std::uint32_t>(first),
                static_cast<std::uint32_t>(first + count - 1));
  return std::string(head) + fields;
}

// A window of the caller's (or the command's own one, seen the same way),
// moved by the bytes (or frames) of each frame done.
class SteppedProgress {
 public:
  // With `cancellable` false, `cancel_asked` still pumps messages but never reports a cancel.
  explicit SteppedProgress(CProgressDlg& dialog, bool cancellable = true)
      : dialog_(dialog), cancellable_(cancellable) {}
  void set_step(std::int32_t step) { step_ = step; }
  bool cancel_asked() {
    dialog_.PumpMessage();
    return cancellable_ && dialog_.cancel_flag() == 1;
  }
  // The argument is unused; the window moves by whatever `set_step` last set for the frame.
  void advance(std::int32_t) {
    dialog_.StepBy(step_);
    dialog_.RedrawWindow();
  }

 private:
  CProgressDlg& dialog_;
  bool cancellable_;
  std::int32_t step_ = 0;
};

// The window a transfer steps: the caller's, the own one the command
// opens when `own_wanted`, or none.
struct ProgressChoice {
  // The own window is held here so that the `SteppedProgress` referring to its dialog stays valid.
  std::optional<CommandProgress> own;
  std::optional<SteppedProgress> stepped;
  SteppedProgress* get() { return stepped ? &*stepped : nullptr; }
};

void choose_progress(ProgressChoice& choice, const OpenRecord& open,
                     const TransferProgress& progress, bool own_wanted,
                     CommandResources& resources, CommandProgress::Texts texts,
                     std::int32_t range) {
  // When the record hides progress, `get()` returns null and no window is stepped at all.
  if (!wants_progress(open, true)) return;
  if (progress.kind == TransferProgress::Kind::caller) {
    choice.stepped.emplace(*progress.dialog, progress.cancellable);
  } else if (progress.kind == TransferProgress::Kind::own && own_wanted) {
    choice.own.emplace(open, resources, texts, range, true);
    choice.stepped.emplace(choice.own->dialog());
  }
}

// The head of a frame: start character and station; nullopt for a
// station two characters cannot name.
std::optional<std::string> frame_head(bool long_frames, int station) {
  const std::optional<StationText> name = frame_station(station, false);
  if (!name) return std::nullopt;
  return std::string(1, start_character(long_frames)) + name->c_str();
}

// One write frame's reply: only "!" stops a frame that is not the last;
// the last must answer "$3B".
int write_reply_result(std::string_view reply, bool last) {
  // Only the last frame must echo "3B". An earlier frame is stopped only by a reply starting with
  // "!", and any other reply leads on to the next frame.
  if (last) return classify_echoed_reply(reply, kWriteEcho);
  if (!reply.empty() && reply[0] == kErrorMark) return plclink::plc_error_result(reply);
  return plclink::kMoreFrames;
}

// The read loop shared by the buffer and the file: `store(bytes)` takes
// each part's bytes and returns 0 or its error.
template <typename Store>
int run_read(TaskCommand& command, int station, bool long_frames, const std::string& text,
             std::int64_t expected, SteppedProgress* progress, bool frames_as_steps,
             Store&& store) {
  // The decoder is told the range's full byte count, so it can reject answers that run long or end
  // short.
  GeneralReadDecoder decoder(expected);
  const FrameLoopOptions options{station, false, true, true};
  return run_frame_loop(command, progress, options, [&](int frame) {
    // The first frame sends the whole request; later frames only ask the station for the next part
    // of its answer.
    const int sent = frame == 0 ? send_frame(command, station, text, plclink::kRequestOneTry)
                                : send_next_part(command, station, start_character(long_frames),
                                                 plclink::kRequestOneTry);
    if (sent != plclink::kOk) return sent;
    const int taken = decoder.take(command.read_reply());
    if (taken != plclink::kOk && taken != plclink::kMoreFrames) {
      // The station still holds the rest of an answer that went too far.
      if (taken == plclink::kErrReplyTooLong) plclink::abort_answer(command.open(), station);
      return taken;
    }
    const std::span<const std::uint8_t> bytes = decoder.part_bytes();
    if (const int stored = store(bytes); stored != plclink::kOk) return stored;
    if (progress != nullptr) {
      // The step is set after storing each part: 1 per frame for the file read, else the part's
      // byte count.
      progress->set_step(frames_as_steps ? 1 : static_cast<std::int32_t>(bytes.size()));
    }
    return taken;
  });
}

// The checks every read makes before it locks anything.
int check_read(const OpenRecord& open, std::int32_t first, std::int32_t last) {
  // The order of checks fixes which error a bad call reports: task first, then a reversed range,
  // then a negative start.
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  if (first > last) return plclink::kErrReversedRange;
  if (first < 0) return plclink::kErrBadArgument;
  return plclink::kOk;
}

// Whether a write of `count` bytes from `first` has addresses that fit.
bool write_fits(std::int32_t first, std::int64_t count) {
  // The last address must fit in int32: first 0x7FFFFF00 with 512 bytes is refused.
  return first >= 0 &&
         static_cast<std::int64_t>(first) + count - 1 <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

std::vector<int> general_write_split(bool long_frames, std::int64_t count) {
  // With long frames every frame takes the same room; otherwise the first frame, which also
  // carries the addresses, has its own size.
  const int first_bytes = long_frames ? kGeneralLongFrameBytes : kGeneralFirstFrameBytes;
  const int further_bytes = long_frames ? kGeneralLongFrameBytes : kGeneralFurtherFrameBytes;
  std::vector<int> split;
  std::int64_t left = count;
  // A count of 0 gives an empty split. A count of the first frame's room plus the further room
  // plus 1 gives three frames, the last holding 1 byte.
  for (int room = first_bytes; left > 0; room = further_bytes) {
    const int bytes = static_cast<int>(std::min<std::int64_t>(left, room));
    split.push_back(bytes);
    left -= bytes;
  }
  return split;
}

std::vector<std::string> general_write_frames(std::string_view head, bool long_frames,
                                              std::int32_t first,
                                              std::span<const std::uint8_t> data) {
  std::vector<std::string> frames;
  std::size_t at = 0;
  for (const int bytes : general_write_split(long_frames, static_cast<std::int64_t>(data.size()))) {
    // Only the first frame carries the "#3B" fields; later frames are the head and data alone.
    std::string text = frames.empty() ? first_write_frame(head, first, data.size())
                                      : std::string(head);
    append_byte_pairs(text, data.subspan(at, static_cast<std::size_t>(bytes)));
    at += static_cast<std::size_t>(bytes);
    // The '&' follows every frame but the last, so it is missing exactly when the data end.
    if (at < data.size()) text += '&';
    frames.push_back(std::move(text));
  }
  return frames;
}

std::string general_read_frame(std::string_view head, std::int32_t first, std::int32_t last) {
  char fields[32];
  std::snprintf(fields, sizeof fields, "#3A%08X%08X", static_cast<std::uint32_t>(first),
                static_cast<std::uint32_t>(last));
  return std::string(head) + fields;
}

int GeneralReadDecoder::take(std::string_view reply) {
  // The part is cleared on every call, so `part_bytes` holds only this reply's bytes, or none
  // after an error.
  part_.clear();
  const bool more = plclink::announces_more_parts(reply);
  if (!reply.empty() && reply[0] == kErrorMark) {
    // An error mark in a reply that still announces more parts is itself malformed.
    return more ? plclink::kErrBadReply : plclink::plc_error_result(reply);
  }
  std::size_t at = 0;
  if (first_) {
    // Only the first reply carries the "$3A" echo, which is checked and skipped once.
    if (!echoes(reply, kReadEcho)) return plclink::kErrBadReply;
    at = kReadEchoChars;
    first_ = false;
  }
  const std::string_view data = plclink::part_data(reply, at);
  if (data.size() % kPairChars != 0) return plclink::kErrBadReply;
  const auto count = static_cast<std::int64_t>(data.size() / kPairChars);
  // This error makes `run_read` abort the rest of the station's answer.
  if (received_ + count > expected_) return plclink::kErrReplyTooLong;
  // The range's bytes come whole: an answer that ends short of them is
  // not this read's.
  if (!more && received_ + count != expected_) return plclink::kErrBadReply;
  part_.reserve(static_cast<std::size_t>(count));
  if (!decode_byte_pairs(data, part_)) return plclink::kErrBadReply;
  received_ += count;
  return more ? plclink::kMoreFrames : plclink::kOk;
}

TransferProgress transfer_progress(CProgressDlg* argument, bool none_allowed) {
  // A null argument gives the default `TransferProgress`.
  if (argument == nullptr) return {};
  // The pointer value -1 means "no window" only where `none_allowed` holds; otherwise it passes on
  // as a caller's window.
  if (none_allowed && argument == reinterpret_cast<CProgressDlg*>(-1)) {
    return {TransferProgress::Kind::none, nullptr};
  }
  return {TransferProgress::Kind::caller, argument};
}

int read_general_memory(OpenRecord& open, const GeneralRead& request, std::int32_t& received) {
  if (const int checked = check_read(open, request.first, request.last);
      checked != plclink::kOk) {
    return checked;
  }
  if (request.buffer == nullptr) return plclink::kErrBadArgument;
  CommandResources resources;
  resources.load(open);
  TaskCommand command(open);
  if (command.status() != plclink::kOk) return command.status();
  const bool long_frames = station_takes_long_frames(open, request.station);
  const std::optional<std::string> head = frame_head(long_frames, request.station);
  if (!head) return plclink::kErrBadArgument;
  if (const int locked = command.lock_transaction(); locked != plclink::kOk) return locked;

  // `span` is last - first, so the range holds `span` + 1 bytes, and `request.buffer` must hold
  // that many.
  const std::int32_t span = request.last - request.first;
  ProgressChoice progress;
  // An own window opens only for spans above `kGeneralReadWindowAbove`; a caller's window is
  // always stepped.
  choose_progress(progress, open, request.progress, span > kGeneralReadWindowAbove, resources,
                  {kStrGeneralReadTitle, kStrGeneralReadMessage}, span);
  received = 0;
  return run_read(command, request.station, long_frames,
                  general_read_frame(*head, request.first, request.last),
                  static_cast<std::int64_t>(span) + 1, progress.get(), false,
                  [&](std::span<const std::uint8_t> bytes) {
                    // Parts are appended at `received`, which counts the bytes stored so far, so
                    // the buffer fills in address order.
                    std::copy(bytes.begin(), bytes.end(), request.buffer + received);
                    received += static_cast<std::int32_t>(bytes.size());
                    return plclink::kOk;
                  });
}

int write_general_memory(OpenRecord& open, const GeneralWrite& request) {
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  const auto count = static_cast<std::int64_t>(request.data.size());
  // Nothing to write is nothing to send: a frame whose last address lies
  // below its first would leave the PLC to guess.
  if (count == 0) return plclink::kOk;
  if (!write_fits(request.first, count)) return plclink::kErrBadArgument;
  CommandResources resources;
  resources.load(open);
  TaskCommand command(open);
  if (command.status() != plclink::kOk) return command.status();
  const bool long_frames = station_takes_long_frames(open, request.station);
  const std::optional<std::string> head = frame_head(long_frames, request.station);
  if (!head) return plclink::kErrBadArgument;
  // Another task's frame between two of ours would break the exchange.
  if (const int locked = command.lock_transaction(); locked != plclink::kOk) return locked;

  // The split and the frames come from the same function, so `split[at]` is the byte count of
  // `frames[at]`.
  const std::vector<int> split = general_write_split(long_frames, count);
  const std::vector<std::string> frames =
      general_write_frames(*head, long_frames, request.first, request.data);
  const int frame_count = static_cast<int>(frames.size());
  const bool multi_frame = frame_count > 1;
  ProgressChoice progress;
  choose_progress(progress, open, request.progress, multi_frame, resources,
                  {kStrGeneralWriteTitle, kStrGeneralWriteMessage},
                  static_cast<std::int32_t>(count));
  // Multi-frame writes send each frame with the one-try flag; a single frame goes without it.
  const std::uint16_t flags = multi_frame ? plclink::kRequestOneTry : 0;
  const FrameLoopOptions options{request.station, false, true, true};
  return run_frame_loop(command, progress.get(), options, [&](int frame) {
    const auto at = static_cast<std::size_t>(frame);
    if (const int sent = send_frame(command, request.station, frames[at], flags);
        sent != plclink::kOk) {
      return sent;
    }
    // The window moves by this frame's data bytes, so its range, `count`, is reached at the last
    // frame.
    if (progress.get() != nullptr) progress.get()->set_step(split[at]);
    const int result = write_reply_result(command.read_reply(), frame + 1 == frame_count);
    // A good reply to a middle frame, or a "3B" echo to the last, lets `next_or_done` move on or
    // finish; any error stops the loop.
    return result == plclink::kOk || result == plclink::kMoreFrames
               ? next_or_done(frame, frame_count)
               : result;
  });
}

int read_general_memory_file(OpenRecord& open, int station, std::int32_t first,
                             std::int32_t last, const std::filesystem::path& path,
                             std::int32_t& received) {
  received = 0;
  if (const int checked = check_read(open, first, last); checked != plclink::kOk) return checked;
  const std::optional<std::string> head = frame_head(false, station);
  if (!head) return plclink::kErrBadArgument;
  std::error_code ignored;
  // Removing the file first and then opening for append means the file starts empty and grows part
  // by part.
  std::filesystem::remove(path, ignored);
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) return kErrFileOpen;

  CommandResources resources;
  resources.load(open);
  int result = plclink::kOk;
  {
    TaskCommand command(open);
    if (command.status() != plclink::kOk) return command.status();
    if (const int locked = command.lock_transaction(); locked != plclink::kOk) return locked;
    const std::int32_t span = last - first;
    std::optional<CommandProgress> own;
    std::optional<SteppedProgress> stepped;
    // The file read shows its window by the size alone: its range counts
    // frames.
    if (span > kGeneralReadWindowAbove) {
      own.emplace(open, resources,
                  CommandProgress::Texts{kStrGeneralReadTitle, kStrGeneralReadMessage},
                  (span + kGeneralFileFrameBytes - 1) / kGeneralFileFrameBytes, true);
      stepped.emplace(own->dialog());
    }
    result = run_read(command, station, false, general_read_frame(*head, first, last),
                      static_cast<std::int64_t>(span) + 1, stepped ? &*stepped : nullptr, true,
                      [&](std::span<const std::uint8_t> bytes) {
                        out.write(reinterpret_cast<const char*>(bytes.data()),
                                  static_cast<std::streamsize>(bytes.size()));
                        // Flushing after each part makes a disk failure surface at the part that
                        // caused it, which stops the loop.
                        out.flush();
                        if (!out) return kErrFileWrite;
                        received += static_cast<std::int32_t>(bytes.size());
                        return plclink::kOk;
                      });
  }
  out.close();
  // A failure at close is reported only when the transfer itself succeeded.
  if (out.fail() && result == plclink::kOk) result = kErrFileClose;
  return result;
}

int write_general_memory_file(OpenRecord& open, int station, std::int32_t first,
                              const std::filesystem::path& path, std::int32_t& written) {
  written = 0;
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  std::ifstream in(path, std::ios::binary);
  if (!in) return kErrFileOpen;
  std::error_code failed;
  const auto size = std::filesystem::file_size(path, failed);
  if (failed) return kErrFileRead;
  // An empty file writes nothing and succeeds, with `written` left at 0.
  if (size == 0) return plclink::kOk;
  const auto count = static_cast<std::int64_t>(size);
  if (!write_fits(first, count)) return plclink::kErrBadArgument;
  const std::optional<std::string> head = frame_head(false, station);
  if (!head) return plclink::kErrBadArgument;

  CommandResources resources;
  resources.load(open);
  TaskCommand command(open);
  if (command.status() != plclink::kOk) return command.status();
  if (const int locked = command.lock_transaction(); locked != plclink::kOk) return locked;

  // File writes always use short frames, matching the `frame_head(false, ...)` above.
  const std::vector<int> split = general_write_split(false, count);
  const int frame_count = static_cast<int>(split.size());
  const bool multi_frame = frame_count > 1;
  std::optional<CommandProgress> own;
  std::optional<SteppedProgress> stepped;
  // Only a multi-frame write opens a window, stepped once per frame with a range of `frame_count`.
  if (multi_frame) {
    own.emplace(open, resources,
                CommandProgress::Texts{kStrGeneralWriteTitle, kStrGeneralWriteMessage},
                frame_count, true);
    stepped.emplace(own->dialog());
    stepped->set_step(1);
  }
  const std::uint16_t flags = multi_frame ? plclink::kRequestOneTry : 0;
  const FrameLoopOptions options{station, false, true, true};
  std::vector<std::uint8_t> chunk;
  const int result =
      run_frame_loop(command, stepped ? &*stepped : nullptr, options, [&](int frame) {
        const auto at = static_cast<std::size_t>(frame);
        chunk.resize(static_cast<std::size_t>(split[at]));
        // Each frame reads its share just before sending; a file that yields too few bytes stops
        // the write with `kErrFileRead`.
        in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
        if (in.gcount() != static_cast<std::streamsize>(chunk.size())) return kErrFileRead;
        std::string text = frame == 0 ? first_write_frame(*head, first, count) : *head;
        append_byte_pairs(text, chunk);
        if (frame + 1 < frame_count) text += '&';
        if (const int sent = send_frame(command, station, text, flags); sent != plclink::kOk) {
          return sent;
        }
        const int replied = write_reply_result(command.read_reply(), frame + 1 == frame_count);
        return replied == plclink::kOk || replied == plclink::kMoreFrames
                   ? next_or_done(frame, frame_count)
                   : replied;
      });
  // `written` is set only when every frame was answered; on any failure it stays 0.
  if (result == plclink::kOk) written = static_cast<std::int32_t>(count);
  return result;
}

}  // namespace plccmd

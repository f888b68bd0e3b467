#include "config_area.h"

#include <cstdio>
#include <optional>

#include "command_frame.h"
#include "command_texts.h"
#include "frame_loop.h"
#include "lazy_progress_window.h"
#include "plccmd/progress.h"
#include "plclink/codes.h"
#include "commands/reply_parsing.h"

namespace plccmd {
namespace {

using plclink::OpenRecord;
using plclink::TaskCommand;

constexpr std::size_t kLongFrameLimit = 2048;
// What the answers repeat of the read's and the write's command.
constexpr std::string_view kReadEcho = "CG10";
constexpr std::string_view kWriteEcho = "CG11";
constexpr int kStationUnit = 170;
constexpr std::size_t kStationChars = 2;
// Check code and CR after a frame's words.
constexpr std::size_t kFrameTail = 3;
constexpr std::size_t kContinuationOverhead = 6;  // start, station, check code, CR
// The read filled the caller's words while the PLC had more: told apart
// from "more frames" inside the loop, reported as -10100 after it.
constexpr int kCapacityReached = 1;

// Words a write frame carries after its first `head` characters.
std::size_t words_in_frame(std::string_view frame, std::size_t head) {
  std::size_t chars = frame.size() - head;
  if (!frame.empty() && frame.back() == '&') --chars;
  return chars / kWordChars;
}

}  // namespace

std::string config_station(int station) {
  if (station == kStationUnit) return "AA";
  if (station == kStationAll) return "FF";
  if (station >= 1 && station <= kHighestNumberedStation) {
    char text[4];
    std::snprintf(text, sizeof text, "%02d", station);
    return text;
  }
  return "EE";
}

std::vector<std::string> config_write_frames(std::string_view command, std::string_view head,
                                             std::span<const std::int16_t> words,
                                             std::size_t limit) {
  std::vector<std::string> frames;
  std::string frame(command);
  std::size_t at = 0;
  for (;;) {
    const std::size_t left = words.size() - at;
    const std::size_t used = frame.size() + kFrameTail;
    const std::size_t room = limit > used ? limit - used : 0;
    std::size_t n = room / kWordChars;
    // The "&" takes the place of a word's last character.
    if (room % kWordChars == 0 && n < left && n > 0) --n;
    if (n == 0 && left > 0) return {};
    const bool all = n >= left;
    if (all) n = left;
    append_words(frame, words.subspan(at, n));
    at += n;
    if (!all) frame += '&';
    frames.push_back(std::move(frame));
    if (all) return frames;
    frame.assign(head);
  }
  static_assert(kContinuationOverhead == 1 + kStationChars + kFrameTail);
}

int ConfigAreaDecoder::take(std::string_view part) {
  announced_ = plclink::announces_more_parts(part);
  std::size_t at = 0;
  if (first_) {
    if (!echoes(part, kReadEcho)) return plclink::kErrBadReply;
    const std::size_t total_at = 1 + kReadEcho.size();
    const auto total = parse_word(plclink::part_data(part, total_at));
    if (!total) return plclink::kErrBadReply;
    total_ = *total;
    at = total_at + kWordChars;
    first_ = false;
  }
  const std::string_view data = plclink::part_data(part, at);
  if (data.size() % kWordChars != 0) return plclink::kErrBadReply;
  // The answer holds the words its total announces: a part that would go
  // past them is taken for none of its words, one that ends short of them
  // is refused after its words (the count out tells how far it came).
  received_ += data.size() / kWordChars;
  if (received_ > static_cast<std::size_t>(total_)) return plclink::kErrBadReply;
  for (std::size_t i = 0; i < data.size() && stored_ < out_.size(); i += kWordChars) {
    const auto word = parse_word(data.substr(i, kWordChars));
    if (!word) return plclink::kErrBadReply;
    out_[stored_++] = static_cast<std::int16_t>(*word);
  }
  if (!announced_ && received_ < static_cast<std::size_t>(total_)) return plclink::kErrBadReply;
  return plclink::kOk;
}

int read_config_area(OpenRecord& open, int station, std::span<std::int16_t> words,
                     std::int16_t* count) {
  CommandResources resources;
  LazyProgressWindow window(open, resources, kStrConfigReadTitle, kStrConfigReadMessage);
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  if (words.data() == nullptr && !words.empty()) return plclink::kErrBadArgument;
  const std::string name = config_station(station);
  if (count != nullptr) *count = 0;

  TaskCommand command(open);
  if (command.status() != plclink::kOk) return command.status();
  if (const int locked = command.lock_transaction(); locked != plclink::kOk) return locked;
  const char start = start_character(station_takes_long_frames(open, station));
  char first[16];
  std::snprintf(first, sizeof first, "%c%s#CG100", start, name.c_str());
  char next[8];
  std::snprintf(next, sizeof next, "%c%s&", start, name.c_str());
  ConfigAreaDecoder decoder(words);

  FrameLoopOptions options{station, false, true};
  options.pump_after_last = false;
  const int result = run_frame_loop(command, &window, options, [&](int frame) {
    const int sent = frame == 0 ? send_frame(command, station, first)
                                : send_frame(command, station, next, plclink::kRequestOneTry);
    if (sent != plclink::kOk) return sent;
    const int reply = command.classify_reply();
    if (reply != plclink::kOk && reply != plclink::kMoreFrames) return reply;
    const int taken = decoder.take(command.data());
    if (count != nullptr) *count = static_cast<std::int16_t>(decoder.stored());
    if (taken != plclink::kOk) return taken;
    if (frame == 0 && decoder.announced() && decoder.total() > 0) {
      window.open_once(decoder.total());
    }
    window.position = decoder.stored();
    if (reply == plclink::kMoreFrames && decoder.full()) return kCapacityReached;
    return reply;
  });
  if (result != kCapacityReached) return result;
  // The PLC still holds the rest of its answer.
  plclink::abort_answer(open, station);
  return command.set_result(plclink::kMoreFrames);
}

int write_config_area(OpenRecord& open, int station, std::span<const std::int16_t> words) {
  CommandResources resources;
  LazyProgressWindow window(open, resources, kStrConfigWriteTitle, kStrConfigWriteMessage);
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  if (words.data() == nullptr && !words.empty()) return plclink::kErrBadArgument;
  const std::string name = config_station(station);

  TaskCommand command(open);
  if (command.status() != plclink::kOk) return command.status();
  if (const int locked = command.lock_transaction(); locked != plclink::kOk) return locked;
  const bool long_frames = station_takes_long_frames(open, station);
  const char start = start_character(long_frames);
  const std::string head = start + name;
  const std::vector<std::string> frames = config_write_frames(
      head + "#CG110", head, words, long_frames ? kLongFrameLimit : plclink::kFrameLimit);
  if (frames.empty()) return command.set_result(plclink::kErrBadArgument);

  std::size_t sent_words = 0;
  FrameLoopOptions options{station, false, true};
  options.pump_after_last = false;
  return run_frame_loop(command, &window, options, [&](int frame) {
    const auto index = static_cast<std::size_t>(frame);
    if (index >= frames.size()) return plclink::kErrBadReply;
    const int sent = send_frame(command, station, frames[index],
                                frame == 0 ? 0 : plclink::kRequestOneTry);
    if (sent != plclink::kOk) return sent;
    // Nobody answers frames to every station: each goes in turn.
    const bool answered = !command.sent_to_every_station();
    const int reply = answered ? command.classify_reply()
                               : next_or_done(frame, static_cast<int>(frames.size()));
    sent_words += words_in_frame(frames[index], frame == 0 ? head.size() + 6 : head.size());
    if (frame == 0 && reply == plclink::kMoreFrames) {
      window.open_once(static_cast<std::int32_t>(words.size()));
    }
    window.position = sent_words;
    const bool last = index + 1 == frames.size();
    // An answer out of step with the frames sent is no answer to them, nor
    // is a last answer that names another command.
    if ((reply == plclink::kOk && !last) || (reply == plclink::kMoreFrames && last)) {
      return plclink::kErrBadReply;
    }
    if (answered && reply == plclink::kOk && !echoes(command.data(), kWriteEcho)) {
      return plclink::kErrBadReply;
    }
    return reply;
  });
}

}  // namespace plccmd

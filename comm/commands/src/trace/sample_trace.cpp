/*
 * Reads a PLC sample trace ("#2D") whose answer comes in parts that may break anywhere.
 * SampleTraceDecoder takes the parts in order: the first must echo "2D". Its data then passes
 * through three states: a header up to and including '@', three hexadecimal words of values, and
 * four-word samples until the caller's buffer is full. pending_ carries an unfinished value or
 * sample from one part to the next. read_sample_trace checks the request, locks a transaction,
 * sends the command and then asks for each further part, feeding every reply to take. Afterwards
 * it copies out whatever header and values are complete, even when the read failed, and aborts the
 * answer when the PLC still announced more parts.
 */
#include "trace/sample_trace.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "command_frame.h"
#include "command_texts.h"
#include "frame_loop.h"
#include "plclink/codes.h"
#include "commands/reply_parsing.h"

namespace plccmd {
namespace {

using plclink::OpenRecord;
using plclink::TaskCommand;

constexpr std::string_view kEcho = "2D";
// The first part's start character plus "2D", skipped before its data.
constexpr std::size_t kEchoChars = 1 + kEcho.size();
constexpr std::size_t kValueChars = kTraceValueCount * kWordChars;
constexpr std::size_t kSampleChars = kTraceSampleWords * kWordChars;
// A progress step stands for this many sample characters.
constexpr int kCharsPerStep = 100;

}  // namespace

// first_ is cleared before any check, so only the very first call is held to the echo.
int SampleTraceDecoder::take(std::string_view part) {
  const bool first = first_;
  first_ = false;
  announced_ = plclink::announces_more_parts(part);
  // A refusal ends the read; a later part that happens to begin with "!"
  // while more follow is data.
  if (!part.empty() && part[0] == '!' && (first || !announced_)) {
    // A refusal leaves nothing announced, so read_sample_trace does not abort an answer that has
    // already ended.
    announced_ = false;
    return plclink::plc_error_result(part);
  }
  if (first && !echoes(part, kEcho)) return plclink::kErrBadReply;
  const int taken = take_data(plclink::part_data(part, first ? kEchoChars : 0));
  // kOk here means every wanted sample is stored; the read ends even if the PLC announced more,
  // and the caller then aborts those parts.
  if (taken != plclink::kMoreFrames) return taken;
  if (announced_) return plclink::kMoreFrames;
  // The PLC's last part: a trace without its header and values is none,
  // and its samples come whole.
  return state_ == State::samples && pending_.empty() ? plclink::kOk : plclink::kErrBadReply;
}

int SampleTraceDecoder::take_data(std::string_view data) {
  if (state_ == State::header) {
    // The '@' is searched only within the header's remaining room. With 140 characters held, it
    // must appear among the next 10.
    const std::size_t room = kTraceHeaderMost - header_.size();
    const std::size_t end = data.substr(0, room).find(kTraceHeaderEnd);
    if (end == std::string_view::npos) {
      // Without an '@', filling the room completely would leave a 150-character header with no
      // '@', so that is refused as well.
      if (data.size() >= room) return plclink::kErrBadReply;
      header_.append(data);
      return plclink::kMoreFrames;
    }
    // end + 1 keeps the '@' in the header; the rest of the part starts the values.
    header_.append(data.substr(0, end + 1));
    data.remove_prefix(end + 1);
    state_ = State::values;
  }
  // Values and samples are taken across the breaks: what a part leaves of
  // them waits for the next.
  pending_.append(data);
  if (state_ == State::values) {
    if (pending_.size() < kValueChars) return plclink::kMoreFrames;
    for (std::size_t i = 0; i < kTraceValueCount; ++i) {
      const auto value = parse_word(std::string_view(pending_).substr(i * kWordChars));
      if (!value) return plclink::kErrBadReply;
      values_[i] = *value;
    }
    pending_.erase(0, kValueChars);
    state_ = State::samples;
  }
  // The span holds four words per sample, so this equals the sample count requested.
  const std::size_t wanted = samples_.size() / kTraceSampleWords;
  std::size_t at = 0;
  // Only whole samples are parsed, and never more than the buffer holds.
  for (; stored_ < wanted && pending_.size() - at >= kSampleChars; at += kSampleChars) {
    const auto out = samples_.subspan(stored_ * kTraceSampleWords, kTraceSampleWords);
    for (std::size_t i = 0; i < kTraceSampleWords; ++i) {
      const auto word = parse_word(std::string_view(pending_).substr(at + i * kWordChars));
      if (!word) return plclink::kErrBadReply;
      out[i] = static_cast<std::int16_t>(*word);
    }
    ++stored_;
  }
  // Only parsed characters are dropped; a partial sample stays for the next part.
  pending_.erase(0, at);
  return stored_ == wanted ? plclink::kOk : plclink::kMoreFrames;
}

int read_sample_trace(OpenRecord& open, const TraceRequest& request) {
  if (!plclink::task_is_open(open)) return plclink::kErrTaskNotOpen;
  const std::optional<StationText> name = frame_station(request.station, false);
  // All three value pointers are required; the header pointer may be null.
  if (request.sample_count < 1 || request.samples == nullptr || !name ||
      std::any_of(std::begin(request.values), std::end(request.values),
                  [](const std::int16_t* value) { return value == nullptr; })) {
    return plclink::kErrBadArgument;
  }
  CommandResources resources;
  resources.load(open);

  TaskCommand command(open);
  if (command.status() != plclink::kOk) return command.status();
  if (const int locked = command.lock_transaction(); locked != plclink::kOk) return locked;
  std::optional<CommandProgress> progress;
  if (!request.no_dialog) {
    // At least one step, so a trace too short for a full step still has a range.
    const int range = std::max(1, request.sample_count * static_cast<int>(kSampleChars) /
                                      kCharsPerStep);
    progress.emplace(open, resources, CommandProgress::Texts{kStrTraceTitle, kStrTraceMessage},
                     range, true, request.parent);
  }
  const std::size_t sample_words =
      static_cast<std::size_t>(request.sample_count) * kTraceSampleWords;
  SampleTraceDecoder decoder(std::span<std::int16_t>(request.samples, sample_words));
  const std::string text = std::string(1, kStartNormal) + name->c_str() + "#2D";

  FrameLoopOptions options{request.station, false, true};
  options.pump_after_last = false;
  const int result =
      run_frame_loop(command, progress ? &*progress : nullptr, options, [&](int frame) {
        // Frame 0 sends the command; each later frame asks for the next part with the same start
        // character. Each request gets one try.
        const int sent =
            frame == 0
                ? send_frame(command, request.station, text, plclink::kRequestOneTry)
                : send_next_part(command, request.station, kStartNormal, plclink::kRequestOneTry);
        if (sent != plclink::kOk) return sent;
        return decoder.take(command.read_reply());
      });
  // The header is copied only once its '@' was seen, with the '@' included, at most 150
  // characters.
  if (decoder.header_complete() && request.header != nullptr) {
    std::memcpy(request.header, decoder.header().data(), decoder.header().size());
  }
  // The values are stored as signed 16-bit words.
  if (decoder.values_complete()) {
    for (std::size_t i = 0; i < kTraceValueCount; ++i) {
      *request.values[i] = static_cast<std::int16_t>(decoder.values()[i]);
    }
  }
  // The PLC still holds parts that were not fetched (a cancel ended them
  // already).
  if (result != plclink::kErrCancelled && decoder.announced()) {
    plclink::abort_answer(open, request.station);
  }
  return command.set_result(result);
}

}  // namespace plccmd

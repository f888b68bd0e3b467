/*
 * Runs the two memory-card exchanges over an open task. A read sends the first frame, then a
 * next-part request per reply until the decoder reports the last part, handing each part's words
 * to a sink. A write cuts the source's words into parts, each sent as its own frame and checked by
 * card_write_reply. Both take the task command, lock the transaction and send one-try frames when
 * several frames or a shared window are involved, then let run_frame_loop drive their step lambda
 * with cancel and progress. BufferSink and BufferSource serve callers that pass their own word
 * arrays.
 */
#include "card_transfer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "command_frame.h"
#include "command_texts.h"
#include "commands/command_template.h"
#include "frame_loop.h"
#include "plclink/codes.h"
#include "plclink/memory_card.h"
#include "platform/clock.h"

namespace plccmd {
namespace {

using plclink::OpenRecord;
using plclink::TaskCommand;

// How long the full bar of a read to the end of a file stays in view.
constexpr std::uint32_t kFullBarPauseMs = 500;

// The bar needs a range of at least 1 that fits in 32 bits: an estimate of 0 becomes 1, and one
// beyond INT32_MAX is clamped.
std::int32_t bar_range(std::int64_t frames) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(frames, 1, std::numeric_limits<std::int32_t>::max()));
}

// A deletion that finds no file has nothing to remove.
int remove_card_file(OpenRecord& open, int station,
                     const std::array<unsigned char, kCardNameMost>& name) {
  const int result = QorIC04(&open, static_cast<std::int16_t>(station), name.data());
  // Removing a file that is already gone counts as success, which lets the cancel path sweep all
  // sixteen scratch names.
  return result == kCardNoSuchFile ? plclink::kOk : result;
}

// After a cancelled write the card may hold the partly written file and
// its scratch files: all go. The card, not this library, makes the scratch
// files, so they are removed whatever they hold (no write of this library
// may take their names).
int remove_after_cancel(OpenRecord& open, int station,
                        const std::array<unsigned char, kCardNameMost>& name) {
  if (const int removed = remove_card_file(open, station, name); removed != plclink::kOk) {
    return removed;
  }
  // Stops at the first deletion that fails and returns its code instead of the cancel.
  for (int i = 0; i < kCardScratchNames; ++i) {
    const int removed = remove_card_file(open, station, card_scratch_name(i));
    if (removed != plclink::kOk) return removed;
  }
  // When every deletion succeeds, the caller still learns that the write was cancelled.
  return plclink::kErrCancelled;
}

}  // namespace

int BufferSink::put(std::span<const std::uint16_t> words) {
  if (words.empty()) return plclink::kOk;
  // Nothing is bounds-checked here: run_card_read keeps each part within most_words − taken, so
  // the buffer must hold most_words words.
  std::memcpy(words_ + count_, words.data(), words.size_bytes());
  count_ += static_cast<std::int64_t>(words.size());
  return plclink::kOk;
}

int BufferSource::append(std::string& text, int count) {
  for (int i = 0; i < count; ++i, ++next_) {
    std::uint16_t word = 0;
    // Word next_ covers bytes 2·next_ and 2·next_+1. With 5 bytes, words 0 and 1 are read whole,
    // word 2 takes byte 4 alone, and words past the end are sent as 0.
    if (2 * next_ + 1 < bytes_) {
      word = words_[next_];
    } else if (2 * next_ < bytes_) {
      // The odd last byte alone: the caller's buffer may end with it.
      word = reinterpret_cast<const std::uint8_t*>(words_)[2 * next_];
    }
    append_card_words(text, &word, 1);
  }
  return plclink::kOk;
}

std::optional<std::string> card_frame_head(char start, int station) {
  // nullopt when the station has no frame text, which run_card_write turns into a bad-argument
  // result.
  const std::optional<StationText> name = frame_station(station, false);
  if (!name) return std::nullopt;
  return std::string(1, start) + name->c_str();
}

int run_card_read(OpenRecord& open, const CardRead& read, CardWordSink& sink) {
  CommandResources resources;
  resources.load(open);
  int result = plclink::kOk;
  {
    // Everything up to the sink's finish runs in this block, while the task command is alive.
    TaskCommand command(open);
    if (command.status() != plclink::kOk) return command.status();
    // Several frames are expected when the estimate is two or more, or when a shared window spans
    // several exchanges. Then the lock is taken and each frame is tried once.
    const bool several = read.estimate >= 2 || read.shared_progress != nullptr;
    if (several || read.lock_always) {
      if (const int locked = command.lock_transaction(); locked != plclink::kOk) return locked;
    }
    const std::uint16_t flags = several ? plclink::kRequestOneTry : 0;
    std::optional<CommandProgress> progress;
    // A private window is opened only for a multi-frame read that the caller wants shown; a shared
    // window is never duplicated.
    if (several && read.shared_progress == nullptr && wants_progress(open, read.progress.show)) {
      progress.emplace(open, resources,
                       CommandProgress::Texts{kStrCardTitle, read.progress.message_id},
                       bar_range(read.estimate), true);
    }

    // A fixed-count read passes its exact total so a short answer fails. Otherwise −1 lets the
    // answer end at the file's end.
    CardReadDecoder decoder(read.echo, read.exact ? read.most_words : -1);
    if (read.last_byte_alone) decoder.accept_last_byte_alone();
    std::vector<std::uint16_t> words;
    std::int64_t taken = 0;
    bool parts_pending = false;  // the PLC holds more parts of its answer
    FrameLoopOptions options{read.station, false, true};
    options.abort_on_cancel = true;
    const auto step = [&](int frame) {
      // Frame 0 sends the full request; every later frame asks the PLC for the next part of the
      // same answer.
      const int sent = frame == 0 ? send_frame(command, read.station, read.first_frame, flags)
                                  : send_next_part(command, read.station, read.start,
                                                               flags);
      // Cleared before each result and set again only when a decoded part announces more, so a
      // failed send or decode leaves no abort owed.
      parts_pending = false;
      if (sent != plclink::kOk) return sent;
      words.clear();
      const int part = decoder.take(command.read_reply(), words);
      if (part != plclink::kOk && part != plclink::kMoreFrames) return part;
      parts_pending = part == plclink::kMoreFrames;
      // The caller's buffer has room for the range's words, no more.
      const std::size_t room = static_cast<std::size_t>(read.most_words - taken);
      const std::size_t keep = std::min(room, words.size());
      if (const int put = sink.put(std::span(words).first(keep)); put != plclink::kOk) return put;
      taken += static_cast<std::int64_t>(keep);
      if (keep < words.size()) {
        plclink::abort_answer(open, read.station);
        parts_pending = false;
        return plclink::kErrReplyTooLong;
      }
      return part;
    };
    result = read.shared_progress != nullptr
                 ? run_frame_loop(command, read.shared_progress, options, step)
                 : run_frame_loop(command, progress ? &*progress : nullptr, options, step);
    // A failure in the middle of a multi-part answer tells the PLC to drop the rest of it.
    if (result != plclink::kOk && parts_pending) plclink::abort_answer(open, read.station);
    // For a read to the end of a file, the bar is filled and held for 500 ms, so it ends full even
    // when fewer parts came than estimated.
    if (result == plclink::kOk && read.end_of_file_step && progress) {
      (void)progress->cancel_asked();
      progress->advance(bar_range(read.estimate));
      platform::sleep_ms(kFullBarPauseMs);
    }
    // finish runs on success and failure alike, so a file sink writes out whatever arrived. Its
    // failure replaces only a success.
    const int finished = sink.finish();
    if (result == plclink::kOk && finished != plclink::kOk) result = finished;
  }
  return result;
}

int run_card_write(OpenRecord& open, const CardWrite& write, CardWordSource& source) {
  const std::optional<std::string> head = card_frame_head(write.start, write.station);
  // Checked before any task work, because every part after the first begins with this head.
  if (!head) return plclink::kErrBadArgument;
  CommandResources resources;
  resources.load(open);
  int result = plclink::kOk;
  {
    TaskCommand command(open);
    if (command.status() != plclink::kOk) return command.status();
    const int parts =
        card_write_parts(write.words, write.first_part_words, write.later_part_words);
    // The same rule as the read: two or more parts, or a shared window, mean the lock and one-try
    // frames.
    const bool several = parts >= 2 || write.shared_progress != nullptr;
    if (several) {
      if (const int locked = command.lock_transaction(); locked != plclink::kOk) return locked;
    }
    const std::uint16_t flags = several ? plclink::kRequestOneTry : 0;
    std::optional<CommandProgress> progress;
    if (several && write.shared_progress == nullptr && wants_progress(open, write.progress.show)) {
      progress.emplace(open, resources,
                       CommandProgress::Texts{kStrCardTitle, write.progress.message_id},
                       bar_range(parts), true);
    }
    bool timed_out = false;
    FrameLoopOptions options{write.station, false, true};
    options.abort_on_cancel = true;
    // Lets the loop report whether the cancel came on a part that timed out.
    options.ended_on_time_out = &timed_out;
    const auto step = [&](int part) {
      // Part 0 starts from the full command; later parts start from the start character and
      // station alone, then their words follow.
      std::string text = part == 0 ? write.first_frame : *head;
      const int count = card_part_words(write.words, write.first_part_words,
                                        write.later_part_words, part);
      if (const int taken = source.append(text, count); taken != plclink::kOk) return taken;
      const bool last = part + 1 == parts;
      // '&' tells the PLC that more parts follow.
      if (!last) text += '&';
      if (const int sent = send_frame(command, write.station, text, flags); sent != plclink::kOk) {
        return sent;
      }
      return card_write_reply(command.read_reply(), write.echo, last, write.status_on_more);
    };
    result = write.shared_progress != nullptr
                 ? run_frame_loop(command, write.shared_progress, options, step)
                 : run_frame_loop(command, progress ? &*progress : nullptr, options, step);
    // The private window closes before any deletions run.
    progress.reset();
    const bool cancelled_in_silence = result == plclink::kErrCancelled && timed_out;
    if (write.cancelled_on_time_out != nullptr) *write.cancelled_on_time_out = cancelled_in_silence;
    // The deletions run while the task is still this call's.
    if (result == plclink::kErrCancelled && write.remove_on_cancel && !cancelled_in_silence) {
      result = remove_after_cancel(open, write.station, *write.remove_on_cancel);
    }
  }
  return result;
}

}  // namespace plccmd

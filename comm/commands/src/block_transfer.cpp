#include "block_transfer.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "commands/command_template.h"
#include "frame_loop.h"
#include "plclink/codes.h"
#include "commands/reply_parsing.h"

namespace plccmd {
namespace {

using plclink::OpenRecord;
using plclink::TaskCommand;

// Contact words: "$RC" before the data of a read's reply, "$WC" the
// answer to a write.
constexpr std::size_t kContactWordDataAt = 3;
constexpr std::string_view kContactWordReadEcho = "RC";
constexpr std::string_view kContactWordWriteEcho = "WC";

// How the members of the block family differ.
struct BlockFamily {
  Direction direction;
  bool contact_words;
  // The capability flags are looked up for every station, or only for the
  // numbered ones (a write to every station goes out in normal frames).
  bool capabilities_of_every_station;
  // Other tasks of the manager are kept out between the frames.
  bool lock_when_multi_frame;
  bool zero_buffer;
  // "FF" for station 255, whose frames get no reply.
  bool to_every_station;
  // The bar moves for the frame in progress before a cancel is seen.
  bool advance_before_cancel;
  CommandProgress::Texts texts;
};

constexpr BlockFamily kWordRead{Direction::read, false, true, true, true, false, false,
                                {kStrWordReadTitle, kStrWordReadMessage}};
constexpr BlockFamily kWordWrite{Direction::write, false, false, false, false, true, false,
                                 {kStrWordWriteTitle, kStrWordWriteMessage}};
constexpr BlockFamily kContactWordRead{Direction::read, true, true, true, false, false, false,
                                       {kStrBitReadTitle, kStrBitReadMessage}};
constexpr BlockFamily kContactWordWrite{Direction::write, true, false, true, false, true, true,
                                        {kStrBitWriteTitle, kStrBitWriteMessage}};

const BlockFamily& family_of(BlockKind kind) {
  switch (kind) {
    case BlockKind::word_read: return kWordRead;
    case BlockKind::word_write: return kWordWrite;
    case BlockKind::contact_word_read: return kContactWordRead;
    case BlockKind::contact_word_write: return kContactWordWrite;
  }
  return kWordRead;
}

// The frames of a contact-word transfer: the sizes of plain words.
std::optional<WordFramePlan> contact_word_plan(int area, int count, bool long_frames) {
  WordFramePlan plan;
  plan.area = area;
  plan.letters = area_letters(area);
  if (plan.letters.empty()) return std::nullopt;
  plan.long_frames = long_frames;
  plan.words_per_frame = long_frames ? kWordsPerLongFrame : kWordsPerFrame;
  plan.frames = frames_for(count, plan.words_per_frame);
  return plan;
}

// Word addresses of contact-word frames have four digits.
constexpr int kContactWordDigits = 4;

std::optional<std::string> contact_word_command(const WordFramePlan& plan, Direction direction,
                                                int first, int last) {
  if (!fits_digits(first, kContactWordDigits) || !fits_digits(last, kContactWordDigits)) {
    return std::nullopt;
  }
  char text[48];
  std::snprintf(text, sizeof text, "#%cCC%s%04d%04d", direction == Direction::read ? 'R' : 'W',
                plan.letters.c_str(), first, last);
  return text;
}

int transfer(OpenRecord& open, BlockKind kind, const BlockRequest& request) {
  const BlockFamily& family = family_of(kind);
  // Nothing is touched for a block that holds no words.
  if (request.count < 1) return plclink::kErrCountBelowOne;
  if (request.words == nullptr || area_letters(request.area).empty()) {
    return plclink::kErrBadArgument;
  }

  CommandResources resources;
  TaskCommand command(open);
  if (command.status() != plclink::kOk) return command.status();

  bool long_frames = request.long_frames;
  if (family.capabilities_of_every_station || request.station <= kHighestNumberedStation) {
    if (station_takes_long_frames(open, request.station)) long_frames = true;
  }
  // A station or address that a frame cannot carry is refused before
  // anything is sent or touched.
  const std::optional<BlockFrames> frames = block_frames(kind, request, long_frames);
  if (!frames) return plclink::kErrBadArgument;
  if (family.zero_buffer) std::fill_n(request.words, request.count, std::int16_t{0});
  const int frame_count = static_cast<int>(frames->texts.size());

  const bool multi_frame = frame_count > 1;
  if (multi_frame && family.lock_when_multi_frame) {
    if (const int locked = command.lock_transaction(); locked != plclink::kOk) return locked;
  }
  std::optional<CommandProgress> progress;
  if (multi_frame && wants_progress(open, request.show)) {
    progress.emplace(open, resources, family.texts, frame_count, true);
  }

  const bool no_reply = family.to_every_station && request.station == kStationAll;
  const FrameLoopOptions options{request.station, family.advance_before_cancel, false};
  return run_frame_loop(command, progress ? &*progress : nullptr, options, [&](int frame) {
    const auto at = static_cast<std::size_t>(frame);
    if (const int sent = send_frame(command, request.station, frames->texts[at]);
        sent != plclink::kOk) {
      return sent;
    }
    if (no_reply) return next_or_done(frame, frame_count);
    if (const int taken = take_block_answer(kind, *frames, at, command.read_reply(), request.words);
        taken != plclink::kOk) {
      return taken;
    }
    return next_or_done(frame, frame_count);
  });
}

}  // namespace

std::optional<BlockFrames> block_frames(BlockKind kind, const BlockRequest& request,
                                        bool long_frames) {
  const BlockFamily& family = family_of(kind);
  const std::optional<WordFramePlan> plan =
      family.contact_words ? contact_word_plan(request.area, request.count, long_frames)
                           : plan_word_frames(request.area, request.first, request.bank,
                                              request.count, long_frames);
  if (!plan || request.count < 1) return std::nullopt;
  // Beyond this no form can carry the first address, and the last one
  // need not be computed.
  if (request.first < 0 || request.first > kHighestFrameAddress) return std::nullopt;

  BlockFrames frames;
  frames.reply_data_at = family.contact_words ? kContactWordDataAt : word_reply_data_at(*plan);
  frames.echo = family.contact_words ? std::string(family.direction == Direction::read
                                                       ? kContactWordReadEcho
                                                       : kContactWordWriteEcho)
                                     : word_echo(*plan, family.direction);
  const std::optional<StationText> station =
      frame_station(request.station, family.to_every_station);
  if (!station) return std::nullopt;
  const int last_word = request.first + request.count - 1;
  for (int frame = 0; frame < plan->frames; ++frame) {
    const int first = request.first + frame * plan->words_per_frame;
    const int last = std::min(last_word, first + plan->words_per_frame - 1);
    const int offset = first - request.first;
    const std::optional<std::string> command =
        family.contact_words ? contact_word_command(*plan, family.direction, first, last)
                             : word_command(*plan, family.direction, first, last);
    if (!command) return std::nullopt;
    std::string text(1, start_character(plan->long_frames));
    text += station->c_str();
    text += *command;
    if (family.direction == Direction::write && request.words != nullptr) {
      append_words(text, std::span<const std::int16_t>(request.words + offset,
                                                       static_cast<std::size_t>(last - first + 1)));
    }
    frames.texts.push_back(std::move(text));
    frames.word_offsets.push_back(offset);
    frames.word_counts.push_back(last - first + 1);
  }
  return frames;
}

int take_block_answer(BlockKind kind, const BlockFrames& frames, std::size_t frame,
                      std::string_view reply, std::int16_t* words) {
  if (const int classified = classify_echoed_reply(reply, frames.echo); classified != plclink::kOk) {
    return classified;
  }
  if (family_of(kind).direction == Direction::write) return plclink::kOk;
  // A reply without every word asked for must not pass for zeros, nor one
  // with more for this frame's words.
  const std::span<std::int16_t> out(words + frames.word_offsets[frame],
                                    static_cast<std::size_t>(frames.word_counts[frame]));
  return decode_words(reply, frames.reply_data_at, out) ? plclink::kOk : plclink::kErrBadReply;
}

int read_words(OpenRecord& open, const BlockRequest& request) {
  return transfer(open, BlockKind::word_read, request);
}

int write_words(OpenRecord& open, const BlockRequest& request) {
  return transfer(open, BlockKind::word_write, request);
}

int read_contact_words(OpenRecord& open, const BlockRequest& request) {
  return transfer(open, BlockKind::contact_word_read, request);
}

int write_contact_words(OpenRecord& open, const BlockRequest& request) {
  return transfer(open, BlockKind::contact_word_write, request);
}

}  // namespace plccmd

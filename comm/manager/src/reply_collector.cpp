/*
 * Builds one reply at a time from line chunks. feed drops noise up to the reply's start character,
 * in the modes that have one, and hands each later byte to take. take sends image frames and
 * binary blocks to their own routines and decides for the other modes when the reply is complete.
 * All progress lives in members that only clear resets, so a collector is reused for the next
 * reply only after clear.
 */
#include "reply_collector.h"

#include <cstdint>

#include "frame_check.h"
#include "modem_replies.h"

namespace commmanager {
namespace {

constexpr char kEsc = 0x1B;
constexpr char kBlockStart = '~';
constexpr std::size_t kBlockHeadSize = 4;
constexpr std::size_t kBlockCountSize = 2;
constexpr std::string_view kId = "ID";

// The caller's number line: "ID" and the CR that ends it.
bool has_id_line(const std::string& text, std::size_t from = 0) {
  // The CR must come after the "ID" itself, so a CR earlier in the text, such as the one ending a
  // RING line, does not complete it.
  const std::size_t id = text.find(kId, from);
  return id != std::string::npos && text.find('\r', id + kId.size()) != std::string::npos;
}

}  // namespace

ReplyCollector::ReplyCollector(ReadMode mode, std::size_t capacity, bool answer_mode)
    : mode_(mode), capacity_(capacity), answer_mode_(answer_mode) {}

void ReplyCollector::clear() {
  reply_.clear();
  started_ = false;
  has_nul_ = false;
  waiting_for_id_ = false;
  escaped_ = false;
  block_length_ = 0;
}

ReplyCollector::State ReplyCollector::feed(std::string_view chunk, std::string& noise,
                                           std::size_t& used) {
  std::size_t at = 0;
  // text and image_frame start at '%' or '<', and binary_block at '~'. Every other mode has no
  // start character, so its first byte already goes to take.
  const bool starts_with_mark = mode_ == ReadMode::text || mode_ == ReadMode::image_frame;
  if (!started_ && (starts_with_mark || mode_ == ReadMode::binary_block)) {
    // Noise goes up to the start character; a chunk without one is all noise.
    const std::size_t start =
        starts_with_mark ? chunk.find_first_of("%<") : chunk.find(kBlockStart);
    if (start == std::string_view::npos) {
      noise.append(chunk);
      used = chunk.size();
      return State::collecting;
    }
    noise.append(chunk.substr(0, start));
    at = start;
  }
  for (; at < chunk.size(); ++at) {
    // A start character is tested only once started_ is set, so the one that opened the reply is
    // taken. used stops before a later one, which is left for the next reply.
    if (restart_at_start_ && started_ && mode_ == ReadMode::text &&
        (chunk[at] == '%' || chunk[at] == '<')) {
      used = at;
      return State::cut;
    }
    const State state = take(chunk[at]);
    if (state != State::collecting) {
      // The byte that finished the reply counts as used; anything after it in the chunk is the
      // caller's.
      used = at + 1;
      return state;
    }
  }
  used = chunk.size();
  return State::collecting;
}

ReplyCollector::State ReplyCollector::take(char c) {
  if (mode_ == ReadMode::binary_block) return take_binary(c);
  if (mode_ == ReadMode::image_frame) return take_image(c);
  const bool texts_end_at_cr =
      mode_ == ReadMode::plain || mode_ == ReadMode::esc_text || mode_ == ReadMode::text;
  // Only plain and esc_text get here, so in those modes a CR before any stored byte is skipped
  // without starting the reply.
  if (!started_ && c == kFrameEnd && mode_ != ReadMode::text && texts_end_at_cr) {
    return State::collecting;  // the end of something earlier
  }
  // Checked before storing, so with capacity 4 the fifth byte is refused and the reply keeps its
  // first four.
  if (reply_.size() >= capacity_) return State::too_long;
  if (c == '\0' && texts_end_at_cr) {
    has_nul_ = true;
    c = ' ';
  }
  started_ = true;
  reply_ += c;

  switch (mode_) {
    case ReadMode::text:
    case ReadMode::esc_text:
      if (c != kFrameEnd) return State::collecting;
      // An ESC right before the CR protects it: "A", ESC, CR keeps collecting, while "A", CR is
      // done.
      if (mode_ == ReadMode::esc_text && reply_.size() >= 2 && reply_[reply_.size() - 2] == kEsc) {
        return State::collecting;
      }
      return State::done;
    case ReadMode::plain:
      // Decided on the second byte: "2" then a space switches to waiting for the ID line, while
      // "21" stays an ordinary line ending at CR.
      if (answer_mode_ && reply_.size() == 2 && reply_[0] == '2' && !(c >= '0' && c <= '9')) {
        waiting_for_id_ = true;
      }
      if (waiting_for_id_) return has_id_line(reply_) ? State::done : State::collecting;
      return c == kFrameEnd ? State::done : State::collecting;
    // A modem's failure words end its answers too: they are answers.
    case ReadMode::modem_command:
      return text_has(kWordOk) || holds_failure_word(reply_) ? State::done : State::collecting;
    case ReadMode::modem_dial:
      if (waiting_for_id_) return has_id_line(reply_) ? State::done : State::collecting;
      if (text_has(kWordConnect) || text_has(kRemoteConnect) || holds_failure_word(reply_)) {
        return State::done;
      }
      if (text_has(kWordRing)) {
        // Outside the answer mode a RING is a whole reply; in it, the reply runs on until the
        // caller's ID line.
        if (!answer_mode_) return State::done;
        waiting_for_id_ = true;
        // The "ID" line may already have come with the "RING".
        return has_id_line(reply_, reply_.find(kWordRing)) ? State::done : State::collecting;
      }
      return State::collecting;
    case ReadMode::image_frame:
    case ReadMode::binary_block:
      break;
  }
  return State::collecting;
}

ReplyCollector::State ReplyCollector::take_image(char c) {
  if (reply_.size() >= capacity_) return State::too_long;
  started_ = true;
  reply_ += c;
  // The byte after an ESC is stored but never ends the frame, so ESC CR does not end it and ESC
  // ESC leaves the following byte unprotected.
  if (escaped_) {
    escaped_ = false;
    return State::collecting;
  }
  if (c == kEsc) {
    escaped_ = true;
    return State::collecting;
  }
  return c == kFrameEnd ? State::done : State::collecting;
}

ReplyCollector::State ReplyCollector::take_binary(char c) {
  if (!started_) {
    started_ = true;
    // The two leading count bytes are not data: capacity and the head size are measured on the
    // bytes after them.
    reply_.assign(kBlockCountSize, '\0');  // the count, filled in as bytes come
  }
  if (reply_.size() - kBlockCountSize >= capacity_) return State::too_long;
  reply_ += c;
  const std::size_t bytes = reply_.size() - kBlockCountSize;
  reply_[0] = static_cast<char>(bytes & 0xFF);
  reply_[1] = static_cast<char>((bytes >> 8) & 0xFF);
  if (bytes == kBlockHeadSize) {
    // The '~' is head byte one, so the length comes from head bytes three and four. Example: head
    // '~', x, 0x00, 0x03 gives 3; the block is done on the fourth byte after the head, when bytes
    // is 8 and the count reads 8, 0.
    block_length_ = static_cast<std::size_t>(static_cast<std::uint8_t>(reply_[kBlockCountSize + 2]))
                        << 8 |
                    static_cast<std::uint8_t>(reply_[kBlockCountSize + 3]);
  }
  // The bytes > kBlockHeadSize test keeps the zero block_length_ of an unread head from ending the
  // block early.
  if (bytes > kBlockHeadSize && bytes - kBlockHeadSize > block_length_) return State::done;
  return State::collecting;
}

}  // namespace commmanager

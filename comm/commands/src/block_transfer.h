// The block commands: data words and contact words (sixteen contacts to a
// word) read from or written to one area, cut into frames, with the
// progress dialog of a multi-frame exchange.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_frame.h"
#include "plclink/records.h"
#include "word_frames.h"

namespace plccmd {

struct BlockRequest {
  int station = 0;
  int area = 0;
  int first = 0;
  int bank = kNoBank;       // data words only
  int count = 0;            // words
  std::int16_t* words = nullptr;
  bool show = true;         // a progress dialog for a multi-frame exchange
  bool long_frames = false; // "<" frames asked for
};

enum class BlockKind { word_read, word_write, contact_word_read, contact_word_write };

// The frames of a transfer, start character to data, one per frame, and
// where a read's data start in each reply; nullopt for an area without
// letters in frames. `long_frames` is the final choice (asked for, or the
// station's).
struct BlockFrames {
  std::vector<std::string> texts;
  std::vector<int> word_offsets;  // index in the caller's buffer of each frame's first word
  std::vector<int> word_counts;
  std::size_t reply_data_at = 0;
  std::string echo;  // what every answer repeats of its frame's command ("RD", "WC", ...)
};
std::optional<BlockFrames> block_frames(BlockKind kind, const BlockRequest& request,
                                        bool long_frames);

// Takes the answer to frame `frame`: the PLC's code for "!", -10099 for an
// answer that does not repeat the frame's command or, to a read, holds not
// exactly the frame's words; else 0, a read's words stored in `words` (the
// caller's whole buffer) at the frame's offset.
int take_block_answer(BlockKind kind, const BlockFrames& frames, std::size_t frame,
                      std::string_view reply, std::int16_t* words);

// The bodies of the block exports (the word read is also the road of the
// read dispatchers).
int read_words(plclink::OpenRecord& open, const BlockRequest& request);
int write_words(plclink::OpenRecord& open, const BlockRequest& request);
int read_contact_words(plclink::OpenRecord& open, const BlockRequest& request);
int write_contact_words(plclink::OpenRecord& open, const BlockRequest& request);

}  // namespace plccmd

// Writing a card image from a copy list: the plan (every PC file examined,
// the volume built, or the list refused before anything is written) and
// the writing of the system area and of every file's data in blocks,
// with each entry's status written back. The card and the progress window
// come through CardImageCalls.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "card_image/card_image.h"
#include "plcextlib/ic_file_copy.h"

namespace plccmd {

// Words of the first and of every later part of a card-image block.
inline constexpr int kImageFirstPartWords = 23;
inline constexpr int kImageLaterPartWords = 27;

class CardImageCalls {
 public:
  virtual ~CardImageCalls() = default;
  // Before the first block: takes the manager's transaction lock and opens
  // the progress window. A non-zero code ends the call, the list untouched.
  virtual int begin() = 0;
  // Starts a stage of the progress window: its text, a bar of `range` at 0.
  virtual void start_stage(const std::string& text, int range) = 0;
  // Writes `words` at card byte `address`, moving the bar on from
  // `position` by one step a part. 0 or the code (-10054 after a cancel).
  virtual int write_block(int address, std::span<const std::uint16_t> words, int& position) = 0;
};

// One file of the image and where it came from.
struct ImageListFile {
  int entry = 0;
  std::string pc_name;  // "path.ext"
  CardImageFile file;
};

struct CardImagePlan {
  int code = 0;            // 0, or why the list is refused
  int failed_entry = -1;   // the entry the refusal names, if one
  std::vector<ImageListFile> files;
  CardImage image;
};

// Examines the list's PC files (each must exist, be readable and hold at
// least the list's size; its attribute and local modification time go into
// its entry) and builds the volume. Refusals: -10300 (a file absent or not
// readable), -10302 (shorter than the list says), -10028 (card size, names,
// more files or data than the card holds).
CardImagePlan plan_card_image(const IcCopyList& list, int card_kb);

// A refused plan's statuses: the entry it names 2, every other 1.
void mark_refused_plan(IcCopyList& list, const CardImagePlan& plan);

// Writes the system area, then each entry's files; statuses 0 written, 1
// not written, 2 failed. 0 or the code of the failure.
int write_card_image(IcCopyList& list, const CardImagePlan& plan, CardImageCalls& calls);

// The whole call after the task checks: plan (a refusal is marked and
// returned before begin), begin, write.
int run_card_image(IcCopyList& list, int card_kb, CardImageCalls& calls);

// Parts of a block of `words` words, and the bar's range of a stage of
// `words` words.
int image_block_parts(long long words);

}  // namespace plccmd

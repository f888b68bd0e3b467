// The walk of a memory-card list copy (card to PC or PC to card): for each
// entry of the caller's copy list, one question before replacing what
// exists, a copy per extension, and the entry's status written back at
// once. What touches the card, the PC files and the windows comes through
// ListCopyCalls, so that the walk itself is tested without either.
#pragma once

#include <cstdint>
#include <string>

#include "plcextlib/ic_file_copy.h"
#include "plclink/codes.h"

namespace plccmd {

// A target that cannot be replaced: the card's status 6, or a PC file the
// user may not delete. The entry gets status 3; the call's result stays.
inline constexpr int kErrTargetAccessDenied = plclink::kCardStatusBase - 6;

// One file of an entry: the card file "base.ext" and the PC file
// "path.ext".
struct ListCopyFile {
  std::string card_name;
  std::string pc_name;
  int size = 0;  // from the list: -1 absent on the source side
};

class ListCopyCalls {
 public:
  virtual ~ListCopyCalls() = default;
  // Starts an entry's part of the progress window: its text, a bar of
  // `range` at 0.
  virtual void start_entry(const std::string& text, int range) = 0;
  // The progress range of an entry of `total` bytes (sizes made even).
  virtual int entry_range(long long total) const = 0;
  // Dialog 132 with `question`: OverwriteDialog's answer (0 to 3).
  virtual int ask_overwrite(const std::string& question) = 0;
  // Whether the file's target (the PC file, or the card file) exists.
  virtual bool target_exists(const ListCopyFile& file) = 0;
  // Deletes the file's target: 0 when it is gone (or was never there).
  virtual int delete_target(const ListCopyFile& file) = 0;
  // Copies the file, moving the bar on from `position` (carried from file
  // to file of an entry). 0 or the failure's code (-10054 after a cancel
  // in the progress window).
  virtual int copy(const ListCopyFile& file, int& position) = 0;
  // Whether the last copy was cancelled on a frame that timed out: the
  // targets at the far end of that silent line are then not asked to go
  // (each deletion would wait out a time-out of its own).
  virtual bool cancelled_on_time_out() const { return false; }
};

enum class ListCopyDirection { kCardToPc, kPcToCard };

// Walks the list and returns 0 or the code of the last failed entry
// (-10054 after a cancel, which ends the walk).
int run_list_copy(IcCopyList& list, ListCopyDirection direction, ListCopyCalls& calls);

// The display name of an entry: the base name, with its first extension
// when the entry asks for it (input status 16).
std::string list_display_name(const CIcFileCopy& entry);

// The progress text of entry `number` (from 1) of `count`: the display
// name, string `string_id` and " [number/count]".
std::string list_entry_text(const std::string& display, int string_id, int number, int count);

}  // namespace plccmd

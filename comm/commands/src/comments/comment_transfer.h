// The PLC's comment area: comment data (12-character records, "#23C" to
// read, "#27C" to write) and the comment directory (bytes as hexadecimal
// pairs, "#23D" and "#27D"). The caller's area is walked downwards from the
// address given: the first unit on the wire belongs at that address, the
// next one below it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plclink/records.h"

namespace plccmd {

inline constexpr std::size_t kCommentRecordChars = 12;

enum class CommentPart { records, directory };

// Units a frame carries: records or bytes.
int comment_frame_units(CommentPart part, bool long_frames, bool write);

// The frames of a write, in wire order: head + "#27C"/"#27D" and the first
// units, then head and the next units, "&" while units remain. `wire`
// holds the records' characters or the bytes in the order they are sent.
std::vector<std::string> comment_write_frames(CommentPart part, std::string_view head,
                                              bool long_frames,
                                              std::span<const std::uint8_t> wire);

// Decodes the answer parts of a read, one at a time. Pure: text in, the
// part's units (characters of whole records, or bytes) and a code out.
// Exactly the total the first part announces is taken.
class CommentReadDecoder {
 public:
  explicit CommentReadDecoder(CommentPart part) : part_(part) {}

  // -10100 when more parts follow, 0 for the last one, else the PLC's code
  // negated, -10099 (no "$23" before the total, a length that is not four
  // hexadecimal characters, records cut short, directory data that are not
  // pairs, a last part that ends before the total) or -10011 (the part
  // would go past the announced total: none of it is taken).
  int take(std::string_view reply);

  std::span<const std::uint8_t> part_units() const { return units_; }
  // The announced total (characters or bytes); nullopt before the first
  // good part.
  std::optional<int> total() const { return total_; }
  int stored() const { return stored_; }

 private:
  CommentPart part_;
  std::optional<int> total_;
  int stored_ = 0;
  std::vector<std::uint8_t> units_;
};

// The bodies of the exports. `last` is the caller's last byte; `length`
// is set to the units stored (also after an error), null for the probe.
int read_comment_area(plclink::OpenRecord& open, int station, CommentPart part,
                      std::uint16_t* length, std::uint8_t* last);
int write_comment_area(plclink::OpenRecord& open, int station, CommentPart part,
                       std::uint16_t length, const std::uint8_t* last);

}  // namespace plccmd

// velmo.plc's records and the list line of trigevents (164 bytes of the
// code page):
//
//   1-4    entry number, right-aligned    7-11  trigger text ("M10F")
//   15-21  VOLKA station (network type 4 only), right-aligned in 2
//   22-31  condition text                 35-39 notified event ("V1F")
//   44-83  comment                        85-115 sheet name
//   117-164 the hidden numbers, each right-aligned in 6 with a blank
//          between: sheet check, trigger kind, trigger number, station,
//          condition, event kind, event number
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editorshared/list_model.h"
#include "settingsfiles/event_files.h"

namespace trigevents {

using settingsfiles::TriggerRecord;

inline constexpr std::int16_t kRelayM = 18;
inline constexpr std::int16_t kEventV = 22;
inline constexpr std::size_t kSheetNameBytes = settingsfiles::kTriggerSheetNameBytes;
inline constexpr std::size_t kCommentBytes = settingsfiles::kTriggerCommentBytes;
inline constexpr std::size_t kLineBytes = 116 + 48;

// A record in memory with the device texts the file does not hold.
struct TriggerEntry {
  TriggerRecord record{};
  std::string trigger_text;  // "M10F"
  std::string event_text;    // "V1F"
};

// The sheet-name field: at most 31 bytes of text cut at a character
// boundary, NUL-padded, its 32nd byte always NUL.
void set_sheet_name(TriggerRecord& record, std::string_view text);

class TriggerCodec final : public editorshared::LineCodec {
 public:
  // `conditions`: the condition texts (code page), by condition value.
  explicit TriggerCodec(std::vector<std::string> conditions);

  std::size_t record_size() const override { return sizeof(TriggerRecord); }
  std::string blank_record() const override;
  std::string line_of(std::string_view record, std::size_t index, int network_type) const override;
  std::string record_of(std::string_view line, bool selected) const override;
  std::size_t visible_columns() const override;

  TriggerEntry entry_of(std::string_view line, bool selected) const;
  const std::vector<std::string>& conditions() const { return conditions_; }

 private:
  std::vector<std::string> conditions_;
};

TriggerRecord blank_trigger_record();
TriggerRecord record_from_bytes(std::string_view bytes);

}  // namespace trigevents

// A sheet definitions file <book>_<sheet>.DAT of the work folder: one
// record per linked cell or file request of a spreadsheet sheet, written by
// the spreadsheet side and read by the main program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace settingsfiles {

namespace sheet_record {
inline constexpr std::int16_t kContact = 0;
inline constexpr std::int16_t kWord = 1;
inline constexpr std::int16_t kFileRequest = 2;
inline constexpr std::int16_t kEvent = 3;
inline constexpr std::int16_t kStationState = 4;
inline constexpr std::int16_t kStationOnOff = 5;
inline constexpr std::int16_t kFileRequestVariant = 6;
inline constexpr std::int16_t kInactive = 2;  // the inactive field's value
// Display formats of a word record.
inline constexpr std::int16_t kFormatValue = 0;  // signed, formula allowed
inline constexpr std::int16_t kFormatText = 1;
inline constexpr std::int16_t kFormatMessage = 2;
inline constexpr std::int16_t kFormatFloat = 6;
}  // namespace sheet_record

#pragma pack(push, 1)

struct SheetDefinitionsHead {
  std::int16_t count;
  std::uint8_t unused[30];
};

struct SheetDefinitionRecord {
  std::int16_t type;
  std::int16_t inactive;  // kInactive: skipped
  std::int16_t station;
  char device[2];         // letter(s); "m:" stands for m; file requests: a number text
  std::int16_t number;
  std::int16_t unused10;
  std::int16_t format;    // words: display format; file requests: mode
  std::int16_t word_count;
  std::int16_t definition;  // bit text, formula or message
  std::int16_t cell1;
  std::int16_t cell2;
  std::int16_t extra;
  std::uint8_t unused24[8];
};

#pragma pack(pop)

static_assert(sizeof(SheetDefinitionsHead) == 32);
static_assert(sizeof(SheetDefinitionRecord) == 32);
static_assert(offsetof(SheetDefinitionRecord, device) == 6);
static_assert(offsetof(SheetDefinitionRecord, number) == 8);
static_assert(offsetof(SheetDefinitionRecord, format) == 12);
static_assert(offsetof(SheetDefinitionRecord, definition) == 16);
static_assert(offsetof(SheetDefinitionRecord, cell1) == 18);
static_assert(offsetof(SheetDefinitionRecord, extra) == 22);

}  // namespace settingsfiles

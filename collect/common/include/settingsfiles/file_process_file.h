// W_FSRKFL.PLC: the 2000 file processes. Process n runs when file trigger n
// fires: an action on the rotation files of a user file, and the items
// whose values fill the columns of a value row. W_FSRKFL.CMT: one comment
// per process.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settingsfiles/plc_file_header.h"

namespace settingsfiles {

inline constexpr int kFileProcessCount = 2000;
inline constexpr int kProcessItems = 256;

namespace process_item {
inline constexpr std::int16_t kNone = 0;
inline constexpr std::int16_t kDevice = 1;
inline constexpr std::int16_t kFixedText = 2;
// Data types of a device item.
inline constexpr std::int16_t kNumber = 0;
inline constexpr std::int16_t kMessage = 1;
inline constexpr std::int16_t kCharacters = 2;
inline constexpr std::int16_t kFloat = 3;
}  // namespace process_item

inline constexpr std::int16_t kActionValueRow = 0;

#pragma pack(push, 1)

struct ProcessItem {
  std::int16_t kind;
  std::int16_t data_type;
  std::int16_t conversion;          // formula 1-100 (numbers), message (type 1)
  std::int16_t station;
  std::int16_t device_name_number;  // entry of [FileProcess] of W_vDevInfo.ini
  char device_number[8];            // decimal text
  std::int16_t word_count;
  char fixed_text[20];
};

struct ProcessRecord {
  std::int16_t user_file;  // 1-600, 0 none
  std::int16_t action;     // 0-9
  std::int16_t item_count;
  std::uint8_t unused[10];
  ProcessItem items[kProcessItems];
};

// W_FSRKFL.CMT: one comment per process.
inline constexpr int kProcessCommentChars = 32;
struct ProcessComment {
  char text[kProcessCommentChars + 1];
};

#pragma pack(pop)

static_assert(sizeof(ProcessComment) == 33);
static_assert(sizeof(ProcessItem) == 40);
static_assert(offsetof(ProcessItem, device_name_number) == 8);
static_assert(offsetof(ProcessItem, device_number) == 10);
static_assert(offsetof(ProcessItem, word_count) == 18);
static_assert(offsetof(ProcessItem, fixed_text) == 20);
static_assert(sizeof(ProcessRecord) == 10256);
static_assert(offsetof(ProcessRecord, items) == 16);

inline constexpr std::size_t kFileProcessSize =
    sizeof(PlcFileHeader) + sizeof(ProcessRecord) * kFileProcessCount;
inline constexpr std::size_t kProcessCommentsSize = sizeof(ProcessComment) * kFileProcessCount;

}  // namespace settingsfiles

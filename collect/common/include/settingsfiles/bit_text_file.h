// W_BITCHR.PLC: 100 bit-text definitions, each an on text and an off text
// with their colours, shown for contacts, events and station states.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settingsfiles/colours.h"
#include "settingsfiles/plc_file_header.h"

namespace settingsfiles {

inline constexpr int kBitTextCount = 100;
inline constexpr int kBitTextChars = 16;

#pragma pack(push, 1)

// One half of a definition; also what the bit-text library hands a caller.
struct BitTextHalf {
  std::uint8_t flag;  // 1: used, and its colours apply
  char text[kBitTextChars + 1];
  std::int16_t colour;
  std::int16_t background;
};

struct BitTextRecord {
  BitTextHalf on;
  BitTextHalf off;
};

struct BitTextFile {
  PlcFileHeader header;
  BitTextRecord records[kBitTextCount];
};

#pragma pack(pop)

static_assert(sizeof(BitTextHalf) == 22);
static_assert(offsetof(BitTextHalf, colour) == 18);
static_assert(offsetof(BitTextHalf, background) == 20);
static_assert(sizeof(BitTextRecord) == 44);
static_assert(offsetof(BitTextRecord, off) == 22);
static_assert(sizeof(BitTextFile) == 4410);

}  // namespace settingsfiles

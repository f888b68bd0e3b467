// W_WRDMSG.PLC: up to 100 word messages, each a table of a text and its
// colours for every data value from 0 to 4096.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settingsfiles/colours.h"
#include "settingsfiles/plc_file_header.h"

namespace settingsfiles {

inline constexpr int kMessageNumbers = 100;
inline constexpr int kMessageValues = 4097;  // data values 0 to 4096
inline constexpr int kMessageTextChars = 32;
inline constexpr std::uint8_t kBackgroundApplies = 1;
inline constexpr std::uint8_t kNoBackground = 255;  // what a new message holds

#pragma pack(push, 1)

struct WordMessageHead {
  PlcFileHeader header;
  std::int16_t count;  // message numbers in the file, 0 to 100
};

// One value's text; also the record the message library fills for a caller.
struct MessageRow {
  char text[kMessageTextChars + 1];
  std::uint8_t background_flag;  // kBackgroundApplies: the background colour applies
  std::int16_t colour;
  std::int16_t background;
};

struct WordMessage {
  char comment[kMessageTextChars + 1];
  std::uint8_t unused;
  MessageRow rows[kMessageValues];
};

#pragma pack(pop)

static_assert(sizeof(WordMessageHead) == 12);
static_assert(sizeof(MessageRow) == 38);
static_assert(offsetof(MessageRow, background_flag) == 33);
static_assert(offsetof(MessageRow, colour) == 34);
static_assert(offsetof(MessageRow, background) == 36);
static_assert(sizeof(WordMessage) == 155720);
static_assert(offsetof(WordMessage, rows) == 34);

// Offset of message number m (1-based).
inline constexpr std::size_t word_message_offset(int m) {
  return sizeof(WordMessageHead) + static_cast<std::size_t>(m - 1) * sizeof(WordMessage);
}

}  // namespace settingsfiles

// What a display record shows: the numeric value of a word record, the
// text and colours of every record, and the comparison with the values
// last published. Shared by every collection context and by the
// read-back of spreadsheet requests.
#pragma once

#include <cstdint>
#include <span>

#include "sheetlink/records.h"

namespace tavro {

using sheetlink::DisplayRecord;
using sheetlink::DisplayText;

inline constexpr std::int16_t kRecordEnd = -1;  // the type that closes a list
namespace record_type {
inline constexpr std::int16_t kContact = 0;
inline constexpr std::int16_t kWord = 1;
inline constexpr std::int16_t kEvent = 3;
inline constexpr std::int16_t kStationState = 4;
inline constexpr std::int16_t kStationOnOff = 5;
}  // namespace record_type

// How texts in words are read.
struct TextRules {
  std::int16_t language = 1;
  std::int16_t shift_jis_reverse = 0;
};

// The value of a word record's words before its formula: one word signed,
// two words the 32-bit value (low word first); a station of link type 2
// reads its first word unsigned; format 6 is a 32-bit float.
double word_record_value(std::span<const std::int16_t> words, std::int16_t format, bool unsigned_words);

// True for the formats whose records carry a numeric value (0, 3 to 6),
// and for those whose value goes through an operation formula (0, 6).
bool numeric_format(std::int16_t format);
bool formula_format(std::int16_t format);

// The text entry of a record: bit texts for contacts, events and station
// states, the characters or the word message of a word record, the value
// of a numeric one.
DisplayText display_text(const DisplayRecord& record, const TextRules& rules);

// The bit text half of `definition` for `on`, into a text and colours.
void bit_text_into(std::int16_t definition, bool on, char* text, std::size_t text_size, std::int16_t& colour,
                   std::int16_t& background);

// A record differs from its last published form when its type, station or
// cell differ (another cell now sits at that position) or its values do
// (a station state: only its first value).
bool differs_from(const DisplayRecord& record, const DisplayRecord& published);

}  // namespace tavro

/*
 * Turns a display record's words and bits into what it shows and decides whether it must be
 * published again. word_record_value and the two format tests serve the filling of word records.
 * display_text reads a filled record back into a text entry: a bit-text half, the characters
 * packed in its words, a word message with its colours, or its numeric value. differs_from
 * compares the value area as raw bytes, so the values array and the value field must lie next to
 * each other, which the static_assert checks.
 */
#include "collection/display_values.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "bitconvert/bitconvert.h"
#include "messagerun/messagerun.h"
#include "requests/text_words.h"
#include "sheet/sheet_tables.h"

namespace tavro {

namespace {

constexpr std::int16_t kFormatText = 1;
constexpr std::int16_t kFormatMessage = 2;
constexpr std::int16_t kFormatValue = 0;
constexpr std::int16_t kFormatFloat = 6;
constexpr std::int16_t kNoBackground = -1;
// The values array and the value field that follows it, compared in one memcmp.
constexpr std::size_t kValueBytes = sizeof(DisplayRecord::values) + sizeof(DisplayRecord::value);
static_assert(offsetof(DisplayRecord, value) == offsetof(DisplayRecord, values) + sizeof(DisplayRecord::values));

}  // namespace

// Two words join low word first: {1, 2} gives 0x00020001, that is 131073.
double word_record_value(std::span<const std::int16_t> words, std::int16_t format, bool unsigned_words) {
  if (words.empty()) return 0.0;
  const auto low = static_cast<std::uint16_t>(words[0]);
  const auto high = words.size() > 1 ? static_cast<std::uint16_t>(words[1]) : std::uint16_t{0};
  const std::uint32_t both = low | (static_cast<std::uint32_t>(high) << 16);
  if (format == kFormatFloat) return static_cast<double>(std::bit_cast<float>(both));
  // Only the first word counts here, even with two: {-1, 5} gives 65535.
  if (unsigned_words) return static_cast<double>(low);
  // One word is sign-extended: {-1} gives -1.0, while {-1, 0} gives 65535 through the 32-bit path
  // below.
  if (words.size() == 1) return static_cast<double>(static_cast<std::int16_t>(low));
  return static_cast<double>(static_cast<std::int32_t>(both));
}

bool numeric_format(std::int16_t format) { return format == kFormatValue || (format >= 3 && format <= kFormatFloat); }
bool formula_format(std::int16_t format) { return format == kFormatValue || format == kFormatFloat; }

void bit_text_into(std::int16_t definition, bool on, char* text, std::size_t text_size, std::int16_t& colour,
                   std::int16_t& background) {
  BitTextRecord record{};
  BitTextLookup(definition, &record);
  const settingsfiles::BitTextHalf& half = on ? record.on : record.off;
  // The whole buffer is zeroed and at most text_size - 1 bytes are copied, so a half text that
  // fills its field without a terminator still ends inside the buffer.
  std::memset(text, 0, text_size);
  std::memcpy(text, half.text, std::min(text_size - 1, sizeof half.text));
  text[text_size - 1] = '\0';
  colour = half.colour;
  // A half whose flag is 0 has no background, reported as -1.
  background = half.flag != 0 ? half.background : kNoBackground;
}

DisplayText display_text(const DisplayRecord& record, const TextRules& rules) {
  DisplayText entry{};
  switch (record.type) {
    case record_type::kContact:
    case record_type::kEvent:
    case record_type::kStationState:
    case record_type::kStationOnOff:
      bit_text_into(record.definition, record.values[0] != 0, entry.text, sizeof entry.text, entry.text_colour,
                    entry.back_colour);
      break;
    case record_type::kWord:
      if (record.format == kFormatText) {
        // Keeps a negative or oversized word count within the values array.
        const auto words = std::clamp<int>(record.word_count, 0, kRecordWordsMax);
        unpack_text_words(std::span<const std::int16_t>(record.values, static_cast<std::size_t>(words)),
                          rules.language, rules.shift_jis_reverse, entry.text, sizeof entry.text);
      } else if (record.format == kFormatMessage) {
        MessageRow row{};
        WordMsgText(record.definition, record.values[0], &row);
        std::memcpy(entry.text, row.text, std::min(sizeof entry.text, sizeof row.text));
        entry.text[sizeof entry.text - 1] = '\0';
        entry.text_colour = row.colour;
        entry.back_colour = row.background_flag == settingsfiles::kBackgroundApplies ? row.background : kNoBackground;
      } else if (numeric_format(record.format)) {
        entry.value = record.value;
      }
      break;
    default:
      break;
  }
  return entry;
}

bool differs_from(const DisplayRecord& record, const DisplayRecord& published) {
  // Another type, station or cell at this position always counts as changed, whatever the values.
  if (record.type != published.type || record.station != published.station ||
      record.cell[0] != published.cell[0] || record.cell[1] != published.cell[1]) {
    return true;
  }
  // A station state compares its first value alone; every other type compares all value bytes, the
  // double included.
  if (record.type == record_type::kStationState) return record.values[0] != published.values[0];
  return std::memcmp(record.values, published.values, kValueBytes) != 0;
}

}  // namespace tavro

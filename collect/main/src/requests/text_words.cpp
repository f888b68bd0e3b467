/*
 * Packs a text into 16-bit PLC words two bytes to a word and unpacks words back into a C string.
 * Both directions choose for each word which byte goes high, from the language, the reverse
 * setting and the byte ranges of a double-byte character. Packing zero-fills the span first and
 * unpacking zero-fills the buffer first, so any word or byte not reached reads as NUL.
 */
#include "requests/text_words.h"

#include <algorithm>
#include <cstring>

namespace tavro {

namespace {

constexpr std::int16_t kJapanese = 0;
constexpr std::int16_t kHighBitLanguage = 2;

// The lead bytes of the Japanese code page as the PLC texts have always
// been packed (0x80 included).
bool lead_byte(unsigned char c) { return (c >= 0x80 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF); }
bool trail_byte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

}  // namespace

int pack_text_words(std::string_view text, std::int16_t language, std::int16_t shift_jis_reverse,
                    std::span<std::int16_t> words) {
  std::fill(words.begin(), words.end(), std::int16_t{0});
  int filled = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::size_t at = 2 * i;
    // Reading past the text gives NUL. For "ABC" the words are 0x4241 ('B' high), then 0x0043, and
    // packing returns 2.
    const auto first = static_cast<unsigned char>(at < text.size() ? text[at] : '\0');
    const auto second = static_cast<unsigned char>(at + 1 < text.size() ? text[at + 1] : '\0');
    if (first == 0) break;
    // Example: Japanese with reverse 0 and the bytes 0x82 0xA0: 0x82 is a lead byte, so the word
    // is 0x82A0 and the lead byte sits high.
    const bool first_high = (language == kJapanese && shift_jis_reverse != 1 && lead_byte(first)) ||
                            (language == kHighBitLanguage && (first & 0x80) != 0);
    const unsigned word = first_high ? (first << 8) | second : (second << 8) | first;
    words[i] = static_cast<std::int16_t>(word);
    ++filled;
    if (second == 0) break;
  }
  return filled;
}

void unpack_text_words(std::span<const std::int16_t> words, std::int16_t language,
                       std::int16_t shift_jis_reverse, char* out, std::size_t out_size) {
  if (out_size == 0) return;
  std::memset(out, 0, out_size);
  std::size_t n = 0;
  for (const std::int16_t w : words) {
    const auto high = static_cast<unsigned char>(static_cast<std::uint16_t>(w) >> 8);
    const auto low = static_cast<unsigned char>(w & 0xFF);
    // For Japanese the high byte must be a lead byte and the low byte a trail byte, so a plain
    // ASCII pair is never swapped back.
    const bool high_first = (language == kJapanese && shift_jis_reverse != 1 && lead_byte(high) && trail_byte(low)) ||
                            (language == kHighBitLanguage && (low & 0x80) != 0);
    for (unsigned char c : {high_first ? high : low, high_first ? low : high}) {
      // Stops one byte short, so the NUL left by the memset always ends the string: an out_size of
      // 5 takes 4 bytes. A zero byte inside the words is copied like any other byte.
      if (n + 1 >= out_size) return;
      out[n++] = static_cast<char>(c);
    }
  }
}

}  // namespace tavro

// Texts in PLC words, two characters a word. Which byte of a pair goes high
// depends on the language of the program and on [Excel] ShiftJisReverse, so
// that a double-byte character keeps its bytes in reading order in the
// PLC's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tavro {

// Packs `text` into `words` (the rest left 0): a pair whose first byte
// starts a double-byte character goes first byte high, every other pair
// first byte low. Packing stops after a pair whose second byte is NUL and
// before a pair that begins with one. Returns the words filled.
int pack_text_words(std::string_view text, std::int16_t language, std::int16_t shift_jis_reverse,
                    std::span<std::int16_t> words);

// The characters of `words` into `out` (at most `out_size` - 1 bytes and a
// NUL): a word holding a double-byte character gives its high byte first.
void unpack_text_words(std::span<const std::int16_t> words, std::int16_t language,
                       std::int16_t shift_jis_reverse, char* out, std::size_t out_size);

}  // namespace tavro

// Texts of fixed byte widths in the Japanese code page, as the editors'
// list columns and record fields hold them. A cut never splits a
// two-byte character: where it would, the text ends one byte earlier and
// a blank keeps the width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace editorshared {

// Exactly `width` bytes: the text padded with blanks or cut.
std::string fix_byte_len(std::string_view text, std::size_t width);
// The same; named as the callers that show file names use it.
std::string fix_byte_len_dbcs(std::string_view text, std::size_t width);
// At most `width` bytes, never ending in half a character.
std::string cut_bytes(std::string_view text, std::size_t width);

// The text a fixed-width column holds, as a record field takes it back:
// without blanks at either end and never ending in half a character (a
// blank that a broken text had after a lead byte goes with it), so that
// the same text comes back from every later round trip.
std::string column_text(std::string_view column);

// The text up to its first NUL.
std::string_view cut_at_nul(std::string_view text);
// Without blanks at either end (tabs and other characters stay).
std::string_view trim_blanks(std::string_view text);
std::string_view trim_blanks_right(std::string_view text);

// The leading decimal number of a text as the number fields take it:
// blanks skipped, an optional sign, digits up to the first other
// character; 0 when there are none. Rounded to a 16-bit value: a number
// beyond its range gives nullopt.
struct WholeNumber {
  bool in_range = true;
  int value = 0;
};
WholeNumber leading_number(std::string_view text);

// `value` right-aligned in `width` characters (cut to them when longer).
std::string right_aligned(long value, std::size_t width);

// A visible number column of `width` characters and the `blanks` behind
// it: the value right-aligned; a value wider than its column takes the
// blanks behind it, so the columns after it stay in place (a value wider
// than both is cut to them; the lines carry every value whole elsewhere).
std::string number_column(long value, std::size_t width, std::size_t blanks);

// A field of `width` bytes: the text cut to it, NUL-padded.
std::string nul_padded(std::string_view text, std::size_t width);

}  // namespace editorshared

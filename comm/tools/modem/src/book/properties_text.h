// A destination as the modem programs list it: its title, its number and
// the properties text ("  9600-8-1-N"), from which it is rebuilt when it
// is saved, edited or dialled.
#pragma once

#include <string>
#include <string_view>

#include "book/book_records.h"

namespace modem {

struct DestinationRow {
  std::string title;
  std::string number;
  std::string properties;
  bool operator==(const DestinationRow&) const = default;
};

// "1200" ... "115200"; a baud index outside 0 to 7 is taken as 0, as the
// properties text reads it back.
std::string_view baud_text(int baud_index);

// "%6s-%d-%d-%s": the baud text right-aligned in six characters, data
// bits, stop bits and the parity letter N, O or E.
std::string properties_text(const DestinationEntry& entry);
// The same without the leading blanks, as the printout shows it.
std::string printed_properties_text(const DestinationEntry& entry);

// Baud index, data-length, stop-bit and parity codes read back from a
// properties text into `entry` (an empty text: 9600 bit/s and the codes 0).
void read_properties_text(std::string_view text, DestinationEntry& entry);

DestinationRow row_of(const DestinationEntry& entry);
// The entry a row stands for: title and number as far as their fields
// hold them, the line settings from the properties text, reserved bytes 0.
DestinationEntry entry_of(const DestinationRow& row);

// Text in a fixed field of `size` bytes (NUL-terminated, NUL-padded), never
// cut inside a two-byte character.
void store_field(char* field, std::size_t size, std::string_view text);
std::string field_text(const char* field, std::size_t size);

}  // namespace modem

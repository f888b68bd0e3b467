// The rules of the address entry: four octet fields that the dialogs
// exchange as one "a.b.c.d" text, and what a key does in one field. Pure
// functions: the widget hands over a field's text, caret and selection
// and applies what comes back.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace commsetup {

inline constexpr int kAddressFieldCount = 4;
inline constexpr int kAddressFieldChars = 3;
inline constexpr int kAddressTextChars = 15;
// The four fields of an address entry with control id N are N + 5001 to
// N + 5004.
inline constexpr int kAddressFieldIdOffset = 5001;

using AddressFields = std::array<std::string, kAddressFieldCount>;

// Cut at dots, each part at most three characters; a text of fewer parts
// repeats its last part into the remaining fields; an empty text empties
// all four.
AddressFields split_address_text(std::string_view text);
// Field 1 "." field 2 "." field 3 "." field 4: four empty fields give "...".
std::string join_address_fields(const AddressFields& fields);

// One field as the key finds it.
struct FieldState {
  std::string text;
  int caret = 0;            // 0 .. text size
  int selection_start = 0;  // the selected part; length 0 when none
  int selection_length = 0;
};

enum class FieldMove { stay, next, previous };

struct KeyOutcome {
  bool handled = false;     // false: the field's own editing takes the key
  FieldState field;         // the field after the key (when handled)
  FieldMove move = FieldMove::stay;
  // Where the moved-to field puts its caret: at its start, at position 3
  // (its end), or all of its text selected.
  enum class Landing { start, end, select_all } landing = Landing::start;
};

enum class Arrow { left, right, up, down };

// An arrow key in field `index` (0 to 3).
KeyOutcome address_arrow_key(Arrow arrow, const FieldState& field, int index);
// A digit typed in field `index`.
KeyOutcome address_digit_key(char digit, const FieldState& field, int index);

}  // namespace commsetup

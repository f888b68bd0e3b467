// The range texts of the relay settings: where an entry's relay words lie
// on its node, and where the main program shows them, as M relays
// numbered one after another over the entries that are read. Pure
// functions over commonlib's device texts.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "settingsfiles/relay_file.h"

namespace netsetup {

using settingsfiles::RelayEntry;

// Results of a set check.
inline constexpr int kSetValid = 0;
inline constexpr int kRangeInvalid = -10;     // a relay link range is not a device
inline constexpr int kNotationInvalid = -11;  // the M relays run past their last number

inline constexpr const char* kNotationText =
    "The number of words exceeds the link relay range (up to 256F).";
inline constexpr const char* kRangeText =
    "There is an error in the input data. Please check the data.";

struct RangeTexts {
  std::string from;
  std::string to;
  bool valid = false;
};

// The relay link range: the node, then the first and the last relay of the
// words ("R100" .. "R10F"); both empty when either relay is no device.
RangeTexts link_range(int node, int area, int first_word, int word_count);
// The notation: the VOLKA number, then the first and the last M relay from
// the running word, each left-aligned in 8 columns; empty when invalid.
RangeTexts notation(int volka_number, int running_word, int word_count);
// Eight blanks, the notation of an entry that is not read.
inline const std::string kNoNotation(8, ' ');

// The words of the entries before `first` (1-based) that are read.
int running_word_before(std::span<const RelayEntry> entries, int first);

// Every entry of a set in order, until the first with an error.
int check_set(std::span<const RelayEntry> entries, int volka_number);
// The status text of a check result; empty for a valid set.
std::string check_text(int result);

// An entry's values as a row shows them.
int shown_node(const RelayEntry& entry);
int shown_area(const RelayEntry& entry);
int shown_word_count(const RelayEntry& entry);

}  // namespace netsetup

// W_RELAY.PLC and W_RELAY.CMT as bytes: new files, and older or short ones
// completed to 65 sets and 65 comments. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "settingsfiles/relay_file.h"

namespace netsetup {

// An entry of a new set: the node given, one word, nothing else.
settingsfiles::RelayEntry new_entry(std::int16_t node);

// A new W_RELAY.PLC: 65 sets of entries with node 1.
std::string new_relay_file();

// An older file (64 sets) gets the set of the last modem site (node 0,
// one word) and the count 65; a file short of whole sets is completed the
// same way. nullopt when the file is complete.
std::optional<std::string> completed_relay_file(std::string bytes);
// The same to `sets` sets (1 to 65): the fuzz target completes a small file
// to fewer sets, so that its work stays in proportion to the input.
std::optional<std::string> completed_relay_sets(std::string bytes, int sets);

// A comment file shorter than 65 comments, padded with empty ones.
std::optional<std::string> completed_comments(std::string bytes);

}  // namespace netsetup

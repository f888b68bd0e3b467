// Decoding the replies of the network commands: network tables ("#34",
// "#EX0034"), the link status ("#MH000200"), byte fields, and the parts of
// the extended link information read. Pure functions: the reply as the
// reply area holds it (character 0 is the "$" of a first part) in,
// values or nullopt out. Only characters before a part's check code are
// read, so a short or garbled reply never passes for values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "network/value_list.h"
#include "plclink/network.h"

namespace plclink {

enum class NetworkTableForm { plain, extended };

struct NetworkUnitFields {
  std::uint8_t kind = 0;
  std::uint16_t value = 0;
  std::uint16_t second = 0;  // the extended form's second value
};

struct NetworkTableReply {
  std::uint16_t first_header = 0;   // extended form only
  std::uint16_t reported_count = 0;
  std::uint16_t header = 0;         // the plain form's header, the extended form's second
  int count = 0;                    // units decoded: those the reply carries, at most the reported count
  std::array<NetworkUnitFields, kNetworkUnitsMost> units{};
};

// "#34": count (chars 3-4), header (5-6), then kind (1) and value (2) per
// unit. "#EX0034": first header (7-8), count (9-10), second header
// (11-12), then kind (1), second value (2) and value (2) per unit, read
// within the first 120 characters. nullopt when the header fields are
// missing or a unit's characters are not hexadecimal.
std::optional<NetworkTableReply> decode_network_table(std::string_view reply,
                                                      NetworkTableForm form);

// The running number of each unit: 1, 2, ... over the units whose kind is
// not 8, 0 for kind 8.
std::uint8_t unit_sequence_number(std::span<const NetworkUnitFields> units, int at);
// The number of units[at] among the units of its kind, for kinds 0 and 2;
// nullopt for other kinds (their entries keep their value).
std::optional<std::uint16_t> unit_index_in_kind(std::span<const NetworkUnitFields> units, int at);

// `out.size()` bytes of two hexadecimal characters each from character
// `at`; false (out untouched) when the reply carries fewer, or, when the
// frame fixes how many bytes come (`exactly`), more.
enum class ByteCount { at_least, exactly };
bool decode_hex_bytes(std::string_view reply, std::size_t at, std::span<std::uint8_t> out,
                      ByteCount count = ByteCount::at_least);

// "#MH000200": the eight bytes at chars 5-20 as two 32-bit little-endian
// values (the unit's status bytes may follow them).
std::optional<std::array<std::int32_t, 2>> decode_link_status(std::string_view reply);

// One part of the extended link information read ("#EX003400") into the
// list: the first part's three header values (chars 7-8, the echoed
// sub-code, 9-10, 11-12) into slots 2 to 4, then, from char 13 of the
// first part and char 0 of later parts, values whose width follows from the
// fill index ((fill - 5) mod 3 = 0: one character, else two). 0 for a last
// part, -10100 for a part with more to come, -10028 when the list is full,
// -10099 for a bad part (also a first part that answers another command, or
// a later part that begins with "$").
int decode_link_info_part(std::string_view part, bool first, ValueListWriter& list);

}  // namespace plclink

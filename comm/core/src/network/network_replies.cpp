/*
 * Decodes the reply text of the network reads: network tables in a plain and an extended layout,
 * runs of hex bytes, the two link status words and the parts of a link information reply.
 * decode_network_table turns a table reply into a NetworkTableReply, and unit_sequence_number and
 * unit_index_in_kind number its units by scanning them from the start. decode_link_status rests on
 * decode_hex_bytes. decode_link_info_part is called once per reply part, with first true only for
 * the first part, and the ValueList's fill index carries the value layout from one part to the
 * next.
 */
#include "network/network_replies.h"

#include <algorithm>

#include "commands/reply_checks.h"
#include "commands/reply_parsing.h"
#include "devices/hex_fields.h"
#include "plclink/codes.h"

namespace plclink {
namespace {

// With units from character 13 at five characters each, this cut leaves room for at most (120 -
// 13) / 5 = 21 units.
constexpr std::size_t kExtendedTableChars = 120;  // the extended forms read no further
// A unit of this kind gets sequence number 0 and is not counted in the numbers of the others.
constexpr std::uint8_t kUnitWithoutNumber = 8;
constexpr std::uint8_t kKindNumberedA = 0;
constexpr std::uint8_t kKindNumberedB = 2;

// Character offsets within the part data, each field two hex characters except a unit's
// one-character kind; unit_chars is the width of one unit.
struct TableLayout {
  std::size_t first_header_at;  // 0: none
  std::size_t count_at;
  std::size_t header_at;
  std::size_t units_at;
  std::size_t unit_chars;
};
// Plain: count at 3, header at 5, units from 7 as kind (1) and value (2).
constexpr TableLayout kPlainTable{0, 3, 5, 7, 3};
// Extended: first header at 7, count at 9, header at 11, units from 13 as kind (1), second field
// (2) and value (2).
constexpr TableLayout kExtendedTable{7, 9, 11, 13, 5};

constexpr std::size_t kFirstInfoAt = 13;  // units of the first link information part
constexpr std::string_view kLinkInfoEcho = "EX003400";
constexpr int kInfoFirstValueSlot = 5;    // after the three header slots
constexpr int kInfoValuesPerUnit = 3;

}  // namespace

std::optional<NetworkTableReply> decode_network_table(std::string_view reply,
                                                      NetworkTableForm form) {
  const bool extended = form == NetworkTableForm::extended;
  const TableLayout& layout = extended ? kExtendedTable : kPlainTable;
  std::string_view data = part_data(reply, 0);
  if (extended) data = data.substr(0, kExtendedTableChars);
  NetworkTableReply table;
  // A missing or non-hex header field fails the whole decode with nullopt.
  const auto count = hex_field(data, layout.count_at, 2);
  const auto header = hex_field(data, layout.header_at, 2);
  const auto first_header =
      extended ? hex_field(data, layout.first_header_at, 2) : std::optional<std::uint32_t>(0);
  if (!count || !header || !first_header) return std::nullopt;
  table.reported_count = static_cast<std::uint16_t>(*count);
  table.header = static_cast<std::uint16_t>(*header);
  table.first_header = static_cast<std::uint16_t>(*first_header);
  // Only the units the reply carries: never more than it reports, nor than
  // the callers' arrays hold.
  const std::size_t carried = data.size() > layout.units_at
                                  ? (data.size() - layout.units_at) / layout.unit_chars
                                  : 0;
  // Plain example: 16 data characters carry (16 - 7) / 3 = 3 units, so a reported count of 5 gives
  // count 3 while reported_count stays 5.
  const int units = static_cast<int>(std::min<std::size_t>(
      {carried, static_cast<std::size_t>(*count), static_cast<std::size_t>(kNetworkUnitsMost)}));
  for (int i = 0; i < units; ++i) {
    const std::size_t at = layout.units_at + static_cast<std::size_t>(i) * layout.unit_chars;
    const auto kind = hex_field(data, at, 1);
    const auto second = extended ? hex_field(data, at + 1, 2) : std::optional<std::uint32_t>(0);
    const auto value = hex_field(data, extended ? at + 3 : at + 1, 2);
    // One bad unit field fails the whole table, not just that unit.
    if (!kind || !second || !value) return std::nullopt;
    table.units[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(*kind),
                                                static_cast<std::uint16_t>(*value),
                                                static_cast<std::uint16_t>(*second)};
  }
  table.count = units;
  return table;
}

// One-based position of the unit among the units not of kind 8; for kinds [0, 8, 2], at 2 gives 2
// and at 1 gives 0.
std::uint8_t unit_sequence_number(std::span<const NetworkUnitFields> units, int at) {
  if (units[static_cast<std::size_t>(at)].kind == kUnitWithoutNumber) return 0;
  int number = 0;
  for (int i = 0; i <= at; ++i) {
    if (units[static_cast<std::size_t>(i)].kind != kUnitWithoutNumber) ++number;
  }
  return static_cast<std::uint8_t>(number);
}

// Only kinds 0 and 2 get an index: the one-based count of units of the same kind up to `at`, so
// kinds [0, 2, 0] at 2 give 2.
std::optional<std::uint16_t> unit_index_in_kind(std::span<const NetworkUnitFields> units, int at) {
  const std::uint8_t kind = units[static_cast<std::size_t>(at)].kind;
  if (kind != kKindNumberedA && kind != kKindNumberedB) return std::nullopt;
  std::uint16_t index = 0;
  for (int i = 0; i <= at; ++i) {
    if (units[static_cast<std::size_t>(i)].kind == kind) ++index;
  }
  return index;
}

// Every field is checked before any byte is written, so `out` is left as it was on failure.
bool decode_hex_bytes(std::string_view reply, std::size_t at, std::span<std::uint8_t> out,
                      ByteCount count) {
  const std::string_view data = part_data(reply, 0);
  // With exactly, nothing may follow the bytes: 4 bytes from character 3 need 11 data characters.
  if (count == ByteCount::exactly && data.size() != at + 2 * out.size()) return false;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (!hex_field(data, at + 2 * i, 2)) return false;
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<std::uint8_t>(*hex_field(data, at + 2 * i, 2));
  }
  return true;
}

// Eight bytes from character 5 make two words, each little-endian; bytes 01 00 00 00 give 1.
std::optional<std::array<std::int32_t, 2>> decode_link_status(std::string_view reply) {
  constexpr std::size_t kStatusAt = 5;
  std::array<std::uint8_t, 8> bytes{};
  if (!decode_hex_bytes(reply, kStatusAt, bytes)) return std::nullopt;
  std::array<std::int32_t, 2> values{};
  for (std::size_t word = 0; word < values.size(); ++word) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{bytes[word * 4 + i]} << (8 * i);
    values[word] = static_cast<std::int32_t>(value);
  }
  return values;
}

// The first part must carry the "EX003400" echo and its three header values at characters 7, 9 and
// 11; its unit values start at 13, while later parts' start at 0.
int decode_link_info_part(std::string_view part, bool first, ValueListWriter& list) {
  if (!answer_part_data_at(part, first, kLinkInfoEcho)) return kErrBadReply;
  const std::string_view data = part_data(part, 0);
  std::size_t at = 0;
  if (first) {
    for (int i = 0; i < 3; ++i) {
      const auto header = hex_field(data, 7 + 2 * static_cast<std::size_t>(i), 2);
      if (!header || !list.store(kValueListFirstValueSlot + i, static_cast<std::int32_t>(*header))) {
        return kErrBadReply;
      }
    }
    at = kFirstInfoAt;
  }
  // The width of the next value follows from where it goes: a unit is one
  // character and two of two.
  while (true) {
    // Fill index 5 gives width 1, 6 and 7 give 2, and 8 gives 1 again.
    const std::size_t width =
        (list.fill_index() - kInfoFirstValueSlot) % kInfoValuesPerUnit == 0 ? 1 : 2;
    // Characters too few for the next value end this part; they are not carried into the next one.
    if (at + width > data.size()) break;
    const auto value = hex_field(data, at, width);
    if (!value) return kErrBadReply;
    // A store failure from a full list is returned as it is, which stops the read.
    if (const int stored = list.append(static_cast<std::int32_t>(*value)); stored != kOk) {
      return stored;
    }
    at += width;
  }
  // kMoreFrames tells the caller that the unit still holds further parts.
  return announces_more_parts(part) ? kMoreFrames : kOk;
}

}  // namespace plclink

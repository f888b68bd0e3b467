// The Ethernet unit of a station. Its two memory spaces are read and
// written in pieces; each answer names the next address, FFFFFF when the
// space has no more:
//   ETRD space(M/B) address(6 hex): next(6), up to read_piece data bytes
//   ETWD space address(6 hex) count(6 dec) data: next(6); the closing
//     frame carries FFFFFF in both fields and is answered FFFFFF
//   ETRT: s1(1) s2(4) s3(6) s4(6), twelve zeros, s5(2) s6(2), hexadecimal
//   FW: answered plainly; ETAB: ends the sequence, never answered
#include <algorithm>
#include <cstdio>

#include "plcsim/protocol_codes.h"
#include "station_commands.h"
#include "text_fields.h"
#include "command_results.h"

namespace plcsim {
namespace {

// kClosing is the address and count fields of the closing ETWD frame, both FFFFFF.
constexpr std::size_t kCodeChars = 4;  // "ETRD"
constexpr std::size_t kAddressChars = 6;
constexpr std::size_t kCountChars = 6;
constexpr std::string_view kClosing = "FFFFFFFFFFFF";

// A positive answer is the command's echo followed by `data`.
CommandResult success(std::string_view command, std::string data = {}) {
  return answer(echo_of(command), std::move(data), 2);
}

// Pads with zeros to at least `width` uppercase digits but never cuts, so fixed_hex(0x1A, 4) is
// "001A"; callers mask values that must fit.
std::string fixed_hex(unsigned value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", width, value);
  return text;
}

// Any letter other than M or B gives null, which callers answer as a format error.
std::vector<std::uint8_t>* space_of(EtherUnit& unit, char letter) {
  if (letter == 'M') return &unit.space_m;
  if (letter == 'B') return &unit.space_b;
  return nullptr;
}

// Any `next` at or past `size` gives kUnitNoMore; size 0 always does. With size 256, next 0x80
// gives "000080" and next 256 gives kUnitNoMore.
std::string next_address(std::size_t next, std::size_t size) {
  return fixed_hex(next >= size ? kUnitNoMore : static_cast<unsigned>(next), 6);
}

CommandResult read_space(EtherUnit& unit, std::string_view command, std::string_view fields) {
  if (fields.size() != 1 + kAddressChars) return failure(error_code::kFormat);
  auto* space = space_of(unit, fields[0]);
  const auto address = hexadecimal(fields.substr(1));
  if (space == nullptr || !address) return failure(error_code::kFormat);
  const auto from = static_cast<std::size_t>(*address);
  // An address past the space gets only the no-more address, with no data.
  if (from >= space->size()) return success(command, next_address(from, 0));
  // For example size 100, read_piece 32, from 80: end is 100, the next address is no-more, and 20
  // bytes follow as 40 hex digits.
  const std::size_t end = std::min(space->size(), from + unit.read_piece);
  std::string data = next_address(end, space->size());
  for (std::size_t i = from; i < end; ++i) data += hex_byte((*space)[i]);
  return success(command, data);
}

CommandResult write_space(EtherUnit& unit, std::string_view command, std::string_view fields) {
  if (fields.size() < 1 + kAddressChars + kCountChars) return failure(error_code::kFormat);
  auto* space = space_of(unit, fields[0]);
  if (space == nullptr) return failure(error_code::kFormat);
  // Checked before the fields are parsed, so the closing frame's FFFFFF never reaches the bounds
  // check.
  if (fields.substr(1) == kClosing) return success(command, next_address(kUnitNoMore, 0));
  const auto address = hexadecimal(fields.substr(1, kAddressChars));
  const auto count = decimal(fields.substr(1 + kAddressChars, kCountChars));
  const std::string_view data = fields.substr(1 + kAddressChars + kCountChars);
  // Each byte takes exactly two hex digits; count "000003" needs six data characters.
  if (!address || !count || data.size() != static_cast<std::size_t>(*count) * 2) {
    return failure(error_code::kFormat);
  }
  const auto from = static_cast<std::size_t>(*address);
  // The whole range is checked before any byte is written.
  if (from + static_cast<std::size_t>(*count) > space->size()) return failure(error_code::kAddress);
  for (int i = 0; i < *count; ++i) {
    const auto byte = hexadecimal(data.substr(static_cast<std::size_t>(i) * 2, 2));
    if (!byte) return failure(error_code::kFormat);
    (*space)[from + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(*byte);
  }
  // Names the address after the last written byte, or no-more when the write reached the end of
  // the space.
  return success(command, next_address(from + static_cast<std::size_t>(*count), space->size()));
}

CommandResult unit_status(const EtherUnit& unit, std::string_view command) {
  // s1, s3 and s4 are masked to their field widths.
  std::string data = fixed_hex(unit.s1 & 0xFu, 1) + fixed_hex(unit.s2, 4) +
                     fixed_hex(unit.s3 & 0xFFFFFFu, 6) + fixed_hex(unit.s4 & 0xFFFFFFu, 6) +
                     std::string(12, '0') + hex_byte(unit.s5) + hex_byte(unit.s6);
  return success(command, data);
}

}  // namespace

std::optional<CommandResult> execute_ether_unit_command(PlcModel& model, int station,
                                                        std::string_view command) {
  // Commands outside this set give no result at all, whereas an unknown ET command fails as
  // unsupported.
  const bool unit_command = command.substr(0, 2) == "ET" || command == "FW";
  if (!unit_command) return std::nullopt;
  // Works on a copy that is written back at the end, so counts and memory change only through
  // set_ether_unit; the unsupported case returns before that write-back.
  EtherUnit unit = model.ether_unit(station);
  const std::string_view code = command.substr(0, kCodeChars);
  const std::string_view fields = command.substr(std::min(command.size(), kCodeChars));
  CommandResult result;
  // FW, ETAB and ETRT must match whole; ETRD and ETWD match by their four-character code, with
  // fields after it.
  if (command == "FW") {
    ++unit.fw_count;
    result = success(command);
  } else if (command == "ETAB") {
    ++unit.aborts;
    result.silent = true;
  } else if (command == "ETRT") {
    result = unit_status(unit, command);
  } else if (code == "ETRD") {
    result = read_space(unit, command, fields);
  } else if (code == "ETWD") {
    result = write_space(unit, command, fields);
  } else {
    return failure(error_code::kUnsupported);
  }
  model.set_ether_unit(station, unit);
  return result;
}

}  // namespace plcsim

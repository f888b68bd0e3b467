/*
 * Parses and answers a station's general-memory commands and its comment-area commands against the
 * PlcModel. The public dispatcher routes "3A"/"3B" to general_memory and "23C"/"23D"/"27C"/"27D"
 * to comment_area, and returns nullopt for anything else. A read works on a copy taken with
 * model.memory and hex-encodes it. A write checks its whole payload first and then changes memory
 * inside a single model.edit_memory call, so a rejected request leaves memory unchanged. Addresses
 * are fixed eight-digit hexadecimal fields, parsed by address_field, which record_general_area_end
 * also uses.
 */
#include "general_memory_commands.h"

#include <cstdint>
#include <string>

#include "command_results.h"
#include "plcsim/protocol_codes.h"
#include "text_fields.h"

namespace plcsim {
namespace {

constexpr std::size_t kAddressDigits = 8;
constexpr std::uint64_t kKilobyte = 1024;

// Accepts exactly eight hex digits, most significant first, so "0000010A" gives 0x10A = 266. Eight
// four-bit digits fill exactly 32 bits, so no digit is shifted out.
std::optional<std::uint32_t> address_field(std::string_view text) {
  if (text.size() != kAddressDigits) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    const auto digit = hex_value(c);
    if (!digit) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(*digit);
  }
  return value;
}

// An odd character count or any non-hex pair fails the whole field. An empty view gives an empty
// vector.
std::optional<std::vector<std::uint8_t>> bytes_of(std::string_view pairs) {
  if (pairs.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(pairs.size() / 2);
  for (std::size_t i = 0; i < pairs.size(); i += 2) {
    const auto byte = hexadecimal(pairs.substr(i, 2));
    if (!byte) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(*byte));
  }
  return bytes;
}

// The size of the station's general memory in bytes; 0 when it has none.
std::uint64_t general_memory_size(const PlcModel& model, int station) {
  const StationStatus status = model.status(station);
  // ext_long counts kilobytes only when the general-memory bit of ext_byte1 is set. A value of 4
  // gives 4096 bytes, and the product is taken in 64 bits so it cannot overflow.
  if ((status.ext_byte1 & kGeneralMemoryBit) == 0) return 0;
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(status.ext_long)) * kKilobyte;
}

CommandResult general_memory(PlcModel& model, int station, std::string_view command) {
  // 'B' means a write; anything else is treated as the "3A" read. The dispatcher only calls this
  // with a two-character prefix in place.
  const bool write = command[1] == 'B';
  const std::uint64_t size = general_memory_size(model, station);
  // This is checked before the format, so a station with no general memory refuses every form of
  // the command, including malformed ones.
  if (size == 0) return failure(error_code::kUnsupported);
  if (command.size() < 2 + 2 * kAddressDigits) return failure(error_code::kFormat);
  const auto first = address_field(command.substr(2, kAddressDigits));
  const auto last = address_field(command.substr(2 + kAddressDigits, kAddressDigits));
  if (!first || !last) return failure(error_code::kFormat);
  if (*last < *first) return failure(error_code::kParameter);
  // The range is inclusive, and last must lie below the size. With 4096 bytes, 00000FFF is the
  // highest address allowed.
  if (*last >= size) return failure(error_code::kAddress);
  const std::string_view rest = command.substr(2 + 2 * kAddressDigits);
  if (!write) {
    if (!rest.empty()) return failure(error_code::kFormat);
    const StationMemory memory = model.memory(station);
    std::string data;
    data.reserve((*last - *first + 1) * 2);
    // The counter is 64-bit because last can be 0xFFFFFFFF when the memory exceeds 4 GiB, and a
    // 32-bit counter would then wrap instead of ending. Addresses that were never written are
    // absent from the sparse map and read as 00.
    for (std::uint64_t at = *first; at <= *last; ++at) {
      const auto it = memory.general_memory.find(static_cast<std::uint32_t>(at));
      data += hex_byte(it == memory.general_memory.end() ? 0 : it->second);
    }
    return answer(echo_of(command), std::move(data), 2);
  }
  const auto bytes = bytes_of(rest);
  // There must be exactly one hex pair per address. For example, first 0x10 and last 0x13 need
  // exactly 8 data characters.
  if (!bytes || bytes->size() != *last - *first + 1) return failure(error_code::kFormat);
  model.edit_memory(station, [&](StationMemory& memory) {
    std::uint32_t at = *first;
    for (const std::uint8_t byte : *bytes) memory.general_memory[at++] = byte;
  });
  return answer(echo_of(command));
}

// Four hexadecimal characters, low byte first.
std::string length_field(std::size_t length) {
  return hex_byte(static_cast<std::uint8_t>(length & 0xFF)) +
         hex_byte(static_cast<std::uint8_t>(length >> 8 & 0xFF));
}

constexpr std::size_t kMostCommentLength = 0xFFFF;

CommandResult comment_area(PlcModel& model, int station, std::string_view command) {
  // A "27" prefix writes and "23" reads. A third character of 'C' selects the record text;
  // otherwise it is the directory ('D').
  const bool write = command[0] == '2' && command[1] == '7';
  const bool records = command[2] == 'C';
  const std::string_view data = command.substr(3);
  if (!write) {
    if (!data.empty()) return failure(error_code::kFormat);
    const StationMemory memory = model.memory(station);
    std::string text;
    std::size_t length = 0;
    if (records) {
      // Records are kept as text, so the length is their character count. For the directory, the
      // length counts bytes while each byte is sent as two hex characters.
      text = memory.comment_records;
      length = text.size();
    } else {
      for (const std::uint8_t byte : memory.comment_directory) text += hex_byte(byte);
      length = memory.comment_directory.size();
    }
    CommandResult result = answer(echo_of(command), length_field(length) + text,
                                  records ? kCommentRecordChars : 2, 4);
    result.part_most = records ? kCommentRecordsPart : kCommentDirectoryPart;
    result.part_most_long = records ? kCommentRecordsLongPart : kCommentDirectoryLongPart;
    return result;
  }
  if (records) {
    // A record write must hold whole records and at most 0xFFFF characters, so that a later read's
    // length fits the four-character field.
    if (data.size() % kCommentRecordChars != 0 || data.size() > kMostCommentLength) {
      return failure(error_code::kFormat);
    }
    model.edit_memory(station, [&](StationMemory& memory) {
      memory.comment_records = std::string(data);
    });
    return answer(echo_of(command));
  }
  const auto bytes = bytes_of(data);
  // For the directory, the 0xFFFF limit applies to decoded bytes, not characters.
  if (!bytes || bytes->size() > kMostCommentLength) return failure(error_code::kFormat);
  model.edit_memory(station, [&](StationMemory& memory) { memory.comment_directory = *bytes; });
  return answer(echo_of(command));
}

}  // namespace

std::optional<CommandResult> execute_general_memory_command(PlcModel& model, int station,
                                                            std::string_view command) {
  if (starts_with(command, "3A") || starts_with(command, "3B")) {
    return general_memory(model, station, command);
  }
  if (starts_with(command, "23C") || starts_with(command, "23D") || starts_with(command, "27C") ||
      starts_with(command, "27D")) {
    return comment_area(model, station, command);
  }
  return std::nullopt;
}

void record_general_area_end(PlcModel& model, int station, std::string_view digits) {
  // Digits that are not exactly eight hex characters are ignored. Every valid end is appended, and
  // duplicates are kept.
  const auto end = address_field(digits);
  if (!end) return;
  model.edit_memory(station,
                    [&](StationMemory& memory) { memory.general_area_ends.push_back(*end); });
}

}  // namespace plcsim

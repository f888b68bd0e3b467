/*
 * Decodes "#37" reply parts into element values. It gives each memory type its element width and
 * bank size, and a part is taken either into a span at a running index or appended to a ValueList.
 * Both decoders treat a part that starts with '!' as the PLC's error code. Otherwise they find the
 * data behind the repeated "37" and read fixed-width hexadecimal fields. The span decoder stops at
 * a bad reply when a value does not fit, keeping what it stored. The list decoder refuses a whole
 * part that will not fit.
 */
#include "shared_memory/shared_memory_replies.h"

#include <algorithm>
#include <optional>

#include "commands/reply_checks.h"
#include "commands/reply_parsing.h"
#include "devices/hex_fields.h"
#include "plclink/codes.h"
#include "plclink/shared_memory.h"

namespace plclink {
namespace {

constexpr char kSuccessMark = '$';
constexpr char kErrorMark = '!';
constexpr std::string_view kEcho = "37";
constexpr std::size_t kWordChars = 4;
constexpr std::size_t kByteChars = 2;
constexpr std::size_t kValuesPerPartMost = 59;
constexpr int kTypeWords = 0;
constexpr int kTypeBytes = 1;
constexpr int kTypeOtherBytes = 14;
constexpr int kTypeOtherWords = 15;

// Four characters are read as a word with its low byte first, the same order the writes use; two
// characters are read as a byte.
std::optional<std::uint16_t> element_value(std::string_view text) {
  if (text.size() == kWordChars) return strict_low_first_word(text);
  const auto byte = hex_field(text, 0, kByteChars);
  if (!byte) return std::nullopt;
  return static_cast<std::uint16_t>(*byte);
}

// Where the data of a part begin: behind "$37" in a first part, at 0 in a
// later one; nullopt for a "$" part of another command.
std::optional<std::size_t> data_start(std::string_view reply) {
  // Only a part beginning with '$' is treated as a first part; any other is read from position 0.
  const bool first = !reply.empty() && reply.front() == kSuccessMark;
  return answer_part_data_at(reply, first, kEcho);
}

}  // namespace

std::size_t shared_element_chars(int type) {
  switch (type) {
    case kTypeWords: case kTypeOtherWords: return kWordChars;
    case kTypeBytes: case kTypeOtherBytes: return kByteChars;
    default: return 0;
  }
}

int shared_bank_size(int type) {
  switch (shared_element_chars(type)) {
    case kWordChars: return kSharedWordBankSize;
    case kByteChars: return kSharedByteBankSize;
    default: return 0;
  }
}

Part37 parse_37_part(std::string_view reply, int type, std::span<std::uint16_t> elements,
                     std::size_t next) {
  const std::size_t width = shared_element_chars(type);
  if (width == 0) return {next, kErrBadArgument};
  // A '!' part stores nothing, and `next` comes back unchanged.
  if (!reply.empty() && reply.front() == kErrorMark) return {next, plc_error_result(reply)};
  const auto start = data_start(reply);
  if (!start) return {next, kErrBadReply};
  const std::string_view data = part_data(reply, *start);
  // The result is preset from whether the part announces more, and stays so unless a value fails.
  Part37 part{next, announces_more_parts(reply) ? kMoreFrames : kOk};
  // Trailing characters shorter than one element are not read as a value.
  for (std::size_t at = 0; at + width <= data.size(); at += width) {
    // A value with no room left makes the part a bad reply; the values stored before it stay.
    if (part.next >= elements.size()) return {part.next, kErrBadReply};
    const auto value = element_value(data.substr(at, width));
    if (!value) return {part.next, kErrBadReply};
    elements[part.next++] = *value;
  }
  return part;
}

int append_37_part(std::string_view reply, int type, ValueListWriter& list, int classified) {
  const std::size_t width = shared_element_chars(type);
  if (width == 0) return kErrBadArgument;
  if (!reply.empty() && reply.front() == kErrorMark) return plc_error_result(reply);
  const auto start = data_start(reply);
  if (!start) return kErrBadReply;
  const std::string_view data = part_data(reply, *start);
  // Example: 130 data characters of a byte type hold 65 values, but only 59 are taken.
  const std::size_t values = std::min(data.size() / width, kValuesPerPartMost);
  // The whole part must fit, or none of it is stored.
  if (static_cast<std::size_t>(list.capacity() - list.fill_index()) < values) {
    return kErrBadArgument;
  }
  for (std::size_t i = 0; i < values; ++i) {
    const auto value = element_value(data.substr(i * width, width));
    if (!value) return kErrBadReply;
    if (const int stored = list.append(*value); stored != kOk) return stored;
  }
  return classified;
}

}  // namespace plclink

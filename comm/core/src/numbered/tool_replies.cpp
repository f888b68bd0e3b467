/*
 * Decodes fixed-position fields from the numbered commands' replies. Each decoder takes the first
 * part's data through part_data and reads decimal, hex or low-byte-first word fields at fixed
 * offsets. It returns nullopt as soon as any field helper fails. decode_subprogram_result is the
 * only decoder that turns a missing marker into a value, 0.
 */
#include "numbered/tool_replies.h"

#include "commands/reply_parsing.h"
#include "devices/hex_fields.h"

namespace plclink {
namespace {

constexpr std::size_t kDataAt = 3;  // after "$" and the echoed command
constexpr std::size_t kWordChars = 4;

}  // namespace

std::optional<Tool16Fields> decode_tool16(std::string_view reply, bool routed) {
  const std::string_view data = part_data(reply, 0);
  Tool16Fields fields;
  const std::size_t at = routed ? 9 : 3;
  const auto o1 = decimal_field(data, at, 2);
  const auto o2 = decimal_field(data, at + 2, 5);
  // The routed form moves the fields from 3 to 9, and o3 takes at+7 and at+8, so o4 starts at 10
  // in the plain form and at 18 in the routed one.
  const auto o4 = decimal_field(data, routed ? at + 9 : at + 7, 5);
  if (!o1 || !o2 || !o4) return std::nullopt;
  if (routed) {
    const auto o0 = decimal_field(data, 7, 2);
    const auto o3 = decimal_field(data, at + 7, 2);
    if (!o0 || !o3) return std::nullopt;
    fields.o0 = static_cast<std::int32_t>(*o0);
    fields.o3 = static_cast<std::int32_t>(*o3);
  }
  fields.o1 = static_cast<std::int16_t>(*o1);
  fields.o2 = static_cast<std::int32_t>(*o2);
  fields.o4 = static_cast<std::int32_t>(*o4);
  return fields;
}

std::optional<Tool1DFields> decode_tool1d(std::string_view reply, int kind) {
  const std::string_view data = part_data(reply, 0);
  Tool1DFields fields;
  std::size_t words = 0;
  if (kind == 0 || kind == 1) words = 1;
  if (kind == 4) words = fields.words.size();
  const std::size_t chars = kind == 2 ? fields.text.size() : words * kWordChars;
  // The length must match exactly: kinds 0 and 1 need 3 + 4 = 7 characters, kind 2 needs 15 and
  // kind 4 needs 3 + 16 * 4 = 67. Other kinds skip this check and return an empty result.
  if ((words > 0 || kind == 2) && data.size() != kDataAt + chars) return std::nullopt;
  for (std::size_t i = 0; i < words; ++i) {
    const auto word = low_first_word_field(data, kDataAt + i * kWordChars);
    if (!word) return std::nullopt;
    fields.words[i] = *word;
  }
  fields.word_count = words;
  if (kind == 2) {
    if (data.size() < kDataAt + fields.text.size()) return std::nullopt;
    data.copy(fields.text.data(), fields.text.size(), kDataAt);
    fields.text_length = fields.text.size();
  }
  return fields;
}

std::optional<std::array<std::uint8_t, 3>> decode_link_bytes(std::string_view reply) {
  const std::string_view data = part_data(reply, 0);
  std::array<std::uint8_t, 3> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Byte i is two hex digits from 5 + 2i, so the bytes start at 5, 7 and 9.
    const auto byte = hex_field(data, 5 + 2 * i, 2);
    if (!byte) return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>(*byte);
  }
  return bytes;
}

std::optional<int> decode_subprogram_result(std::string_view reply, bool routed) {
  const std::string_view data = part_data(reply, 0);
  const std::size_t at = routed ? 9 : 3;
  // A reply too short to hold the marker, or with anything but '1' there, yields 0 and not
  // nullopt.
  if (data.size() <= at || data[at] != '1') return 0;
  const auto number = decimal_field(data, at + 1, 2);
  if (!number) return std::nullopt;
  return static_cast<int>(*number);
}

}  // namespace plclink

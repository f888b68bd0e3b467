/*
 * Decodes transfer reply text into values. take_values walks the data in fixed-width hexadecimal
 * chunks and appends each decoded value to the caller's span. take_bytes and take_words only fix
 * the width and the decoder. part_data_offset finds where a part's data starts, and the "#3D"
 * decoders read fields at fixed positions of the first part's data.
 */
#include "transfers/transfer_replies.h"

#include <array>

#include "commands/reply_parsing.h"
#include "devices/hex_fields.h"
#include "plclink/codes.h"

namespace plclink {
namespace {

constexpr char kSuccessMark = '$';
constexpr std::size_t kByteChars = 2;
constexpr std::size_t kWordChars = 4;
constexpr std::size_t k3dDataAt = 5;  // "$", "3D" and the kind
constexpr std::size_t k3dNumberChars = 5;

template <typename Value, typename Read>
int take_values(std::string_view data, std::size_t chars, std::span<Value> out,
                std::size_t& filled, Read&& read) {
  // A length that is not a multiple of the width is rejected before anything is stored; for
  // example, five characters of byte data.
  if (data.size() % chars != 0) return kErrBadReply;
  for (std::size_t at = 0; at < data.size(); at += chars) {
    const auto value = read(data.substr(at, chars));
    if (!value) return kErrBadReply;
    // The room check comes after decoding, so a garbled value reports kErrBadReply first. Values
    // stored before the overflow stay in `out`.
    if (filled >= out.size()) return kErrReplyTooLong;
    out[filled++] = static_cast<Value>(*value);
  }
  return kOk;
}

}  // namespace

std::size_t part_data_offset(std::string_view reply, std::size_t echo) {
  // Example: a first part starting "$#10" with echo 3 has its data from index 4. A part without
  // the leading '$' is a further part and starts at 0.
  return !reply.empty() && reply.front() == kSuccessMark ? 1 + echo : 0;
}

int take_bytes(std::string_view data, std::span<std::uint8_t> out, std::size_t& filled) {
  return take_values(data, kByteChars, out, filled,
                     [](std::string_view text) { return hex_field(text, 0, kByteChars); });
}

int take_words(std::string_view data, std::span<std::uint16_t> out, std::size_t& filled) {
  return take_values(data, kWordChars, out, filled,
                     [](std::string_view text) { return strict_low_first_word(text); });
}

std::optional<std::array<std::uint16_t, 3>> decode_3d00(std::string_view reply) {
  const std::string_view data = part_data(reply, 0);
  std::array<std::uint16_t, 3> words{};
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Word i starts at 5 + 4i, at indexes 5, 9 and 13. A reply too short for any of them yields
    // nullopt.
    const auto word = low_first_word_field(data, k3dDataAt + i * kWordChars);
    if (!word) return std::nullopt;
    words[i] = *word;
  }
  return words;
}

std::optional<std::int32_t> decode_3d_number(std::string_view reply) {
  const auto number = decimal_field(part_data(reply, 0), k3dDataAt, k3dNumberChars);
  if (!number) return std::nullopt;
  return static_cast<std::int32_t>(*number);
}

}  // namespace plclink

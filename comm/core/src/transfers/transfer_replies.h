// Pure decoders of the transfer replies: the data of one reply part as
// bytes or words, and the "#3D" fields. Only the characters before the
// check code are data; nothing is written outside the caller's buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace plclink {

// Where the data of a reply part begins: behind "$" and the echoed command
// (`echo` characters) in a part that starts with "$", at 0 in a further
// part, which starts with data.
std::size_t part_data_offset(std::string_view reply, std::size_t echo);

// Appends the part's data to `out` from `filled` on: two characters per
// byte, or four per word (low byte first). kOk; -10099 for a character
// that is not hexadecimal or a value cut short; -10011 when the data holds
// more values than `out` has room for (the values that fit are stored, and
// `filled` counts them).
int take_bytes(std::string_view data, std::span<std::uint8_t> out, std::size_t& filled);
int take_words(std::string_view data, std::span<std::uint16_t> out, std::size_t& filled);

// The three words of a "#3D00" reply (characters 5 to 16); nullopt for a
// short or garbled reply.
std::optional<std::array<std::uint16_t, 3>> decode_3d00(std::string_view reply);

// The number of a "#3D" reply's first part (characters 5 to 9, decimal).
std::optional<std::int32_t> decode_3d_number(std::string_view reply);

}  // namespace plclink

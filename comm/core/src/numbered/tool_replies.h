// Decoding the fixed fields of the numbered commands' replies. Each
// decoder takes the reply as the reply area holds it (character 0 is the
// "$") and reads only the characters before its check code; nullopt when
// a field is missing or not digits of its base, so that a short or
// garbled reply never passes for values. The callers check the echo; where
// it cannot tell the answers of a command apart ("#1D"), the length is
// checked here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace plclink {

// "#16": plain form o1 (chars 3-4), o2 (5-9), o4 (10-14); routed form the
// route echo (7-8), o1 (9-10), o2 (11-15), o3 (16-17), o4 (18-22); all
// decimal. o0 and o3 only in the routed form.
struct Tool16Fields {
  std::optional<std::int32_t> o0;
  std::int16_t o1 = 0;
  std::int32_t o2 = 0;
  std::optional<std::int32_t> o3;
  std::int32_t o4 = 0;
};
std::optional<Tool16Fields> decode_tool16(std::string_view reply, bool routed);

// "#1D" from char 3: kinds 0 and 1 one word (four characters, low byte
// first), kind 2 twelve characters as they are, kind 4 sixteen words, and
// nothing after them (every kind's answer repeats only "1D"); other kinds
// decode nothing (an empty result).
struct Tool1DFields {
  std::size_t word_count = 0;
  std::array<std::uint16_t, 16> words{};
  std::size_t text_length = 0;
  std::array<char, 12> text{};
};
std::optional<Tool1DFields> decode_tool1d(std::string_view reply, int kind);

// "#39": the echo is "39" and the unit (chars 1-4); three bytes at chars
// 5-6, 7-8, 9-10.
inline constexpr std::size_t kLinkBytesEcho = 4;
std::optional<std::array<std::uint8_t, 3>> decode_link_bytes(std::string_view reply);

// The result of a sub-program write: "1" at char 3 (plain) or 9 (routed)
// gives the two decimal digits after it, anything else 0.
std::optional<int> decode_subprogram_result(std::string_view reply, bool routed);

}  // namespace plclink

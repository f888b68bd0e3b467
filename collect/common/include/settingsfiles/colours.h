// Colour numbers of the texts and backgrounds of word messages and bit
// texts.
#pragma once

#include <cstdint>

namespace settingsfiles {

// Colour numbers of texts and backgrounds.
namespace colour {
inline constexpr std::int16_t kBlack = 0;
inline constexpr std::int16_t kBlue = 1;
inline constexpr std::int16_t kRed = 2;
inline constexpr std::int16_t kMagenta = 3;
inline constexpr std::int16_t kGreen = 4;
inline constexpr std::int16_t kCyan = 5;
inline constexpr std::int16_t kYellow = 6;
inline constexpr std::int16_t kWhite = 7;
}  // namespace colour

}  // namespace settingsfiles

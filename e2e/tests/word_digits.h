// Words as frames and replies carry them: four hexadecimal digits each,
// low byte first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace e2e_test {

inline std::string word_digits(std::span<const std::int16_t> words) {
  std::string digits;
  for (const std::int16_t word : words) {
    const auto w = static_cast<std::uint16_t>(word);
    char pair[5];
    std::snprintf(pair, sizeof pair, "%02X%02X", w & 0xFF, w >> 8);
    digits += pair;
  }
  return digits;
}

}  // namespace e2e_test

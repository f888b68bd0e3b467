/*
 * Steps the per-manager frame sequence number from 1 through 9999 and back to 1, and formats it as
 * four digits.
 */
#include "records/frame_sequence.h"

#include <cstdio>

namespace plclink {
namespace {
constexpr std::uint16_t kFirst = 1;
constexpr std::uint16_t kLastBeforeWrap = 9998;
}  // namespace

std::uint16_t next_frame_sequence(std::uint16_t current) {
  // Any value outside 1 to 9998, including 0, 9999 and anything larger, restarts at 1: 9998 gives
  // 9999, and 9999 gives 1.
  if (current >= kFirst && current <= kLastBeforeWrap) return static_cast<std::uint16_t>(current + 1);
  return kFirst;
}

std::uint16_t advance_frame_sequence(ManagerBlock& block) {
  const std::uint16_t next = next_frame_sequence(block.frame_sequence);
  block.frame_sequence = next;
  return next;
}

std::string format_frame_sequence(std::uint16_t number) {
  char text[8];
  // 12 becomes "0012"; the 8-byte buffer holds any 16-bit value.
  std::snprintf(text, sizeof text, "%04u", static_cast<unsigned>(number));
  return text;
}

}  // namespace plclink

// What a board's code means to the request that got it.
#pragma once

namespace commmanager {

// Codes up to this one are the PLC's error codes, written in hexadecimal
// digits; the board's own codes lie above.
inline constexpr int kLastPlcBoardCode = 256;

// A request's result from a board code: 0 stays 0; a PLC error code is
// read back from its hexadecimal digits as a decimal number (0x40: 40,
// 0x29: 29); the board's own codes stay as they are (0x1A3: 419); the
// result is negated. A PLC code whose digits are not all decimal (0x1A,
// 0xA5) keeps its value, so that no failure reads as success or as another
// PLC error.
constexpr int board_request_result(int code) {
  if (code == 0) return 0;
  if (code > 0 && code <= kLastPlcBoardCode) {
    int decimal = 0;
    for (int shift = 8; shift >= 0; shift -= 4) {
      const int digit = (code >> shift) & 0xF;
      if (digit > 9) return -code;
      decimal = decimal * 10 + digit;
    }
    return -decimal;
  }
  return -code;
}

static_assert(board_request_result(0x40) == -40);
static_assert(board_request_result(0x1A3) == -419);

}  // namespace commmanager

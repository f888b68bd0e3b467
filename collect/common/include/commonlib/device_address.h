// Device-address texts (X12F, R9000, T100, WV3) to kind and number and back.
// Results are 0 for success and -1 for a malformed text or a number out of
// range. Output texts are the caller's buffers of at least
// COMMONLIB_DEVICE_TEXT_SIZE bytes; on -1 they hold nothing usable (empty or
// the bare prefix).
#pragma once

#include <cstdint>

#include "commonlib/device_kind.h"
#include "commonlib/export.h"

#define COMMONLIB_DEVICE_TEXT_SIZE 8  // "DT32764" and its NUL

// Decimal digits as a 16-bit value (above 32767 comes out negative); -1 for
// an empty text or one with anything but digits.
COMMONLIB_API std::int16_t commonlib_K_get_num10(const char* text);
// Relay form, 1 to 5 characters: word digits and one upper-case hexadecimal
// bit digit, giving word x 16 + bit; -1 otherwise.
COMMONLIB_API std::int32_t commonlib_K_get_num16(const char* text);

// Bit devices L, R (both ranges), Y, X, T, C, M.
COMMONLIB_API std::int16_t commonlib_K_Get_Device(const char* text, std::int16_t* kind,
                                                  std::int32_t* number);
// Event relays V.
COMMONLIB_API std::int16_t commonlib_K_Get_Fmr(const char* text, std::int16_t* kind,
                                               std::int32_t* number);
// Event relay words WV.
COMMONLIB_API std::int16_t commonlib_K_Get_Fmr_Wrd(const char* text, std::int16_t* kind,
                                                   std::int16_t* number);

COMMONLIB_API std::int16_t commonlib_K_Put_Device(char* text, std::int16_t kind,
                                                  std::int32_t number);
COMMONLIB_API std::int16_t commonlib_K_Put_Device_Wrd(char* text, std::int16_t kind,
                                                      std::int16_t number);
COMMONLIB_API std::int16_t commonlib_K_Put_Fmr(char* text, std::int16_t kind, std::int16_t number);
COMMONLIB_API std::int16_t commonlib_K_Put_Fmr_Wrd(char* text, std::int16_t kind,
                                                   std::int16_t number);

// Data-logger and station units, 1 to 254.
COMMONLIB_API std::int16_t commonlib_K_Get_Unit(const char* text, std::int16_t* unit);
COMMONLIB_API std::int16_t commonlib_K_Put_Unit(char* text, std::int16_t unit);

// Any bit-device text: V texts go to commonlib_K_Get_Fmr, the rest to
// commonlib_K_Get_Device.
COMMONLIB_API std::int16_t commonlib_W_spGetBitDev(const char* text, std::int16_t* kind,
                                                   std::int32_t* number);
// Kind 22 goes to commonlib_K_Put_Fmr, every other kind to
// commonlib_K_Put_Device with the number widened with its sign.
COMMONLIB_API std::int16_t commonlib_W_spPutBitDev(char* text, std::int16_t kind,
                                                   std::int16_t number);

// Parsing and formatting of device-address texts. Pure functions: no state,
// no files. The flat exports only copy the outcome into the caller's
// variables, storing exactly the outputs that the outcome carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commonlib/device_kind.h"

namespace commonlib {

inline constexpr std::int16_t kOk = 0;
inline constexpr std::int16_t kFailed = -1;

enum class NumberForm {
  relay,    // decimal word digits and one hexadecimal bit digit: 12F = 12 x 16 + 15
  decimal,  // plain decimal digits
};

struct DeviceKindInfo {
  DeviceKind kind;
  std::string_view prefix;  // case-sensitive
  NumberForm form;
  std::int32_t min;
  std::int32_t max;
};

// The kind's row, or nullptr for a kind number that does not exist.
const DeviceKindInfo* find_device_kind(DeviceKind kind);

// Decimal digits held in 16 bits (wrapping as the callers' short did); -1
// for an empty text or any non-digit.
std::int16_t parse_decimal16(std::string_view text);
// Relay form, 1 to 5 characters; -1 when malformed.
std::int32_t parse_relay(std::string_view text);

// What a parse produced. Callers' outputs are written only for the fields
// that hold a value: some kinds store the kind before the range test, some
// only on success, and an unknown letter stores nothing.
template <typename Number>
struct DeviceParse {
  std::int16_t result = kFailed;
  std::optional<DeviceKind> kind;
  std::optional<Number> number;
};

DeviceParse<std::int32_t> parse_bit_device(std::string_view text);      // L R Y X T C M
DeviceParse<std::int32_t> parse_event_relay(std::string_view text);     // V
DeviceParse<std::int16_t> parse_event_word(std::string_view text);      // WV

// Formatting: `out` receives what the caller's buffer is to hold, also on
// failure (empty or the bare prefix).
std::int16_t format_bit_device(DeviceKind kind, std::int32_t number, std::string& out);
std::int16_t format_word_device(DeviceKind kind, std::int16_t number, std::string& out);
std::int16_t format_event_relay(DeviceKind kind, std::int16_t number, std::string& out);
std::int16_t format_event_word(DeviceKind kind, std::int16_t number, std::string& out);

struct UnitParse {
  std::int16_t result = kFailed;
  std::int16_t unit = -1;
};
UnitParse parse_unit(std::string_view text);
std::int16_t format_unit(std::int16_t unit, std::string& out);

}  // namespace commonlib

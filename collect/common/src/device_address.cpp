/*
 * Turns device-address texts such as "X1F", "T12" or "WV5" into a kind and a number, and turns
 * them back into text. Each parser and formatter looks its kind up in kKinds, which gives the
 * prefix, the number form (relay or plain decimal) and the allowed range. The parsers report
 * through DeviceParse which outputs they produced, so the flat exports can store only those. The
 * formatters always leave in `out` the text the caller's buffer gets, even on failure. Nothing is
 * kept between calls.
 */
#include "device_address.h"

#include <array>

namespace commonlib {
namespace {

namespace dk = device_kind;

// R and R_SPECIAL share the prefix "R", and parse_bit_device tells them apart by range alone:
// R9000 is 900 x 16 = 14400, the first R_SPECIAL number. Every kind that the functions below hand
// to find_device_kind has a row here, which is why they dereference the result unchecked.
constexpr std::array<DeviceKindInfo, 17> kKinds{{
    {dk::L, "L", NumberForm::relay, 0, 10239},
    {dk::R, "R", NumberForm::relay, 0, 14191},
    {dk::Y, "Y", NumberForm::relay, 0, 8191},
    {dk::X, "X", NumberForm::relay, 0, 8191},
    {dk::SV, "SV", NumberForm::decimal, 0, 3071},
    {dk::EV, "EV", NumberForm::decimal, 0, 3071},
    {dk::LD, "LD", NumberForm::decimal, 0, 8447},
    {dk::R_SPECIAL, "R", NumberForm::relay, 14400, 14575},
    {dk::dt, "dt", NumberForm::decimal, 0, 511},
    {dk::DT, "DT", NumberForm::decimal, 0, 32764},
    {dk::FL, "FL", NumberForm::decimal, 0, 32764},
    {dk::T, "T", NumberForm::decimal, 0, 3071},
    {dk::C, "C", NumberForm::decimal, 0, 3071},
    {dk::m, "m", NumberForm::decimal, 0, 4095},
    {dk::M, "M", NumberForm::relay, 0, 65535},
    {dk::V, "V", NumberForm::relay, 0, 1599},
    {dk::WV, "WV", NumberForm::decimal, 0, 99},
}};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool in_range(const DeviceKindInfo& info, std::int32_t number) {
  return number >= info.min && number <= info.max;
}

// Relay form: the word digits only when the word is not 0, then one
// upper-case hexadecimal digit for the bit (X5, X10, R9000).
void append_relay(std::int32_t number, std::string& out) {
  // No negative number reaches this point, because each caller tests the range first and every min
  // is 0 or more. Example: 207 splits into word 12 and bit 15 and is written "12F".
  const std::int32_t word = number / 16;
  const std::int32_t bit = number % 16;
  if (word != 0) out += std::to_string(word);
  out += "0123456789ABCDEF"[bit];
}

}  // namespace

const DeviceKindInfo* find_device_kind(DeviceKind kind) {
  for (const auto& info : kKinds) {
    if (info.kind == kind) return &info;
  }
  return nullptr;
}

std::int16_t parse_decimal16(std::string_view text) {
  if (text.empty() || !is_digit(text.front())) return kFailed;
  std::uint16_t value = 0;
  for (char c : text) {
    if (!is_digit(c)) return kFailed;
    // The sum wraps modulo 65536 and the cast reinterprets it, so "40000" gives -25536, which the
    // device parsers' range tests reject.
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(c - '0'));
  }
  return static_cast<std::int16_t>(value);
}

std::int32_t parse_relay(std::string_view text) {
  // At most five characters keep the word below 10000, so the result stays within 9999 x 16 + 15 =
  // 159999. The bit digit must be upper case: "12f" fails, while "F" alone is word 0, bit 15.
  if (text.empty() || text.size() > 5) return kFailed;
  std::int32_t word = 0;
  for (char c : text.substr(0, text.size() - 1)) {
    if (!is_digit(c)) return kFailed;
    word = word * 10 + (c - '0');
  }
  const char last = text.back();
  std::int32_t bit = 0;
  if (is_digit(last)) {
    bit = last - '0';
  } else if (last >= 'A' && last <= 'F') {
    bit = last - 'A' + 10;
  } else {
    return kFailed;
  }
  return word * 16 + bit;
}

DeviceParse<std::int32_t> parse_bit_device(std::string_view text) {
  DeviceParse<std::int32_t> out;
  if (text.empty()) return out;
  const std::string_view rest = text.substr(1);
  // An unknown first letter leaves both kind and number empty. L, Y, X, T and C store their kind
  // and number before the range test, so a failure still reports them, with number -1 for a
  // malformed text.
  switch (text.front()) {
    case 'L':
    case 'Y':
    case 'X': {
      const DeviceKind kind = text.front() == 'L' ? dk::L : text.front() == 'Y' ? dk::Y : dk::X;
      const std::int32_t number = parse_relay(rest);
      out.kind = kind;
      out.number = number;
      if (in_range(*find_device_kind(kind), number)) out.result = kOk;
      return out;
    }
    case 'T':
    case 'C': {
      const DeviceKind kind = text.front() == 'T' ? dk::T : dk::C;
      const std::int32_t number = parse_decimal16(rest);
      out.kind = kind;
      out.number = number;
      if (in_range(*find_device_kind(kind), number)) out.result = kOk;
      return out;
    }
    case 'R': {
      // R is tried before R_SPECIAL. A number between the two ranges, such as R8890 (14224), fails
      // with only the number stored.
      const std::int32_t number = parse_relay(rest);
      out.number = number;
      if (in_range(*find_device_kind(dk::R), number)) {
        out.kind = dk::R;
      } else if (in_range(*find_device_kind(dk::R_SPECIAL), number)) {
        out.kind = dk::R_SPECIAL;
      } else {
        return out;
      }
      out.result = kOk;
      return out;
    }
    case 'M': {
      const std::int32_t number = parse_relay(rest);
      out.number = number;
      // Unlike the cases above, M stores its kind only on success.
      if (in_range(*find_device_kind(dk::M), number)) {
        out.kind = dk::M;
        out.result = kOk;
      }
      return out;
    }
    default:
      return out;
  }
}

DeviceParse<std::int32_t> parse_event_relay(std::string_view text) {
  DeviceParse<std::int32_t> out;
  if (text.empty() || text.front() != 'V') return out;
  const std::int32_t number = parse_relay(text.substr(1));
  // As with L, Y and X, the kind is stored before the range test. V99F (1599) is the highest event
  // relay.
  out.kind = dk::V;
  out.number = number;
  if (in_range(*find_device_kind(dk::V), number)) out.result = kOk;
  return out;
}

DeviceParse<std::int16_t> parse_event_word(std::string_view text) {
  DeviceParse<std::int16_t> out;
  if (!text.starts_with("WV")) return out;
  const std::int16_t number = parse_decimal16(text.substr(2));
  out.kind = dk::WV;
  out.number = number;
  if (in_range(*find_device_kind(dk::WV), number)) out.result = kOk;
  return out;
}

std::int16_t format_bit_device(DeviceKind kind, std::int32_t number, std::string& out) {
  out.clear();
  switch (kind) {
    case dk::L: case dk::R: case dk::Y: case dk::X:
    case dk::R_SPECIAL: case dk::T: case dk::C: case dk::M:
      break;
    default:
      return kFailed;
  }
  const DeviceKindInfo& info = *find_device_kind(kind);
  // The prefix is written before the range test, so an out-of-range number leaves the bare prefix,
  // while a kind outside the eight accepted here leaves `out` empty. Example: X with 16 gives
  // "X10", and R_SPECIAL with 14400 gives "R9000".
  out = info.prefix;
  if (!in_range(info, number)) return kFailed;
  if (info.form == NumberForm::decimal) {
    out += std::to_string(number);
  } else {
    append_relay(number, out);
  }
  return kOk;
}

std::int16_t format_word_device(DeviceKind kind, std::int16_t number, std::string& out) {
  out.clear();
  switch (kind) {
    case dk::SV: case dk::EV: case dk::LD: case dk::dt:
    case dk::DT: case dk::FL: case dk::m:
      break;
    default:
      return kFailed;
  }
  const DeviceKindInfo& info = *find_device_kind(kind);
  // Data and file registers are tested before anything is written; the
  // other word kinds leave their bare prefix behind on failure.
  const bool test_first = kind == dk::DT || kind == dk::FL;
  if (test_first && !in_range(info, number)) return kFailed;
  out = info.prefix;
  if (!in_range(info, number)) return kFailed;
  out += std::to_string(number);
  return kOk;
}

std::int16_t format_event_relay(DeviceKind kind, std::int16_t number, std::string& out) {
  out.clear();
  if (kind != dk::V) return kFailed;
  const DeviceKindInfo& info = *find_device_kind(kind);
  // An out-of-range number leaves "V" behind, as in format_bit_device.
  out = info.prefix;
  if (!in_range(info, number)) return kFailed;
  append_relay(number, out);
  return kOk;
}

std::int16_t format_event_word(DeviceKind kind, std::int16_t number, std::string& out) {
  out.clear();
  if (kind != dk::WV) return kFailed;
  const DeviceKindInfo& info = *find_device_kind(kind);
  out = info.prefix;
  if (!in_range(info, number)) return kFailed;
  out += std::to_string(number);
  return kOk;
}

UnitParse parse_unit(std::string_view text) {
  UnitParse out;
  // The first two characters, or as many as there are, must be digits, otherwise the unit stays
  // -1. An empty text passes this test and ends as unit 0 with a failure.
  for (std::size_t i = 0; i < 2 && i < text.size(); ++i) {
    if (!is_digit(text[i])) return out;
  }
  // The value ends at the first non-digit. A value that does not fit the
  // 16-bit output is no unit at all, rather than some wrapped small number.
  std::int32_t value = 0;
  for (char c : text) {
    if (!is_digit(c)) break;
    value = value * 10 + (c - '0');
    if (value > 32767) return out;
  }
  out.unit = static_cast<std::int16_t>(value);
  // The unit is stored even when it is out of range. "1234" gives 1234 and a failure, "12AB" gives
  // 12 and success, and "99999" stops at its fifth digit with unit -1.
  if (value >= 1 && value <= 254) out.result = kOk;
  return out;
}

std::int16_t format_unit(std::int16_t unit, std::string& out) {
  // The decimal text is written for any unit, so 0 gives "0" together with a failure.
  out = std::to_string(unit);
  return unit >= 1 && unit <= 254 ? kOk : kFailed;
}

}  // namespace commonlib

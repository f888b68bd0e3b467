// Flat exports of the device-address functions.
#include <cstring>
#include <string>

#include "commonlib/device_address.h"
#include "device_address.h"

namespace {

using commonlib::DeviceParse;
using commonlib::kFailed;

// A null text becomes an empty view, which every parser below rejects with -1.
std::string_view view(const char* text) { return text != nullptr ? std::string_view(text) : std::string_view(); }

template <typename Number, typename Out>
std::int16_t store(const DeviceParse<Number>& parsed, std::int16_t* kind, Out* number) {
  // Only the outputs the parse produced are written, and the rest keep whatever the caller had in
  // them. "Q1" therefore leaves both untouched and returns -1.
  if (parsed.kind) *kind = *parsed.kind;
  if (parsed.number) *number = *parsed.number;
  return parsed.result;
}

std::int16_t copy_out(char* text, const std::string& out, std::int16_t result) {
  // The terminating NUL is copied too, so the caller's buffer needs out.size() + 1 bytes. The
  // longest text the formatters here produce is "DT32764", which takes eight bytes.
  std::memcpy(text, out.c_str(), out.size() + 1);
  return result;
}

}  // namespace

COMMONLIB_API std::int16_t commonlib_K_get_num10(const char* text) {
  return commonlib::parse_decimal16(view(text));
}

COMMONLIB_API std::int32_t commonlib_K_get_num16(const char* text) {
  return commonlib::parse_relay(view(text));
}

COMMONLIB_API std::int16_t commonlib_K_Get_Device(const char* text, std::int16_t* kind,
                                                  std::int32_t* number) {
  // Null output pointers fail before any parse, so nothing is written.
  if (kind == nullptr || number == nullptr) return kFailed;
  return store(commonlib::parse_bit_device(view(text)), kind, number);
}

COMMONLIB_API std::int16_t commonlib_K_Get_Fmr(const char* text, std::int16_t* kind,
                                               std::int32_t* number) {
  if (kind == nullptr || number == nullptr) return kFailed;
  return store(commonlib::parse_event_relay(view(text)), kind, number);
}

COMMONLIB_API std::int16_t commonlib_K_Get_Fmr_Wrd(const char* text, std::int16_t* kind,
                                                   std::int16_t* number) {
  if (kind == nullptr || number == nullptr) return kFailed;
  return store(commonlib::parse_event_word(view(text)), kind, number);
}

COMMONLIB_API std::int16_t commonlib_K_Put_Device(char* text, std::int16_t kind,
                                                  std::int32_t number) {
  // A null buffer fails at once. Any other buffer gets the formatter's text, also on failure.
  if (text == nullptr) return kFailed;
  std::string out;
  const std::int16_t result = commonlib::format_bit_device(kind, number, out);
  return copy_out(text, out, result);
}

COMMONLIB_API std::int16_t commonlib_K_Put_Device_Wrd(char* text, std::int16_t kind,
                                                      std::int16_t number) {
  if (text == nullptr) return kFailed;
  std::string out;
  const std::int16_t result = commonlib::format_word_device(kind, number, out);
  return copy_out(text, out, result);
}

COMMONLIB_API std::int16_t commonlib_K_Put_Fmr(char* text, std::int16_t kind, std::int16_t number) {
  if (text == nullptr) return kFailed;
  std::string out;
  const std::int16_t result = commonlib::format_event_relay(kind, number, out);
  return copy_out(text, out, result);
}

COMMONLIB_API std::int16_t commonlib_K_Put_Fmr_Wrd(char* text, std::int16_t kind,
                                                   std::int16_t number) {
  if (text == nullptr) return kFailed;
  std::string out;
  const std::int16_t result = commonlib::format_event_word(kind, number, out);
  return copy_out(text, out, result);
}

COMMONLIB_API std::int16_t commonlib_K_Get_Unit(const char* text, std::int16_t* unit) {
  if (unit == nullptr) return kFailed;
  const commonlib::UnitParse parsed = commonlib::parse_unit(view(text));
  *unit = parsed.unit;
  return parsed.result;
}

COMMONLIB_API std::int16_t commonlib_K_Put_Unit(char* text, std::int16_t unit) {
  if (text == nullptr) return kFailed;
  std::string out;
  const std::int16_t result = commonlib::format_unit(unit, out);
  return copy_out(text, out, result);
}

COMMONLIB_API std::int16_t commonlib_W_spGetBitDev(const char* text, std::int16_t* kind,
                                                   std::int32_t* number) {
  // Only a leading 'V' selects the event-relay parser. A null text goes to K_Get_Device, which
  // fails and stores nothing.
  if (text != nullptr && text[0] == 'V') return commonlib_K_Get_Fmr(text, kind, number);
  return commonlib_K_Get_Device(text, kind, number);
}

COMMONLIB_API std::int16_t commonlib_W_spPutBitDev(char* text, std::int16_t kind,
                                                   std::int16_t number) {
  // The number arrives in 16 bits and is widened with its sign. M relays above 32767 therefore
  // arrive negative and fail the range test.
  if (kind == commonlib::device_kind::V) return commonlib_K_Put_Fmr(text, kind, number);
  return commonlib_K_Put_Device(text, kind, static_cast<std::int32_t>(number));
}

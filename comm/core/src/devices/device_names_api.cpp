// Exports of device names and data conversions.
#include "plclink/device_names.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "tasks/com_survey.h"
#include "devices/crc16.h"
#include "devices/device_names.h"
#include "devices/esc_stuffing.h"
#include "records/fixed_text.h"
#include "devices/hex_fields.h"
#include "records/shared_blocks.h"

using namespace plclink;

namespace {

// Four characters make one 16-bit word of hexadecimal text, so every word reader below looks at no
// more than four characters of the caller's text.
constexpr std::size_t kWordChars = 4;
constexpr std::size_t kByteChars = 2;
// MP_asc_to_bin reads at most this many characters, whatever its count says. leading_hex wraps
// past 32 bits, so only the last eight digits it reads show in the result.
constexpr std::size_t kLongestHexNumber = 20;
constexpr std::int32_t kIntelTextSize = 5;  // four characters and the NUL
// The port reported by QorOpenComResearch when the survey finds none.
constexpr int kFallbackComPort = 1;

// The model byte is read as unsigned, so a model above 0x7F is looked up by its unsigned code.
// Callers treat a null entry as an unknown model and return -1.
const PlcInfoEntry* entry_of(char model) {
  return find_plc_entry(plc_info_table(), static_cast<std::uint8_t>(model));
}

// A caller's text, read no further than `limit` characters.
std::string_view text_of(const char* text, std::size_t limit) { return c_text(text, limit); }

}  // namespace

// An unknown model or any null pointer gives -1 before any parsing. Otherwise the parser's result
// is returned, and the parser gets kind and number by reference.
PLCLINK_API std::int32_t QorGetDevice(char model, const char* name, std::int16_t* kind,
                                      std::int16_t* number) {
  const PlcInfoEntry* entry = entry_of(model);
  if (entry == nullptr || name == nullptr || kind == nullptr || number == nullptr) return -1;
  return parse_bit_device(*entry, name, *kind, *number);
}

PLCLINK_API std::int32_t QorGetDeviceWrd(char model, char* name, std::int16_t* kind,
                                         std::int32_t* number) {
  const PlcInfoEntry* entry = entry_of(model);
  if (entry == nullptr || name == nullptr || kind == nullptr || number == nullptr) return -1;
  return parse_word_device(*entry, name, *kind, *number);
}

// The name is formatted into a local DeviceText and then copied with strcpy. The copy happens
// whatever the formatter returns, so `out` must hold the whole text and its NUL.
PLCLINK_API std::int32_t QorPutDevice(char model, char* out, std::int16_t kind,
                                      std::int16_t number) {
  const PlcInfoEntry* entry = entry_of(model);
  if (entry == nullptr || out == nullptr) return -1;
  DeviceText text;
  const int result = format_bit_device(*entry, kind, number, text);
  std::strcpy(out, text.text);
  return result;
}

// Works like QorPutDevice for word devices, whose number takes 32 bits.
PLCLINK_API std::int32_t QorPutDeviceWrd(char model, char* out, std::int16_t kind,
                                         std::int32_t number) {
  const PlcInfoEntry* entry = entry_of(model);
  if (entry == nullptr || out == nullptr) return -1;
  DeviceText text;
  const int result = format_word_device(*entry, kind, number, text);
  std::strcpy(out, text.text);
  return result;
}

PLCLINK_API std::int32_t QorSubPG_K_get_num10(const char* text) {
  return text == nullptr ? -1 : parse_decimal_number(text);
}

// The contact number is truncated to 16 bits. A null text gives -1.
PLCLINK_API std::int16_t QorSubPG_K_get_num16(const char* text) {
  return static_cast<std::int16_t>(text == nullptr ? -1 : parse_contact_number(text));
}

// When area_letter gives null, `out` is left as it was. Otherwise its two bytes are overwritten.
// The result is 0 either way.
PLCLINK_API std::int32_t MP_area_cnv(std::int16_t kind, std::int16_t* out) {
  const char* letter = area_letter(kind);
  if (letter != nullptr && out != nullptr) std::memcpy(out, letter, 2);
  return 0;
}

// The station is ignored. A nonzero long_form asks for the long name. When `out` is null or naming
// fails, -1 is returned and `out` is untouched.
PLCLINK_API std::int32_t MP_name_cnv(std::int16_t /*station*/, std::int32_t kind,
                                     std::int32_t number, std::int32_t bank, char* out,
                                     std::int32_t long_form) {
  DeviceText text;
  if (out == nullptr || !device_frame_name(kind, number, bank, long_form != 0, text)) return -1;
  std::strcpy(out, text.text);
  return 0;
}

// Low byte first: "3412" reads low 0x34 and high 0x12, giving 0x1234. The value goes to *out when
// there is one and is also returned.
PLCLINK_API std::int16_t MP_asc2bin(const char* text, std::int16_t* out) {
  const auto value = static_cast<std::int16_t>(low_first_word(text_of(text, kWordChars)));
  if (out != nullptr) *out = value;
  return value;
}

PLCLINK_API std::int32_t MP_2asc_to_hexbin(const char* text) {
  return low_first_word(text_of(text, kWordChars));
}

PLCLINK_API std::int32_t QorGetIntelValue(const char* text) {
  return low_first_word(text_of(text, kWordChars));
}

// High byte first, unlike the two readers above: "1234" gives 0x1234.
PLCLINK_API std::int32_t MP_Word_HexToBin(const char* text) {
  return high_first_word(text_of(text, kWordChars));
}

// Writes five bytes, low byte first: 0x1234 becomes "3412" and a NUL.
PLCLINK_API std::int32_t MP_bin2asc(std::int16_t value, char* out) {
  if (out != nullptr) write_low_first_word(static_cast<std::uint16_t>(value), out);
  return 0;
}

// The same text as MP_bin2asc, but it returns the number of bytes written.
PLCLINK_API std::int32_t QorMakeIntelValue(std::int16_t value, char* out) {
  if (out != nullptr) write_low_first_word(static_cast<std::uint16_t>(value), out);
  return kIntelTextSize;
}

// A count of zero or less gives 0 without reading the text.
PLCLINK_API std::int32_t MP_asc_to_bin(const char* text, std::int32_t n) {
  if (n <= 0) return 0;
  const std::size_t limit = std::min(static_cast<std::size_t>(n), kLongestHexNumber);
  return static_cast<std::int32_t>(leading_hex(text_of(text, limit)));
}

// Reads two characters and stops at the first non-hexadecimal one: "1A" gives 26 and "1G" gives 1.
PLCLINK_API std::int32_t MP_error(const char* text) {
  return static_cast<std::int32_t>(leading_hex(text_of(text, kByteChars)));
}

// A count of 0 reads nothing and gives 0.
PLCLINK_API std::uint8_t MP_hex_to_uchar(const char* text, std::uint16_t n) {
  return loose_hex_byte(text_of(text, std::min<std::size_t>(n, kByteChars)));
}

PLCLINK_API std::int32_t QorGetDeviceName(std::int16_t index, char* out) {
  // Every name fits the 12 bytes that callers give it; only the name and
  // its NUL are written.
  if (out != nullptr) std::memcpy(out, port_name(index), std::strlen(port_name(index)) + 1);
  return 0;
}

// A null list returns 0 before any survey. The whole ports array is copied, with slots past
// `count` left at 0, so `list` must hold kComPortCount entries. When no port is found, port 1 is
// reported as the only one and stored in the open record.
PLCLINK_API std::int32_t QorOpenComResearch(OpenRecord* open, std::int32_t list[15]) {
  if (list == nullptr) return 0;
  int ports[kComPortCount] = {};
  int count = survey_com_ports(ports);
  if (count == 0) {
    ports[0] = kFallbackComPort;
    count = 1;
    if (open != nullptr) open->port_number = kFallbackComPort;
  }
  std::copy(std::begin(ports), std::end(ports), list);
  return count;
}

// Gives 0 for null data or for a stuffed length over kStuffedPayloadMax. `data` must have room for
// the stuffed length. The same value goes to *new_length.
PLCLINK_API std::uint32_t AddEscCode(char* data, std::uint32_t length, std::uint32_t* new_length) {
  const auto stuffed = static_cast<std::uint32_t>(add_escapes(data, length));
  if (new_length != nullptr) *new_length = stuffed;
  return stuffed;
}

// The unstuffed length goes only to *new_length. The result is the length passed in, or 0 for null
// data.
PLCLINK_API std::int32_t DeleteEscCode(char* data, std::uint32_t length,
                                       std::uint32_t* new_length) {
  const auto remaining = static_cast<std::uint32_t>(remove_escapes(data, length));
  if (new_length != nullptr) *new_length = remaining;
  return data == nullptr ? 0 : static_cast<std::int32_t>(length);
}

PLCLINK_API std::int32_t CalculateCRC(const char* data, std::uint32_t length) {
  // Null data counts as empty, so the span is never built from a null pointer with a length.
  if (data == nullptr) length = 0;
  return crc16({reinterpret_cast<const std::uint8_t*>(data), length});
}

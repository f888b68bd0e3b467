// Exports of the memory-card commands and their text helpers.
#include "plclink/memory_card.h"

#include <cstdio>

#include "devices/hex_fields.h"
#include "memory_card/card_commands.h"
#include "plclink/codes.h"

using namespace plclink;

namespace {

// A kind is sent as one hex digit, so it must be 0 to kCardKindMost; the unsigned cast makes a
// negative char large, so it fails.
bool fits_kind(char k) { return static_cast<unsigned char>(k) <= kCardKindMost; }

}  // namespace

PLCLINK_API std::int32_t QorIC00(OpenRecord* open, std::int16_t station, std::int32_t value) {
  // The value goes out as exactly seven zero-padded decimal digits, so it must lie in
  // 0..kCardValueMost: 42 becomes "#IC000000042".
  if (open == nullptr || value < 0 || value > kCardValueMost) return kErrBadArgument;
  char command[32];
  std::snprintf(command, sizeof command, "#IC00%07d", value);
  return card_one_frame(*open, station, command);
}

PLCLINK_API std::int32_t QorIC03(OpenRecord* open, std::int16_t station, char k1, std::int32_t a1,
                                 char k2, std::int32_t a2, char k3, std::int32_t a3) {
  char command[48];
  // ic03_text checks every kind and address; any field that does not fit gives kErrBadArgument
  // before anything is sent.
  if (open == nullptr || !ic03_text(k1, a1, k2, a2, k3, a3, command)) return kErrBadArgument;
  return card_one_frame(*open, station, command);
}

PLCLINK_API std::int32_t QorIC04(OpenRecord* open, std::int16_t station,
                                 const unsigned char* name) {
  if (open == nullptr || name == nullptr) return kErrBadArgument;
  char command[48];
  // The name goes out as its hex text, left-justified and blank-padded to 24 characters by %-24s.
  std::snprintf(command, sizeof command, "#IC04%-24s", card_name_text(name).text);
  return card_one_frame(*open, station, command);
}

PLCLINK_API std::int32_t QorIC05(OpenRecord* open, std::int16_t station,
                                 const unsigned char* name1, const unsigned char* name2) {
  if (open == nullptr || name1 == nullptr || name2 == nullptr) return kErrBadArgument;
  char command[64];
  // Each name takes 24 characters, so the frame text is "#IC05" plus 48 characters, within the
  // 64-byte buffer.
  std::snprintf(command, sizeof command, "#IC05%-24s%-24s", card_name_text(name1).text,
                card_name_text(name2).text);
  return card_one_frame(*open, station, command);
}

PLCLINK_API std::int32_t QorIC06(OpenRecord* open, std::int16_t station, const unsigned char* name,
                                 unsigned char* mode, std::int32_t* frames, unsigned char* buffer) {
  if (open == nullptr || name == nullptr) return kErrBadArgument;
  return card_ic06(*open, station, name, mode, frames, buffer);
}

PLCLINK_API std::int32_t QorIC07(OpenRecord* open, std::int16_t station) {
  if (open == nullptr) return kErrBadArgument;
  return card_ic07(*open, station);
}

PLCLINK_API std::int32_t QorIC08(OpenRecord* open, std::int16_t station, std::int32_t first,
                                 std::int32_t second, unsigned char* out) {
  if (open == nullptr) return kErrBadArgument;
  return card_ic08(*open, station, first, second, out);
}

PLCLINK_API std::int32_t QorIC0B(OpenRecord* open, std::int16_t station, unsigned char* digit_a,
                                 std::int32_t* number_a, unsigned char* digit_b,
                                 std::int32_t* number_b, unsigned char* digit_c,
                                 std::int32_t* number_c, std::int32_t* number_d) {
  if (open == nullptr) return kErrBadArgument;
  CardIc0bFields fields{};
  // Outputs are written only when the whole reply decoded. On any failure every caller variable
  // keeps its old value, and a null pointer skips only its own field.
  const int result = card_ic0b(*open, station, fields);
  if (result != kOk) return result;
  if (digit_a != nullptr) *digit_a = fields.digit_a;
  if (number_a != nullptr) *number_a = fields.number_a;
  if (digit_b != nullptr) *digit_b = fields.digit_b;
  if (number_b != nullptr) *number_b = fields.number_b;
  if (digit_c != nullptr) *digit_c = fields.digit_c;
  if (number_c != nullptr) *number_c = fields.number_c;
  if (number_d != nullptr) *number_d = fields.number_d;
  return kOk;
}

PLCLINK_API std::int32_t QorIC0C(OpenRecord* open, std::int16_t station, std::int32_t* first,
                                 std::int32_t* second) {
  if (open == nullptr) return kErrBadArgument;
  CardIc0cFields fields{};
  // As with QorIC0B, both outputs are written only on kOk, and null pointers are skipped.
  const int result = card_ic0c(*open, station, fields);
  if (result != kOk) return result;
  if (first != nullptr) *first = fields.first;
  if (second != nullptr) *second = fields.second;
  return kOk;
}

PLCLINK_API std::int32_t QorIC0E(OpenRecord* open, std::int16_t station, char kind,
                                 const unsigned char* name) {
  if (open == nullptr || name == nullptr || !fits_kind(kind)) return kErrBadArgument;
  char command[48];
  // The kind takes one hex digit right after the code, followed by the 24-character name text.
  std::snprintf(command, sizeof command, "#IC0E%x%-24s", static_cast<unsigned char>(kind),
                card_name_text(name).text);
  return card_one_frame(*open, station, command);
}

PLCLINK_API char* cICSubAscHex(char* destination, const unsigned char* source, std::int32_t n) {
  // A null destination is returned as is, and a null source with n above 0 writes nothing, not
  // even a NUL.
  if (destination == nullptr || (source == nullptr && n > 0)) return destination;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  bool ended = false;
  char* at = destination;
  // Writes two uppercase digits per byte, so destination needs 2n+1 chars. After the first NUL
  // byte every later byte counts as 0, so "AB" with n 3 gives "414200".
  for (std::int32_t i = 0; i < n; ++i) {
    const unsigned char byte = ended ? 0 : source[i];
    ended = ended || byte == 0;
    *at++ = kDigits[byte >> 4];
    *at++ = kDigits[byte & 0xF];
  }
  *at = '\0';
  // The return is the position of the ending NUL, not destination, so calls can be chained.
  return at;
}

PLCLINK_API char* cICSubHexAsc(char* destination, const char* source, std::int32_t n) {
  if (destination == nullptr || source == nullptr) return destination;
  char* at = destination;
  // Only whole pairs are read, so an odd last character is ignored. A pair that decodes to a blank
  // (0x20) ends the text with a NUL in its place, so "414220" gives "AB".
  for (std::int32_t i = 0; i + 1 < n; i += 2) {
    const char pair[2] = {source[i], source[i + 1]};
    const std::uint8_t byte = loose_hex_byte({pair, 2});
    if (byte == ' ') {
      *at++ = '\0';
      break;
    }
    *at++ = static_cast<char>(byte);
  }
  // Points just past the last character written.
  return at;
}

PLCLINK_API std::int32_t iICSubHexToDec(const char* text, std::int16_t n) {
  if (text == nullptr || n < 1) return 0;
  std::uint32_t value = 0;
  bool ended = false;  // nothing is read past the text's end: those count as 0
  // All n positions shift the value, so a text that ends early is still scaled: "1A" with n 4
  // gives 0x1A00, which is 6656. A character that hex_digit rejects counts as 0.
  for (std::int16_t i = 0; i < n; ++i) {
    ended = ended || text[i] == '\0';
    value = value * 16 + (ended ? 0u : static_cast<std::uint32_t>(hex_digit(text[i]).value_or(0)));
  }
  return static_cast<std::int32_t>(value);
}

// Status 1 to kCardStatusLast becomes kCardStatusBase minus the status; 0 and all other values
// pass unchanged.
PLCLINK_API std::int32_t iICErrCode(std::int32_t status) { return card_status_result(status); }

// Memory-card commands ("#IC"): files by a 12-byte name, areas by 24-bit
// addresses, and status queries, each one text frame (QorIC06 several).
//
// A card name goes on the wire as 24 hexadecimal characters (cICSubAscHex).
// Card replies carry the echoed command, a two-digit card status and the
// command's data ("$IC06", status, data from character 7).
//
// Reply rule C (every command): "!" and a code gives the code negated
// (decimal when it begins with a digit, else hexadecimal); "$" with a card
// status other than 0 gives iICErrCode of it; "$" with status 0 gives 0 and
// the data are decoded; anything else -10099.
//
// Every command: -10007 when the task is not open, -10028 for a null record
// or name, or a field that does not fit its width (a kind above 15, an
// address outside 0 to 0xFFFFFF, a value outside 0 to 9999999), found
// before anything is sent; the transport's codes as they are. Outputs are
// written only for a "$" reply that carries them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plclink/export.h"
#include "plclink/records.h"

namespace plclink {

inline constexpr std::size_t kCardNameBytes = 12;
inline constexpr std::size_t kCardNameChars = 2 * kCardNameBytes;

// QorIC06's information buffer: each frame of a file's information (mode 1)
// stores 32 bytes behind the previous frame's; frames beyond the buffer are
// counted but not stored.
inline constexpr std::size_t kCardInfoFrameBytes = 32;
inline constexpr std::size_t kCardInfoBufferBytes = 1024;

}  // namespace plclink

using plclink::OpenRecord;

// "#IC00%07d".
PLCLINK_API std::int32_t QorIC00(OpenRecord* open, std::int16_t station, std::int32_t value);
// "#IC03" and three (kind, address) pairs: one hexadecimal digit and six.
PLCLINK_API std::int32_t QorIC03(OpenRecord* open, std::int16_t station, char k1, std::int32_t a1,
                                 char k2, std::int32_t a2, char k3, std::int32_t a3);
// "#IC04" and a card name: deletes the card file.
PLCLINK_API std::int32_t QorIC04(OpenRecord* open, std::int16_t station, const unsigned char* name);
// "#IC05" and two card names.
PLCLINK_API std::int32_t QorIC05(OpenRecord* open, std::int16_t station,
                                 const unsigned char* name1, const unsigned char* name2);
// "#IC06" and a card name: the file's information over several frames. The
// head frame's mode digit goes into mode; with mode 1 each frame's 32 bytes
// are stored one after the other into buffer (kCardInfoBufferBytes); the
// number of frames into frames. Holds the transaction lock for the
// exchange; each frame is tried once.
PLCLINK_API std::int32_t QorIC06(OpenRecord* open, std::int16_t station, const unsigned char* name,
                                 unsigned char* mode, std::int32_t* frames, unsigned char* buffer);
// "#IC07"; the record's request time-out is 180 s for this exchange.
PLCLINK_API std::int32_t QorIC07(OpenRecord* open, std::int16_t station);
// "#IC08" and two addresses (six hexadecimal digits each); the digit at
// character 7 of the reply into out, also when the card status is not 0.
// -60 for a negative second address, before anything is sent.
PLCLINK_API std::int32_t QorIC08(OpenRecord* open, std::int16_t station, std::int32_t first,
                                 std::int32_t second, unsigned char* out);
// "#IC0B": three digit fields with six-digit numbers, and a fourth number
// (all hexadecimal); every output may be null.
PLCLINK_API std::int32_t QorIC0B(OpenRecord* open, std::int16_t station, unsigned char* digit_a,
                                 std::int32_t* number_a, unsigned char* digit_b,
                                 std::int32_t* number_b, unsigned char* digit_c,
                                 std::int32_t* number_c, std::int32_t* number_d);
// "#IC0C": two seven-digit decimal numbers; either output may be null.
PLCLINK_API std::int32_t QorIC0C(OpenRecord* open, std::int16_t station, std::int32_t* first,
                                 std::int32_t* second);
// "#IC0E", a kind (one hexadecimal digit) and a card name.
PLCLINK_API std::int32_t QorIC0E(OpenRecord* open, std::int16_t station, char kind,
                                 const unsigned char* name);

// Writes the first n bytes of source as 2n upper-case hexadecimal
// characters and a NUL; from the first zero byte on every byte is written
// "00". Returns the position of the NUL.
PLCLINK_API char* cICSubAscHex(char* destination, const unsigned char* source, std::int32_t n);
// Converts the pairs of the first n characters of source into bytes; a byte
// that is a space ends the conversion and is stored as NUL (without a space
// no NUL is written). Returns the position after the last byte written.
PLCLINK_API char* cICSubHexAsc(char* destination, const char* source, std::int32_t n);
// The value of n hexadecimal characters (most significant first; either
// case; any other character counts as 0); 0 for n below 1.
PLCLINK_API std::int32_t iICSubHexToDec(const char* text, std::int16_t n);
// Card status 1 to 27: -10319 - status; any other status unchanged.
PLCLINK_API std::int32_t iICErrCode(std::int32_t status);

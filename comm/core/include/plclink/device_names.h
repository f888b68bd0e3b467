// Device names and data conversions: device kinds and names against the
// PLC capability table, the hexadecimal fields of frames, port names, the
// survey of usable COM ports, ESC stuffing and the CRC of the Ethernet path.
// Device kinds are the DeviceKind values of codes.h.
#pragma once

#include <cstdint>

#include "plclink/export.h"
#include "plclink/records.h"

using plclink::OpenRecord;

// --- Device names of a PLC model (its capability-table entry, else that of
// model code 0; -1 when neither exists or the name is not the model's).
// Bit devices: "X1F" (word 1, bit F), "R9010", "T12". 0 or -1; kind and
// number are written as far as they are known.
PLCLINK_API std::int32_t QorGetDevice(char model, const char* name, std::int16_t* kind,
                                      std::int16_t* number);
// Word devices: "DT100", "WR3", "IX", "I5" (the character after an index
// register's digit is cut off in `name`). 0 or -1.
PLCLINK_API std::int32_t QorGetDeviceWrd(char model, char* name, std::int16_t* kind,
                                         std::int32_t* number);
// The name of a bit or word device into out (at least 16 bytes). 0 or -1.
PLCLINK_API std::int32_t QorPutDevice(char model, char* out, std::int16_t kind,
                                      std::int16_t number);
PLCLINK_API std::int32_t QorPutDeviceWrd(char model, char* out, std::int16_t kind,
                                         std::int32_t number);
// Decimal text to a number; -1 when empty or not all digits.
PLCLINK_API std::int32_t QorSubPG_K_get_num10(const char* text);
// Contact text ("F", "1F", "100") to a contact number; -1 when invalid.
PLCLINK_API std::int16_t QorSubPG_K_get_num16(const char* text);

// --- Names in frames.
// The area letter of a kind and a NUL into out (two bytes); out is left as
// it was for a kind without a letter.
PLCLINK_API std::int32_t MP_area_cnv(std::int16_t kind, std::int16_t* out);
// The device name of monitor and tool frames, short or long form (bank -1:
// none). 0, or -1 for a kind without a name. The station takes no part.
PLCLINK_API std::int32_t MP_name_cnv(std::int16_t station, std::int32_t kind,
                                     std::int32_t number, std::int32_t bank, char* out,
                                     std::int32_t long_form);

// --- Hexadecimal fields.
// Four characters, low byte first ("3412" is 0x1234), into out and returned.
PLCLINK_API std::int16_t MP_asc2bin(const char* text, std::int16_t* out);
PLCLINK_API std::int32_t MP_2asc_to_hexbin(const char* text);
PLCLINK_API std::int32_t QorGetIntelValue(const char* text);
// Four characters, high byte first.
PLCLINK_API std::int32_t MP_Word_HexToBin(const char* text);
// The value as four characters, low byte first, and a NUL (5 bytes).
PLCLINK_API std::int32_t MP_bin2asc(std::int16_t value, char* out);
// The same; returns 5.
PLCLINK_API std::int32_t QorMakeIntelValue(std::int16_t value, char* out);
// The first min(n, length, 20) characters as one hexadecimal number.
PLCLINK_API std::int32_t MP_asc_to_bin(const char* text, std::int32_t n);
// The first two characters as a hexadecimal number.
PLCLINK_API std::int32_t MP_error(const char* text);
// Up to min(n, 2) characters as a byte; no character is refused.
PLCLINK_API std::uint8_t MP_hex_to_uchar(const char* text, std::uint16_t n);

// --- Other services.
// The port name of a manager index ("COM11", "Ethernet", "NOT CONNECT",
// at most 12 bytes with the NUL).
PLCLINK_API std::int32_t QorGetDeviceName(std::int16_t index, char* out);
// The usable COM ports 1 to 15 in rising order into list, and their count.
// With none usable the list holds 1, the record's port number becomes 1 and
// the result is 1.
PLCLINK_API std::int32_t QorOpenComResearch(OpenRecord* open, std::int32_t list[15]);
// ESC stuffing in place; the new length into new_length and returned. A
// payload whose stuffed form would pass 2050 bytes is left unchanged and
// gives 0.
PLCLINK_API std::uint32_t AddEscCode(char* data, std::uint32_t length, std::uint32_t* new_length);
// Removes the stuffing in place (the freed bytes become 0); the new length
// into new_length; returns the input bytes consumed.
PLCLINK_API std::int32_t DeleteEscCode(char* data, std::uint32_t length,
                                       std::uint32_t* new_length);
// CRC-16 (polynomial 0x1021, initial 0xFFFF) of length bytes.
PLCLINK_API std::int32_t CalculateCRC(const char* data, std::uint32_t length);

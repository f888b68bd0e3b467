// Block, program and system-register transfers: byte blocks ("#10" to
// "#13"), the program read ("#RP"), system registers ("#RR0", "#WR0"), the
// "#3D" reads and the device registration ("#28").
//
// Frames: "%" and the station text ("EE" for station 0, "%02d" of any
// other); QorRR, QorWR, Qor3D00 and Qor3D02 start with "<" instead when the
// station's capability flags (from the status read) say that it takes
// extended commands, and continue in "<".
//
// Answers longer than a frame come in parts, which are fetched with the
// start character, the station text and "&"; writes longer than a frame
// go in frames marked with "&" until the last. Qor10, Qor11, QorRR, Qor3D00,
// Qor3D02, Qor28 (three-frame form) and QorWR (more than one frame) hold
// the manager's transaction lock from their first frame to their last, so
// no other task's frame comes between; a caller that holds it already may
// call them (the lock is re-entrant for its task). The record's cancel
// word stops a read between its parts (-10100, the station's answer ended).
//
// Results: 0; -10007 task not open; -10028 argument errors, found before
// anything is sent; -60 a reversed range or a negative count; the PLC's
// code for a "!" reply (decimal when it begins with a digit, else
// hexadecimal: "A3" is -163); -10099 a bad or short reply; -10011 a reply
// that carries more data than was asked for or than the buffer holds (the
// station's answer is ended, nothing is written past the buffer); -10100
// more parts or stopped; -10101 the transaction lock not had in time;
// transport codes as they are. An error in the middle of an exchange stops
// it; what was read so far stays in the buffers.
#pragma once

#include <cstdint>

#include "plclink/export.h"
#include "plclink/records.h"

namespace plclink {

#pragma pack(push, 1)

// One device of Qor28's lists.
struct DeviceRegistrationEntry {
  std::int32_t kind;    // DeviceKind
  std::int32_t number;
  std::int32_t unused;
  std::int32_t bank;    // the second list's file registers: their bank
};
static_assert(sizeof(DeviceRegistrationEntry) == 16);

inline constexpr int kRegistrationFirstMost = 16;
inline constexpr int kRegistrationSecondMost = 3;

// Qor28's lists: a 16-bit count and the entries.
struct FirstRegistrationList {
  std::int16_t count;
  DeviceRegistrationEntry entries[kRegistrationFirstMost];
};
static_assert(sizeof(FirstRegistrationList) == 2 + 16 * kRegistrationFirstMost);

struct SecondRegistrationList {
  std::int16_t count;
  DeviceRegistrationEntry entries[kRegistrationSecondMost];
};
static_assert(sizeof(SecondRegistrationList) == 2 + 16 * kRegistrationSecondMost);

#pragma pack(pop)

// Words of one frame of QorWR: 25 in "%" frames, 507 in "<" frames.
inline constexpr int kSystemRegisterWordsPerFrame = 25;
inline constexpr int kSystemRegisterWordsPerLongFrame = 507;
// Highest system register ("%03d").
inline constexpr int kSystemRegisterLast = 999;
// Highest byte address of Qor10/Qor11 ("%05X") and of Qor12/Qor13 ("%04X").
inline constexpr int kByteAddressLast = 0xFFFFF;
inline constexpr int kShortByteAddressLast = 0xFFFF;
// Highest program address of QorRP_GR ("%05d").
inline constexpr int kProgramAddressLast = 99999;

}  // namespace plclink

using plclink::DeviceRegistrationEntry;
using plclink::FirstRegistrationList;
using plclink::OpenRecord;
using plclink::SecondRegistrationList;

// "#10" first and last (five hexadecimal digits) under the transaction
// lock: the bytes into buffer (room for last - first + 1), their number
// into count (also after an error: the bytes taken so far).
PLCLINK_API std::int32_t Qor10(OpenRecord* open, std::int16_t station, std::int32_t first,
                               std::int32_t last, std::int32_t* count, std::uint8_t* buffer);
// "#11" frames of 48 bytes each, every frame a command of its own with its
// first and last address, under the transaction lock. Reply: "$" 0.
PLCLINK_API std::int32_t Qor11(OpenRecord* open, std::int16_t station, std::int32_t first,
                               std::int32_t count, const std::uint8_t* bytes);
// As Qor10 with "#12" and four-digit addresses, without the lock.
PLCLINK_API std::int32_t Qor12(OpenRecord* open, std::int16_t station, std::int32_t first,
                               std::int32_t last, std::int32_t* count, std::uint8_t* buffer);
// "#13" first and last (four digits), continued: 30 bytes in the first
// frame, 32 in each further one; without the lock.
PLCLINK_API std::int32_t Qor13(OpenRecord* open, std::int16_t station, std::int32_t first,
                               std::int32_t count, const std::uint8_t* bytes);
// "#RP" first and last (five decimal digits), or "#EX00RP" with a route
// other than 0: the words of the first reply frame (at most 28, routed
// 26, and at most last - first + 1) and their number into count. A reply
// with more parts is ended (QorAbort).
PLCLINK_API std::int32_t QorRP_GR(OpenRecord* open, std::int16_t station, std::int8_t route,
                                  std::int32_t first, std::int32_t last, std::int32_t* count,
                                  std::int16_t* words);
// "#RR0" first and first + count - 1 (three decimal digits): count words.
PLCLINK_API std::int32_t QorRR(OpenRecord* open, std::int16_t station, std::int16_t first,
                               std::int16_t count, std::int16_t* words);
// "#WR0" first and last, then the words, continued in frames of 25 words
// ("%") or 507 ("<").
PLCLINK_API std::int32_t QorWR(OpenRecord* open, std::int16_t station, std::int16_t first,
                               std::int16_t count, const std::int16_t* words);
// "#3D00" (station 170 "AA", 255 "FF", 1 to 99 "%02d", any other "EE"):
// three words into the outputs that are given. Nobody answers station 255
// (every station): -10099 (no reply), the outputs untouched.
PLCLINK_API std::int32_t Qor3D00(OpenRecord* open, std::int16_t station, std::int16_t* first,
                                 std::int16_t* second, std::int16_t* third);
// "#3D" and a kind (1 or 2; any other is sent as 1): a number and words
// over as many parts as come. On entry *count is the room of words (the
// words it holds); on success the number and the count of words read are
// stored.
PLCLINK_API std::int32_t Qor3D02(OpenRecord* open, std::int16_t station, std::int8_t kind,
                                 std::int32_t* number, std::int32_t* count, std::int16_t* words);
// "#28": a head of three values (a 0 to 9, b 0 to 9999, c 0 to 999), a
// first list of up to 16 devices (-10025 beyond) and a second of up to 3
// (-10026 beyond). When a file register of the second list has a bank
// above 0, the registration goes in three frames ("#EX002800", "01",
// "02") under the transaction lock. Reply: "$" 0.
PLCLINK_API std::int32_t Qor28(OpenRecord* open, std::int16_t station, std::int16_t a,
                               std::int16_t b, std::int16_t c, const FirstRegistrationList* first,
                               const SecondRegistrationList* second);

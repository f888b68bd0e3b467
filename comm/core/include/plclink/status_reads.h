// The status reads: what a PLC is ("#RT" and the extended "#EX00RTnn"
// reads). QorRT and QorExRT also record, per unit number, the PLC's model
// code and capability flags in the task's TaskBlock; the other commands read
// them to choose their start character and frame sizes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plclink/export.h"
#include "plclink/records.h"

namespace plclink {

#pragma pack(push, 1)

// The decoded status of a PLC, as QorRTov and QorExRT fill it. The fields
// from ext_byte1 on come only with the extended read.
struct PlcStatus {
  std::uint8_t model_code;
  std::uint16_t version;
  std::uint16_t capacity;
  std::uint8_t status1;
  std::uint8_t status2;
  std::uint8_t status3;
  std::uint16_t status_word;
  std::uint8_t ext_byte1;
  std::uint8_t ext_digit;
  std::uint16_t ext_value1;
  std::uint16_t ext_value2;
  std::uint16_t ext_value3;
  std::uint8_t ext_kind;
  std::uint8_t ext_byte2;
  std::int32_t ext_long;
  std::uint16_t ext_word;
};

#pragma pack(pop)

inline constexpr std::size_t kPlcStatusSize = 26;
static_assert(sizeof(PlcStatus) == kPlcStatusSize);
static_assert(offsetof(PlcStatus, version) == 1);
static_assert(offsetof(PlcStatus, capacity) == 3);
static_assert(offsetof(PlcStatus, status1) == 5);
static_assert(offsetof(PlcStatus, status_word) == 8);
static_assert(offsetof(PlcStatus, ext_byte1) == 10);
static_assert(offsetof(PlcStatus, ext_value1) == 12);
static_assert(offsetof(PlcStatus, ext_kind) == 18);
static_assert(offsetof(PlcStatus, ext_long) == 20);
static_assert(offsetof(PlcStatus, ext_word) == 24);

// Capability flags of a unit in the TaskBlock.
inline constexpr std::uint8_t kCapExtendedCommands = 0x01;  // "<" frames and "#EX" commands
inline constexpr std::uint8_t kCapLargeMonitorPages = 0x02; // the table's EXTENTRY
inline constexpr std::uint8_t kCapRepeatRequest = 0x04;     // the table's EXTRETRY

// Characters of the "#RT" reply that QorRT hands out.
inline constexpr std::size_t kRtReplyChars = 25;

}  // namespace plclink

using plclink::OpenRecord;
using plclink::PlcStatus;

// "#RT": the first 25 characters of the reply into out. Records the unit's
// model code and capability flags; for the models that know the extended
// status, the result is that of QorExRT, which then records them.
PLCLINK_API std::int32_t QorRT(OpenRecord* open, std::int16_t station, char* out);
// "#RT", decoded into out (the fields of the basic status only).
PLCLINK_API std::int32_t QorRTov(OpenRecord* open, std::int16_t station, PlcStatus* out);
// "#EX00RT00", decoded into out as far as the reply's length byte says;
// records the unit's model code and capability flags.
PLCLINK_API std::int32_t QorExRT(OpenRecord* open, std::int16_t station, PlcStatus* out);
// "#EX00RTnn" (nn = sub & 0xFF): 4 bytes into out for sub 20, else 5.
PLCLINK_API std::int32_t QorExRT_2021(OpenRecord* open, std::int16_t station, std::int32_t sub,
                                      unsigned char* out);
// Room that `out` of QorExRT_2021H and `text` of QorExRT10 must have: the
// PLC's reply decides how much they receive, and the longest reply a
// manager hands over (2049 characters) gives at most this many bytes,
// the NUL included.
inline constexpr std::size_t kExRtTextRoom = 2041;

// As QorExRT_2021, then the rest of the reply's data as text (with a NUL):
// at most kExRtTextRoom bytes in all.
PLCLINK_API std::int32_t QorExRT_2021H(OpenRecord* open, std::int16_t station, std::int32_t sub,
                                       char* out);
// "#EX00RT22": a four-digit hexadecimal value and a two-digit decimal one.
PLCLINK_API std::int32_t QorExRT_22(OpenRecord* open, std::int16_t station, std::int16_t* a,
                                    std::int16_t* b);
// "#EX00RT01": a count (1 to 9) and that many bytes.
PLCLINK_API std::int32_t QorExRT01(OpenRecord* open, std::int16_t station, std::int16_t* count,
                                   unsigned char* out);
// "#EX00RT10": the reply's data as text (stations 0 "EE", 170 "AA", 255 "FF"),
// at most kExRtTextRoom bytes with the NUL. The text is cleared first over
// its current length (up to kExRtTextRoom). Nobody answers station 255:
// -10099 (no reply), the text untouched.
PLCLINK_API std::int32_t QorExRT10(OpenRecord* open, std::int16_t station, char* text);

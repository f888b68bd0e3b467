// Link configuration and the network units: the route of a linked network
// ("#LC"), the network information and link status reads that go through
// it, the link-unit commands ("#LA", "#L8", "#MH00" to "#MH08", "#4300"),
// the link information reads ("#39", "#EX003400") into a ValueList, and the
// network table reads ("#34", "#EX0034").
//
// Results as in plclink/numbered.h: -10007 task not open, -10028 argument
// errors (found before anything is sent), the PLC's code for "!", -10099
// for a bad or short reply, -10100 when more parts follow, -10101 when the
// transaction lock was not had in time, transport codes as they are.
//
// Station numbers in the "#LC" lists must be below 100 or 170; the lists
// must fit one frame (118 characters with the check code and CR).
#pragma once

#include <cstdint>

#include "plclink/export.h"
#include "plclink/records.h"
#include "plclink/value_list.h"

namespace plclink {

#pragma pack(push, 1)

// One unit of the network information (QorGetNetworkInfo,
// QorHReadLinkStatus).
struct NetUnitEntry {
  std::uint8_t number;   // 1, 2, ... over the units whose kind is not 8; 0 for kind 8
  std::uint8_t kind;
  std::int16_t station;
  std::int16_t index;    // among the units of its kind (kinds 0 and 2; others keep theirs)
};
static_assert(sizeof(NetUnitEntry) == 6);

// One unit of a network table (Qor34, QorEx34, QorEx34_02).
struct NetworkTableEntry {
  std::uint8_t sequence;  // 1, 2, ... over the units whose kind is not 8; 0 for kind 8
  std::uint8_t kind;
  std::uint16_t value;
  // Qor34: the unit's number among those of its kind (kinds 0 and 2; other
  // kinds keep theirs); the extended forms: the reply's second value.
  std::uint16_t second;
};
static_assert(sizeof(NetworkTableEntry) == 6);

#pragma pack(pop)

// The most units a reply's one-byte count can report: the size of the
// callers' entry (and flag) arrays. Only the units a reply carries are
// written, and the count says how many.
inline constexpr int kNetworkUnitsMost = 255;

}  // namespace plclink

using plclink::NetUnitEntry;
using plclink::OpenRecord;
using plclink::NetworkTableEntry;
using plclink::ValueList;

// ---------------------------------------------------------------------------
// Link configuration (route requests, kind 16: the manager sends a task's
// route ahead of its frames whenever the line carries another).

// "#LC", the head a, b, c, d and the count, then the two lists of count
// stations. list[0] is the number of slots of `list`, list[1] a size
// between 2 and 2 * count + 2, list[2..] the stations (first list, then
// second). Station 0 "EE", 170 "AA", 255 "FF". Reply: T; nobody answers
// station 255 (every station), whose route ends with the send's result.
PLCLINK_API std::int32_t QorLC(OpenRecord* open, std::int16_t station, std::int32_t a,
                               std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t count,
                               const std::int32_t* list);
// "#LC" with the head a, b, d (each & 0xFF) and n (at most 7), then
// route1[0..n-1] (each 1 to 99) and route2[0..n-1] (each below 100).
// Station 0, 170, 255 or below 100. Reply: T, or the send's result for
// station 255, as QorLC.
PLCLINK_API std::int32_t QorLC2(OpenRecord* open, std::uint8_t station, std::int32_t a,
                                std::int32_t b, std::int32_t d, std::int32_t unused,
                                std::uint8_t n, const std::uint8_t* route1,
                                const std::uint8_t* route2);
// Under the transaction lock: "#LC" to station 0 (head a, then 3 and 5 for
// a mode other than 0, 0 and 12 for mode 0, and n; then stations[0..2n-1]),
// and, when it succeeded, "#34" to `station`. On success count, value and
// the entries (at most kNetworkUnitsMost); on any error count and value 0.
PLCLINK_API std::int32_t QorGetNetworkInfo(OpenRecord* open, std::int16_t station, std::int32_t a,
                                           std::int32_t mode, std::int32_t n,
                                           const std::int32_t* stations, std::int32_t unused,
                                           NetUnitEntry* out, std::int16_t* count,
                                           std::int16_t* value);
// "#LC" to station 0 (head a, 8, then 5 for a mode other than 0, else 12,
// and count; stations[0..2 count - 1]), then, when it succeeded,
// "#MH000200" to the unit's station (-10028 for station 0): out[0] and
// out[1] from its eight bytes (little-endian), else both 0.
PLCLINK_API std::int32_t QorHReadLinkStatus(OpenRecord* open, std::int16_t station,
                                            std::int32_t a, const NetUnitEntry* unit,
                                            std::int32_t count, std::int32_t mode,
                                            const std::int32_t* stations, std::int32_t out[2]);

// ---------------------------------------------------------------------------
// Link units. QorHLA and QorMH00 take stations 1 to 64 and 170 ("AA");
// the others name the unit "AA" by station 1000 (170 is a station number
// there) and station 0 "EE".

// "#LA" under the transaction lock; the reply text (up to 2050 bytes with
// its NUL) into out. Reply: T.
PLCLINK_API std::int32_t QorHLA(OpenRecord* open, std::int16_t station, char* out);
// "#LA": seven bytes from a "$" reply into out.
PLCLINK_API std::int32_t QorLA(OpenRecord* open, std::int16_t station, std::uint8_t out[7]);
// "#L8" and code & 0xFF. Reply: T.
PLCLINK_API std::int32_t QorL8(OpenRecord* open, std::int16_t station, std::int32_t code);
// "#MH00", a and b; the reply text (up to 2050 bytes) into out. Reply: T.
PLCLINK_API std::int32_t QorMH00(OpenRecord* open, std::int16_t station, std::int32_t a,
                                 std::int32_t b, char* out);
// "#MH00", a & 0xFF and b & 0xFF: n bytes from a "$" reply into out.
PLCLINK_API std::int32_t QorMH00New(OpenRecord* open, std::int16_t station, std::int32_t a,
                                    std::int32_t b, std::uint16_t n, std::uint8_t* out);
// Setting commands. Reply: T.
PLCLINK_API std::int32_t QorMH01(OpenRecord* open, std::int16_t station, std::int32_t a,
                                 std::int32_t b);
PLCLINK_API std::int32_t QorMH02(OpenRecord* open, std::int16_t station, std::int32_t a);
PLCLINK_API std::int32_t QorMH04(OpenRecord* open, std::int16_t station, std::int32_t a);
PLCLINK_API std::int32_t QorMH05(OpenRecord* open, std::int16_t station, std::int32_t a);
PLCLINK_API std::int32_t QorMH07(OpenRecord* open, std::int16_t station, std::int32_t a);
// "#MH06" and a: n bytes from a "$" reply into out.
PLCLINK_API std::int32_t QorMH06(OpenRecord* open, std::int16_t station, std::int32_t a,
                                 std::uint8_t n, std::uint8_t* out);
// "#MH08", first and last (each 0 to 255): last - first + 1 bytes from a
// "$" reply into out (none when that is 0 or less).
PLCLINK_API std::int32_t QorMH08(OpenRecord* open, std::int16_t station, std::int16_t first,
                                 std::int16_t last, std::uint8_t* out);
// "#4300" and the value in eight hexadecimal digits. Reply: T.
PLCLINK_API std::int32_t Qor43(OpenRecord* open, std::int16_t station, std::int32_t value);

// "#39" and the link twice: three values from a "$" reply into the list.
// A full list ends with -10028, the values read so far kept.
PLCLINK_API std::int32_t qor_link_info_read(OpenRecord* open, std::int16_t station,
                                            std::int32_t link, ValueList* list);
// "#EX003400" over as many parts as the unit sends, under the transaction
// lock: the three header values into slots 2, 3 and 4, then per unit three
// values from the fill index on, which must start at 5 or above (-10028
// otherwise, and for a capacity below 7). The record's cancel word stops
// it between parts as in every multi-part read.
PLCLINK_API std::int32_t qor_link_info_readex(OpenRecord* open, std::int16_t station,
                                              std::int32_t unused, ValueList* list);

// ---------------------------------------------------------------------------
// Network tables. On any error the count and the (second) header value
// are 0 and the entries are left as they were.

// "#34" (station 170 "AA"): count, header value, the entries.
PLCLINK_API std::int32_t Qor34(OpenRecord* open, std::int16_t station, NetworkTableEntry* entries,
                               std::uint16_t* count, std::int16_t* header);
// "#EX003400": both header values, count, entries.
PLCLINK_API std::int32_t QorEx34(OpenRecord* open, std::int16_t station,
                                 std::int16_t* first_header, std::uint16_t* count,
                                 std::int16_t* second_header, NetworkTableEntry* entries);
// "#EX0034" and the sub-code: as QorEx34, plus a flag byte per entry (1
// when bit 7 of its second value was set; the bit is cleared).
PLCLINK_API std::int32_t QorEx34_02(OpenRecord* open, std::int16_t station, std::int16_t sub_code,
                                    std::int16_t* first_header, std::uint16_t* count,
                                    std::int16_t* second_header, std::uint8_t* flags,
                                    NetworkTableEntry* entries);

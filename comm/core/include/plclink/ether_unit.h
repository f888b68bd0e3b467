// Commands to an Ethernet unit's own memory and state, always in long
// ("<") frames: abort ("#ETAB"), memory read ("#ETRD") and write
// ("#ETWD"), status read ("#ETRT") and "#FW". Each holds the manager's
// transaction lock around its one exchange (re-entered by a caller that
// holds it already, as the unit data transfers do).
//
// Stations: 0 "EE", 1 to 99 two digits, 170 "AA", 255 "FF"; any other
// gives -10028 before anything is locked or sent. Memory spaces: "M" for
// space 1, "B" for any other. Addresses 0 to 0xFFFFFF (six hexadecimal
// digits).
//
// Replies by rule T (plclink/numbered.h). Every command: -10028 for a null
// record or data buffer, a bad station, an address or count that does not
// fit its field; -10007 when the task is not open; -10101 when the lock is
// not had in time (nothing is sent); the transport's codes as they are.
// Outputs are written only after a successful reply (QorETWD's sent before
// the send). Every output pointer may be null.
//
// Nobody answers a frame to every unit (station 255, "FF"): QorETAB and
// QorETFW end with the send's result; QorETRD, QorETRT and QorETWD, whose
// outputs only an answer carries, end with -10099 (no reply) and leave
// them untouched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plclink/export.h"
#include "plclink/records.h"

namespace plclink {

// A "#ETWD" frame, head and data, stays within this many characters.
inline constexpr std::size_t kEtwdFrameMost = 2045;

}  // namespace plclink

using plclink::OpenRecord;

// Ends the unit's running sequence; no reply is awaited.
PLCLINK_API std::int32_t QorETAB(OpenRecord* open, std::int16_t station);
// Reads the unit's memory from `address`: at most `count` data bytes of the
// reply into buffer, their number into read, the reply's six-digit value
// (the next address; FFFFFF: no more data) into value.
PLCLINK_API std::int32_t QorETRD(OpenRecord* open, std::int16_t station, char space,
                                 std::int32_t address, std::int32_t count, unsigned char* buffer,
                                 std::int32_t* read, std::int32_t* value);
// The unit's status fields (all hexadecimal in the reply).
PLCLINK_API std::int32_t QorETRT(OpenRecord* open, std::int16_t station, unsigned char* s1,
                                 std::int16_t* s2, std::int32_t* s3, std::int32_t* s4, void* unused1,
                                 void* unused2, unsigned char* s5, unsigned char* s6,
                                 void* unused3, void* unused4);
// Writes as many of `count` bytes as one frame carries from `address`; the
// number put in the frame into sent (before the send), the reply's value
// (the next address) into value.
PLCLINK_API std::int32_t QorETWD(OpenRecord* open, std::int16_t station, char space,
                                 std::int32_t address, std::int32_t count,
                                 const unsigned char* data, std::int32_t* sent,
                                 std::int32_t* value);
// "#FW".
PLCLINK_API std::int32_t QorETFW(OpenRecord* open, std::int16_t station);

// Exports that set or read single fields of an OpenRecord, and the class
// of a result code. 16-bit values arrive as 32-bit arguments and are
// truncated, as callers have always passed them.
#pragma once

#include <cstdint>

#include "plclink/export.h"
#include "plclink/records.h"

using plclink::OpenRecord;

// Language code := language; returns the stored value.
PLCLINK_API std::int32_t QorSetLanguage(OpenRecord* record, std::int32_t language);
// Tool code := code, then loads the touch-panel replay table for the tools
// that use it; returns the loader's result.
PLCLINK_API std::int32_t QorSetToolNumber(OpenRecord* record, std::int32_t tool_code);
// Parent window := window; returns it.
PLCLINK_API std::uint32_t QorSetParent(OpenRecord* record, std::uint32_t window);
// Ethernet manager choice := n; returns it.
PLCLINK_API std::int32_t QorSetQorMgrNo(OpenRecord* record, std::int32_t n);
// Port kind := kind; returns it.
PLCLINK_API std::int32_t QorSetQortypeToQortype(OpenRecord* record, std::int32_t port_kind);
// Computer port (COMP_PORT) := port; returns it.
PLCLINK_API std::int32_t QorSetPCPortNoToQortype(OpenRecord* record, std::int32_t port);
// Own station := station; time-out, PLC_STATION and HEADER from the
// server record.
PLCLINK_API std::int32_t QorBeforeServerConnect(OpenRecord* record, std::int32_t station,
                                                const OpenRecord* server_record);
// Hide-progress flag := value; returns it.
PLCLINK_API std::int32_t QorSetProgressBarHideFlag(OpenRecord* record, std::int32_t value);
// 1 when the Ethernet thread flag is set, else 0.
PLCLINK_API std::int32_t QorGetEtherThreadFlag(const OpenRecord* record);
// Phone number (unit name): at most 19 characters and a NUL.
PLCLINK_API std::int32_t QorPutTelNumber(OpenRecord* record, const char* text);
// The unit number a command addresses: PLC_STATION for the main program on
// Ethernet ports, else the station given.
PLCLINK_API std::int32_t QorCheckUnitNo(const OpenRecord* record, std::int32_t station);
// Checks the route fields: 0 (out = 0, 30 or 42) or -1.
PLCLINK_API std::int32_t QorExtCmdCheckComm(const OpenRecord* record, std::int16_t* out);
// Class of a result code: 0, 1, 2, 3, 4 or 99.
PLCLINK_API std::int32_t QorErrClass(std::int32_t code);

// Modem lines: a task on a modem port (port kinds 6 and 7) dials a PLC
// site, hangs up, and asks what the modem has said (an incoming call and
// its caller's number, a connection, a lost carrier); the manager of the
// port does the talking to the modem. The tasks that share one modem line
// agree through their modem bits (kModemWatching and the others in
// blocks.h) on when it may be dropped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plclink/export.h"
#include "plclink/records.h"

namespace plclink {

// The record QorWP10RecCheck fills: the caller's number, every character
// that is not a digit a blank (no terminating NUL).
inline constexpr std::size_t kIncomingCallSize = 20;

}  // namespace plclink

using plclink::OpenRecord;

// Dials `dial` (such as "ATDT0123") on the task's modem line under the
// manager's transaction lock: 0 once the call is up, -10060, -10063 (a call
// is up already), -10054 (cancelled), -10028 (a control character in the
// text) or -10007.
PLCLINK_API std::int32_t QorTelOpen(OpenRecord* record, const char* dial);
// Hangs up the call the task owns, then sends `text` (none or empty:
// nothing): 0, -10064 (not the task's call), -10062, -10067 or -10007.
PLCLINK_API std::int32_t QorTelClose(OpenRecord* record, const char* text);
// What the modem has said since: the length of the text the manager
// stored (0: nothing) or an error; for a positive answer the first
// `length` bytes of it go to `out`. Mode 1 marks the check of an incoming
// call (a ring then answers 0).
PLCLINK_API std::int32_t QorTelAlarm(OpenRecord* record, std::int16_t length, char* out,
                                     std::int32_t mode);
// Waits for an incoming call's caller number (kIncomingCallSize characters
// into `out`; `out` empty without a ring): 0 once a ring has been followed
// by 5 s without another, 2 when the modem says something else (such as
// the connect of the answered call), -10007 or a request's error.
// `caller_flag` not 0 asks the manager for the number.
PLCLINK_API std::int32_t QorWP10RecCheck(OpenRecord* record, std::uint8_t caller_flag, char* out);
// 1 when the modem's latest text says a call is up, else 0.
PLCLINK_API std::int32_t QorTelRecCheck(OpenRecord* record);
// The dial string of the number configured for the record's modem port
// (DIALNO of [MODEMn]) by its dial mode, into `out` (at most 92 characters
// and a NUL): 0, -10070 without a number, -10028 when the number holds
// more than dial characters (0-9 * # , W P T ! @ - blank).
PLCLINK_API std::int32_t QorGetTelNumber(OpenRecord* record, char* out);

// The task's modem bits: 0, or -10007 when the task is not open.
PLCLINK_API std::int32_t QorSetTaskModemFlagChk(OpenRecord* record);  // watches the line
PLCLINK_API std::int32_t QorSetTaskModemFlagOff(OpenRecord* record);  // has let it go
// 1 when another task has asked the watchers to let go.
PLCLINK_API std::int32_t QorTaskChkModemOff(OpenRecord* record);
// A forced drop: consumed (with the let-go bit), 1; otherwise 1 while the
// task has not let go, 0 once it has.
PLCLINK_API std::int32_t QorChkTaskModemFlagOff(OpenRecord* record);
// 1 when the drop was forced.
PLCLINK_API std::int32_t QorChkTaskModemFlagForce(OpenRecord* record);
// Asks every other watching task to let the line go: 1 when there was
// none, else 0.
PLCLINK_API std::int32_t QorModemSetTaskModemOff(OpenRecord* record);
// 1 when no other task still watches without having let go, else 0.
PLCLINK_API std::int32_t QorModemTaskModemFlagChk(OpenRecord* record);
// For every open task: the requests and let-go bits cleared (after the
// drop), or the drop forced on the watchers. The record is not used.
PLCLINK_API std::int32_t QorModemTaskModemFlagClr(OpenRecord* record);
PLCLINK_API std::int32_t QorModemTaskModemFlagForce(OpenRecord* record);

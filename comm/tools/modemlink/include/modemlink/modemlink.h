// modemlink: the modem communication settings dialog of the communication
// settings dialogs. QorModemEntry edits the caller's connection record
// for the modem kind: the COM port of the modem, its dial mode, initial
// command and time-outs, and the destination dialled on that port (kept
// under DIALTITLE and DIALNO), with the destination book at hand.
#pragma once

#include <cstdint>

#include "modemlink/export.h"
#include "plclink/records.h"

// Results of QorModemEntry besides a failed Connect's negative code.
inline constexpr int kModemEntryOk = 1;            // the settings are stored
inline constexpr int kModemEntryCancel = 2;        // nothing more is stored
inline constexpr int kModemEntryOtherKind = 3;     // another network type; see kind_index
inline constexpr int kModemEntryConnected = 10;    // the record is open on the modem port
inline constexpr int kModemEntryDisconnected = 20; // the record was closed
// Modes.
inline constexpr int kModemEntryNormal = 0;     // Disconnect disabled
inline constexpr int kModemEntryConnectedMode = 1;  // only Disconnect, Cancel and Help
inline constexpr int kModemEntryViewOnly = 2;
inline constexpr int kModemEntryKinds = 17;

// Runs the dialog modally over `parent` (a window id of the caller's Qt
// windows, 0 for none) on the caller's QApplication. `help_contexts` and
// `kind_flags` hold `kind_count` (17) entries; `kind_index` gets the kind
// chosen. Without a QApplication nothing is shown or stored and the result
// is 2.
MODEMLINK_API std::int32_t QorModemEntry(plclink::OpenRecord* record, const char* program_key,
                                         std::uint32_t parent, const char* caption,
                                         const char* help_file, const std::int32_t* help_contexts,
                                         std::int32_t reserved, const std::int16_t* kind_flags,
                                         std::int32_t kind_count, std::int32_t* kind_index,
                                         std::int32_t mode);

// The help callback of all later dialogs (called with 10), or none; 0.
MODEMLINK_API std::int32_t SetModemCallHelp(void (*help)(std::int32_t));

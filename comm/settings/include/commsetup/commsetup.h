// commsetup: the dialogs that edit the communication settings of one task
// of a calling program (one OpenRecord) and store them through plclink in
// the communication settings file. Every entry point runs its dialogs
// modally on the caller's thread (on the caller's QApplication) and
// returns when they close. Windows are the window ids of the caller
// (plccmd's WindowId; 0 for none). Texts are 8-bit, in the Japanese code
// page.
#pragma once

#include <cstdint>

#include "commsetup/export.h"
#include "plclink/records.h"

using plclink::OpenRecord;

// Results of the dialog runs.
inline constexpr std::int32_t kCommSetupOk = 1;
inline constexpr std::int32_t kCommSetupCancel = 2;
// Another run is active, no dialog can be made, or (for the station and
// route entry points, not built yet) refused.
inline constexpr std::int32_t kCommSetupBusy = 3;
inline constexpr std::int32_t kCommSetupModemConnected = 10;
inline constexpr std::int32_t kCommSetupModemDisconnected = 20;

// Called by the Help buttons instead of opening the help file: with the
// network kind of the dialog (parameter dialogs) or the dialog's context.
using CommSetupHelpCallback = void (*)(std::int32_t);

// Parameter dialogs. The kind list holds `kind_count` shorts (at most 17
// count), non-zero for each network kind the user may choose.
COMMSETUP_API std::int32_t CreateQorParamSetDlg(std::uint32_t parent, const char* caller_text,
                                                const char* program_key, const char* help_file,
                                                std::int32_t help_context, OpenRecord* record,
                                                std::int16_t write, std::int16_t trial,
                                                const std::int16_t* kinds,
                                                std::int16_t kind_count);
// Stores with QorFileWrite ([SOFTNAME] and the port's keys) when `write`.
COMMSETUP_API std::int32_t QorParamSet(OpenRecord* record, const char* program_key,
                                       std::uint32_t parent, const char* caller_text,
                                       const char* help_file, const std::int32_t* help_contexts,
                                       std::int16_t context_count, const std::int16_t* kinds,
                                       std::int16_t kind_count, std::int16_t* station,
                                       std::int16_t* status, char* route_text,
                                       std::int16_t write, std::int16_t trial);
// As QorParamSet; stores with QorFileWrite02 ([SOFTNAME] untouched).
COMMSETUP_API std::int32_t QorParamSet02(OpenRecord* record, const char* program_key,
                                         std::uint32_t parent, const char* caller_text,
                                         const char* help_file,
                                         const std::int32_t* help_contexts,
                                         std::int16_t context_count, const std::int16_t* kinds,
                                         std::int16_t kind_count, std::int16_t* station,
                                         std::int16_t* status, char* route_text,
                                         std::int16_t write, std::int16_t trial);

// Ethernet defaults into the port part of the record (bytes 104 to 303):
// 0 for a null record, 1 otherwise.
COMMSETUP_API std::int32_t QorIPDEthernetInitial(OpenRecord* record);

// The RUNEL sender station (unit slot 0 to 26, servo axis 1 to 8): 1 on OK
// (the values written back), 0 otherwise.
COMMSETUP_API std::int32_t QorRUNELSet(OpenRecord* record, std::uint32_t parent,
                                       std::int16_t* slot, std::int16_t* axis);

// The help callbacks of the parameter dialogs (handed on to modemlink too)
// and of the station and route dialogs; null removes one. 0.
COMMSETUP_API std::int32_t SetCommDlgCallHelp(CommSetupHelpCallback callback);
COMMSETUP_API std::int32_t SetRouteDlgCallHelp(CommSetupHelpCallback callback);

// Station and route dialogs; until they are built they answer 3 and
// change nothing.
COMMSETUP_API std::int32_t CreateQorCMSetDlg(std::uint32_t parent, const char* caller_text,
                                             const char* program_key, const char* help_file,
                                             std::int32_t help_context, OpenRecord* record,
                                             std::int16_t* station, char* route_text);
COMMSETUP_API std::int32_t HbxOnLine(OpenRecord* record, std::uint32_t parent,
                                     const char* caller_text, const char* program_key,
                                     const char* help_file, std::int32_t help_context,
                                     std::int32_t mode, std::int16_t* unit_station,
                                     char* route_text, std::int32_t* station_map,
                                     std::uint8_t* status);
COMMSETUP_API std::int32_t QorNetworkSet(std::uint32_t parent, const char* caller_text,
                                         const char* program_key, const char* help_file,
                                         std::int32_t help_context, std::int32_t second_context,
                                         OpenRecord* record, std::int16_t* station,
                                         char* route_text, std::int32_t view_only,
                                         std::int32_t second_view);
COMMSETUP_API std::int32_t QorIPUNITRouteSet(OpenRecord* record, std::uint32_t parent,
                                             const char* program_key, const char* caller_text,
                                             std::int32_t view_only, std::int16_t* station,
                                             char* route_text, std::int32_t unused);

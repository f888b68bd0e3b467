// W_Zeror.plc: the modem connection sites of the modem connection editor:
// the head, one general record and up to 64 site entries.
//
// The fields carry the main program's names; the comments give the names
// the modem editor dialevents uses for them. Nothing here may move: the
// CSV export and the main program read these offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settingsfiles/ether_file.h"
#include "settingsfiles/plc_file_header.h"

namespace settingsfiles {

inline constexpr int kModemSites = 64;
inline constexpr int kModemNotifyStations = 65;       // stations 0 to 64
inline constexpr std::size_t kModemPhoneBytes = 20;   // of phone[22]
inline constexpr std::size_t kModemCommentBytes = 40; // of comment[52]

#pragma pack(push, 1)

struct ModemGeneralRecord {
  SettingTrigger connect_all;  // allTrigger
  SettingTrigger interrupt;    // abortTrigger
  SettingTrigger end;          // endTrigger
  std::int16_t request_kind;   // readRegister kind: 9 = DT
  std::int16_t request_number; // readRegister number
  std::int16_t retry_count;
  std::int16_t resend_wait;    // seconds
  std::int16_t call_gap;       // nextWait: seconds between two calls
  std::uint8_t unused[10];     // carried unchanged
};

struct ModemEntryRecord {
  std::int16_t used;
  std::int16_t network;     // netNumber: VOLKA network number
  std::int16_t connection;  // connectionNumber: position + 1, the site's station-selection block
  SettingTrigger once;      // onceTrigger
  SettingTrigger always;    // alwaysTrigger
  std::int16_t time_limit;  // minutes, 0 or less: none
  char phone[22];           // telephone: 20 bytes of text, then a reserved word written 0
  std::int16_t station_flags[kModemNotifyStations];  // notifyStations: stations 0 to 64
  SettingTrigger notify_contact;   // kind 0 L, 1 R, 2 Y
  SettingTrigger notify_event;
  char comment[52];         // 40 bytes of comment, a word written 0, 10 bytes written 0
};

#pragma pack(pop)

static_assert(sizeof(ModemGeneralRecord) == 38);
static_assert(offsetof(ModemGeneralRecord, call_gap) == 26);
static_assert(sizeof(ModemEntryRecord) == 236);
static_assert(offsetof(ModemEntryRecord, time_limit) == 18);
static_assert(offsetof(ModemEntryRecord, phone) == 20);
static_assert(offsetof(ModemEntryRecord, station_flags) == 42);
static_assert(offsetof(ModemEntryRecord, notify_contact) == 172);
static_assert(offsetof(ModemEntryRecord, notify_event) == 178);
static_assert(offsetof(ModemEntryRecord, comment) == 184);

}  // namespace settingsfiles

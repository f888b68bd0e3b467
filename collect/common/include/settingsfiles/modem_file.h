// W_Zeror.plc: the modem connection sites of the modem connection editor:
// the head, one general record and up to 64 site entries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settingsfiles/ether_file.h"
#include "settingsfiles/plc_file_header.h"

namespace settingsfiles {

inline constexpr int kModemSites = 64;

#pragma pack(push, 1)

struct ModemGeneralRecord {
  SettingTrigger connect_all;
  SettingTrigger interrupt;
  SettingTrigger end;
  std::int16_t request_kind;  // 9 = DT
  std::int16_t request_number;
  std::int16_t retry_count;
  std::int16_t resend_wait;   // seconds
  std::int16_t call_gap;      // seconds between two calls
  std::uint8_t unused[10];
};

struct ModemEntryRecord {
  std::int16_t used;
  std::int16_t network;     // VOLKA network number
  std::int16_t connection;  // position + 1: the site's station-selection block
  SettingTrigger once;
  SettingTrigger always;
  std::int16_t time_limit;  // minutes, 0 or less: none
  char phone[22];
  std::int16_t station_flags[65];  // stations 0 to 64
  SettingTrigger notify_contact;
  SettingTrigger notify_event;
  char comment[52];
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

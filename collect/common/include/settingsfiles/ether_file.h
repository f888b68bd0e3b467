// W_Ether.plc: the Ethernet station list of the Ethernet station editor:
// the head, one general record and up to 254 station records.
//
// The fields carry the main program's names; the comments give the names
// the station editor lanevents uses for them. Nothing here may move: the
// CSV export and the main program read these offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settingsfiles/plc_file_header.h"

namespace settingsfiles {

inline constexpr int kEtherStationMax = 254;
inline constexpr int kEtherReceivePorts = 64;
inline constexpr std::size_t kEtherNameBytes = 40;

#pragma pack(push, 1)

// A trigger of an Ethernet or modem setting: flag, DeviceKind, number.
struct SettingTrigger {
  std::int16_t flag;
  std::int16_t kind;
  std::int16_t number;
};

struct EtherGeneralRecord {
  SettingTrigger connect_all;         // AllSetTrig: the all-setting trigger
  SettingTrigger hold;                // AbortTrig: the connection-interrupt trigger
  SettingTrigger cancel;              // EndTrig: the connection-end trigger
  std::int16_t request_kind;          // ReadRegType: 9 = DT
  std::int16_t request_number;        // ReadRegNumber
  std::int16_t retry_count;           // RetryCount, 0..9
  std::int16_t retry_interval;        // ResendWait, seconds 0..999
  std::int16_t max_units;             // SendLines, 0..254
  std::int16_t receive_port_count;    // RecvLines, 0..254
  std::int16_t reception;             // GeneralRecv: 1 on
  std::int16_t informing;             // AbnormalRecv: 1 on
  std::int16_t receive_ports[kEtherReceivePorts];  // RecvPorts: 1025..32767 from the front, 0 empty
  std::uint8_t unused[20];            // Reserved: carried unchanged
};

struct EtherStationRecord {
  std::int16_t used;                 // UseFlag: 1 in use (the list row is ticked)
  char unit_name[kEtherNameBytes];   // PartnerName
  std::uint8_t unused42[2];          // Spare: carried unchanged
  SettingTrigger first_trigger;      // OnceTrig: the one-time trigger
  SettingTrigger second_trigger;     // AlwaysTrig: the constant trigger
  std::int16_t time_limit;           // TimeLimit: minutes, 0 or less none
  std::int16_t connection_type;      // IpunitFlag: reached through an IPUNIT unit
  std::int16_t address_word;         // CommTimeout: seconds
  std::int16_t station;              // PLCNumber: position + 1
  std::int16_t ip[4];                // PartnerIP, in text order
  std::int16_t port;                 // PartnerPort, 1025..32767
  std::int16_t pc_port;              // PCPort: 0 or 1025..32767
  std::int16_t own_station;          // PCNumber, 1..64
  SettingTrigger notify_contact;     // NotifyContact: kind 0 L, 1 R, 2 Y
  SettingTrigger connected_event;    // NotifyEvent
  std::int16_t word90;               // RecvPCNumber, 1..254
  std::int16_t reception_kind;       // PermitEventType: 22 V
  std::int16_t reception_number;     // PermitEventNumber
  std::int16_t reception_time;       // PermitWaitTime: minutes, 0 switches the event on itself
  std::int16_t contact_time;         // ConnectTimeout: seconds
  std::uint8_t unused[14];           // Reserved: carried unchanged
};

#pragma pack(pop)

static_assert(sizeof(SettingTrigger) == 6);
static_assert(sizeof(EtherGeneralRecord) == 182);
static_assert(offsetof(EtherGeneralRecord, request_kind) == 18);
static_assert(offsetof(EtherGeneralRecord, receive_port_count) == 28);
static_assert(offsetof(EtherGeneralRecord, reception) == 30);
static_assert(offsetof(EtherGeneralRecord, informing) == 32);
static_assert(offsetof(EtherGeneralRecord, receive_ports) == 34);
static_assert(offsetof(EtherGeneralRecord, unused) == 162);
static_assert(sizeof(EtherStationRecord) == 114);
static_assert(offsetof(EtherStationRecord, first_trigger) == 44);
static_assert(offsetof(EtherStationRecord, time_limit) == 56);
static_assert(offsetof(EtherStationRecord, station) == 62);
static_assert(offsetof(EtherStationRecord, ip) == 64);
static_assert(offsetof(EtherStationRecord, port) == 72);
static_assert(offsetof(EtherStationRecord, own_station) == 76);
static_assert(offsetof(EtherStationRecord, notify_contact) == 78);
static_assert(offsetof(EtherStationRecord, connected_event) == 84);
static_assert(offsetof(EtherStationRecord, word90) == 90);
static_assert(offsetof(EtherStationRecord, reception_kind) == 92);
static_assert(offsetof(EtherStationRecord, contact_time) == 98);

inline constexpr std::size_t kEtherStationsOffset =
    sizeof(PlcFileHeader) + sizeof(EtherGeneralRecord);
static_assert(kEtherStationsOffset == 192);

}  // namespace settingsfiles

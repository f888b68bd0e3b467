// W_Ether.plc: the Ethernet station list of the Ethernet station editor:
// the head, one general record and up to 254 station records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settingsfiles/plc_file_header.h"

namespace settingsfiles {

inline constexpr int kEtherStationMax = 254;
inline constexpr int kEtherReceivePorts = 64;

#pragma pack(push, 1)

// A trigger of an Ethernet or modem setting: flag, DeviceKind, number.
struct SettingTrigger {
  std::int16_t flag;
  std::int16_t kind;
  std::int16_t number;
};

struct EtherGeneralRecord {
  SettingTrigger connect_all;
  SettingTrigger hold;
  SettingTrigger cancel;
  std::int16_t request_kind;    // 9 = DT
  std::int16_t request_number;
  std::int16_t retry_count;
  std::int16_t retry_interval;  // seconds
  std::int16_t max_units;
  std::int16_t receive_port_count;
  std::int16_t reception;       // 1: on
  std::int16_t informing;       // 1: on
  std::int16_t receive_ports[kEtherReceivePorts];
  std::uint8_t unused[20];
};

struct EtherStationRecord {
  std::int16_t used;  // 1: in use
  char unit_name[40];
  std::uint8_t unused42[2];
  SettingTrigger first_trigger;
  SettingTrigger second_trigger;
  std::int16_t time_limit;  // minutes
  std::int16_t connection_type;
  std::int16_t address_word;
  std::int16_t station;
  std::int16_t ip[4];
  std::int16_t port;
  std::int16_t pc_port;
  std::int16_t own_station;
  SettingTrigger notify_contact;  // kind 0 L, 1 R, 2 Y
  SettingTrigger connected_event;
  std::int16_t word90;
  std::int16_t reception_kind;  // 22 V
  std::int16_t reception_number;
  std::int16_t reception_time;  // minutes
  std::int16_t contact_time;
  std::uint8_t unused[14];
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

// The settings files as a new installation holds them: what an editor
// starts with when its file is missing (or for the records a short file
// does not hold), what the fixture writer puts into a work folder and what
// the settings-file converter creates. Each builder gives the whole file:
// the current head and every record.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "commonlib/device_kind.h"
#include "settingsfiles/ether_file.h"
#include "settingsfiles/event_files.h"
#include "settingsfiles/modem_file.h"
#include "settingsfiles/plc_file_header.h"

namespace settingsfiles {

namespace default_values {
inline constexpr std::int16_t kEventV = commonlib::device_kind::V;      // the main program's events
inline constexpr std::int16_t kRegisterDT = commonlib::device_kind::DT;  // the read register
inline constexpr std::int16_t kContactR = commonlib::device_kind::R;     // the notify contact
inline constexpr std::int16_t kResendWait = 90;      // seconds
inline constexpr std::int16_t kNextWait = 90;        // seconds
inline constexpr std::int16_t kSendLines = 1;
inline constexpr std::int16_t kIpunit = 1;
inline constexpr std::int16_t kCommTimeout = 10;     // seconds
inline constexpr std::int16_t kPartnerPort = 1025;
inline constexpr std::int16_t kPcNumber = 64;
inline constexpr std::int16_t kRecvPcNumber = 63;
inline constexpr std::int16_t kPermitWait = 5;       // minutes
inline constexpr std::int16_t kConnectTimeout = 60;  // seconds
}  // namespace default_values

namespace default_files_detail {
template <typename Record>
void append(std::string& bytes, const Record& record) {
  bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
}
inline std::string head() {
  const PlcFileHeader header = current_header();
  return std::string(header.version, sizeof header.version);
}
// The head, the general record and `count` records, record k from
// `record_of(k)`.
template <typename General, typename RecordOf>
std::string general_and_records(const General& general, int count, RecordOf record_of) {
  std::string bytes = head();
  append(bytes, general);
  for (int k = 0; k < count; ++k) append(bytes, record_of(k));
  return bytes;
}
}  // namespace default_files_detail

// ---------------------------------------------------------------- W_WINEXE.PLC

// An application start of a new installation: off, station 1, triggered by
// M0, reporting through relay R0 of node 1 and event V0, no program.
inline WinExecRecord default_win_exec_record() {
  constexpr std::int16_t kTriggerM = commonlib::device_kind::M;  // the trigger relay
  constexpr std::int16_t kRelayR = commonlib::device_kind::R;    // the report relay
  WinExecRecord record;
  std::memset(&record, 0, sizeof record);
  record.station = 1;
  record.trigger_kind = kTriggerM;
  record.relay_flag = 1;
  record.relay_station = 1;
  record.relay_kind = kRelayR;
  record.event_flag = 1;
  return record;
}

// 58,624 bytes: the head, 100 application starts and 14 zero bytes.
inline std::string default_win_exec_file() {
  std::string bytes = default_files_detail::head();
  for (int k = 0; k < kAppStartCount; ++k) default_files_detail::append(bytes, default_win_exec_record());
  bytes.append(sizeof(WinExecFile::tail), '\0');
  return bytes;
}

// ---------------------------------------------------------------- W_Ether.plc

// The general record: every trigger off on V0, the read register DT0, a
// resend wait of 90 s, one send line, both receptions off, no port.
inline EtherGeneralRecord default_ether_general() {
  using namespace default_values;
  EtherGeneralRecord general;
  std::memset(&general, 0, sizeof general);
  general.connect_all.kind = kEventV;
  general.hold.kind = kEventV;
  general.cancel.kind = kEventV;
  general.request_kind = kRegisterDT;
  general.retry_interval = kResendWait;
  general.max_units = kSendLines;
  return general;
}

// Station `index` (from 0): not used, station number index + 1, both
// triggers on V0, through an IPUNIT unit, port 1025, notify contact R0
// and event V0 on, reception from computer station 63 after V0 within
// 5 minutes.
inline EtherStationRecord default_ether_station(int index) {
  using namespace default_values;
  EtherStationRecord station;
  std::memset(&station, 0, sizeof station);
  station.first_trigger = {1, kEventV, 0};
  station.second_trigger = {1, kEventV, 0};
  station.connection_type = kIpunit;
  station.address_word = kCommTimeout;
  station.station = static_cast<std::int16_t>(index + 1);
  station.port = kPartnerPort;
  station.own_station = kPcNumber;
  station.notify_contact = {1, kContactR, 0};
  station.connected_event = {1, kEventV, 0};
  station.word90 = kRecvPcNumber;
  station.reception_kind = kEventV;
  station.reception_time = kPermitWait;
  station.contact_time = kConnectTimeout;
  return station;
}

// 29,148 bytes: the head, the general record and 254 stations.
inline std::string default_ether_file() {
  return default_files_detail::general_and_records(default_ether_general(), kEtherStationMax,
                                                   default_ether_station);
}

// ---------------------------------------------------------------- W_Zeror.plc

// The general record: every trigger off on V0, the read register DT0, no
// retry, resend and next-call waits of 90 s.
inline ModemGeneralRecord default_modem_general() {
  using namespace default_values;
  ModemGeneralRecord general;
  std::memset(&general, 0, sizeof general);
  general.connect_all.kind = kEventV;
  general.interrupt.kind = kEventV;
  general.end.kind = kEventV;
  general.request_kind = kRegisterDT;
  general.resend_wait = kResendWait;
  general.call_gap = kNextWait;
  return general;
}

// Site `index` (from 0): not used, network and connection index + 1, both
// triggers on V0, no time limit, no telephone, notify contact R0 to no
// station and event V0 on.
inline ModemEntryRecord default_modem_entry(int index) {
  using namespace default_values;
  ModemEntryRecord entry;
  std::memset(&entry, 0, sizeof entry);
  entry.network = static_cast<std::int16_t>(index + 1);
  entry.connection = static_cast<std::int16_t>(index + 1);
  entry.once = {1, kEventV, 0};
  entry.always = {1, kEventV, 0};
  entry.notify_contact = {1, kContactR, 0};
  entry.notify_event = {1, kEventV, 0};
  return entry;
}

// 15,152 bytes: the head, the general record and 64 sites.
inline std::string default_modem_file() {
  return default_files_detail::general_and_records(default_modem_general(), kModemSites,
                                                   default_modem_entry);
}

}  // namespace settingsfiles

// The settings files as a new installation holds them: what an editor
// starts with when its file is missing (or for the records a short file
// does not hold), what the fixture writer puts into a work folder and what
// the settings-file converter creates. Each builder gives the whole file:
// the current head and every record.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "settingsfiles/event_files.h"
#include "settingsfiles/plc_file_header.h"

namespace settingsfiles {

namespace default_files_detail {
template <typename Record>
void append(std::string& bytes, const Record& record) {
  bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
}
inline std::string head() {
  const PlcFileHeader header = current_header();
  return std::string(header.version, sizeof header.version);
}
}  // namespace default_files_detail

// ---------------------------------------------------------------- W_WINEXE.PLC

// An application start of a new installation: off, station 1, triggered by
// M0, reporting through relay R0 of node 1 and event V0, no program.
inline WinExecRecord default_win_exec_record() {
  constexpr std::int16_t kTriggerM = 18;  // DeviceKind of the internal relay
  constexpr std::int16_t kRelayR = 1;     // DeviceKind of the report relay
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

}  // namespace settingsfiles

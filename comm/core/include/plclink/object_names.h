// Names of the shared mappings and kernel objects of the communication
// layer. A numbered object is its prefix followed by the manager index or
// task number in decimal without leading zeros. All of them live in the
// platform's per-user namespace, closed to other users.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace plclink {

// Mappings.
inline constexpr std::string_view kGlobalBlockName = "KELMqornetDatMap";
inline constexpr std::string_view kPlcInfoName = "KELMqornetPlcInfData";
inline constexpr std::string_view kManagerBlockPrefix = "COMMMANAGER";
inline constexpr std::string_view kTaskBlockPrefix = "KELMQORTASK";
inline constexpr std::string_view kTaskLogPrefix = "KELMQORLOGAREA";
inline constexpr std::string_view kDeviceLogPrefix = "KELMQORDEVICELOG";
inline constexpr std::string_view kIpunitPrefix = "KELMQORIPUNIT";
inline constexpr std::string_view kReplayTableName = "KELMsorvanelData";
// Who holds a manager's transaction lock and how long it may stay silent.
inline constexpr std::string_view kLockWatchPrefix = "KELMQORLOCKWATCH";

// Mutexes and events of the library.
inline constexpr std::string_view kStartMutexName = "KELMQORSTART";
inline constexpr std::string_view kSendMutexPrefix = "KELMQORSEND";
inline constexpr std::string_view kLockEventPrefix = "PLCLINK";  // ready signal, then the lock
inline constexpr std::string_view kCloseEventPrefix = "KELMQORDEVICE";
inline constexpr std::string_view kDestListMutexName = "KELMQORMEHTER";
inline constexpr std::string_view kSimulatorEventPrefix = "VELDPLC";  // three digits

// Objects of the manager process.
inline constexpr std::string_view kManagerMutexPrefix = "KELMQORMUTEX";
inline constexpr std::string_view kManagerBusyPrefix = "KELMQORCOMMNO";
inline constexpr std::string_view kManagerTimerPrefix = "KELMTIMERNO";

// The message endpoint a manager publishes (stands for its frame window).
inline constexpr std::string_view kManagerEndpointPrefix = "COMMMANAGER";
inline constexpr std::string_view kManagerEndpointClass = "Qornet Manager";

// prefix + number ("%s%d").
inline std::string numbered_name(std::string_view prefix, int number) {
  std::string name(prefix);
  name += std::to_string(number);
  return name;
}

// The simulator's event uses three digits ("%03d").
inline std::string simulator_event_name(int slot) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", slot);
  return std::string(kSimulatorEventPrefix) + digits;
}

}  // namespace plclink

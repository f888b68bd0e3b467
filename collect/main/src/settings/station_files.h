// The settings files start-up cannot do without: the device table
// W_vDevInfo.ini of the program folder, the station selection W_PCUNIT.PLC
// and the relay link settings W_RELAY.PLC of the work folder. Each parser
// takes the file's bytes and gives values or a code.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plctools/records.h"

namespace tavro {

// ------------------------------------------------------------ device table

struct DeviceName {
  char name[10]{};
  std::int16_t code = -1;
  std::int16_t max = -1;
};

enum class DeviceTableError { none, no_words, bad_entry };

struct DeviceTable {
  DeviceTableError error = DeviceTableError::none;
  std::vector<DeviceName> names;
};

DeviceTable read_device_table(const std::filesystem::path& program_folder);

// --------------------------------------------------------- station selection

inline constexpr int kPcUnitMissing = -1;
inline constexpr int kPcUnitUnreadable = -2;
inline constexpr int kPcUnitVersion = -3;
inline constexpr int kModemSites = 64;

using StationFlags = std::array<std::int16_t, plctools::kStations>;

struct StationSelection {
  int code = 0;
  StationFlags selected{};  // stations 0 to 99
  std::string file_version;  // for the version error
};

// Block `block` of W_PCUNIT.PLC (`file`: its bytes, nullopt when missing).
StationSelection parse_station_selection(const std::optional<std::string>& file, int block);

// ------------------------------------------------------------ relay settings

inline constexpr int kRelayMissing = -1;
inline constexpr int kRelayUnreadable = -2;
inline constexpr int kRelayVersion = -3;
inline constexpr int kRelayNoSet = -4;

struct RelayTable {
  int code = 0;
  int rows = 0;
  // Rows of five words: node, area, first word, words, running sum; the
  // row after the last holds -1 first when there are fewer than 600.
  std::vector<std::int16_t> table;
  std::string file_version;
};

RelayTable parse_relay_settings(const std::optional<std::string>& file, int set);

// The file's bytes; nullopt when it cannot be opened.
std::optional<std::string> read_whole_file(const std::filesystem::path& file);

}  // namespace tavro

// Reading a port's communication settings into an OpenRecord.
//
// The full form is what the task start uses: per-program Ethernet and route
// sections ([IPUNIT_<key>], [THROUGH_..._<key>]) and the THREAD key. The
// legacy form, kept for older callers, names its Ethernet section after
// the calling tool and reads no routes and no THREAD.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "plclink/own_address.h"
#include "plclink/records.h"

namespace plclink {

enum class SettingsDialect { full, legacy };

// Fills the record's open data for `code` (checked first) from `file`.
// 0, or -10051 when the file cannot be read (the record's fields are then
// not to be trusted). The result is also stored in the record.
int read_port_settings(OpenRecord& record, const std::filesystem::path& file, int code,
                       std::string_view key, SettingsDialect dialect);

// Sections of the settings file.
std::string ethernet_section(std::string_view key);         // IPUNIT_<key>, or IPUNIT
std::string legacy_ethernet_section(int tool_code);        // by tool kind
std::string autoset_section(std::string_view key);          // AUTOSET_<key>, or AUTOSET
std::string numbered_section(std::string_view prefix, int n);  // COM3, MODEM2, POS_COM1

inline constexpr std::string_view kSectionSoftName = "SOFTNAME";
inline constexpr std::string_view kSectionEthernet = "IPUNIT";
inline constexpr std::string_view kSectionAutoSet = "AUTOSET";
inline constexpr std::string_view kSectionCom = "COM";
inline constexpr std::string_view kSectionPosCom = "POS_COM";
inline constexpr std::string_view kSectionModem = "MODEM";
inline constexpr std::string_view kSectionBoardH = "H0";
inline constexpr std::string_view kSectionBoardP = "P0";
inline constexpr std::string_view kSectionUsb = "USB-DV";
inline constexpr std::string_view kSectionInterval = "INTERVAL";
inline constexpr std::string_view kSectionThroughSerial = "THROUGH_RS232C_";
inline constexpr std::string_view kSectionThroughEthernet = "THROUGH_ETHERNET_";

}  // namespace plclink

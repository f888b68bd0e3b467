#include "records/plc_info_table.h"

#include <array>
#include <cstdio>
#include <string>

#include "platform/profile.h"

namespace plclink {
namespace {

constexpr std::string_view kPlcSection = "PLC";
constexpr int kDefaultModelCode = 64;
constexpr int kNoArea = -1;
constexpr std::size_t kSectionNameChars = 20;

constexpr std::array<std::string_view, 22> kDeviceKeys = {
    "X",  "Y",  "R",  "L",  "T",  "C",  "P",  "E",  "IX",  "WX", "WY",
    "WR", "WL", "SV", "EV", "DT", "SDS", "SD", "FL", "LD", "SRS", "SR"};

}  // namespace

int plc_table_entry_count(const std::filesystem::path& file) {
  if (file.empty()) return 1;
  const int count = platform::profile::get_int(file, kPlcSection, "ENTRYPLC", 1);
  // A table of no entries cannot be mapped; such a file still gets one
  // entry of defaults rather than failing every program that loads us.
  return count < 1 ? 1 : count;
}

void read_plc_table(const std::filesystem::path& file, std::span<PlcInfoEntry> entries) {
  namespace profile = platform::profile;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    PlcInfoEntry entry{};
    std::string section;
    if (!file.empty()) {
      char key[16];
      std::snprintf(key, sizeof key, "PLC%02zu", i + 1);
      section = profile::get_string(file, kPlcSection, key, "", kSectionNameChars);
    }
    auto read = [&](std::string_view key, int fallback) {
      if (file.empty() || section.empty()) return fallback;
      return profile::get_int(file, section, key, fallback);
    };
    entry.code = static_cast<std::uint8_t>(read("CODE", kDefaultModelCode));
    entry.ext_cmd = static_cast<std::uint8_t>(read("EXTCMD", 0));
    entry.ext_entry = read("EXTENTRY", 0) != 0 ? 1 : 0;
    entry.ext_retry = read("EXTRETRY", 0) != 0 ? 1 : 0;
    for (std::size_t d = 0; d < kDeviceKeys.size(); ++d) {
      entry.device_max[d] = read(kDeviceKeys[d], kNoArea);
    }
    entry.wsrs = read("WSRS", kNoArea);
    entry.wsr = read("WSR", kNoArea);
    entries[i] = entry;
  }
}

}  // namespace plclink

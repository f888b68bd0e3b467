/*
 * Builds the PLC capability table from a profile snapshot. The [PLC] section gives the entry count
 * (ENTRYPLC) and, under keys PLC01, PLC02 and so on, the name of each entry's own section. Every
 * field of an entry is read from that section, with a default when the section or the key is
 * missing. parse_plc_table starts from text in memory and read_plc_table from a file. Both pass
 * the snapshot to table_of, which builds the table.
 */
#include "records/plc_info_table.h"

#include <algorithm>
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

// The order is the index into device_max: entry.device_max[0] is "X" and entry.device_max[21] is
// "SR".
constexpr std::array<std::string_view, 22> kDeviceKeys = {
    "X",  "Y",  "R",  "L",  "T",  "C",  "P",  "E",  "IX",  "WX", "WY",
    "WR", "WL", "SV", "EV", "DT", "SDS", "SD", "FL", "LD", "SRS", "SR"};

}  // namespace

namespace {

std::vector<PlcInfoEntry> table_of(const platform::profile::Snapshot* contents) {
  // A null snapshot counts as one declared entry, which makes a single entry of defaults.
  const int declared =
      contents == nullptr ? 1 : contents->get_int(kPlcSection, "ENTRYPLC", 1);
  // A table of no entries cannot be mapped; such a file still gets one
  // entry of defaults rather than failing every program that loads us.
  const int count = std::clamp(declared, 1, kPlcTableMaxEntries);
  std::vector<PlcInfoEntry> entries(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    PlcInfoEntry entry{};
    std::string section;
    if (contents != nullptr) {
      char key[32];
      // Entry index 0 reads key "PLC01" and index 9 reads "PLC10".
      std::snprintf(key, sizeof key, "PLC%02zu", i + 1);
      section = contents->get_string(kPlcSection, key, "", kSectionNameChars);
    }
    auto read = [&](std::string_view key, int fallback) {
      // Without a section name, every field of this entry keeps its default.
      if (section.empty()) return fallback;
      return contents->get_int(section, key, fallback);
    };
    // Values above 255 are cut to their low byte.
    entry.code = static_cast<std::uint8_t>(read("CODE", kDefaultModelCode));
    entry.ext_cmd = static_cast<std::uint8_t>(read("EXTCMD", 0));
    // Any nonzero value is stored as 1.
    entry.ext_entry = read("EXTENTRY", 0) != 0 ? 1 : 0;
    entry.ext_retry = read("EXTRETRY", 0) != 0 ? 1 : 0;
    for (std::size_t d = 0; d < kDeviceKeys.size(); ++d) {
      entry.device_max[d] = read(kDeviceKeys[d], kNoArea);
    }
    entry.wsrs = read("WSRS", kNoArea);
    entry.wsr = read("WSR", kNoArea);
    entries[i] = entry;
  }
  return entries;
}

}  // namespace

std::vector<PlcInfoEntry> parse_plc_table(std::string_view text) {
  const auto contents = platform::profile::Snapshot::parse(text);
  return table_of(&contents);
}

std::vector<PlcInfoEntry> read_plc_table(const std::filesystem::path& file) {
  // An empty path skips loading and returns one entry of defaults.
  if (file.empty()) return table_of(nullptr);
  const auto contents = platform::profile::Snapshot::load(file);
  return table_of(&contents);
}

}  // namespace plclink

/*
 * Reads the settings files start-up needs: the device table from an INI, and the station selection
 * and relay files from bytes that read_whole_file supplies. Both byte parsers check in the same
 * order: the file is present, holds a head, carries the expected version, and holds the block
 * asked for. The first check that fails sets a negative code and returns; on a version error
 * file_version keeps the version as written.
 */
#include "settings/station_files.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/folders.h"
#include "platform/profile.h"
#include "settings/record_bytes.h"
#include "settingsfiles/file_names.h"
#include "settingsfiles/plc_file_header.h"
#include "settingsfiles/relay_file.h"
#include "settingsfiles/station_selection_file.h"

namespace tavro {

namespace fs = std::filesystem;
using platform::profile::Snapshot;

namespace {

// One less than DeviceName::name holds, so the zero-filled last byte always ends the name.
constexpr std::size_t kDeviceNameChars = 9;

std::string version_of(std::string_view head) {
  std::string version(head.substr(0, settingsfiles::kVersionChars));
  // Cut at the first NUL, so a zero-padded version shows without its padding.
  return version.substr(0, version.find('\0'));
}

// An exact byte compare of the version field; a head shorter than the field never matches.
bool version_matches(std::string_view head) {
  return head.size() >= settingsfiles::kVersionChars &&
         head.compare(0, settingsfiles::kVersionChars, settingsfiles::kFileVersion) == 0;
}


}  // namespace

std::optional<std::string> read_whole_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // Every byte of the file, zeros included.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

DeviceTable read_device_table(const fs::path& program_folder) {
  DeviceTable table;
  const Snapshot ini = Snapshot::load(platform::resolve_file_ci(program_folder, "W_vDevInfo.ini"));
  const int count = ini.get_int("AllDevice", "wordcnt", 0);
  // A count of 0 or below gives no_words and no names.
  if (count <= 0) {
    table.error = DeviceTableError::no_words;
    return table;
  }
  table.names.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string key = "word" + std::to_string(i);
    DeviceName& entry = table.names[static_cast<std::size_t>(i)];
    const std::string name = ini.get_string("AllDevice", key, "", kDeviceNameChars);
    std::memcpy(entry.name, name.data(), std::min(name.size(), kDeviceNameChars));
    entry.code = static_cast<std::int16_t>(ini.get_int("DeviceCode", key, -1));
    // DeviceMax is keyed by the device name just read, not by "wordN".
    entry.max = static_cast<std::int16_t>(ini.get_int("DeviceMax", name, -1));
    // The first entry missing its code or max stops the read; the names are already sized, so the
    // entries after it keep -1.
    if (entry.code < 0 || entry.max < 0) {
      table.error = DeviceTableError::bad_entry;
      return table;
    }
  }
  return table;
}

StationSelection parse_station_selection(const std::optional<std::string>& file, int block) {
  using namespace settingsfiles;
  StationSelection s;
  if (!file) {
    s.code = kPcUnitMissing;
    return s;
  }
  if (file->size() < sizeof(StationSelectionHead)) {
    s.code = kPcUnitUnreadable;
    return s;
  }
  if (!version_matches(*file)) {
    s.code = kPcUnitVersion;
    s.file_version = version_of(*file);
    return s;
  }
  const std::size_t at = station_block_offset(block);
  if (file->size() < at + sizeof(StationSelectionBlock)) {
    s.code = kPcUnitUnreadable;
    return s;
  }
  const auto b = load_record<StationSelectionBlock>(*file, at);
  for (int i = 0; i < kSelectableStations; ++i) {
    // Any nonzero byte counts as selected and is stored as 1.
    if (b.selected[i] != 0) s.selected[static_cast<std::size_t>(i)] = 1;
  }
  return s;
}

RelayTable parse_relay_settings(const std::optional<std::string>& file, int set) {
  using namespace settingsfiles;
  RelayTable r;
  if (!file) {
    r.code = kRelayMissing;
    return r;
  }
  if (file->size() < sizeof(RelayFileHead)) {
    r.code = kRelayUnreadable;
    return r;
  }
  if (!version_matches(*file)) {
    r.code = kRelayVersion;
    r.file_version = version_of(*file);
    return r;
  }
  const auto head = load_record<RelayFileHead>(*file, 0);
  // Sets are numbered from 0 below their count; set 0 is read whatever the
  // count says.
  if (set != 0 && head.set_count <= set) {
    r.code = kRelayNoSet;
    return r;
  }
  const std::size_t at = relay_set_offset(set);
  if (file->size() < at + kRelaySetSize) {
    r.code = kRelayUnreadable;
    return r;
  }
  r.table.assign(static_cast<std::size_t>(kRelayEntries) * plctools::kRelayRowWords, 0);
  int sum = 0;
  for (int i = 0; i < kRelayEntries; ++i) {
    const auto e = load_record<RelayEntry>(*file, at + static_cast<std::size_t>(i) * sizeof(RelayEntry));
    // Entries not to execute leave no row, so the rows stay packed from row 0.
    if (e.execute == 0) continue;
    sum += e.word_count;
    std::int16_t* row = &r.table[static_cast<std::size_t>(r.rows) * plctools::kRelayRowWords];
    row[0] = e.node;
    row[1] = e.area;
    row[2] = e.first_word;
    row[3] = e.word_count;
    // Running total of the words so far: counts 4 and 10 give sums 4 and 14.
    row[4] = static_cast<std::int16_t>(sum);
    ++r.rows;
  }
  // With 600 rows the table is full and holds no end mark.
  if (r.rows < kRelayEntries) r.table[static_cast<std::size_t>(r.rows) * plctools::kRelayRowWords] = -1;
  return r;
}

}  // namespace tavro

/*
 * Turns the raw bytes of the Ethernet station file and of the data-logger file into the lists the
 * unit connections use. Each parser reports a failure as an error code instead of a list.
 * server_ether_list recasts a parsed data-logger list as an Ethernet list built from
 * server_unit_record records, so the server mode can feed the same station list shape. The lookups
 * by number or index read the parsed data-logger list. Records are read with load_record at
 * offsets computed from fixed record sizes, and only the leading bytes the program keeps are
 * copied.
 */
#include "units/unit_lists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "settings/record_bytes.h"
#include "settingsfiles/plc_file_header.h"

namespace tavro {

namespace sf = settingsfiles;

std::string ip_sort_text(const sf::EtherStationRecord& station) {
  char text[64];
  std::snprintf(text, sizeof text, "%03d.%03d.%03d.%03d", station.ip[0], station.ip[1], station.ip[2],
                station.ip[3]);
  return text;
}

std::string ip_text(const sf::EtherStationRecord& station) {
  char text[64];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", station.ip[0], station.ip[1], station.ip[2], station.ip[3]);
  return text;
}

// The checks run in order: a missing file, then a file shorter than the header, then a version
// mismatch (its version text is kept for the box), then a file too short to reach the station
// records. Each failure sets its error and returns with no stations.
EtherList parse_ether_list(const std::optional<std::string>& file) {
  EtherList list;
  if (!file) {
    list.error = ether_error::kMissing;
    return list;
  }
  const std::string& bytes = *file;
  if (bytes.size() < sizeof(sf::PlcFileHeader)) {
    list.error = ether_error::kUnreadable;
    return list;
  }
  const std::span<const char> head(bytes.data(), sizeof(sf::PlcFileHeader));
  if (!sf::version_matches(head)) {
    list.error = ether_error::kVersion;
    list.file_version = sf::version_text(head);
    return list;
  }
  if (bytes.size() < sf::kEtherStationsOffset) {
    list.error = ether_error::kUnreadable;
    return list;
  }
  // Only the first kEtherGeneralKept bytes after the header reach the general record; the rest of
  // it stays value-initialised.
  std::memcpy(&list.general, bytes.data() + sizeof(sf::PlcFileHeader), kEtherGeneralKept);
  // Slots are read at a fixed stride up to kEtherStationMax. A slot cut off by the end of the file
  // is an error among the first kEtherStationsRequired and clears the stations already taken;
  // after them it simply ends the list.
  for (int i = 0; i < sf::kEtherStationMax; ++i) {
    const std::size_t at = sf::kEtherStationsOffset + static_cast<std::size_t>(i) * sizeof(sf::EtherStationRecord);
    if (bytes.size() < at + sizeof(sf::EtherStationRecord)) {
      if (i < kEtherStationsRequired) {
        list.error = ether_error::kUnreadable;
        list.stations.clear();
        return list;
      }
      break;
    }
    const auto record = load_record<sf::EtherStationRecord>(bytes, at);
    // Any used value other than 1 skips the slot.
    if (record.used != 1) continue;
    // Only the kept byte range is copied into a zeroed record, so bytes outside it are zero
    // whatever the file held.
    sf::EtherStationRecord kept{};
    std::memcpy(reinterpret_cast<char*>(&kept) + kEtherStationKeptFrom,
                reinterpret_cast<const char*>(&record) + kEtherStationKeptFrom,
                kEtherStationKeptTo - kEtherStationKeptFrom);
    list.stations.push_back(kept);
  }
  // Whatever the number of stations, the list is in address order.
  std::stable_sort(list.stations.begin(), list.stations.end(),
                   [](const sf::EtherStationRecord& a, const sf::EtherStationRecord& b) {
                     // stable_sort keeps file order among stations whose address texts are equal.
                     return ip_sort_text(a) < ip_sort_text(b);
                   });
  return list;
}

DataLoggerList parse_datalogger_list(const std::optional<std::string>& file) {
  DataLoggerList list;
  if (!file) {
    list.error = datalogger_error::kMissing;
    return list;
  }
  const std::string& bytes = *file;
  if (bytes.size() < sizeof(sf::DataLoggerHead)) {
    list.error = datalogger_error::kUnreadable;
    return list;
  }
  const auto head = load_record<sf::DataLoggerHead>(bytes, 0);
  // The version is looked at after the mark: a file of another version
  // gets the version box whatever its mark.
  if (std::memcmp(head.mark, "PLC", sizeof head.mark) != 0) list.error = datalogger_error::kMark;
  if (std::memcmp(head.version, sf::kFileVersion, sizeof head.version) != 0) {
    list.error = datalogger_error::kVersion;
    list.file_version = sf::version_text(std::span<const char>(head.version, sizeof head.version));
  }
  // The limit is checked only when the mark and version passed, so a bad head never reports
  // kLimit.
  if (list.error == datalogger_error::kNone && head.limit > sf::kDataLoggerLimit) {
    list.error = datalogger_error::kLimit;
  }
  if (list.error != datalogger_error::kNone) return list;
  // The general record follows the head directly, and the unit records follow the general record
  // at a fixed stride.
  const std::size_t general_at = sizeof(sf::DataLoggerHead);
  if (bytes.size() < general_at + sizeof(sf::DataLoggerGeneral)) {
    list.error = datalogger_error::kUnreadable;
    return list;
  }
  list.general = load_record<sf::DataLoggerGeneralRecord>(bytes, general_at);
  const std::size_t units_at = general_at + sizeof(sf::DataLoggerGeneral);
  // A unit_count of zero or less runs no iterations and gives an empty list without error.
  for (int i = 0; i < head.unit_count; ++i) {
    const std::size_t at = units_at + static_cast<std::size_t>(i) * sizeof(sf::DataLoggerUnit);
    // A record cut off by the end of the file is left out, like the ones
    // after it.
    if (bytes.size() < at + sizeof(sf::DataLoggerUnit)) break;
    const auto unit = load_record<sf::DataLoggerUnitRecord>(bytes, at);
    // Unused records are skipped but still take their place in the stride.
    if (unit.used == 1) list.units.push_back(unit);
  }
  return list;
}

namespace {

constexpr std::int16_t kEventDevice = 22;  // V
constexpr std::int16_t kServerConnectionType = 2;
// The computer's station number on a unit's network, as the station
// editor gives a new station.
constexpr std::int16_t kServerOwnStation = 64;

// Any flag other than 1 gives an off trigger; the number is kept either way.
sf::SettingTrigger trigger(std::uint8_t flag, std::int16_t number) {
  return sf::SettingTrigger{static_cast<std::int16_t>(flag == 1 ? 1 : 0), kEventDevice, number};
}

}  // namespace

// The IP address is never set here and stays zero. The notify contact is filled only when
// contact_flag is 1; otherwise it stays zero like the other unset fields.
sf::EtherStationRecord server_unit_record(const sf::DataLoggerUnitRecord& unit) {
  sf::EtherStationRecord record{};
  record.used = 1;
  static_assert(sizeof record.unit_name == sizeof unit.name);
  std::memcpy(record.unit_name, unit.name, sizeof record.unit_name);
  record.first_trigger = trigger(unit.first_flag, unit.first_event);
  record.second_trigger = trigger(unit.second_flag, unit.second_event);
  record.time_limit = unit.settings[sf::kDataLoggerTimeLimit];
  record.connection_type = kServerConnectionType;
  record.address_word = unit.settings[sf::kDataLoggerAddressWord];
  record.station = unit.unit;
  record.port = unit.port;
  record.own_station = kServerOwnStation;
  if (unit.contact_flag == 1) record.notify_contact = {1, unit.contact_kind, unit.contact_number};
  record.connected_event = trigger(unit.third_flag, unit.third_event);
  record.contact_time = unit.settings[sf::kDataLoggerContactTime];
  return record;
}

// Only the general fields assigned below are filled; the rest of the general record stays zero.
EtherList server_ether_list(const DataLoggerList& list) {
  EtherList ether;
  const sf::DataLoggerGeneralRecord& g = list.general;
  ether.general.connect_all = trigger(g.events[sf::kDataLoggerConnectAllEvent].flag,
                                      g.events[sf::kDataLoggerConnectAllEvent].number);
  ether.general.hold = trigger(g.events[sf::kDataLoggerHoldEvent].flag, g.events[sf::kDataLoggerHoldEvent].number);
  ether.general.cancel = trigger(g.events[sf::kDataLoggerCancelEvent].flag, g.events[sf::kDataLoggerCancelEvent].number);
  ether.general.retry_interval = g.settings11[sf::kDataLoggerRetryInterval];
  ether.general.max_units = g.settings11[sf::kDataLoggerMaxUnits];
  ether.general.receive_port_count = g.list_count;
  ether.general.reception = g.reception;
  ether.general.informing = g.informing;
  // One record per unit number that can be a station: a number listed
  // twice is served by its first record, like the lookup of a unit by
  // number.
  for (const sf::DataLoggerUnitRecord& unit : list.units) {
    if (ether.stations.size() >= static_cast<std::size_t>(sf::kEtherStationMax)) break;
    if (unit.unit < 1 || unit.unit > sf::kEtherStationMax) continue;
    // Example: units numbered 3, 3 and 70 give one record, built from the first unit 3, since 70
    // is outside 1..kEtherStationMax.
    const bool listed = std::any_of(ether.stations.begin(), ether.stations.end(),
                                    [&](const sf::EtherStationRecord& s) { return s.station == unit.unit; });
    if (!listed) ether.stations.push_back(server_unit_record(unit));
  }
  return ether;
}

// A linear search in file order, so the earliest record with the number wins; the list holds only
// records marked used.
std::optional<sf::DataLoggerUnitRecord> find_datalogger_unit(const DataLoggerList& list, int number) {
  for (const sf::DataLoggerUnitRecord& unit : list.units) {
    if (unit.unit == number) return unit;
  }
  return std::nullopt;
}

sf::DataLoggerUnitRecord datalogger_unit_at(const DataLoggerList& list, int index) {
  // A negative or too-large index returns a value-initialised record rather than failing.
  if (index < 0 || static_cast<std::size_t>(index) >= list.units.size()) return sf::DataLoggerUnitRecord{};
  return list.units[static_cast<std::size_t>(index)];
}

}  // namespace tavro

#include "units/unit_lists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "settingsfiles/plc_file_header.h"

namespace tavro {

namespace sf = settingsfiles;

namespace {

template <typename T>
T load(const std::string& bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

}  // namespace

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
  std::memcpy(&list.general, bytes.data() + sizeof(sf::PlcFileHeader), kEtherGeneralKept);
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
    const auto record = load<sf::EtherStationRecord>(bytes, at);
    if (record.used != 1) continue;
    sf::EtherStationRecord kept{};
    std::memcpy(reinterpret_cast<char*>(&kept) + kEtherStationKeptFrom,
                reinterpret_cast<const char*>(&record) + kEtherStationKeptFrom,
                kEtherStationKeptTo - kEtherStationKeptFrom);
    list.stations.push_back(kept);
  }
  // Whatever the number of stations, the list is in address order.
  std::stable_sort(list.stations.begin(), list.stations.end(),
                   [](const sf::EtherStationRecord& a, const sf::EtherStationRecord& b) {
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
  const auto head = load<sf::DataLoggerHead>(bytes, 0);
  // The version is looked at after the mark: a file of another version
  // gets the version box whatever its mark.
  if (std::memcmp(head.mark, "PLC", sizeof head.mark) != 0) list.error = datalogger_error::kMark;
  if (std::memcmp(head.version, sf::kFileVersion, sizeof head.version) != 0) {
    list.error = datalogger_error::kVersion;
    list.file_version = sf::version_text(std::span<const char>(head.version, sizeof head.version));
  }
  if (list.error == datalogger_error::kNone && head.limit > sf::kDataLoggerLimit) {
    list.error = datalogger_error::kLimit;
  }
  if (list.error != datalogger_error::kNone) return list;
  const std::size_t general_at = sizeof(sf::DataLoggerHead);
  if (bytes.size() < general_at + sizeof(sf::DataLoggerGeneral)) {
    list.error = datalogger_error::kUnreadable;
    return list;
  }
  list.general = load<sf::DataLoggerGeneralRecord>(bytes, general_at);
  const std::size_t units_at = general_at + sizeof(sf::DataLoggerGeneral);
  for (int i = 0; i < head.unit_count; ++i) {
    const std::size_t at = units_at + static_cast<std::size_t>(i) * sizeof(sf::DataLoggerUnit);
    // A record cut off by the end of the file is left out, like the ones
    // after it.
    if (bytes.size() < at + sizeof(sf::DataLoggerUnit)) break;
    const auto unit = load<sf::DataLoggerUnitRecord>(bytes, at);
    if (unit.used == 1) list.units.push_back(unit);
  }
  return list;
}

std::optional<sf::DataLoggerUnitRecord> find_datalogger_unit(const DataLoggerList& list, int number) {
  for (const sf::DataLoggerUnitRecord& unit : list.units) {
    if (unit.unit == number) return unit;
  }
  return std::nullopt;
}

sf::DataLoggerUnitRecord datalogger_unit_at(const DataLoggerList& list, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.units.size()) return sf::DataLoggerUnitRecord{};
  return list.units[static_cast<std::size_t>(index)];
}

}  // namespace tavro

// The Ethernet station list W_ETHER.PLC and, in the Ethernet server mode,
// the data-logger list W_DLUDATA.PLC: what the unit connections and the
// alarm reception keep of them. Each parser takes the file's bytes
// (nullopt when the file cannot be opened) and gives the kept parts or an
// error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settingsfiles/datalogger_file.h"
#include "settingsfiles/ether_file.h"

namespace tavro {

// ------------------------------------------------------------ Ethernet list

namespace ether_error {
inline constexpr int kNone = 0;
inline constexpr int kMissing = 1;
inline constexpr int kUnreadable = 2;
inline constexpr int kVersion = 3;
}  // namespace ether_error

// Bytes of the general record and of a station record the main program
// keeps; the rest of each record is left zero.
inline constexpr std::size_t kEtherGeneralKept = 162;
inline constexpr std::size_t kEtherStationKeptFrom = 2;
inline constexpr std::size_t kEtherStationKeptTo = 100;
// Station records that must be readable; records after them may be cut
// off by the end of the file.
inline constexpr int kEtherStationsRequired = 64;

struct EtherList {
  int error = ether_error::kNone;
  std::string file_version;  // for the version box
  settingsfiles::EtherGeneralRecord general{};
  // The stations in use, in the order of their IP address text.
  std::vector<settingsfiles::EtherStationRecord> stations;
};

EtherList parse_ether_list(const std::optional<std::string>& file);

// "%03d.%03d.%03d.%03d" of a station's address: the order of the list.
std::string ip_sort_text(const settingsfiles::EtherStationRecord& station);
// "%d.%d.%d.%d": the address a unit is reached at and callers are matched by.
std::string ip_text(const settingsfiles::EtherStationRecord& station);

// ------------------------------------------------------- data-logger list

namespace datalogger_error {
inline constexpr int kNone = 0;
inline constexpr int kMark = 1;
inline constexpr int kVersion = 2;
inline constexpr int kLimit = 3;
inline constexpr int kUnreadable = 4;
inline constexpr int kMissing = 5;
}  // namespace datalogger_error

struct DataLoggerList {
  int error = datalogger_error::kNone;
  std::string file_version;
  settingsfiles::DataLoggerGeneralRecord general{};
  // The unit records in use, in file order.
  std::vector<settingsfiles::DataLoggerUnitRecord> units;
};

DataLoggerList parse_datalogger_list(const std::optional<std::string>& file);

// The server mode's unit connections: the data-logger list in the form of
// the Ethernet station list, units in file order. A unit's address is not
// in the file (the units call in first), and each unit is tried once.
EtherList server_ether_list(const DataLoggerList& list);
settingsfiles::EtherStationRecord server_unit_record(const settingsfiles::DataLoggerUnitRecord& unit);

// The first unit record in use with `number`, if any.
std::optional<settingsfiles::DataLoggerUnitRecord> find_datalogger_unit(const DataLoggerList& list, int number);
// The unit record at `index`, or a zero record beyond the list.
settingsfiles::DataLoggerUnitRecord datalogger_unit_at(const DataLoggerList& list, int index);

}  // namespace tavro

// W_Ether.plc's records in lanevents: the general record with its device
// texts, the 254 stations with theirs, a station's list row and the port
// collisions.
//
// The list's lines are the station records themselves (114 bytes, their
// device pairs put right where they name no device); the list view shows
// a line's cells. A row is its position: record k is station k + 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editorshared/list_model.h"
#include "editorshared/switched_devices.h"
#include "settingsfiles/ether_file.h"

namespace lanevents {

using settingsfiles::EtherGeneralRecord;
using settingsfiles::EtherStationRecord;

inline constexpr int kPortLowest = 1025;
inline constexpr int kPortHighest = 32767;
inline constexpr std::size_t kColumns = 17;

// A station in memory: its bytes and its five device texts, which the
// file does not hold.
struct StationEntry : editorshared::SwitchedTexts {
  EtherStationRecord record{};
  std::string permit_text = "V0";
};
// The station as read: V0 (kind 22, number 0) for an event pair that names
// no device, R0 (kind 1, number 0) for such a notify contact or one of the
// special R relays.
StationEntry station_of(std::string_view bytes);

struct GeneralEntry {
  EtherGeneralRecord record{};
  std::string all_text = "V0";
  std::string abort_text = "V0";
  std::string end_text = "V0";
  std::string register_text = "DT0";
};
GeneralEntry general_of(std::string_view bytes);

std::string bytes_of(const EtherStationRecord& record);
std::string bytes_of(const EtherGeneralRecord& record);

// StateCaptions: "do", "none", "notify", "use", "IPUNIT", "receive" (code
// page).
using StateCaptions = std::array<std::string, 6>;

// The 17 cells of a station's list row (code page).
std::array<std::string, kColumns> row_cells(const StationEntry& entry,
                                            const StateCaptions& captions);

// Where a port collides: a receive port of the overall settings while a
// reception switch is on, or the computer port of another used station.
// Port 0 never collides.
enum class PortCollision { none, receive_port, station_port };
PortCollision port_collision(const EtherGeneralRecord& general,
                             const std::vector<EtherStationRecord>& stations, int port,
                             std::size_t own_index);
// The computer port of any used station (the overall settings' test).
bool used_station_port(const std::vector<EtherStationRecord>& stations, int port);

// A port box as a whole number of 32 bits, so that five digits above
// 32767 stay what they are: 0 when empty, -1 when it holds anything but
// digits.
long port_number(std::string_view text);

// The list's lines are the records.
class EtherCodec final : public editorshared::LineCodec {
 public:
  std::size_t record_size() const override { return sizeof(EtherStationRecord); }
  std::string blank_record() const override { return blank_record_at(0); }
  std::string blank_record_at(std::size_t index) const override;
  std::string line_of(std::string_view record, std::size_t index, int network_type) const override;
  std::string record_of(std::string_view line, bool selected) const override;
  // The list view shows a station's cells, never its line as text.
  std::size_t visible_columns() const override { return 0; }
  std::string default_general() const override;
  std::string general_as_read(std::string_view general) const override;
};

EtherStationRecord station_record(std::string_view bytes);
// Every station of the list, its used flag as the row is ticked.
std::vector<EtherStationRecord> stations_of(const editorshared::ListModel& list);

}  // namespace lanevents

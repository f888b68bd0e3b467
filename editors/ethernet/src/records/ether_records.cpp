/*
 * Converts raw station and general records into in-memory entries with their device texts, builds
 * a station's 17 list cells, and checks computer ports for collisions. EtherCodec plugs these
 * conversions into the shared list model. A line is the station record's own bytes, and on the way
 * back the used flag is set from the row's tick. Records are copied from bytes up to their own
 * size, so short input leaves the rest zeroed.
 */
#include "records/ether_records.h"

#include <cstring>
#include <optional>

#include "editorshared/byte_text.h"
#include "editorshared/device_texts.h"
#include "settingsfiles/default_files.h"

namespace lanevents {
namespace {

using editorshared::contact_text;
using editorshared::event_text;
using editorshared::record_bytes;

// Shows the device text when the flag is nonzero, else a single blank.
std::string switched(std::int16_t flag, const std::string& text) {
  return flag != 0 ? text : " ";
}

// Right-aligned in two characters, never cut.
std::string padded(int value) {
  std::string text = std::to_string(value);
  if (text.size() < 2) text.insert(0, 2 - text.size(), ' ');
  return text;
}

}  // namespace

// Input shorter than the record leaves the remaining fields zero; extra bytes are ignored.
EtherStationRecord station_record(std::string_view bytes) {
  EtherStationRecord record{};
  std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
  return record;
}

StationEntry station_of(std::string_view bytes) {
  StationEntry entry;
  entry.record = station_record(bytes);
  EtherStationRecord& r = entry.record;
  entry.once_text = event_text(r.first_trigger);
  entry.always_text = event_text(r.second_trigger);
  entry.contact_text = contact_text(r.notify_contact);
  entry.event_text = event_text(r.connected_event);
  // The permit text is built from both the kind and the number.
  entry.permit_text = event_text(r.reception_kind, r.reception_number);
  return entry;
}

GeneralEntry general_of(std::string_view bytes) {
  GeneralEntry general;
  std::memcpy(&general.record, bytes.data(), std::min(bytes.size(), sizeof general.record));
  EtherGeneralRecord& r = general.record;
  general.all_text = event_text(r.connect_all);
  general.abort_text = event_text(r.hold);
  general.end_text = event_text(r.cancel);
  // Only the number goes into the text: 100 becomes "DT100"; request_kind is not shown.
  general.register_text = "DT" + std::to_string(r.request_number);
  return general;
}

std::string bytes_of(const EtherStationRecord& record) {
  return record_bytes(record);
}
std::string bytes_of(const EtherGeneralRecord& record) {
  return record_bytes(record);
}

// Cell 4 shows captions[1] for a time limit of zero or less. Cells 5 and 11 are filled only when
// connection_type is nonzero, and cell 16 only when reception_time is nonzero; otherwise they hold
// a blank.
std::array<std::string, kColumns> row_cells(const StationEntry& e, const StateCaptions& captions) {
  const EtherStationRecord& r = e.record;
  std::array<std::string, kColumns> cells;
  cells[0] = padded(r.station);
  // The name ends at its first NUL; a field with no NUL is taken whole.
  cells[1] =
      std::string(editorshared::cut_at_nul(std::string_view(r.unit_name, sizeof r.unit_name)));
  cells[2] = switched(r.first_trigger.flag, e.once_text);
  cells[3] = switched(r.second_trigger.flag, e.always_text);
  cells[4] = r.time_limit <= 0 ? captions[1] : padded(r.time_limit);
  cells[5] = r.connection_type != 0 ? captions[4] : " ";
  cells[6] = std::to_string(r.address_word);
  cells[7] = std::to_string(r.contact_time);
  cells[8] = std::to_string(r.ip[0]) + "." + std::to_string(r.ip[1]) + "." +
             std::to_string(r.ip[2]) + "." + std::to_string(r.ip[3]);
  cells[9] = std::to_string(r.port);
  cells[10] = std::to_string(r.pc_port);
  cells[11] = r.connection_type != 0 ? std::to_string(r.own_station) : " ";
  cells[12] = switched(r.notify_contact.flag, e.contact_text);
  cells[13] = switched(r.connected_event.flag, e.event_text);
  cells[14] = std::to_string(r.word90);
  cells[15] = e.permit_text;
  cells[16] = r.reception_time != 0 ? std::to_string(r.reception_time) : " ";
  return cells;
}

// Port 0 or below never collides. Receive ports are checked only while reception or informing is
// 1, and they are checked first, so a port clashing both ways reports receive_port. Stations count
// only with used == 1 and an index other than own_index.
PortCollision port_collision(const EtherGeneralRecord& general,
                             const std::vector<EtherStationRecord>& stations, int port,
                             std::size_t own_index) {
  if (port <= 0) return PortCollision::none;
  if (general.reception == 1 || general.informing == 1) {
    for (const std::int16_t receive : general.receive_ports) {
      if (receive == port) return PortCollision::receive_port;
    }
  }
  for (std::size_t i = 0; i < stations.size(); ++i) {
    if (i != own_index && stations[i].used == 1 && stations[i].pc_port == port)
      return PortCollision::station_port;
  }
  return PortCollision::none;
}

// Unlike port_collision, no station is skipped, and receive ports are not checked.
bool used_station_port(const std::vector<EtherStationRecord>& stations, int port) {
  if (port <= 0) return false;
  for (const EtherStationRecord& s : stations) {
    if (s.used == 1 && s.pc_port == port) return true;
  }
  return false;
}

// Blanks are trimmed first. More than 9 characters gives -1, so the value stays below
// 1,000,000,000 and fits a 32-bit long. For example, " 40000 " gives 40000, "12a" gives -1, and an
// empty box gives 0.
long port_number(std::string_view text) {
  const std::string_view trimmed = editorshared::trim_blanks(text);
  if (trimmed.size() > 9) return -1;
  long value = 0;
  for (const char c : trimmed) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Each index gets its own default record from default_ether_station.
std::string EtherCodec::blank_record_at(std::size_t index) const {
  return bytes_of(settingsfiles::default_ether_station(static_cast<int>(index)));
}

// Passes the record through station_of and keeps only the record bytes, so the line is exactly
// record-sized.
std::string EtherCodec::line_of(std::string_view record, std::size_t /*index*/,
                                int /*network_type*/) const {
  return bytes_of(station_of(record).record);
}

// The tick decides used: 1 when selected, 0 otherwise.
std::string EtherCodec::record_of(std::string_view line, bool selected) const {
  EtherStationRecord r = station_record(line);
  r.used = selected ? 1 : 0;
  return bytes_of(r);
}

std::string EtherCodec::default_general() const {
  return bytes_of(settingsfiles::default_ether_general());
}

std::string EtherCodec::general_as_read(std::string_view general) const {
  return bytes_of(general_of(general).record);
}

std::vector<EtherStationRecord> stations_of(const editorshared::ListModel& list) {
  std::vector<EtherStationRecord> stations;
  stations.reserve(list.line_count());
  for (std::size_t i = 0; i < list.line_count(); ++i)
    stations.push_back(station_record(list.record(i)));
  return stations;
}

}  // namespace lanevents

/*
 * Turns an OpenRecord's port settings into section/key/value triples and stores them in the
 * settings file in a single write. write_port_settings and save_settings map the record's port
 * kind to the kind whose sections are written, run a PortSettingsWriter over a local vector, and
 * pass the filled vector to store_values. On the way, each range-checked field is first corrected
 * in the caller's record, so the record and the file hold the same value. save_settings also
 * creates the file when needed, puts the port code first, and stores its result in the record.
 */
#include "tasks/settings_writer.h"

#include <fstream>
#include <string>
#include <vector>

#include "records/fixed_text.h"
#include "plclink/codes.h"
#include "platform/profile.h"
#include "tasks/port_codes.h"
#include "tasks/settings_keys.h"

namespace plclink {
namespace {

namespace keys = settings_keys;
namespace profile = platform::profile;

// Appends the keys of one port kind to a caller-owned vector and writes nothing to disk itself. It
// holds references, so the record and the vector must outlive it.
class PortSettingsWriter {
 public:
  PortSettingsWriter(OpenRecord& record, std::string_view key, SettingsDialect dialect,
                     std::vector<profile::Value>& values)
      : record_(record), key_(key), dialect_(dialect), values_(values) {}

  // Adds the keys of port kind `kind` to the values to write.
  void write(int kind);

 private:
  // The legacy dialect changes the parity keys, the auto-entry and Ethernet section names, and
  // leaves out the thread and route keys.
  bool legacy() const { return dialect_ == SettingsDialect::legacy; }
  void put(std::string_view section, std::string_view key, int value);
  void put(std::string_view section, std::string_view key, std::string_view text);
  // Corrects a 16-bit field to the key's range and writes it.
  template <typename Word>
  void put_word(std::string_view section, const IntKey& key, Word& field) {
    // The record's field is overwritten before it is written, so a value out of range is replaced
    // in the caller's record as well.
    field = static_cast<Word>(keys::in_range(key, field));
    put(section, key.name, static_cast<int>(field));
  }
  // Corrects a field of seconds to the key's range and writes it.
  void put_seconds(std::string_view section, const IntKey& key, std::uint32_t& field);
  void put_timeout(std::string_view section, const IntKey& key) {
    put_seconds(section, key, record_.timeout);
  }
  int com_port();
  void write_com();
  void write_pos_com();
  void write_modem();
  void write_board();
  void write_ethernet();
  void write_route(std::string_view section);

  OpenRecord& record_;
  std::string_view key_;
  SettingsDialect dialect_;
  std::vector<profile::Value>& values_;
};

// Every value is stored as text. Values are appended in call order and a repeated key is not
// merged here.
void PortSettingsWriter::put(std::string_view section, std::string_view key, int value) {
  put(section, key, std::to_string(value));
}

void PortSettingsWriter::put(std::string_view section, std::string_view key,
                             std::string_view text) {
  values_.push_back({std::string(section), std::string(key), std::string(text)});
}

// Compares in 32-bit unsigned arithmetic instead of going through in_range, so the whole field is
// checked. For example, with low 1 and high 999, a field of 0 or 5000 becomes key.otherwise.
void PortSettingsWriter::put_seconds(std::string_view section, const IntKey& key,
                                     std::uint32_t& field) {
  const bool in_range = field >= static_cast<std::uint32_t>(key.low) &&
                        field <= static_cast<std::uint32_t>(key.high);
  if (!in_range) field = static_cast<std::uint32_t>(key.otherwise);
  put(section, key.name, static_cast<int>(field));
}

// Numbers the serial, POS and modem sections. A port number outside the COM range is reset in the
// record to the first COM port, and the section uses that number.
int PortSettingsWriter::com_port() {
  if (record_.port_number < kComPortFirst || record_.port_number > kComPortLast) {
    record_.port_number = kComPortFirst;
  }
  return record_.port_number;
}

// A serial port whose tool kind is the POS serial one gets the POS section. Any kind not listed
// here writes nothing.
void PortSettingsWriter::write(int kind) {
  switch (kind) {
    case kPortSerial:
      if (tool_kind(record_.tool_code) == kToolKindPosSerial) {
        write_pos_com();
      } else {
        write_com();
      }
      break;
    case kPortBoardH:
    case kPortBoardP: write_board(); break;
    case kPortEthernet:
    case kPortEthernet17: write_ethernet(); break;
    case kPortModem:
    case kPortModemNoDial: write_modem(); break;
    // A USB port has only a timeout key.
    case kPortUsb: put_timeout(kSectionUsb, keys::kTimeout); break;
    default: break;
  }
}

void PortSettingsWriter::write_com() {
  const std::string section = numbered_section(kSectionCom, com_port());
  put_word(section, keys::kComRate, record_.line_word1);
  put_word(section, keys::kData, record_.line_word2);
  put_word(section, legacy() ? keys::kLegacyComParity : keys::kComParity, record_.line_word3);
  put_word(section, keys::kStop, record_.line_word4);
  put_timeout(section, keys::kTimeout);
  // The auto-entry value is corrected in the record before it is written.
  record_.auto_entry = static_cast<std::uint16_t>(keys::auto_entry_in_range(record_.auto_entry));
  // The legacy form uses one fixed section, and the full form uses a section derived from the
  // program key.
  put(legacy() ? std::string(kSectionAutoSet) : autoset_section(key_), keys::kAutoEntryName,
      record_.auto_entry);
  // The route section name is the through-serial prefix followed by the program key.
  if (!legacy()) write_route(std::string(kSectionThroughSerial) + std::string(key_));
}

void PortSettingsWriter::write_pos_com() {
  const std::string section = numbered_section(kSectionPosCom, com_port());
  put_word(section, keys::kPosRate, record_.line_word1);
  put_timeout(section, keys::kTimeout);
}

void PortSettingsWriter::write_modem() {
  const std::string section = numbered_section(kSectionModem, com_port());
  put_word(section, keys::kModemRate, record_.line_word1);
  put_word(section, keys::kData, record_.line_word2);
  put_word(section, legacy() ? keys::kLegacyModemParity : keys::kModemParity, record_.line_word3);
  put_word(section, keys::kStop, record_.line_word4);
  put_word(section, keys::kDialMode, record_.dial_mode);
  put_timeout(section, keys::kPlcOut);
  put_seconds(section, keys::kModemOut, record_.modem_timeout);
  put(section, keys::kAtInitName, fixed_text(record_.text1));
  put(section, keys::kAtOthersName, fixed_text(record_.dial_prefix));
}

void PortSettingsWriter::write_board() {
  // The section is chosen from the record's own port kind, not from the kind passed to write.
  const bool p_board = record_.port_kind == kPortBoardP;
  const std::string_view section = p_board ? kSectionBoardP : kSectionBoardH;
  // Out of range the board number becomes 0 for both kinds of board.
  put_word(section, keys::kBoardNumberP, record_.port_number);
  put_word(section, p_board ? keys::kBoardAddressP : keys::kBoardAddress, record_.line_word1);
  put_word(section, p_board ? keys::kBoardInterruptP : keys::kBoardInterrupt, record_.line_word3);
  put_timeout(section, keys::kTimeout);
}

void PortSettingsWriter::write_ethernet() {
  const std::string section =
      legacy() ? legacy_ethernet_section(record_.tool_code) : ethernet_section(key_);
  put(section, keys::kTitleName, fixed_text(record_.text2));
  put_word(section, keys::kIpAuto, record_.ip_auto);
  // The address found for IPAUTO is stored too, so that later reads keep
  // it even when the computer's address changes.
  put(section, keys::kOwnAddressName, fixed_text(record_.text1));
  // The own port is checked with own_port_in_range instead of an IntKey, but it is also corrected
  // in the record first.
  record_.line_word2 = static_cast<std::uint16_t>(keys::own_port_in_range(record_.line_word2));
  put(section, keys::kOwnPort.name, record_.line_word2);
  put_word(section, keys::kOwnStation, record_.port_number);
  put(section, keys::kUnitAddressName, fixed_text(record_.unit_name));
  put_word(section, keys::kUnitPort, record_.unit_word);
  put_word(section, keys::kUnitStation, record_.line_word3);
  put_word(section, keys::kHeader, record_.line_word4);
  put_word(section, keys::kUseQornet, record_.use_qornet);
  put_timeout(section, keys::kEtherTimeout);
  // The connect time is corrected in place before it is written.
  record_.connect_time = keys::in_range(keys::kConnectTime, record_.connect_time);
  put(section, keys::kConnectTime.name, record_.connect_time);
  // The legacy form stops here, with no thread or route keys.
  if (legacy()) return;

  // The thread value is 0 unless ether_thread is 1. Then it is thread_count, or kThreadWhenWanted
  // when thread_count is 0. For example, ether_thread 1 and thread_count 0 give kThreadWhenWanted,
  // and ether_thread 0 gives 0.
  int thread = 0;
  if (record_.ether_thread == 1) {
    thread = record_.thread_count != 0 ? record_.thread_count : keys::kThreadWhenWanted;
  }
  put(section, keys::kThread.name, thread);
  write_route(std::string(kSectionThroughEthernet) + std::string(key_));
}

void PortSettingsWriter::write_route(std::string_view section) {
  // The route kind is always written. The four routing keys follow only when a route is set.
  put(section, keys::kTargetPort.name, record_.route_kind);
  if (record_.route_kind == kRouteNone) return;
  put(section, keys::kRoutingRoute.name, record_.routing_route);
  put(section, keys::kRoutingUnit.name, record_.routing_unit);
  put(section, keys::kDestRoute.name, record_.dest_route);
  put(section, keys::kDestUnit.name, record_.dest_unit);
}

// The kind whose sections a record is written as.
int written_kind(int kind, SettingsDialect dialect) {
  // kPortUnused and kinds above kPortUsb are written as serial. Kinds below kPortNone become
  // serial in the full dialect and kPortNone in the legacy one.
  if (kind == kPortUnused || kind > kPortUsb) return kPortSerial;
  if (kind < kPortNone) return dialect == SettingsDialect::full ? kPortSerial : kPortNone;
  return kind;
}

// Every key of one save goes into the file in one replacement: a save that
// fails leaves the file as it was, and a reader never sees half a port.
int store_values(const std::filesystem::path& file, const std::vector<profile::Value>& values) {
  // With nothing to write, the file is not touched and the result is success.
  if (values.empty()) return kOk;
  return profile::write_values(file, values) ? kOk : kErrSettingsFile;
}

}  // namespace

int write_port_settings(OpenRecord& record, int kind, std::string_view key,
                        const std::filesystem::path& file, SettingsDialect dialect) {
  // An empty path fails before the record is changed.
  if (file.empty()) return kErrSettingsFile;
  kind = written_kind(kind, dialect);
  // A kind of none writes nothing but still sets the record's port kind to none.
  if (kind == kPortNone) {
    record.port_kind = kPortNone;
    return kOk;
  }
  // Server-mode records are set up by the program at run time and never
  // saved; writing them as a serial port would overwrite that port's
  // settings with Ethernet values.
  if (kind == kPortEthernetServer) return kOk;
  std::vector<profile::Value> values;
  // The writer is a temporary; it only fills values, which are stored afterwards.
  PortSettingsWriter(record, key, dialect, values).write(kind);
  return store_values(file, values);
}

bool ensure_settings_file(const std::filesystem::path& file) {
  if (file.empty()) return false;
  // Append mode creates a missing file and never truncates an existing one.
  std::ofstream out(file, std::ios::binary | std::ios::app);
  return static_cast<bool>(out);
}

int write_port_code(const std::filesystem::path& file, std::string_view key, int value) {
  if (file.empty()) return kErrSettingsFile;
  // Writes this one key on its own, outside any batch of values.
  return profile::write_int(file, kSectionSoftName, key, value) ? kOk : kErrSettingsFile;
}

int save_settings(OpenRecord& record, std::string_view key, const std::filesystem::path& file,
                  bool with_port_code) {
  // The result is preset to the file error, so the early return leaves that error in the record.
  record.result = kErrSettingsFile;
  if (!ensure_settings_file(file)) return record.result;
  // An unknown port kind is set to serial in the record itself before anything is written.
  if (record.port_kind == kPortUnused || record.port_kind < kPortNone ||
      record.port_kind > kPortUsb) {
    record.port_kind = kPortSerial;
  }
  std::vector<profile::Value> values;
  if (with_port_code) {
    // The port code goes first, so it is stored in the same single write as the port sections.
    values.push_back({std::string(kSectionSoftName), std::string(key), port_code_text(record)});
  }
  const int kind = written_kind(record.port_kind, SettingsDialect::full);
  // Server-mode records are never saved (see write_port_settings).
  if (kind != kPortEthernetServer) {
    PortSettingsWriter(record, key, SettingsDialect::full, values).write(kind);
  }
  record.result = store_values(file, values);
  return record.result;
}

}  // namespace plclink

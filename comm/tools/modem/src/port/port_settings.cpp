/*
 * Reads and writes the modem settings of the COM ports through the core. read_port_settings fills
 * a PortBook with one OpenRecord per port from the core's direct reads and turns each into
 * ModemPortSettings. write_port turns one port back with put_port_into_record and writes it: the
 * current port under the program key, any other port by port kind. In the library form the baud,
 * data, parity and stop words travel too, and the chosen title and number live in the settings
 * file's MODEMn sections.
 */
#include "port/port_settings.h"

#include <algorithm>
#include <filesystem>

#include "book/properties_text.h"
#include "plclink/codes.h"
#include "plclink/device_names.h"
#include "plclink/settings.h"
#include "plclink/task_lifecycle.h"
#include "platform/profile.h"

namespace modem {
namespace {

constexpr const char* kSettingsFileName = "KELM_QORCOMM.INI";

// 36 values: each second from 1 to 30, then 35 to 60 in steps of 5.
std::vector<int> make_plc_timeouts() {
  std::vector<int> values;
  for (int s = 1; s <= 30; ++s) values.push_back(s);
  for (int s = 35; s <= 60; s += 5) values.push_back(s);
  return values;
}

// 72 values: each second from 1 to 60, then 70 to 180 in steps of 10.
std::vector<int> make_line_timeouts() {
  std::vector<int> values;
  for (int s = 1; s <= 60; ++s) values.push_back(s);
  for (int s = 70; s <= 180; s += 10) values.push_back(s);
  return values;
}

// The core fills the zeroed buffer with the settings file's path for the given file name.
std::filesystem::path settings_file() {
  char path[PLCLINK_PATH_BUFFER] = {};
  QorGetQorcommIniFolder_02(path, kSettingsFileName);
  return path;
}

std::string modem_section(int n) { return "MODEM" + std::to_string(n); }

}  // namespace

// Built on the first call; the static vector keeps the returned span valid.
std::span<const int> plc_timeout_values() {
  static const std::vector<int> values = make_plc_timeouts();
  return values;
}

std::span<const int> line_timeout_values() {
  static const std::vector<int> values = make_line_timeouts();
  return values;
}

// Example: 45 in the PLC list is at position 32 (30 single seconds, then 35, 40, 45); 33 is not
// listed and gives 0.
int timeout_position(std::span<const int> values, int value) {
  const auto it = std::find(values.begin(), values.end(), value);
  return it == values.end() ? 0 : static_cast<int>(it - values.begin());
}

bool PortBook::usable(int n) const {
  return std::find(usable_ports.begin(), usable_ports.end(), n) != usable_ports.end();
}

PortBook read_port_settings(const char* program_key, PortForm form) {
  PortBook book;
  plclink::OpenRecord own{};
  QorFileOpen(&own, program_key);
  // A port number outside 1 to 15 falls back to COM1.
  book.current_port = own.port_number >= 1 && own.port_number <= kComPorts ? own.port_number : 1;

  std::int32_t list[kComPorts] = {};
  const int usable = QorOpenComResearch(&own, list);
  // The count is clamped to 0..15, so a negative result reads nothing and no read goes past the
  // buffer.
  for (int i = 0; i < std::clamp(usable, 0, kComPorts); ++i) book.usable_ports.push_back(list[i]);

  const std::filesystem::path file = settings_file();
  for (int n = 1; n <= kComPorts; ++n) {
    plclink::OpenRecord& record = book.record(n);
    // Each record is cleared before the read, so fields the read does not fill stay zero.
    record = plclink::OpenRecord{};
    QorFileDirectRead(&record, kModemPortCodeBase + n);
    ModemPortSettings& port = book.port(n);
    port = ModemPortSettings{};
    port.dial_mode = record.dial_mode;
    port.dial_prefix = field_text(record.dial_prefix, sizeof record.dial_prefix);
    port.plc_timeout = static_cast<std::int16_t>(record.timeout);
    port.line_timeout = static_cast<std::int16_t>(record.modem_timeout);
    port.initial_command = field_text(record.text1, sizeof record.text1);
    port.hang_up_command = field_text(record.text2, sizeof record.text2);
    // Line settings and the chosen destination belong to the library form only; the manager keeps
    // the ModemPortSettings defaults for them.
    if (form == PortForm::library) {
      port.baud_index = record.line_word1;
      port.data_bits = static_cast<std::int16_t>(record.line_word2);
      port.parity = record.line_word3;
      port.stop_bits = record.line_word4;
      port.number = platform::profile::get_string(file, modem_section(n), kDialNumberKey, "",
                                                  kDialNumberReadChars);
      port.title = platform::profile::get_string(file, modem_section(n), kDialTitleKey, "",
                                                 kDialTitleReadChars);
    }
  }
  return book;
}

void put_port_into_record(const ModemPortSettings& port, int n, plclink::OpenRecord& record,
                          PortForm form) {
  record.port_number = static_cast<std::int16_t>(n);
  record.dial_mode = port.dial_mode;
  store_field(record.dial_prefix, sizeof record.dial_prefix, port.dial_prefix);
  record.timeout = static_cast<std::uint32_t>(port.plc_timeout);
  record.modem_timeout = static_cast<std::uint32_t>(port.line_timeout);
  store_field(record.text1, sizeof record.text1, port.initial_command);
  store_field(record.text2, sizeof record.text2, port.hang_up_command);
  if (form == PortForm::library) {
    record.line_word1 = port.baud_index;
    record.line_word2 = static_cast<std::uint16_t>(port.data_bits);
    record.line_word3 = port.parity;
    record.line_word4 = port.stop_bits;
  }
}

int write_dial_keys(int n, const std::string& title, const std::string& number) {
  const std::filesystem::path file = settings_file();
  if (!platform::profile::write_string(file, modem_section(n), kDialTitleKey, title) ||
      !platform::profile::write_string(file, modem_section(n), kDialNumberKey, number)) {
    return plclink::kErrSettingsFile;
  }
  return plclink::kOk;
}

int write_port(PortBook& book, int n, const char* program_key, PortForm form) {
  ModemPortSettings& port = book.port(n);
  plclink::OpenRecord& record = book.record(n);
  put_port_into_record(port, n, record, form);
  int result = plclink::kOk;
  // The current port goes through QorFileWrite with the program key and is marked a modem port;
  // another port is written directly only in the manager form or when it was changed.
  if (n == book.current_port) {
    record.port_kind = plclink::kPortModem;
    result = QorFileWrite(&record, program_key);
  } else if (form == PortForm::manager || port.changed) {
    result = QorFileDirectWrite(&record, plclink::kPortModem);
  }
  // The dial keys are written only after the record write succeeded, so the first failing result
  // is the one returned.
  if (result == plclink::kOk && form == PortForm::library) {
    result = write_dial_keys(n, port.title, port.number);
  }
  return result;
}

}  // namespace modem

// The modem settings of the fifteen COM ports, as both modem programs keep
// them: read from the communication settings file through the core, one
// ModemPortSettings and one OpenRecord per port, and written back port by
// port. The settings library also keeps a chosen destination per port,
// stored under DIALTITLE and DIALNO of the port's [MODEMn] section.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plclink/records.h"

namespace modem {

inline constexpr int kComPorts = 15;
inline constexpr int kModemPortCodeBase = 500;  // 501 to 515: the modem on COM1 to COM15

// The manager's own entry in [SOFTNAME].
inline constexpr const char* kManagerProgramKey = "QORMODEM";

inline constexpr const char* kDialTitleKey = "DIALTITLE";
inline constexpr const char* kDialNumberKey = "DIALNO";
// What the settings library reads of them (its buffers of 42 and 32 bytes).
inline constexpr std::size_t kDialTitleReadChars = 41;
inline constexpr std::size_t kDialNumberReadChars = 31;

inline constexpr const char* kDefaultInitialCommand = "ATV1E0S0=1S2=43";
inline constexpr const char* kDefaultDialPrefix = "AT";
inline constexpr std::int16_t kDefaultPlcTimeout = 10;
inline constexpr std::int16_t kDefaultLineTimeout = 60;

struct ModemPortSettings {
  bool changed = false;
  std::int16_t dial_mode = 1;
  std::string dial_prefix;
  std::string initial_command;
  std::string hang_up_command;
  std::int16_t plc_timeout = kDefaultPlcTimeout;
  std::int16_t line_timeout = kDefaultLineTimeout;
  // The settings library's chosen destination.
  std::string title;
  std::string number;
  std::int16_t baud_index = 3;
  std::int16_t data_bits = 8;
  std::int16_t parity = 0;
  std::int16_t stop_bits = 1;
};

// The values of the two time-out lists, and a value's position in its list
// (0, the first value, for one that is not listed).
std::span<const int> plc_timeout_values();
std::span<const int> line_timeout_values();
int timeout_position(std::span<const int> values, int value);

enum class PortForm { manager, library };

struct PortBook {
  int current_port = 1;
  std::vector<int> usable_ports;
  std::array<plclink::OpenRecord, kComPorts> records{};
  std::array<ModemPortSettings, kComPorts> ports;

  ModemPortSettings& port(int n) { return ports.at(static_cast<std::size_t>(n - 1)); }
  const ModemPortSettings& port(int n) const { return ports.at(static_cast<std::size_t>(n - 1)); }
  plclink::OpenRecord& record(int n) { return records.at(static_cast<std::size_t>(n - 1)); }
  bool usable(int n) const;
};

// Reads every port's settings under the program key: the current port is
// the key's port (1 when it is no COM port), the usable ports those the
// core finds.
PortBook read_port_settings(const char* program_key, PortForm form);

// Writes port n: the current port with its [SOFTNAME] entry under the
// program key (QorFileWrite), another port's section alone (in the library
// form only when it was changed); the library form then writes DIALTITLE
// and DIALNO. 0, or the core's result code of the write that failed.
int write_port(PortBook& book, int n, const char* program_key, PortForm form);

// The port's settings copied into a connection record (port kind 6).
void put_port_into_record(const ModemPortSettings& port, int n, plclink::OpenRecord& record,
                          PortForm form);

// DIALTITLE and DIALNO of [MODEMn]: 0 or the core's write error.
int write_dial_keys(int n, const std::string& title, const std::string& number);

}  // namespace modem

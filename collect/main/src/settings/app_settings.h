// The settings of the main program, read once at start from the location
// INI, TAVRO.DAT in the program folder, TAVRO.INI in the work folder and the
// communication settings of its two tasks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plclink/codes.h"
#include "plclink/records.h"
#include "plctools/records.h"

namespace tavro {

// The Ethernet ports whose stations are units connected one by one (port
// code 17, and the server mode): every station of theirs is collected and
// served, whatever its enable flag says.
inline bool ethernet_unit_port(int kind) {
  return kind == plclink::kPortEthernet17 || kind == plclink::kPortEthernetServer;
}

// The network boards.
inline bool board_port(int kind) { return kind == plclink::kPortBoardH || kind == plclink::kPortBoardP; }

struct AppSettings {
  std::string program_folder;   // EXESTART
  std::string work_folder;      // WORKFILE
  std::int32_t succession = 2;
  std::uint32_t display_period = 1000;
  std::uint32_t link_period = 1000;
  std::uint32_t file_period = 1000;
  std::uint32_t macro_period = 1000;
  std::int32_t message_base = 1124;
  std::int16_t root = 0;
  std::int16_t ether_unit = 1;  // ETHERUNIT with its lowest bit inverted
  std::int16_t read_command = 0;
  std::int16_t auto_reconnect = 0;
  std::uint32_t reconnect_period = 300000;
  std::int16_t pulse_width = 5;
  std::int16_t save_no = 100;
  std::int16_t pc_type = 0;
  std::int32_t modem65 = 0;
  std::int16_t notify_relay_kind = 1;
  std::int32_t notify_relay_number = -1;
  std::int32_t notify_event = -1;
  std::int16_t alarm_register = 0;
  std::int16_t reception_mode = 0;
  std::int32_t reception_wait = 0;  // s
  std::int32_t reception_event = 0;
  std::int16_t shift_jis_reverse = 0;
  std::int16_t server_mode = 0;
  std::array<std::int16_t, 4> read_limits{};
  std::int16_t alarm_mode = -1;
  std::int16_t alarm_flag = 0;  // [ALARM] MODE as written
  std::int32_t ether_thread_mode = 0;
  std::int16_t local_root = 0;
  std::int16_t language = 1;
};

// A setting read as written but not taken: its key, the value written and
// the default taken instead.
struct RefusedSetting {
  std::string key;
  int written;
  int taken;
};

// Everything ReadSettings fills.
struct ReadResult {
  bool location_ini_found = false;  // with a work folder named in it
  std::string location_ini;         // where it was looked for
  // [ETC] WMUSERST as written, when it would put a private message outside
  // the private range and the default base was taken instead.
  std::optional<std::string> refused_user_start;
  // Periods written below 0.
  std::vector<RefusedSetting> refused_periods;
};

// Reads the settings into `settings` and the two records, names TAVRO.DAT
// to plctools and the COM port to sheetlink; the work block gets the PC
// type. Missing keys give their defaults.
ReadResult read_settings(AppSettings& settings, plclink::OpenRecord& main_task,
                         plclink::OpenRecord& alarm_task, plctools::PlcWorkBlock& work);

}  // namespace tavro

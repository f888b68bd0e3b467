/*
 * Reads the start-up settings in a fixed order. The location INI names the program and work
 * folders. Only when it exists and names a work folder does the rest follow: TAVRO.DAT is named to
 * plctools and its SUCCESSION read, TAVRO.INI is read into AppSettings, and the two task records
 * are opened. The main task's port kind then sets the read limits, the root, the alarm task and
 * the COM port. Values written but not taken go into the ReadResult for the caller to log.
 */
#include "settings/app_settings.h"

#include <cstring>
#include <filesystem>

#include "app/texts.h"
#include "commonlib/device_address.h"
#include "commonlib/location_ini.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "plclink/codes.h"
#include "plclink/record_fields.h"
#include "plclink/task_lifecycle.h"
#include "plctools/plctools.h"
#include "settingsfiles/file_names.h"
#include "sheetlink/sheetlink.h"

namespace tavro {

namespace fs = std::filesystem;
using platform::profile::Snapshot;

namespace {

// Most characters a folder path from the location INI may have.
constexpr std::size_t kFolderChars = 259;
constexpr int kTenthsToMs = 100;
constexpr int kMinutesToMs = 60000;
constexpr int kMinutesToSeconds = 60;
constexpr std::int32_t kLastEvent = 1599;
constexpr std::int16_t kRelayKindR = 1;

// Read limits per port kind, chosen in read_settings: the line ports, then the two network boards.
constexpr std::array<std::int16_t, 4> kLineLimits{16, 80, 1, 1};
constexpr std::array<std::int16_t, 4> kBoardHLimits{125, 125, 408, 511};
constexpr std::array<std::int16_t, 4> kBoardPLimits{38, 38, 22, 28};

// A period in its unit, as milliseconds. A negative one would wrap to a
// period of weeks, in which nothing ever runs: it takes the default, and
// the key goes to `refused` for the log.
std::uint32_t period_ms(const Snapshot& ini, const char* section, const char* key, int fallback, int unit_ms,
                        std::vector<RefusedSetting>& refused) {
  int value = ini.get_int(section, key, fallback);
  if (value < 0) {
    refused.push_back({key, value, fallback});
    value = fallback;
  }
  // Example: DISPTIME 10 in tenths gives 1000 ms; RECOTIME 5 in minutes gives 300000 ms, the
  // defaults in AppSettings.
  return static_cast<std::uint32_t>(value) * static_cast<std::uint32_t>(unit_ms);
}

void read_work_ini(AppSettings& s, const Snapshot& ini, std::vector<RefusedSetting>& refused) {
  s.display_period = period_ms(ini, "TIME", "DISPTIME", 10, kTenthsToMs, refused);
  s.link_period = period_ms(ini, "TIME", "PCLKTIME", 10, kTenthsToMs, refused);
  s.file_period = period_ms(ini, "TIME", "FILETIME", 10, kTenthsToMs, refused);
  s.macro_period = period_ms(ini, "TIME", "VBATIME", 10, kTenthsToMs, refused);
  s.message_base = sheetlink::message_base_of(ini.get_int("ETC", "WMUSERST", sheetlink::kDefaultUserStart));
  s.root = static_cast<std::int16_t>(ini.get_int("ETC", "Root", 0));
  // The XOR flips the lowest bit only: 0 becomes 1, 1 becomes 0, 2 becomes 3.
  s.ether_unit = static_cast<std::int16_t>(ini.get_int("ETC", "ETHERUNIT", 0) ^ 1);
  s.read_command = static_cast<std::int16_t>(ini.get_int("ETC", "READCMD", 0));
  s.auto_reconnect = static_cast<std::int16_t>(ini.get_int("PLC", "AUTORECO", 0));
  s.reconnect_period = period_ms(ini, "PLC", "RECOTIME", 5, kMinutesToMs, refused);
  s.pulse_width = static_cast<std::int16_t>(ini.get_int("PLC", "PLUSTIME", 5));
  s.save_no = static_cast<std::int16_t>(ini.get_int("EVENT", "SAVENO", 100));
  s.pc_type = static_cast<std::int16_t>(ini.get_int("SYSTEM", "PCTYPE", 0));
  s.modem65 = ini.get_int("MODEM65", "MODE", 0) != 0 ? 1 : 0;
  // Reset before the MODEM65 section, so with modem65 off these stay: relay kind R, no relay
  // number, no event, register 0.
  s.notify_relay_kind = kRelayKindR;
  s.notify_relay_number = -1;
  s.notify_event = -1;
  s.alarm_register = 0;
  if (s.modem65 != 0) {
    if (ini.get_int("MODEM65", "RelayFlag", 0) == 1) {
      const std::string text = ini.get_string("MODEM65", "INRELAY", "R0");
      std::int16_t kind = 0;
      std::int32_t number = 0;
      // A text that does not parse (-1) leaves the relay at kind R with number -1; "R0" is used
      // only when the key is absent.
      if (commonlib_K_Get_Device(text.c_str(), &kind, &number) != -1) {
        s.notify_relay_kind = kind;
        s.notify_relay_number = number;
      }
    }
    if (ini.get_int("MODEM65", "EventFlag", 0) == 1) {
      const std::string text = ini.get_string("MODEM65", "INEVENT", "0");
      const std::int32_t event = commonlib_K_get_num16(text.c_str());
      // Event numbers above kLastEvent become -1, as if no event were named.
      s.notify_event = event > kLastEvent ? -1 : event;
    }
    // A negative register is taken as 0.
    s.alarm_register = static_cast<std::int16_t>(std::max(0, ini.get_int("MODEM65", "ALARMREG", 0)));
  }
  s.reception_mode = static_cast<std::int16_t>(ini.get_int("RECPLC", "RECMODE", 0));
  const int wait = ini.get_int("RECPLC", "RECTIME", 0);
  // Positive minutes become seconds, e.g. 3 gives 180; 0 and negative values are kept as written.
  s.reception_wait = wait > 0 ? wait * kMinutesToSeconds : wait;
  s.reception_event = commonlib_K_get_num16(ini.get_string("RECPLC", "RECEVENT", "0").c_str());
  s.shift_jis_reverse = static_cast<std::int16_t>(ini.get_int("Excel", "ShiftJisReverse", 0));
  s.server_mode = static_cast<std::int16_t>(ini.get_int("SERVER", "SERVERMODE", 0));
}

}  // namespace

ReadResult read_settings(AppSettings& s, plclink::OpenRecord& main_task, plclink::OpenRecord& alarm_task,
                         plctools::PlcWorkBlock& work) {
  ReadResult result;
  const fs::path location = commonlib::location_ini_path();
  result.location_ini = location.string();
  const Snapshot location_ini = Snapshot::load(location);
  s.program_folder = location_ini.get_string(commonlib::kLocationSection, commonlib::kProgramFolderKey, "",
                                             kFolderChars);
  s.work_folder = location_ini.get_string(commonlib::kLocationSection, commonlib::kWorkFolderKey, "",
                                          kFolderChars);
  std::error_code ec;
  // Both the file and a non-empty work folder are needed. Otherwise the early return leaves every
  // later setting at its default and the task records unopened.
  result.location_ini_found = fs::is_regular_file(location, ec) && !s.work_folder.empty();
  if (!result.location_ini_found) return result;

  const fs::path data_file =
      platform::resolve_file_ci(s.program_folder, settingsfiles::names::kToolsData);
  PlcSetDataFile(data_file.c_str());
  s.succession = Snapshot::load(data_file).get_int("DEVICEREAD", "SUCCESSION", 2);

  const Snapshot ini = Snapshot::load(platform::resolve_file_ci(s.work_folder, settingsfiles::names::kWorkIni));
  read_work_ini(s, ini, result.refused_periods);
  // message_base has already been set by read_work_ini; here only the written text is kept for the
  // log, and only when the key is present and its value does not fit.
  if (const auto user_start = ini.read_value("ETC", "WMUSERST");
      user_start && !sheetlink::user_start_fits(ini.get_int("ETC", "WMUSERST", sheetlink::kDefaultUserStart))) {
    result.refused_user_start = *user_start;
  }
  work.pc_type = s.pc_type;

  // -1 stays unless the modem port or an active alarm sets it below.
  s.alarm_mode = -1;
  QorSetToolNumber(&main_task, 1);
  QorSetToolNumber(&alarm_task, 1);
  // The switch below reads main_task.port_kind, so both records are opened first.
  QorFileOpen(&main_task, kMainProgramKey);
  QorFileOpen(&alarm_task, kAlarmProgramKey);

  switch (main_task.port_kind) {
    case plclink::kPortNone:
      s.read_limits = kLineLimits;
      // Without a port there is nothing to reconnect to.
      s.auto_reconnect = 0;
      break;
    case plclink::kPortSerial:
    case plclink::kPortEthernet:
    case plclink::kPortUsb:
      s.read_limits = kLineLimits;
      break;
    case plclink::kPortBoardH:
      s.read_limits = kBoardHLimits;
      // The boards take no root.
      s.root = 0;
      break;
    case plclink::kPortBoardP:
      s.read_limits = kBoardPLimits;
      s.root = 0;
      break;
    case plclink::kPortModem:
      s.read_limits = kLineLimits;
      s.alarm_mode = 0;
      break;
    case plclink::kPortEthernet17:
      s.read_limits = kLineLimits;
      // The alarm reception listens on the main connection's settings.
      alarm_task = main_task;
      std::memset(alarm_task.task_name, 0, sizeof alarm_task.task_name);
      std::strncpy(alarm_task.task_name, kAlarmProgramKey, sizeof alarm_task.task_name - 1);
      alarm_task.port_kind = plclink::kPortEthernetServer;
      break;
    default:
      break;
  }

  // Only MODE written as exactly 1 turns the alarm on.
  s.alarm_flag = ini.get_int("ALARM", "MODE", 0) == 1 ? 1 : 0;
  if (s.alarm_flag != 0) {
    // Overrides the alarm_mode the switch set: 0 when the alarm task shares the main task's modem
    // port, else 1.
    const bool shares_modem_line = main_task.port_kind == plclink::kPortModem &&
                                   main_task.port_number == alarm_task.port_number;
    s.alarm_mode = shares_modem_line ? 0 : 1;
  }
  // The thread mode is asked only on port 17; every other port kind gets 0.
  s.ether_thread_mode =
      main_task.port_kind == plclink::kPortEthernet17 ? QorGetEtherThreadFlag(&main_task) : 0;

  // Serial gives its port number, USB the sheetlink USB code, and any other port none.
  std::int16_t com_port = sheetlink::kComPortNone;
  if (main_task.port_kind == plclink::kPortSerial) com_port = main_task.port_number;
  if (main_task.port_kind == plclink::kPortUsb) com_port = sheetlink::kComPortUsb;
  SheetSetComPort(com_port);

  s.local_root = static_cast<std::int16_t>(ini.get_int("ETHERLOCAL", "ROOT", 0));
  return result;
}

}  // namespace tavro

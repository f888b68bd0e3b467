// The two INI files of the operation preferences: the location INI
// (W_TAVRO.INI: the program and work folders and their histories) and
// TAVRO.INI of the work folder (timing, PLC, events, the spreadsheet side,
// reception and the 65-or-more sites). Texts are in the code page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/result.h"

namespace prefedit {

// The preferences in memory, one field per key.
struct PreferencesRecord {
  std::int16_t pc_type = 0;        // [SYSTEM] PCTYPE
  std::string exe_start;           // EXESTART
  std::string work_file;           // WORKFILE
  std::string disp_time;           // [TIME] DISPTIME
  std::string pclk_time;           // [TIME] PCLKTIME
  std::string file_time;           // [TIME] FILETIME
  std::string vba_time;            // [TIME] VBATIME
  std::int16_t auto_reco = 0;      // [PLC] AUTORECO
  std::int16_t reco_time = 0;      // [PLC] RECOTIME - 1
  std::string plus_time;           // [PLC] PLUSTIME
  std::string save_no;             // [EVENT] SAVENO
  std::int16_t alarm_mode = 0;     // [ALARM] MODE
  std::int16_t dbl_click = 0;      // [Excel] DBLCLICK
  std::int16_t toggle_switch = 0;  // [Excel] ToggleSwitch
  std::int16_t menubar = 0;        // [Excel] Menubar
  std::int16_t toolbar = 0;        // [Excel] Toolbar
  std::int16_t sheet_change = 0;   // [Excel] SheetChange
  std::int16_t shift_jis_reverse = 0;  // [Excel] ShiftJisReverse
  std::int16_t root_command = 0;   // [ETC] Root
  std::int16_t rec_mode = 0;       // [RECPLC] RECMODE
  std::int16_t rec_time = 0;       // [RECPLC] RECTIME
  std::string rec_event;           // [RECPLC] RECEVENT
  std::int16_t modem65_mode = 0;   // [MODEM65] MODE
  std::int16_t relay_flag = 0;     // [MODEM65] RelayFlag
  std::string in_relay;            // [MODEM65] INRELAY
  std::int16_t event_flag = 0;     // [MODEM65] EventFlag
  std::string in_event;            // [MODEM65] INEVENT
  std::string in_device;           // [MODEM65] ALARMREG
  std::int16_t reserved = 0;       // no key; only compared
  std::int16_t ether_unit_no = 0;  // [ETC] ETHERUNIT
  std::int16_t read_command = 0;   // [ETC] READCMD

  bool operator==(const PreferencesRecord&) const = default;
};

// A folder box: entry 0 is the folder in force, the others the history.
struct FolderBox {
  std::vector<std::string> entries;
  int selected = -1;  // -1: none (a typed text)
  // Appends `folder` unless an entry equals it without regard to case.
  void add_unique(const std::string& folder);
  // Puts `folder` in front and selects it (a copy further down stays).
  void put_first(const std::string& folder);
};

inline constexpr const char* kApplicationHistory = "ApplicationFoldersHistory";
inline constexpr const char* kDataHistory = "DataFoldersHistory";

struct IniPlaces {
  std::filesystem::path location_ini;  // W_TAVRO.INI
  std::filesystem::path tavro_ini;     // TAVRO.INI of the work folder in force at start
  std::string section = "TAVRO English";
  std::string program_default;  // EXESTART when the key is missing
  std::string work_default;     // WORKFILE when the key is missing or empty
};

// A value that could not be read as a number: its default was taken.
struct UnreadableValue {
  std::string section;
  std::string key;
  std::string value;
  std::string taken;
};

struct IniRead {
  PreferencesRecord record;
  FolderBox programs;
  FolderBox works;
  // The group (1 to 10) of the last key that was missing or empty; 0 when
  // every key was there.
  int group = 0;
  std::vector<UnreadableValue> unreadable;
  // Keys the start adds to the location INI ([...History] Max "10").
  std::vector<platform::profile::Value> location_additions;

  // Whether the start writes the files: a key was missing, and every value
  // present could be read (else a save would replace what the user wrote).
  bool start_writes() const {
    return unreadable.empty() && (group != 0 || !location_additions.empty());
  }
};

// The reading from the two files' contents (any bytes).
IniRead read_preferences(const platform::profile::Snapshot& location,
                         const platform::profile::Snapshot& tavro, const IniPlaces& places);
// The same from the files.
IniRead read_preferences(const IniPlaces& places);

// The keys written, file by file.
std::vector<platform::profile::Value> tavro_values(const PreferencesRecord& record);
std::vector<platform::profile::Value> location_values(
    const platform::profile::Snapshot& location, const IniPlaces& places,
    const PreferencesRecord& record, const FolderBox& programs, const FolderBox& works,
    const std::vector<platform::profile::Value>& additions = {});

// Which file failed.
struct IniWriteFailure {
  std::filesystem::path file;
  platform::Error error;
};

// TAVRO.INI in one replacement, then the location INI in one replacement;
// a failed TAVRO.INI leaves the location INI unwritten. Keys prefedit does
// not own stay as they are.
platform::Result<void> write_preferences(const IniPlaces& places, const PreferencesRecord& record,
                                         const FolderBox& programs, const FolderBox& works,
                                         const std::vector<platform::profile::Value>& additions,
                                         IniWriteFailure* failure);

// A number as the INI files hold it: blanks around it, an optional sign, a
// fraction rounded to even; nullopt when empty, not a number or outside
// 16 bits.
std::optional<std::int16_t> ini_number(std::string_view text);

}  // namespace prefedit

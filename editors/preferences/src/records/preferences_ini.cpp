/*
 * Reads and writes the two preference INI files. One key table drives both directions for
 * TAVRO.INI: each row gives section, key, fallback, missing-key group, record field and an
 * optional fold. `read_preferences` fills the record and the two folder boxes, and notes the last
 * missing group, every unreadable number and the Max keys to add. `write_preferences` writes
 * TAVRO.INI from the table, then the location INI from the record, the boxes and those additions.
 */
#include "records/preferences_ini.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <variant>

#include "editorshared/byte_text.h"
#include "platform/text.h"

namespace prefedit {

namespace {

using platform::profile::Snapshot;
using platform::profile::Value;
using editorshared::trim_blanks;
using editorshared::trim_blanks_right;

// Values longer than 254 bytes are cut to this length before trimming.
constexpr std::size_t kValueChars = 254;
// History loops stop here whatever Max says.
constexpr int kHistoryLimit = 1000;

// How a number is stored in the record: `binary` keeps 0 or 1 and makes anything else 0; `minutes`
// keeps 1..10 as 0..9 and turns any other value into 5, stored as 4.
enum class Fold { none, binary, minutes };

struct Key {
  const char* section;
  const char* key;
  // Reported as `IniRead::group` when this key is missing or empty.
  int group;
  const char* fallback;
  // A member pointer to the record field; the alternative held decides whether the value is kept
  // as text or parsed with `ini_number`.
  std::variant<std::string PreferencesRecord::*, std::int16_t PreferencesRecord::*> field;
  Fold fold = Fold::none;
};

using R = PreferencesRecord;
const Key kKeys[] = {
    {"TIME", "DISPTIME", 2, "1", &R::disp_time},
    {"TIME", "PCLKTIME", 2, "1", &R::pclk_time},
    {"TIME", "FILETIME", 2, "1", &R::file_time},
    {"TIME", "VBATIME", 2, "1", &R::vba_time},
    {"PLC", "AUTORECO", 3, "0", &R::auto_reco, Fold::binary},
    {"PLC", "RECOTIME", 3, "5", &R::reco_time, Fold::minutes},
    {"PLC", "PLUSTIME", 3, "1", &R::plus_time},
    {"EVENT", "SAVENO", 4, "0", &R::save_no},
    {"ALARM", "MODE", 5, "0", &R::alarm_mode, Fold::binary},
    {"Excel", "DBLCLICK", 6, "1", &R::dbl_click},
    {"Excel", "ToggleSwitch", 6, "1", &R::toggle_switch},
    {"Excel", "Menubar", 6, "1", &R::menubar},
    {"Excel", "Toolbar", 6, "1", &R::toolbar},
    {"Excel", "SheetChange", 6, "0", &R::sheet_change},
    {"Excel", "ShiftJisReverse", 6, "0", &R::shift_jis_reverse},
    {"ETC", "Root", 7, "0", &R::root_command},
    {"RECPLC", "RECMODE", 8, "0", &R::rec_mode},
    {"RECPLC", "RECTIME", 8, "5", &R::rec_time},
    {"RECPLC", "RECEVENT", 8, "0", &R::rec_event},
    {"MODEM65", "MODE", 9, "0", &R::modem65_mode},
    {"MODEM65", "RelayFlag", 9, "1", &R::relay_flag},
    {"MODEM65", "INRELAY", 9, "R0", &R::in_relay},
    {"MODEM65", "EventFlag", 9, "1", &R::event_flag},
    {"MODEM65", "INEVENT", 9, "0", &R::in_event},
    {"MODEM65", "ALARMREG", 9, "0", &R::in_device},
    {"ETC", "ETHERUNIT", 10, "0", &R::ether_unit_no},
    {"ETC", "READCMD", 10, "0", &R::read_command},
};

bool same_folder(std::string_view a, std::string_view b) { return platform::iequals_cp932(a, b); }

// The value as the profile reader hands it: at most 254 bytes, right-trimmed.
std::optional<std::string> value_of(const Snapshot& file, std::string_view section,
                                    std::string_view key) {
  std::optional<std::string> value = file.read_value(section, key);
  if (!value) return std::nullopt;
  // The NUL cut comes first, so bytes after an embedded NUL never count toward the 254.
  std::string cut = editorshared::cut_bytes(editorshared::cut_at_nul(*value), kValueChars);
  return std::string(trim_blanks_right(cut));
}

std::int16_t fold(Fold fold, std::int16_t value) {
  switch (fold) {
    case Fold::binary:
      // Example: AUTORECO "7" becomes 0, while "1" stays 1.
      return value == 0 || value == 1 ? value : 0;
    case Fold::minutes:
      // Example: RECOTIME "3" is stored as 2 and written back as 3; "12" is stored as 4 and
      // written back as 5.
      return static_cast<std::int16_t>((value >= 1 && value <= 10 ? value : 5) - 1);
    case Fold::none:
      break;
  }
  return value;
}

// The number of a history's Max; `fallback` for an unreadable one.
int history_max(const std::string& text, int fallback, const char* section, IniRead& read) {
  std::optional<std::int16_t> max = ini_number(text);
  if (!max) {
    read.unreadable.push_back({section, "Max", text, std::to_string(fallback)});
    return fallback;
  }
  // A negative Max reads no paths, and any Max above 1000 reads 1000.
  return std::clamp<int>(*max, 0, kHistoryLimit);
}

void read_history(const Snapshot& location, const char* section, const char* max_fallback,
                  FolderBox& box, IniRead& read) {
  std::optional<std::string> max = value_of(location, section, "Max");
  std::string text = max ? *max : std::string(max_fallback);
  // Max is taken as empty either when the key is present but empty, or when it is missing and the
  // fallback is "" (the data history). Then no paths are read and Max "10" is queued for the
  // location INI.
  if (text.empty()) {
    read.location_additions.push_back({section, "Max", "10"});
  } else {
    const int count = history_max(text, 10, section, read);
    for (int n = 0; n < count; ++n) {
      std::optional<std::string> path = value_of(location, section, "Path" + std::to_string(n));
      // Entry 0 was already pushed by the caller, so a history path equal to the folder in force,
      // compared without regard to case, is not listed twice.
      if (path && !path->empty()) box.add_unique(*path);
    }
  }
  box.selected = 0;
}

void history_values(const Snapshot& location, const char* section, const std::string& current,
                    const FolderBox& box, const std::vector<Value>& additions,
                    std::vector<Value>& values) {
  values.push_back({section, "Path0", current});
  std::optional<std::string> max = value_of(location, section, "Max");
  for (const Value& added : additions) {
    // A queued Max addition overrides the file's value, so a first start writes the paths for Max
    // 10 even though the file has no Max yet.
    if (same_folder(added.section, section) && same_folder(added.key, "Max")) max = added.value;
  }
  if (!max) return;
  std::optional<std::int16_t> count = ini_number(*max);
  // Without a readable Max only Path0, the folder in force, is written.
  if (!count) return;
  const int m = std::min<int>(*count, kHistoryLimit);
  // Example: Max 10 with entry 0 selected writes Path1..Path8 from entries 1..8. Indexes past the
  // box's end get an empty value, clearing old entries in the file.
  for (int j = 0; j <= m - 2; ++j) {
    if (j == box.selected) continue;
    const std::string entry =
        j < static_cast<int>(box.entries.size())
            ? std::string(trim_blanks_right(box.entries[static_cast<std::size_t>(j)]))
            : std::string();
    values.push_back({section, "Path" + std::to_string(j), entry});
  }
}

}  // namespace

void FolderBox::add_unique(const std::string& folder) {
  for (const std::string& entry : entries) {
    // Comparison is the code-page case-insensitive one, matching how the history was read.
    if (same_folder(entry, folder)) return;
  }
  entries.push_back(folder);
}

void FolderBox::put_first(const std::string& folder) {
  entries.insert(entries.begin(), folder);
  selected = 0;
}

std::optional<std::int16_t> ini_number(std::string_view text) {
  const std::string_view trimmed = trim_blanks(text);
  if (trimmed.empty()) return std::nullopt;
  std::size_t i = 0;
  // One leading sign is allowed. After it only digits and at most one '.' may follow, so "1e3",
  // "0x10" and "1,5" are rejected.
  if (trimmed[i] == '+' || trimmed[i] == '-') ++i;
  std::size_t digits = 0;
  std::size_t dot = 0;
  for (std::size_t k = i; k < trimmed.size(); ++k) {
    const char c = trimmed[k];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && dot == 0) {
      ++dot;
    } else {
      return std::nullopt;
    }
  }
  // Example: "+", "." and "-" have no digit and fail; a text longer than 40 characters after the
  // sign also fails.
  if (digits == 0 || trimmed.size() - i > 40) return std::nullopt;
  // `nearbyint` rounds in the current rounding mode, by default to nearest even: "2.5" gives 2 and
  // "3.5" gives 4.
  const double value = std::nearbyint(std::strtod(std::string(trimmed).c_str(), nullptr));
  // The range test is done on the double, so "40000" is refused rather than wrapped.
  if (value < -32768.0 || value > 32767.0) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

IniRead read_preferences(const Snapshot& location, const Snapshot& tavro, const IniPlaces& places) {
  IniRead read;
  PreferencesRecord& record = read.record;

  std::optional<std::string> pc_type = value_of(tavro, "SYSTEM", "PCTYPE");
  // A missing PCTYPE is read as "1"; the dereference below is reached only when a value was
  // present but unreadable.
  std::optional<std::int16_t> pc = ini_number(pc_type.value_or("1"));
  if (!pc) read.unreadable.push_back({"SYSTEM", "PCTYPE", *pc_type, "1"});
  record.pc_type = pc.value_or(1);

  std::optional<std::string> exe = value_of(location, places.section, "EXESTART");
  record.exe_start = exe ? *exe : places.program_default;
  // A missing EXESTART takes the program default without marking a group. An empty one stays empty
  // but marks group 1, so the start writes the files.
  if (exe && exe->empty()) read.group = 1;
  read.programs.entries.push_back(record.exe_start);
  read_history(location, kApplicationHistory, "10", read.programs, read);

  std::optional<std::string> work = value_of(location, places.section, "WORKFILE");
  if (!work || work->empty()) {
    record.work_file = places.work_default;
    read.group = 1;
  } else {
    record.work_file = *work;
  }
  read.works.entries.push_back(record.work_file);
  // The data history has no Max fallback, so a location INI without it gets Max "10" queued.
  read_history(location, kDataHistory, "", read.works, read);

  for (const Key& key : kKeys) {
    std::optional<std::string> value = value_of(tavro, key.section, key.key);
    if (!value || value->empty()) {
      // Each missing key overwrites the group, so the last one in table order is reported.
      read.group = key.group;
      value = key.fallback;
    }
    if (auto* text = std::get_if<std::string R::*>(&key.field)) {
      record.*(*text) = *value;
      continue;
    }
    std::optional<std::int16_t> number = ini_number(*value);
    if (!number) {
      read.unreadable.push_back({key.section, key.key, *value, key.fallback});
      // The fallback is parsed instead; unreadable values are listed so the start does not write
      // over them.
      number = ini_number(key.fallback);
    }
    record.*std::get<std::int16_t R::*>(key.field) = fold(key.fold, *number);
  }
  return read;
}

IniRead read_preferences(const IniPlaces& places) {
  return read_preferences(Snapshot::load(places.location_ini), Snapshot::load(places.tavro_ini),
                          places);
}

std::vector<Value> tavro_values(const PreferencesRecord& record) {
  std::vector<Value> values;
  // PCTYPE comes first, then every table key in table order; the minutes fold is undone by adding
  // 1 back, and binary values are written as held.
  values.push_back({"SYSTEM", "PCTYPE", std::to_string(record.pc_type)});
  for (const Key& key : kKeys) {
    std::string text;
    if (auto* field = std::get_if<std::string R::*>(&key.field)) {
      text = std::string(trim_blanks_right(record.*(*field)));
    } else {
      int number = record.*std::get<std::int16_t R::*>(key.field);
      if (key.fold == Fold::minutes) number += 1;
      text = std::to_string(number);
    }
    values.push_back({key.section, key.key, text});
  }
  return values;
}

std::vector<Value> location_values(const Snapshot& location, const IniPlaces& places,
                                   const PreferencesRecord& record, const FolderBox& programs,
                                   const FolderBox& works, const std::vector<Value>& additions) {
  // The queued additions go first, so a Max "10" added at start is written along with the paths it
  // governs.
  std::vector<Value> values = additions;
  const std::string exe(trim_blanks_right(record.exe_start));
  values.push_back({places.section, "EXESTART", exe});
  history_values(location, kApplicationHistory, exe, programs, additions, values);
  const std::string work(trim_blanks_right(record.work_file));
  values.push_back({places.section, "WORKFILE", work});
  history_values(location, kDataHistory, work, works, additions, values);
  return values;
}

platform::Result<void> write_preferences(const IniPlaces& places, const PreferencesRecord& record,
                                         const FolderBox& programs, const FolderBox& works,
                                         const std::vector<Value>& additions,
                                         IniWriteFailure* failure) {
  // Fills the caller's failure record, when one is given, with the file that failed.
  auto failed = [&](const std::filesystem::path& file,
                    const platform::Error& error) -> platform::Result<void> {
    if (failure) *failure = {file, error};
    return error;
  };
  platform::Status tavro = platform::profile::write_values(places.tavro_ini, tavro_values(record));
  if (!tavro) return failed(places.tavro_ini, tavro.error());
  // The location INI is loaded only after TAVRO.INI is written, so its history Max is taken from
  // the file as it is at save time.
  const std::vector<Value> location =
      location_values(Snapshot::load(places.location_ini), places, record, programs, works,
                      additions);
  platform::Status written = platform::profile::write_values(places.location_ini, location);
  if (!written) return failed(places.location_ini, written.error());
  return {};
}

}  // namespace prefedit

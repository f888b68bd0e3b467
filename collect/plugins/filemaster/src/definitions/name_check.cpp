/*
 * Checks a typed data-file name, resolves it against the work folder, compares two names and lists
 * the data files one name stands for. check_name_text refuses the work folder's own settings files
 * and work copies as names; same_data_file and data_files resolve a bare name into the work folder
 * in the same way.
 */
#include "definitions/name_check.h"

#include <vector>

#include "platform/text.h"
#include "settingsfiles/file_names.h"

namespace filemaster {
namespace {

namespace names = settingsfiles::names;

// The files of the work folder that a data file must never be named as.
constexpr const char* kSettingsFiles[] = {
    names::kFormulas,
    names::kFormulaComments,
    names::kWordMessages,
    names::kBitTexts,
    names::kUserFiles,
    names::kUserFileComments,
    names::kRelays,
    names::kRelayComments,
    names::kSounds,
    names::kFileTriggers,
    names::kMacros,
    names::kWeeklyTimers,
    names::kIntervalTimers,
    names::kEventTriggers,
    names::kAppStarts,
    names::kEtherStations,
    names::kModemSites,
    names::kFileProcesses,
    names::kFileProcessComments,
    names::kStationSelection,
    names::kDataLoggers,
    names::kEventStates,
    names::kMailDefinitions,
    names::kLocationIni,
    names::kWorkIni,
    names::kDeviceInfo,
    names::kToolsData,
};

// Splits at the last "/" or "\": "logs\a.dat" gives "a.dat", and "logs\" gives "", which
// check_name_text refuses.
std::string_view last_component(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

bool has_folder(std::string_view name) {
  return name.find_first_of("/\\") != std::string_view::npos;
}

// Any name with a separator is kept as typed; only a bare name is joined to the work folder.
std::string with_folder(std::string_view name, const std::filesystem::path& work_folder) {
  if (has_folder(name)) return std::string(name);
  return (work_folder / std::string(name)).string();
}

}  // namespace

// Only spaces are stripped; a name of nothing but spaces gives "".
std::string without_leading_blanks(std::string_view name) {
  const std::size_t first = name.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(name.substr(first));
}

// The checks run in order: empty, longer than kNameBytes, a control byte or DEL, an empty, "." or
// ".." last part, a settings-file name compared case-insensitively, and a work copy. "abc.$p$" is
// upper-cased to "ABC.$P$" and refused, while ".$P$" alone, with only four characters, passes that
// last check.
NameCheck check_name_text(std::string_view name) {
  if (name.empty()) return NameCheck::empty;
  if (name.size() > kNameBytes) return NameCheck::bad_name;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return NameCheck::bad_name;
  }
  const std::string_view last = last_component(name);
  if (last.empty() || last == "." || last == "..") return NameCheck::bad_name;
  for (const char* settings : kSettingsFiles) {
    if (platform::iequals_cp932(last, settings)) return NameCheck::settings_file;
  }
  // A work copy of an editor ("<name>.$P$", "<name>.$C$") is as much the
  // work folder's own.
  const std::string upper = platform::to_upper_ascii(last);
  if (upper.size() > 4 && (upper.ends_with(".$P$") || upper.ends_with(".$C$")))
    return NameCheck::settings_file;
  return NameCheck::ok;
}

// Empty names never match. Otherwise the names are compared as typed, then again with each bare
// name joined to the work folder, so a bare name matches the same name written with that folder's
// path.
bool same_data_file(std::string_view name, std::string_view other,
                    const std::filesystem::path& work_folder) {
  if (name.empty() || other.empty()) return false;
  return platform::iequals_cp932(name, other) ||
         platform::iequals_cp932(with_folder(name, work_folder), with_folder(other, work_folder));
}

// Nine paths per name: base.1 to base.3, base_NEW.1 to base_NEW.3 and base_REC.1 to base_REC.3, so
// "LOG" gives "<work folder>/LOG_NEW.2" among them.
std::vector<std::filesystem::path> data_files(std::string_view name,
                                              const std::filesystem::path& work_folder) {
  std::vector<std::filesystem::path> files;
  const std::string base = with_folder(name, work_folder);
  for (const char* suffix : {"", "_NEW", "_REC"}) {
    for (int n = 1; n <= 3; ++n) files.emplace_back(base + suffix + "." + std::to_string(n));
  }
  return files;
}

}  // namespace filemaster

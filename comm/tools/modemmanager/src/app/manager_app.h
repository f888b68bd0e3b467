// The modem manager's start: command line, language and tool code, the
// language resources, the help file, the window that tasks are opened for,
// and the single-instance mutex MODEMMANAGER (a copy that finds it runs
// read-only).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "platform/endpoint.h"
#include "platform/sync.h"
#include "plclink/records.h"
#include "plcresources/res_dll.h"

namespace modemmanager {

inline constexpr const char* kInstanceMutexName = "MODEMMANAGER";
inline constexpr std::int16_t kDefaultToolCode = 10;

// The calling tool's registry sub-key for tool number n (below
// "HKEY_LOCAL_MACHINE\SOFTWARE\KELM\"); empty for a number without one.
std::string language_subkey(std::uint16_t tool_number);
// The "Language" value of that key as a language code (1, English, for a
// missing or unknown value).
int registry_language(std::uint16_t tool_number);

struct ToolLanguage {
  std::optional<int> language;  // from the tool number itself (…10 to …19)
  std::int16_t tool_code = kDefaultToolCode;
};
ToolLanguage tool_language(std::optional<std::uint32_t> tool_number);

// "QORTL" + JPN/ENG/... + the tool variant "%03d" (when tool code / 100 is
// not 0) + ".CHM" in the language folder; when there is no such file the
// English help of the resource folder, or nothing.
std::filesystem::path help_file_path(const plclink::OpenRecord& record, int language,
                                     int tool_code);

struct AppState {
  int language = 1;
  std::int16_t tool_code = kDefaultToolCode;
  std::filesystem::path help_file;
  bool owner = false;               // this copy holds MODEMMANAGER
  std::uint32_t caller_window = 0;  // from "-h"
  std::uint32_t window = 0;         // what tasks are opened for
};

class ManagerApp {
 public:
  // Starts the program for `command_line` (the arguments, without the
  // program's name). `search` finds the resource files (the installed
  // folders by default).
  explicit ManagerApp(std::string_view command_line,
                      plcresources::ResourceSearch search = plcresources::ResourceSearch::installed());
  ~ManagerApp();
  ManagerApp(const ManagerApp&) = delete;
  ManagerApp& operator=(const ManagerApp&) = delete;

  const AppState& state() const { return state_; }
  // True when the window could be made (QorStart needs one).
  bool has_window() const { return token_ != nullptr; }

 private:
  plcresources::CResDll resources_;
  platform::NamedMutex mutex_;
  std::unique_ptr<platform::LivenessToken> token_;
  AppState state_;
};

}  // namespace modemmanager

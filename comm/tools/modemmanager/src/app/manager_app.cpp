/*
 * Works out the modem manager's language, tool code and help file from its command line, and takes
 * a liveness token and the instance mutex. A tool number whose last three digits are 10 to 19
 * names its language directly; any other number is looked up in the registry under a subkey built
 * from that number, with English as the fallback. The constructor parses the line, loads the
 * resources for that language, and keeps the language that was actually loaded. From that language
 * it finds the help file in the manager's language folder, or else the English one under the
 * resource folder.
 */
#include "app/manager_app.h"

#include <array>
#include <cstdio>

#include "plclink/codes.h"
#include "texts/manager_texts.h"
#include "plclink/record_fields.h"
#include "plclink/settings.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace modemmanager {
namespace {

constexpr std::uint16_t kOemStep = 1000;
constexpr int kToolLanguageFirst = 10;  // tool numbers …10 to …19 carry the language
constexpr int kToolLanguageLast = 19;

constexpr std::array<std::string_view, 10> kLanguageNames = {
    "Japanese", "English", "Chinese_s", "Chinese_t", "Korean",
    "Spanish",  "Italian", "German",    "French",    "Thai"};
constexpr std::array<std::string_view, 10> kHelpLanguages = {
    "JPN", "ENG", "CHN", "CHT", "KOR", "ESP", "ITA", "DEU", "FRA", "THI"};

// Zero-pads to at least three digits, so 2 becomes "002"; the OEM part of subkeys and help file
// names uses this form.
std::string oem_digits(int m) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", m);
  return digits;
}

}  // namespace

// A tool number equal to a base number gives that tool's name, e.g. 20 gives the third name
// followed by a backslash. A number of 1000 or more whose remainder is a base number also gets "
// OEM" and its thousands, e.g. 2002 gives the second name with " OEM002". Because the first base
// number is 0, any multiple of 1000 matches it. Any other number gives an empty subkey, so the
// lookup goes to the parent key.
std::string language_subkey(std::uint16_t n) {
  struct Tool {
    std::uint16_t number;
    std::string_view name;
  };
  static constexpr std::array<Tool, 3> kTools = {
      Tool{0, "KODRA Sefir"}, Tool{2, "KODRA Sefir 2"}, Tool{20, "Trelvo"}};
  for (const Tool& tool : kTools) {
    if (n == tool.number) return std::string(tool.name) + "\\";
    if (n >= kOemStep && n % kOemStep == tool.number) {
      return std::string(tool.name) + " OEM" + oem_digits(n / kOemStep) + "\\";
    }
  }
  return {};
}

// The Language value is cut to 128 characters and compared case-insensitively; its position in
// kLanguageNames is the language number. No value, or a name that does not match, gives English.
int registry_language(std::uint16_t tool_number) {
  const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\KELM\\" + language_subkey(tool_number);
  const auto value = platform::registry::get_string(key, "Language");
  if (!value) return plclink::kLanguageEnglish;
  const std::string_view name = std::string_view(*value).substr(0, 128);
  for (std::size_t i = 0; i < kLanguageNames.size(); ++i) {
    if (platform::iequals(name, kLanguageNames[i])) return static_cast<int>(i);
  }
  return plclink::kLanguageEnglish;
}

// Without a tool number both fields keep their defaults. Example: 3015 has remainder 15, so the
// language is 5 and the tool code is 3*100 + kDefaultToolCode. 3002 has remainder 2, so its
// language comes from the registry.
ToolLanguage tool_language(std::optional<std::uint32_t> tool_number) {
  ToolLanguage result;
  if (!tool_number) return result;
  const std::uint32_t n = *tool_number;
  const int a = static_cast<int>(n % kOemStep);
  if (a >= kToolLanguageFirst && a <= kToolLanguageLast) result.language = a - kToolLanguageFirst;
  else result.language = registry_language(static_cast<std::uint16_t>(n));
  result.tool_code = static_cast<std::int16_t>((n / kOemStep) * 100 + kDefaultToolCode);
  return result;
}

// The language's CHM file is searched case-insensitively, only when there is a language folder and
// the language is 0 to 9. Its name is QORTL, then the language code, then the OEM digits when the
// hundreds of the tool code are not zero. Otherwise the English file under the resource folder is
// used. An empty path results when that folder cannot be obtained.
std::filesystem::path help_file_path(const plclink::OpenRecord& record, int language,
                                     int tool_code) {
  char folder[PLCLINK_PATH_BUFFER] = {};
  QorGetMgrLangFolder(&record, folder);
  if (folder[0] != '\0' && language >= 0 && language < static_cast<int>(kHelpLanguages.size())) {
    std::string name = "QORTL" + std::string(kHelpLanguages[static_cast<std::size_t>(language)]);
    if (tool_code / 100 != 0) name += oem_digits(tool_code / 100);
    name += ".CHM";
    if (auto found = platform::find_file_ci(folder, name)) return *found;
  }
  char resources[PLCLINK_PATH_BUFFER] = {};
  if (QorGetQornetResFolder(resources) == 0 || resources[0] == '\0') return {};
  return std::filesystem::path(resources) / "English" / "QORTLENG.CHM";
}

ManagerApp::ManagerApp(std::string_view command_line, plcresources::ResourceSearch search)
    : resources_(std::move(search)) {
  const CommandLine parsed = parse_command_line(command_line);
  state_.caller_window = parsed.caller_window;

  const ToolLanguage tool = tool_language(parsed.tool_number);
  plclink::OpenRecord work{};
  // With a tool number, the resources load for that tool's language and tool code; without one,
  // Load is given no record.
  if (parsed.tool_number) {
    work.language = static_cast<std::int16_t>(*tool.language);
    QorSetToolNumber(&work, tool.tool_code);
    resources_.Load(&work, kResourceBaseName);
  } else {
    resources_.Load(nullptr, kResourceBaseName);
  }
  const int loaded = resources_.loaded_language();
  // A loaded language outside 0 to 9 becomes English, which keeps help_file_path's index into
  // kHelpLanguages in range.
  state_.language = loaded >= 0 && loaded <= 9 ? loaded : plclink::kLanguageEnglish;
  state_.tool_code = tool.tool_code;
  QorSetLanguage(&work, state_.language);
  work.tool_code = state_.tool_code;
  state_.help_file = help_file_path(work, state_.language, state_.tool_code);

  // If the token cannot be created, state_.window is left unset; if the mutex cannot be opened,
  // owner keeps its default.
  if (auto token = platform::LivenessToken::create()) {
    token_ = std::move(token.value());
    state_.window = token_->id();
  }

  if (auto mutex = platform::NamedMutex::open_or_create(kInstanceMutexName)) {
    state_.owner = mutex.value().created_new();
    // Only the owner keeps it: the mutex is gone once the owner is.
    if (state_.owner) mutex_ = std::move(mutex.value());
  }
}

ManagerApp::~ManagerApp() = default;

}  // namespace modemmanager

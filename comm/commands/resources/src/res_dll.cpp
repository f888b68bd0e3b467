/*
 * Finds a resource file for a language and tool code, loads it and makes it the process's current
 * resources. A name is built as base name, language suffix, optional three tool digits and
 * extension. It is looked up without regard to case in the folder the search's language_folder
 * hook gives, or in the program folder when the hook is absent or gives nothing. LoadFor tries the
 * requested language with tool digits first. Next it tries the system language without digits,
 * then English with tool code 0, and it shows a message only when all three fail. Load takes the
 * language and tool from an open record.
 */
#include "plcresources/res_dll.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "language_folder.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "plcresources/message_box.h"

namespace plcresources {
namespace {

// Indexed by language code, so the entry order must match the plclink language codes.
constexpr std::array<std::string_view, 10> kSuffixes = {"Jpn", "Eng", "Chn", "Cht", "Kor",
                                                        "Esp", "Ita", "Deu", "Fra", "Thi"};

struct LocaleLanguage {
  std::string_view prefix;  // the locale's language part
  int code;
};
// Maps the language part of a locale to a code; a prefix not listed falls through to English.
constexpr std::array<LocaleLanguage, 8> kLocaleLanguages = {
    {{"zh", 2}, {"de", 7}, {"es", 5}, {"fr", 8}, {"it", 6}, {"ja", 0}, {"ko", 4}, {"th", 9}}};

// The tool variant in a resource path: tool / 100 as three digits, unless
// the tool code is "none" or has no variant.
std::string tool_digits(int tool_code) {
  // For example, tool 201 gives 201 / 100 = 2, so the digits are "002"; tool 5 gives 0, so no
  // digits are added.
  if (tool_code == kNoToolCode || tool_code / 100 == 0) return {};
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", tool_code / 100);
  return digits;
}

}  // namespace

std::string_view language_suffix(int language) {
  // An out-of-range code gives an empty suffix, so language 12 with base "base" looks for
  // "base.res".
  if (language < 0 || language >= static_cast<int>(kSuffixes.size())) return {};
  return kSuffixes[static_cast<std::size_t>(language)];
}

int language_code_of_locale(std::string_view locale) {
  // "de_DE@euro" keeps "de". "C" has no separator, so the whole text is compared; it matches no
  // prefix and gives English.
  const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
  for (const auto& entry : kLocaleLanguages) {
    if (!platform::iequals(language, entry.prefix)) continue;
    if (entry.code == plclink::kLanguageChineseSimplified) {
      // Only the Taiwanese locale reads traditional characters by default.
      const std::string_view region = locale.substr(language.size());
      // "zh_TW.Big5" has the region "_TW.Big5" and gives traditional; "zh_HK.UTF-8" stays
      // simplified.
      if (region.size() >= 3 && region[0] == '_' && platform::iequals(region.substr(1, 2), "TW")) {
        return plclink::kLanguageChineseTraditional;
      }
    }
    return entry.code;
  }
  return plclink::kLanguageEnglish;
}

int system_language_code() {
  // The first non-empty variable decides, even if its locale maps to English; later variables are
  // not consulted.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return language_code_of_locale(value);
  }
  return plclink::kLanguageEnglish;
}

ResourceSearch ResourceSearch::installed() {
  ResourceSearch search;
  search.language_folder = installed_language_folder;
  search.system_language = system_language_code;
  search.program_folder = platform::executable_path().parent_path();
  return search;
}

CResDll::CResDll() : CResDll(ResourceSearch::installed()) {}

CResDll::CResDll(ResourceSearch search) : search_(std::move(search)) {}

CResDll::~CResDll() {
  Free();
}

void CResDll::Load(const plclink::OpenRecord* record, std::string_view base_name) {
  // Without a record, the language is kNoLanguage, so LoadFor skips the requested attempt and
  // starts at the system language.
  const int tool = record != nullptr ? record->tool_code : kNoToolCode;
  const int language = record != nullptr ? record->language : kNoLanguage;
  LoadFor(tool, language, base_name);
  // Only Load updates loaded_language_; a direct LoadFor call leaves it as it was.
  loaded_language_ = language_;
}

std::filesystem::path CResDll::file_path(int language, int tool_code, std::string_view base_name,
                                         bool with_tool_digits) const {
  std::string name(base_name);
  name += language_suffix(language);
  if (with_tool_digits) name += tool_digits(tool_code);
  name += kResourceFileExtension;
  std::optional<std::filesystem::path> folder;
  if (search_.language_folder) folder = search_.language_folder(language, tool_code);
  // The folder may depend on both language and tool, e.g. a tool-specific folder, even when the
  // file name carries no digits.
  const std::filesystem::path dir = folder ? *folder : search_.program_folder;
  return platform::resolve_file_ci(dir, name);
}

bool CResDll::try_load(const std::filesystem::path& path) {
  module_ = ResourceModule::load(path);
  return module_ != nullptr;
}

bool CResDll::LoadFor(int tool_code, int language, std::string_view base_name) {
  // The old module is dropped first, so a failed search leaves this object with none.
  module_.reset();
  language_ = static_cast<std::int16_t>(language);

  if (language_ != kNoLanguage) {
    // A failed requested attempt resets language_ to kNoLanguage; this is what lets the
    // system-language block run.
    if (!try_load(file_path(language_, tool_code, base_name, true))) language_ = kNoLanguage;
  }
  std::filesystem::path system_path;
  if (language_ == kNoLanguage) {
    language_ = static_cast<std::int16_t>(search_.system_language ? search_.system_language()
                                                                  : plclink::kLanguageEnglish);
    // No tool digits in the name, but the tool code still reaches the folder hook.
    system_path = file_path(language_, tool_code, base_name, false);
    if (!try_load(system_path)) {
      language_ = plclink::kLanguageEnglish;
      // Tool 0 gives neither digits nor a tool folder, so English is looked for in its plain
      // folder.
      if (!try_load(file_path(plclink::kLanguageEnglish, 0, base_name, false))) {
        char text[600];
        // The message names the system-language path, not the English one tried last.
        std::snprintf(text, sizeof text, "Can't find Resource DLL [%s] !!!", system_path.c_str());
        message_box().show_ok(text);
      }
    }
  }
  // The current resources change only on success, so after a failure the previously current module
  // stays in use.
  if (module_ != nullptr) set_current_resources(module_);
  return module_ != nullptr;
}

void CResDll::Free() {
  // This drops only this object's reference; a module made current stays alive through the shared
  // current pointer.
  module_.reset();
}

}  // namespace plcresources

// CResDll: finds and loads the language resource file of a program (base
// name, language suffix, tool variant) and makes it the program's current
// resources. When the language asked for is missing it falls back to the
// user's language and then to English; only when English is missing too
// does it say so in a message box ("Can't find Resource DLL [%s] !!!").
//
// Where it looks: the language folder of the installed resource folder for
// the language and tool code, or, with no resource folder installed, the
// folder of the running program. File name: base + suffix ("Jpn", "Eng",
// ...) + the tool variant as three digits where asked + ".res".
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "plclink/codes.h"
#include "plclink/records.h"
#include "plcresources/resource_module.h"

namespace plcresources {

inline constexpr std::int16_t kNoLanguage = -1;
inline constexpr std::int16_t kNoToolCode = -1;

// "Jpn", "Eng", ... for the language codes 0 to 9; empty for any other.
std::string_view language_suffix(int language);

// The language code of a locale name such as "ja_JP.UTF-8" (Traditional
// Chinese only for Taiwan, English for anything not listed).
int language_code_of_locale(std::string_view locale);
// The user's language, from the locale of the environment.
int system_language_code();

// What the search depends on outside itself; defaults are the installed
// system's.
struct ResourceSearch {
  // The language folder for a language and tool code; nullopt when no
  // resource folder is installed.
  std::function<std::optional<std::filesystem::path>(int language, int tool_code)> language_folder;
  std::function<int()> system_language;
  // Where a bare file name is found when no resource folder is installed.
  std::filesystem::path program_folder;

  static ResourceSearch installed();
};

class CResDll {
 public:
  CResDll();
  explicit CResDll(ResourceSearch search);
  ~CResDll();
  CResDll(const CResDll&) = delete;
  CResDll& operator=(const CResDll&) = delete;

  // Language and tool code from the record, or -1 for both without one.
  void Load(const plclink::OpenRecord* record, std::string_view base_name);
  // The search; true when a file was loaded (it is then the current
  // resources of the program).
  bool LoadFor(int tool_code, int language, std::string_view base_name);
  // Lets go of the loaded file; the program's current resources stay.
  void Free();

  bool loaded() const { return module_ != nullptr; }
  std::int16_t language() const { return language_; }
  std::int16_t loaded_language() const { return loaded_language_; }
  const std::shared_ptr<const ResourceModule>& module() const { return module_; }

 private:
  std::filesystem::path file_path(int language, int tool_code, std::string_view base_name,
                                  bool with_tool_digits) const;
  bool try_load(const std::filesystem::path& path);

  ResourceSearch search_;
  std::int16_t language_ = kNoLanguage;
  std::shared_ptr<const ResourceModule> module_;
  std::int16_t loaded_language_ = kNoLanguage;
};

}  // namespace plcresources

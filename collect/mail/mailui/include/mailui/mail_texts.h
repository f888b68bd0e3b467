// The texts of the mail programs: strings and dialog texts of the mail
// resource file of the configured language, beside the program, with the
// English file in its place when that one cannot be read.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plcresources {
class ResourceModule;
}

namespace mailui {

inline constexpr const char* kResourceJapanese = "maillinkJpn.res";
inline constexpr const char* kResourceEnglish = "maillinkEnu.res";
// Shown when neither file can be read, so held by the programs themselves.
inline constexpr const char* kNoResourceText = "Resource file cannot be read.";

class MailTexts {
 public:
  // The file of `language` (0 Japanese, else English) in `folder`, else
  // the English one; nullopt when neither can be read.
  static std::optional<MailTexts> load(const std::filesystem::path& folder, int language);

  explicit MailTexts(std::shared_ptr<const plcresources::ResourceModule> module);

  // String `id`; empty when the file lacks it.
  std::string text(int id) const;
  // String `id` with %1 and %2 replaced.
  std::string format(int id, std::string_view first, std::string_view second = {}) const;
  // A control's text of a dialog; `fallback` when the file lacks it.
  std::string control(int dialog, int control, std::string_view fallback = {}) const;
  std::string caption(int dialog) const;
  const std::filesystem::path& file() const;

 private:
  std::shared_ptr<const plcresources::ResourceModule> module_;
};

}  // namespace mailui

// The configurator's texts: strings and dialog texts of the mail programs'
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

namespace mailsetter {

inline constexpr const char* kResourceJapanese = "maillinkJpn.res";
inline constexpr const char* kResourceEnglish = "maillinkEnu.res";
// The two texts the program holds itself.
inline constexpr const char* kNoResourceText = "Resource file cannot be read.";
inline constexpr const char* kCannotCreateFolderText = "Creation of a directory went wrong.";

// Strings of the resource file.
inline constexpr int kTextAbout = 101;          // the About entry
inline constexpr int kTextFolderTitle = 150;    // the folder chooser's title
inline constexpr int kTextFolderFilter = 151;
inline constexpr int kTextDeleteRetry = 154;    // %1: how many mails
inline constexpr int kTextNoRetryMail = 155;
inline constexpr int kTextCreateFolder = 156;   // %1: the folder
inline constexpr int kTextPassRange = 157;
inline constexpr int kTextRecordRange = 158;
inline constexpr int kTextNoWorkFolder = 600;
inline constexpr int kTextNotAbsolute = 601;   // %1: the folder
inline constexpr int kTextNotSaved = 602;      // %1: why
inline constexpr int kTextDeleteFailed = 603;  // %1: the file, %2: why

// Dialogs of the resource file.
inline constexpr int kDialogAbout = 100;
inline constexpr int kDialogSettings = 102;

class SetterTexts {
 public:
  // The file of `language` (0 Japanese, else English) in `folder`, else
  // the English one; nullopt when neither can be read.
  static std::optional<SetterTexts> load(const std::filesystem::path& folder, int language);

  std::string text(int id) const;
  // String `id` with %1 and %2 replaced.
  std::string format(int id, std::string_view first, std::string_view second = {}) const;
  // A control's text of a dialog; `fallback` when the file lacks it.
  std::string control(int dialog, int control, std::string_view fallback = {}) const;
  std::string caption(int dialog) const;
  const std::filesystem::path& file() const;

 private:
  explicit SetterTexts(std::shared_ptr<const plcresources::ResourceModule> module) : module_(std::move(module)) {}
  std::shared_ptr<const plcresources::ResourceModule> module_;
};

}  // namespace mailsetter

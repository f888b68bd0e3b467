// The mail manager's texts: its resource file, chosen by the LANGUAGE of
// the mail settings, beside the program.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plcresources {
class ResourceModule;
}

namespace mailsender {

inline constexpr const char* kResourceJapanese = "maillinkJpn.res";
inline constexpr const char* kResourceEnglish = "maillinkEnu.res";
inline constexpr const char* kNoResourceText = "Resource file cannot be read.";
inline constexpr const char* kMessageCaption = "MAILSENDER";

// String numbers of the resource file.
inline constexpr int kTextNoNetwork = 103;        // the network layer cannot be started
inline constexpr int kTextTip = 110;              // tray tip and X-Mailer value
inline constexpr int kTextTipFailed = 111;        // tray tip once a mail failed
inline constexpr int kTextAttachmentNotice = 159;  // %1: the attached file
inline constexpr int kTextNoViewer = 160;         // %1: the file that cannot be opened
inline constexpr int kTextNoWorkFolder = 170;
inline constexpr int kTextFolderNotSet = 171;     // %1: the key, %2: the settings file
inline constexpr int kTextConnectFailed = 1000;   // %1: step tag, %2: protocol
inline constexpr int kTextCommandFailed = 1001;
inline constexpr int kTextQuitFailed = 1002;
inline constexpr int kTextStepFailed = 1003;      // %1: step name, %2: protocol
inline constexpr int kTextServerError = 1004;     // %1: step tag, %2: the reply
inline constexpr int kTextPartFailed = 1005;
inline constexpr int kTextFileFailed = 1006;      // %1: step tag
// Tray menu items, by their commands.
inline constexpr int kCommandErrorLog = 32772;
inline constexpr int kCommandExit = 57665;

class MailTexts {
 public:
  // The resource file of `language` (0 Japanese, else English) in
  // `folder`, else the English one; nullopt when neither can be read.
  static std::optional<MailTexts> load(const std::filesystem::path& folder, int language);

  explicit MailTexts(std::shared_ptr<const plcresources::ResourceModule> module);

  // String `id`; empty when the file lacks it.
  std::string text(int id) const;
  // String `id` with %1 and %2 replaced.
  std::string format(int id, std::string_view first, std::string_view second = {}) const;
  const std::filesystem::path& file() const;

 private:
  std::shared_ptr<const plcresources::ResourceModule> module_;
};

}  // namespace mailsender

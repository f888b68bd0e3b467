// The settings dialog of the mail configurator without its widgets: what
// each box shows, which boxes are enabled, the checks of OK in their order
// and the deletion of the mails waiting for a retry.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "mailfiles/mail_settings.h"
#include "mailui/prompts.h"
#include "model/setter_texts.h"

namespace mailsetter {

// Control ids of the settings dialog.
inline constexpr int kIdSmtp = 1002;
inline constexpr int kIdSenderAddress = 1003;
inline constexpr int kIdSenderName = 1004;
inline constexpr int kIdConnect = 1005;
inline constexpr int kIdDialUp = 1006;
inline constexpr int kIdPassMinutes = 1007;
inline constexpr int kIdSendFolder = 1008;
inline constexpr int kIdLogFolder = 1009;
inline constexpr int kIdBrowseSend = 1010;
inline constexpr int kIdBrowseLog = 1011;
inline constexpr int kIdCompress = 1014;
inline constexpr int kIdPop3 = 1015;
inline constexpr int kIdAccount = 1016;
inline constexpr int kIdPassword = 1017;
inline constexpr int kIdReceive = 1019;
inline constexpr int kIdRetry = 1027;
inline constexpr int kIdDeleteRetry = 1028;
inline constexpr int kIdRecordDays = 1029;
inline constexpr int kIdPopBeforeSmtp = 1031;

inline constexpr int kPasswordMaxChars = 64;

// What the boxes hold, as the user typed it (Japanese code page).
struct SettingsForm {
  std::string smtp;
  std::string sender_address;
  std::string sender_name;
  bool connect = false;
  std::string dial_up;  // the chosen entry; empty for none
  std::string pass_minutes;
  std::string send_folder;
  std::string log_folder;
  bool compress = false;
  std::string pop3;
  std::string account;
  std::string password;
  bool receive = false;
  bool retry = false;
  std::string record_days;
  bool pop_before_smtp = false;
};

// The leading decimal digits of `text` (after blanks and a sign), as the
// standard text-to-number conversion reads them; no digits give 0.
int leading_number(std::string_view text);

class ConfiguratorModel {
 public:
  ConfiguratorModel(mailfiles::MailSettings settings, std::vector<std::string> dial_up_entries,
                    SetterTexts texts);

  SettingsForm& form() { return form_; }
  const SettingsForm& form() const { return form_; }
  const SetterTexts& texts() const { return texts_; }
  const std::vector<std::string>& dial_up_entries() const { return entries_; }

  // Enabling: the dial-up list while connect is on and there are entries to
  // choose; account and password while receiving or POP before SMTP is on.
  bool dial_up_enabled() const { return form_.connect && !entries_.empty(); }
  bool account_enabled() const { return form_.receive || form_.pop_before_smtp; }

  // OK: the checks in their order. On success settings() holds the new
  // values and `failed_control` is 0; else the control to focus.
  struct Outcome {
    bool accepted = false;
    int failed_control = 0;
  };
  Outcome accept(mailui::Prompts& prompts);
  const mailfiles::MailSettings& settings() const { return settings_; }

  // The folder chooser of buttons 1010 and 1011: the chosen folder, with a
  // trailing separator, goes into the box.
  void browse(int control, mailui::Prompts& prompts);

  // Button 1028: deletes the mails of the queue's Retry folder (by the
  // boxes' current texts) with their attachments that lie in the log
  // folder, after a question. Returns how many mails were deleted.
  int delete_retry_mails(mailui::Prompts& prompts);

 private:
  // Appends the separator to `folder` and makes the folder when missing
  // (one level, owner only), asking first when `ask`.
  bool check_folder(std::string& folder, bool ask, mailui::Prompts& prompts);
  bool check_folder_tree(std::string& folder, const char* first, const char* second,
                         mailui::Prompts& prompts);

  mailfiles::MailSettings settings_;
  std::vector<std::string> entries_;
  SetterTexts texts_;
  SettingsForm form_;
};

}  // namespace mailsetter

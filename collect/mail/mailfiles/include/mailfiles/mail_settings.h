// maillinkDat.Ini in the work folder: the one settings file of the mail
// programs. The mail configurator writes it whole; the mail manager, the
// mail queue library and the main program read it.
//
// The two PASSWORD values are stored scrambled: a reversible transformation
// that keeps a password from being read at a glance and protects nothing
// more. Anyone who can read the file can recover the password, so the file
// is created readable by its owner only and kept so on every save.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mailfiles/export.h"
#include "platform/result.h"

namespace mailfiles {

inline constexpr const char* kMailSettingsFileName = "maillinkDat.Ini";
inline constexpr const char* kMailSendSection = "MAILSEND";
inline constexpr const char* kSecuritySection = "SECURITY";

// LANGUAGE as the mail programs hold it.
inline constexpr int kMailLanguageJapanese = 0;
inline constexpr int kMailLanguageEnglish = 1;

// Bounds of the pass interval COMMTIME, in minutes. The mail manager reads
// 0 (or a missing key) as "every second".
inline constexpr int kCommTimeMin = 1;
inline constexpr int kCommTimeMax = 999;

// What the mail manager accepts of the ports and of RECORDSAVE; a port
// outside its range falls back to its default, RECORDSAVE is bounded.
inline constexpr int kSmtpPortDefault = 25;
inline constexpr int kPopPortDefault = 110;
inline constexpr int kPortMin = 1;
inline constexpr int kPortMax = 65535;
inline constexpr int kRecordSaveMin = 0;
inline constexpr int kRecordSaveMax = 9999;

struct MailSettings {
  // [MAILSEND]
  std::uint8_t connect = 0;  // 1: over the dial-up entry DIALUP
  std::string smtp;
  std::string pop3;
  std::string my_name;
  std::string my_mail;
  std::string dialup;
  int comm_time = 1;         // pass interval, minutes
  std::string send_folder;   // queue folder
  std::string log_folder;
  int language = kMailLanguageEnglish;
  int compress = 0;
  std::string account;
  std::string password;      // plain; scrambled only in the file
  bool new_message = false;  // fetch command mails
  int new_message_time = 0;  // kept as read
  std::string receive_folder;  // RECIEVEFOLDER, kept as read
  bool retry = false;
  int record_save = 2;       // days
  // [SECURITY]
  bool smtp_security = false;  // POP before SMTP
  int security_type = 0;         // kept as read
  std::string security_account;  // kept as read
  std::string security_password;  // kept as read (plain here)
  int smtp_port = kSmtpPortDefault;
  int pop_port = kPopPortDefault;
  // A PEM file of the certificates the mail manager trusts for TLS; empty:
  // the system's store.
  std::string ca_file;
};

// Who reads: the configurator (COMMTIME defaults to 1) or the mail manager
// (COMMTIME defaults to 0, "every second"; texts up to 255 bytes).
enum class MailSettingsReader { configurator, mail_manager };

// The settings of `file`, read in one go so that a save in between cannot
// mix old and new values. A missing or unreadable file or key gives the
// defaults above (for the mail manager, COMMTIME 0). COMMTIME is bounded
// to 1..999; only the mail manager keeps 0. The mail manager's reader
// also bounds the ports to 1..65535 (a port outside falls back to its
// default) and RECORDSAVE to 0..9999; each value it had to change adds a
// line for its log to `notes`, when given.
MAILFILES_CXX_API MailSettings ReadMailSettings(const std::filesystem::path& file,
                                                MailSettingsReader reader,
                                                std::vector<std::string>* notes = nullptr);

// Writes every key of both sections in one replacement of the file, which
// is created owner-only and set back to owner-only if it was opened up.
// Nothing is written when a value cannot be stored (a line break in it).
MAILFILES_CXX_API platform::Status WriteMailSettings(const std::filesystem::path& file,
                                                     const MailSettings& settings);

// The two folders the queue library and the main program read, as stored
// (at most 255 bytes each; empty when missing).
struct MailFolders {
  std::string send_folder;
  std::string log_folder;
};
MAILFILES_CXX_API MailFolders ReadMailFolders(const std::filesystem::path& file);

// The settings file in the work folder; nullopt when no work folder is set.
MAILFILES_CXX_API std::optional<std::filesystem::path> MailSettingsFile();

// The stored form of a password and back. The stored form holds only the
// characters 0-9 and A-F; a stored text that is not such a form yields
// nullopt (the readers then take an empty password).
MAILFILES_CXX_API std::string ScramblePassword(std::string_view plain);
MAILFILES_CXX_API std::optional<std::string> UnscramblePassword(std::string_view stored);

}  // namespace mailfiles

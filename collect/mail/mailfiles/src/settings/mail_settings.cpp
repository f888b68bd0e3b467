/*
 * Reads and writes the mail settings profile, which has a send section and a security section. Two
 * readers are served: the configurator and the mail manager get different text limits and
 * different COMMTIME defaults. Only the mail manager gets ports and RECORDSAVE pulled into range,
 * with a note for each change when a notes list is given. Passwords are stored as hex of each byte
 * XORed with a position mask and are read back whole. Writing makes the file owner-only before any
 * value goes in, and MailSettingsFile places the file in the work folder.
 */
#include "mailfiles/mail_settings.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "mailfiles/work_folder.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace mailfiles {
namespace {

namespace fs = std::filesystem;
using platform::profile::Snapshot;

// Room the readers give a text value: the configurator's buffers hold 256
// bytes, the mail manager's and every folder buffer 255.
constexpr std::size_t kConfiguratorTextChars = 256;
constexpr std::size_t kManagerTextChars = 255;
constexpr std::size_t kFolderChars = 255;

constexpr const char* kEnglish = "English";
constexpr const char* kJapanese = "Japanese";

// Example: a stored 0 stays 0 for the mail manager but becomes kCommTimeMin for the configurator.
// Values above kCommTimeMax fall to kCommTimeMax for both readers.
int bounded_comm_time(int stored, MailSettingsReader reader) {
  // The mail manager takes 0 as "every second"; everything else, for every
  // reader, is a whole number of minutes within the configurator's range.
  if (stored == 0 && reader == MailSettingsReader::mail_manager) return 0;
  if (stored < kCommTimeMin) return kCommTimeMin;
  if (stored > kCommTimeMax) return kCommTimeMax;
  return stored;
}

// A port the mail manager can connect to, else the default.
int bounded_port(int stored, int fallback, const char* key, std::vector<std::string>* notes) {
  // A port outside kPortMin to kPortMax is replaced by the fallback, not clamped. The note names
  // the key, the stored value, the range and the value used.
  if (stored >= kPortMin && stored <= kPortMax) return stored;
  if (notes != nullptr) {
    notes->push_back(std::string(key) + "=" + std::to_string(stored) + " is not a port (" +
                     std::to_string(kPortMin) + " to " + std::to_string(kPortMax) + "); " +
                     std::to_string(fallback) + " is used.");
  }
  return fallback;
}

int bounded_record_save(int stored, std::vector<std::string>* notes) {
  // Unlike a port, an out-of-range RECORDSAVE is moved to the nearer end of the range. A note is
  // added only when the value actually changed.
  const int bounded = std::clamp(stored, kRecordSaveMin, kRecordSaveMax);
  if (bounded != stored && notes != nullptr) {
    notes->push_back("RECORDSAVE=" + std::to_string(stored) + " lies outside " +
                     std::to_string(kRecordSaveMin) + " to " + std::to_string(kRecordSaveMax) +
                     "; " + std::to_string(bounded) + " is used.");
  }
  return bounded;
}

// The stored password, unscrambled; read whole, since a cut scrambled
// text would not turn back into the password.
std::string password_at(const Snapshot& ini, const char* section) {
  // An odd-length or non-hex stored text reads as an empty password.
  return UnscramblePassword(ini.get_string(section, "PASSWORD", "")).value_or(std::string());
}

// A different mask for every position, so that repeated characters do not
// show as repeated pairs.
unsigned char mask(std::size_t position) {
  // The mask uses only the low 8 bits of the position, so it repeats every 256 characters. mask(0)
  // is 0xA7 and mask(1) is 0xE4.
  return static_cast<unsigned char>(0xA7u + 0x3Du * (position & 0xFF));
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string ScramblePassword(std::string_view plain) {
  static const char* digits = "0123456789ABCDEF";
  std::string stored;
  stored.reserve(plain.size() * 2);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    // Example: 'A' (0x41) at position 0 XOR 0xA7 gives 0xE6, stored as E6. The stored text is
    // always twice the plain length, in upper-case hex.
    const unsigned char v = static_cast<unsigned char>(plain[i]) ^ mask(i);
    stored.push_back(digits[v >> 4]);
    stored.push_back(digits[v & 0x0F]);
  }
  return stored;
}

std::optional<std::string> UnscramblePassword(std::string_view stored) {
  if (stored.size() % 2 != 0) return std::nullopt;
  std::string plain;
  plain.reserve(stored.size() / 2);
  // Lower-case hex is accepted too. i/2 recovers each character's position, so the same mask
  // undoes the XOR.
  for (std::size_t i = 0; i < stored.size(); i += 2) {
    const int high = hex_value(stored[i]);
    const int low = hex_value(stored[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    plain.push_back(static_cast<char>(static_cast<unsigned char>(high << 4 | low) ^ mask(i / 2)));
  }
  return plain;
}

MailSettings ReadMailSettings(const fs::path& file, MailSettingsReader reader,
                              std::vector<std::string>* notes) {
  const Snapshot ini = Snapshot::load(file);
  const bool manager = reader == MailSettingsReader::mail_manager;
  // Folder keys keep kFolderChars for both readers; all other texts take this reader-dependent
  // limit.
  const std::size_t text_chars = manager ? kManagerTextChars : kConfiguratorTextChars;
  auto text = [&](const char* section, const char* key, std::size_t chars) {
    return ini.get_string(section, key, "", chars);
  };
  auto number = [&](const char* section, const char* key, int fallback) {
    return ini.get_int(section, key, fallback);
  };

  MailSettings s;
  // The narrowing cast keeps only the low 8 bits of the stored number.
  s.connect = static_cast<std::uint8_t>(number(kMailSendSection, "CONNECT", 0));
  s.smtp = text(kMailSendSection, "SMTP", text_chars);
  s.pop3 = text(kMailSendSection, "POP3", text_chars);
  s.my_name = text(kMailSendSection, "MYNAME", text_chars);
  s.my_mail = text(kMailSendSection, "MYMAIL", text_chars);
  s.dialup = text(kMailSendSection, "DIALUP", text_chars);
  // The default depends on the reader: 0 for the mail manager, which then keeps it, and 1 for the
  // configurator.
  s.comm_time = bounded_comm_time(number(kMailSendSection, "COMMTIME", manager ? 0 : 1), reader);
  s.send_folder = text(kMailSendSection, "SENDFOLDER", kFolderChars);
  s.log_folder = text(kMailSendSection, "LOGFOLDER", kFolderChars);
  // Only a case-insensitive Japanese selects Japanese; a missing key or any other value means
  // English.
  s.language = platform::iequals(ini.get_string(kMailSendSection, "LANGUAGE", kEnglish, text_chars),
                                 kJapanese)
                   ? kMailLanguageJapanese
                   : kMailLanguageEnglish;
  s.compress = number(kMailSendSection, "COMPRESS", 0);
  s.account = text(kMailSendSection, "ACCOUNT", text_chars);
  s.password = password_at(ini, kMailSendSection);
  // Flags count as on only when stored as exactly 1, so 2 or -1 read as off.
  s.new_message = number(kMailSendSection, "NEWMESSAGE", 0) == 1;
  s.new_message_time = number(kMailSendSection, "NEWMESSAGETIME", 0);
  s.receive_folder = text(kMailSendSection, "RECIEVEFOLDER", kFolderChars);
  s.retry = number(kMailSendSection, "RETRYFLAG", 0) == 1;
  s.record_save = number(kMailSendSection, "RECORDSAVE", 2);

  s.smtp_security = number(kSecuritySection, "SMTPSECURITY", 0) == 1;
  s.security_type = number(kSecuritySection, "SECURITYTYPE", 0);
  s.security_account = text(kSecuritySection, "ACCOUNT", text_chars);
  s.security_password = password_at(ini, kSecuritySection);
  s.smtp_port = number(kSecuritySection, "SMTPPORT", kSmtpPortDefault);
  s.pop_port = number(kSecuritySection, "POPPORT", kPopPortDefault);
  s.ca_file = text(kSecuritySection, "CAFILE", text_chars);
  // The configurator receives ports and RECORDSAVE exactly as stored, even out of range, and never
  // adds notes.
  if (manager) {
    s.smtp_port = bounded_port(s.smtp_port, kSmtpPortDefault, "SMTPPORT", notes);
    s.pop_port = bounded_port(s.pop_port, kPopPortDefault, "POPPORT", notes);
    s.record_save = bounded_record_save(s.record_save, notes);
  }
  return s;
}

platform::Status WriteMailSettings(const fs::path& file, const MailSettings& s) {
  if (file.empty()) return platform::make_error("no mail settings file given");
  // A path with a folder is matched case-insensitively inside that folder, so an existing file of
  // another spelling is rewritten. A bare name is used as given.
  const fs::path target =
      file.has_parent_path() ? platform::resolve_file_ci(file.parent_path(), file.filename().string())
                             : file;
  auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
  auto send = [](const char* key, std::string value) {
    return platform::profile::Value{kMailSendSection, key, std::move(value)};
  };
  auto security = [](const char* key, std::string value) {
    return platform::profile::Value{kSecuritySection, key, std::move(value)};
  };
  const std::vector<platform::profile::Value> values = {
      send("CONNECT", std::to_string(s.connect)),
      send("SMTP", s.smtp),
      send("POP3", s.pop3),
      send("MYNAME", s.my_name),
      send("MYMAIL", s.my_mail),
      send("DIALUP", s.dialup),
      send("COMMTIME", std::to_string(s.comm_time)),
      send("SENDFOLDER", s.send_folder),
      send("LOGFOLDER", s.log_folder),
      send("LANGUAGE", s.language == kMailLanguageJapanese ? kJapanese : kEnglish),
      send("COMPRESS", std::to_string(s.compress)),
      send("ACCOUNT", s.account),
      send("PASSWORD", ScramblePassword(s.password)),
      send("NEWMESSAGE", flag(s.new_message)),
      send("NEWMESSAGETIME", std::to_string(s.new_message_time)),
      send("RECIEVEFOLDER", s.receive_folder),
      send("RETRYFLAG", flag(s.retry)),
      send("RECORDSAVE", std::to_string(s.record_save)),
      security("SMTPSECURITY", flag(s.smtp_security)),
      security("SECURITYTYPE", std::to_string(s.security_type)),
      security("ACCOUNT", s.security_account),
      security("PASSWORD", ScramblePassword(s.security_password)),
      security("SMTPPORT", std::to_string(s.smtp_port)),
      security("POPPORT", std::to_string(s.pop_port)),
      security("CAFILE", s.ca_file),
  };

  // The passwords can be recovered from the file: it is the owner's alone,
  // before anything is written into it.
  std::error_code ec;
  // Recorded before creation so that a failed write removes only a file this call made, never one
  // that already held settings.
  const bool existed = fs::exists(target, ec);
  if (auto made = platform::create_private_file(target); !made) return made;
  // Applied to an existing file as well, replacing whatever permissions it had.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace, ec);
  if (ec) {
    return platform::make_error("cannot make " + target.string() + " owner-only: " + ec.message(),
                                ec.value());
  }
  auto written = platform::profile::write_values(target, values);
  // The removal result is ignored; the write failure is what the caller receives.
  if (!written && !existed) fs::remove(target, ec);
  return written;
}

MailFolders ReadMailFolders(const fs::path& file) {
  const Snapshot ini = Snapshot::load(file);
  // Reads just the two folder keys, with the same folder limit and empty defaults as
  // ReadMailSettings.
  return MailFolders{ini.get_string(kMailSendSection, "SENDFOLDER", "", kFolderChars),
                     ini.get_string(kMailSendSection, "LOGFOLDER", "", kFolderChars)};
}

std::optional<fs::path> MailSettingsFile() {
  const auto work = GetWorkFolder();
  // nullopt when no work folder is configured. Otherwise the settings file name is matched
  // case-insensitively within the work folder.
  if (!work) return std::nullopt;
  return platform::resolve_file_ci(fs::path(*work), kMailSettingsFileName);
}

}  // namespace mailfiles

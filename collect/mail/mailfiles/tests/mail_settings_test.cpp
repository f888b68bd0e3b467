// maillinkDat.Ini: defaults, the readers' rules, the exact file a save
// writes, the scrambled passwords, and saves that readers in other
// processes never see half of.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commonlib/location_ini.h"
#include "mailfiles/mail_settings.h"
#include "mailfiles/work_folder.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;
using mailfiles::MailSettings;
using mailfiles::MailSettingsReader;
using mailfiles::ReadMailSettings;
using mailfiles::WriteMailSettings;

// Gives a path named kMailSettingsFileName inside a folder from make_temp_dir; the file itself is
// not created here.
fs::path settings_file() {
  return testsupport::make_temp_dir("mail") / mailfiles::kMailSettingsFileName;
}

// Masks off the type and special bits, keeping only the nine permission bits, so the result
// compares directly with kOwnerOnly.
fs::perms permissions(const fs::path& file) { return fs::status(file).permissions() & fs::perms::all; }

// Read and write for the owner only (0600), the mode every save must leave behind.
constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

TEST(MailSettings, MissingFileGivesTheDefaults) {
  const fs::path missing = testsupport::make_temp_dir("mail") / "none.ini";
  // Both readers share every default except comm_time, which the configurator reads as 1 and the
  // mail manager as 0.
  for (const auto reader : {MailSettingsReader::configurator, MailSettingsReader::mail_manager}) {
    const MailSettings s = ReadMailSettings(missing, reader);
    EXPECT_EQ(s.connect, 0);
    EXPECT_TRUE(s.smtp.empty() && s.pop3.empty() && s.my_name.empty() && s.my_mail.empty());
    EXPECT_TRUE(s.send_folder.empty() && s.log_folder.empty() && s.password.empty());
    EXPECT_EQ(s.comm_time, reader == MailSettingsReader::configurator ? 1 : 0);
    EXPECT_EQ(s.language, mailfiles::kMailLanguageEnglish);
    EXPECT_EQ(s.record_save, 2);
    EXPECT_EQ(s.smtp_port, 25);
    EXPECT_EQ(s.pop_port, 110);
    EXPECT_FALSE(s.new_message || s.retry || s.smtp_security);
    EXPECT_EQ(s.compress, 0);
  }
}

// The values as stored against what each reader makes of them.
TEST(MailSettings, ReadersApplyTheirRules) {
  struct Case {
    const char* key;
    const char* stored;  // nullptr: the key is missing
    int configurator;
    int mail_manager;
  };
  // Values above 999 are cut to 999 by both readers, and negatives become 1 by both; a missing,
  // zero or unreadable value gives each reader its own default of 1 or 0.
  const std::vector<Case> comm_times = {
      {"COMMTIME", nullptr, 1, 0}, {"COMMTIME", "0", 1, 0},      {"COMMTIME", "17", 17, 17},
      {"COMMTIME", "999", 999, 999}, {"COMMTIME", "5000", 999, 999}, {"COMMTIME", "-5", 1, 1},
      {"COMMTIME", "-2147483648", 1, 1}, {"COMMTIME", "abc", 1, 0},
  };
  for (const Case& c : comm_times) {
    const fs::path file = settings_file();
    std::string text = "[MAILSEND]\r\n";
    // A null stored value leaves the key out, so only the section header is written.
    if (c.stored != nullptr) text += std::string(c.key) + "=" + c.stored + "\r\n";
    testsupport::write_file(file, text);
    EXPECT_EQ(ReadMailSettings(file, MailSettingsReader::configurator).comm_time, c.configurator)
        << (c.stored ? c.stored : "missing");
    EXPECT_EQ(ReadMailSettings(file, MailSettingsReader::mail_manager).comm_time, c.mail_manager)
        << (c.stored ? c.stored : "missing");
  }

  struct TextCase {
    const char* line;
    int language;
    bool new_message;
    bool retry;
    bool smtp_security;
  };
  // LANGUAGE gives 0 only for the word Japanese, in any case; anything else, even an empty value,
  // gives 1. NEWMESSAGE and RETRYFLAG are true only for exactly 1.
  const std::vector<TextCase> flags = {
      {"LANGUAGE=Japanese", 0, false, false, false},
      {"LANGUAGE=JAPANESE", 0, false, false, false},
      {"LANGUAGE=german", 1, false, false, false},
      {"LANGUAGE=", 1, false, false, false},
      {"NEWMESSAGE=1", 1, true, false, false},
      {"NEWMESSAGE=2", 1, false, false, false},
      {"RETRYFLAG=1", 1, false, true, false},
      {"RETRYFLAG=-1", 1, false, false, false},
  };
  for (const TextCase& c : flags) {
    const fs::path file = settings_file();
    testsupport::write_file(file, std::string("[MAILSEND]\r\n") + c.line + "\r\n");
    const MailSettings s = ReadMailSettings(file, MailSettingsReader::configurator);
    EXPECT_EQ(s.language, c.language) << c.line;
    EXPECT_EQ(s.new_message, c.new_message) << c.line;
    EXPECT_EQ(s.retry, c.retry) << c.line;
  }
  // SMTPSECURITY is read from the SECURITY section and, like the flags, is true only for 1.
  const fs::path file = settings_file();
  testsupport::write_file(file, "[SECURITY]\r\nSMTPSECURITY=2\r\n");
  EXPECT_FALSE(ReadMailSettings(file, MailSettingsReader::configurator).smtp_security);
  testsupport::write_file(file, "[SECURITY]\r\nSMTPSECURITY=1\r\n");
  EXPECT_TRUE(ReadMailSettings(file, MailSettingsReader::configurator).smtp_security);
}

// The mail manager connects only to real ports and keeps records for a
// bounded number of days; each value it changes leaves a line for its log.
// The configurator keeps what it read, so that a save writes it back.
TEST(MailSettings, MailManagerBoundsPortsAndRecordDays) {
  struct Case {
    const char* lines;
    int smtp_port;
    int pop_port;
    int record_save;
    std::size_t notes;
  };
  // The mail manager sends ports outside 1..65535 back to 25 and 110, and clamps RECORDSAVE to
  // 0..9999. Each changed value adds one note, so SMTPPORT=0 with POPPORT=65536 gives two.
  const std::vector<Case> cases = {
      {"", 25, 110, 2, 0},
      {"SMTPPORT=1\r\nPOPPORT=65535", 1, 65535, 2, 0},
      {"SMTPPORT=0\r\nPOPPORT=65536", 25, 110, 2, 2},
      {"SMTPPORT=-25\r\nPOPPORT=995", 25, 995, 2, 1},
      {"RECORDSAVE=0", 25, 110, 0, 0},
      {"RECORDSAVE=9999", 25, 110, 9999, 0},
      {"RECORDSAVE=10000", 25, 110, 9999, 1},
      {"RECORDSAVE=-3", 25, 110, 0, 1},
  };
  for (const Case& c : cases) {
    const fs::path file = settings_file();
    std::string lines = c.lines;
    std::string send;
    std::string security;
    // Splits the case text at CRLF, putting RECORDSAVE lines under MAILSEND and the port lines
    // under SECURITY, the sections a save writes them to.
    for (std::size_t at = 0; at < lines.size();) {
      const std::size_t end = lines.find("\r\n", at);
      // When no CRLF is left, the length is npos, which substr takes as the rest of the text.
      const std::string line = lines.substr(at, end == std::string::npos ? end : end - at);
      (line.rfind("RECORDSAVE", 0) == 0 ? send : security) += line + "\r\n";
      at = end == std::string::npos ? lines.size() : end + 2;
    }
    testsupport::write_file(file, "[MAILSEND]\r\n" + send + "[SECURITY]\r\n" + security);
    std::vector<std::string> notes;
    const MailSettings s = ReadMailSettings(file, MailSettingsReader::mail_manager, &notes);
    EXPECT_EQ(s.smtp_port, c.smtp_port) << c.lines;
    EXPECT_EQ(s.pop_port, c.pop_port) << c.lines;
    EXPECT_EQ(s.record_save, c.record_save) << c.lines;
    EXPECT_EQ(notes.size(), c.notes) << c.lines;
  }
  // The configurator reads the same out-of-range values unchanged and adds no notes, so a later
  // save writes them back exactly as found.
  const fs::path file = settings_file();
  testsupport::write_file(file, "[MAILSEND]\r\nRECORDSAVE=12000\r\n[SECURITY]\r\nSMTPPORT=0\r\n");
  const MailSettings configurator = ReadMailSettings(file, MailSettingsReader::configurator);
  EXPECT_EQ(configurator.record_save, 12000);
  EXPECT_EQ(configurator.smtp_port, 0);
}

TEST(MailSettings, LongValuesAreCutToTheReadersRoom) {
  const fs::path file = settings_file();
  const std::string long_text(300, 'x');
  // Each value is 300 characters long, and SENDFOLDER is 301 with its slash, so every size checked
  // below shows a cut.
  testsupport::write_file(file, "[MAILSEND]\r\nSMTP=" + long_text + "\r\nSENDFOLDER=/" + long_text +
                                    "\r\n[SECURITY]\r\nACCOUNT=" + long_text + "\r\n");
  const MailSettings configurator = ReadMailSettings(file, MailSettingsReader::configurator);
  // The configurator keeps 256 bytes of the host and account texts but only 255 of the folder; the
  // mail manager and ReadMailFolders keep 255.
  EXPECT_EQ(configurator.smtp.size(), 256u);
  EXPECT_EQ(configurator.security_account.size(), 256u);
  EXPECT_EQ(configurator.send_folder.size(), 255u);
  const MailSettings manager = ReadMailSettings(file, MailSettingsReader::mail_manager);
  EXPECT_EQ(manager.smtp.size(), 255u);
  EXPECT_EQ(manager.send_folder.size(), 255u);
  EXPECT_EQ(mailfiles::ReadMailFolders(file).send_folder.size(), 255u);
}

TEST(MailSettings, SaveWritesEveryKeyInOrder) {
  MailSettings s;
  s.connect = 1;
  s.smtp = "smtp.example.com";
  s.pop3 = "pop.example.com";
  // Bytes above 0x7F in a value are written through unchanged.
  s.my_name = "Line \x83\x65";
  s.my_mail = "line@example.com";
  s.dialup = "Office";
  s.comm_time = 5;
  s.send_folder = "/var/mail/queue/";
  s.log_folder = "/var/mail/log/";
  s.language = mailfiles::kMailLanguageJapanese;
  s.compress = 1;
  s.account = "line";
  s.password = "";
  s.new_message = true;
  s.new_message_time = 0;
  s.retry = true;
  s.record_save = 30;
  s.smtp_security = true;
  const fs::path file = settings_file();
  ASSERT_TRUE(WriteMailSettings(file, s));
  // Every key is written in a fixed order with CRLF endings, even when it is empty. Keys not set
  // here come out at their defaults, such as the ports 25 and 110 and SECURITYTYPE 0. An empty
  // password stores as an empty value, since its scrambled form has 2*0 characters.
  EXPECT_EQ(testsupport::read_file(file),
            "[MAILSEND]\r\n"
            "CONNECT=1\r\n"
            "SMTP=smtp.example.com\r\n"
            "POP3=pop.example.com\r\n"
            "MYNAME=Line \x83\x65\r\n"
            "MYMAIL=line@example.com\r\n"
            "DIALUP=Office\r\n"
            "COMMTIME=5\r\n"
            "SENDFOLDER=/var/mail/queue/\r\n"
            "LOGFOLDER=/var/mail/log/\r\n"
            "LANGUAGE=Japanese\r\n"
            "COMPRESS=1\r\n"
            "ACCOUNT=line\r\n"
            "PASSWORD=\r\n"
            "NEWMESSAGE=1\r\n"
            "NEWMESSAGETIME=0\r\n"
            "RECIEVEFOLDER=\r\n"
            "RETRYFLAG=1\r\n"
            "RECORDSAVE=30\r\n"
            "[SECURITY]\r\n"
            "SMTPSECURITY=1\r\n"
            "SECURITYTYPE=0\r\n"
            "ACCOUNT=\r\n"
            "PASSWORD=\r\n"
            "SMTPPORT=25\r\n"
            "POPPORT=110\r\n"
            "CAFILE=\r\n");
  EXPECT_EQ(permissions(file), kOwnerOnly);
}

// Keys nobody edits, odd flags and languages come back as the rules say.
TEST(MailSettings, ReadThenSaveKeepsWhatIsNotEdited) {
  const fs::path file = settings_file();
  const std::string security_password = mailfiles::ScramblePassword("old secret");
  // The file holds a comment line, an unknown key EXTRA, values the readers change, and a
  // scrambled security password.
  testsupport::write_file(file,
                          "; the configurator's file\r\n"
                          "[MAILSEND]\r\nNEWMESSAGE=2\r\nLANGUAGE=german\r\nNEWMESSAGETIME=7\r\n"
                          "RECIEVEFOLDER=/recv\r\nEXTRA=kept\r\n"
                          "[SECURITY]\r\nSECURITYTYPE=3\r\nACCOUNT=acc\r\nPASSWORD=" +
                              security_password +
                              "\r\nSMTPPORT=587\r\nPOPPORT=995\r\nCAFILE=/etc/mail/ca.pem\r\n");
  // The configurator's reading feeds the save directly, so whatever it keeps is exactly what is
  // written back.
  ASSERT_TRUE(WriteMailSettings(file, ReadMailSettings(file, MailSettingsReader::configurator)));

  auto value = [&](const char* section, const char* key) {
    return platform::profile::get_string(file, section, key, "<missing>");
  };
  // NEWMESSAGE=2 reads as false and so comes back as 0, and LANGUAGE=german comes back as English.
  EXPECT_EQ(value("MAILSEND", "NEWMESSAGE"), "0");
  EXPECT_EQ(value("MAILSEND", "LANGUAGE"), "English");
  EXPECT_EQ(value("MAILSEND", "NEWMESSAGETIME"), "7");
  EXPECT_EQ(value("MAILSEND", "RECIEVEFOLDER"), "/recv");
  // EXTRA is no key the settings know, yet the save leaves it in place, as it does the comment
  // line at the top.
  EXPECT_EQ(value("MAILSEND", "EXTRA"), "kept");
  // COMMTIME was missing, so the configurator's default of 1 is what gets written.
  EXPECT_EQ(value("MAILSEND", "COMMTIME"), "1");
  EXPECT_EQ(value("SECURITY", "SECURITYTYPE"), "3");
  EXPECT_EQ(value("SECURITY", "ACCOUNT"), "acc");
  // The stored scrambled text must come back identical, so unscrambling and scrambling again must
  // give the same string.
  EXPECT_EQ(value("SECURITY", "PASSWORD"), security_password);
  EXPECT_EQ(value("SECURITY", "SMTPPORT"), "587");
  EXPECT_EQ(value("SECURITY", "POPPORT"), "995");
  EXPECT_EQ(value("SECURITY", "CAFILE"), "/etc/mail/ca.pem");
  // rfind with start 0 matches only at the very beginning, so this checks that the comment is
  // still the first line.
  EXPECT_EQ(testsupport::read_file(file).rfind("; the configurator's file\r\n", 0), 0u);
}

TEST(MailSettings, PasswordsAreStoredScrambledAndReadBack) {
  const std::vector<std::string> passwords = {
      "",
      "a",
      "secret",
      "aaaaaaaa",
      " spaces and = ; \" # [x] ",
      "\x83\x70\x83\x58\x83\x8f\x81\x5b\x83\x68",  // two-byte characters
      std::string(200, 'p'),
      std::string("\x01\x7f\xff", 3),
  };
  for (const std::string& password : passwords) {
    MailSettings s;
    s.password = password;
    s.security_password = password + "2";
    const fs::path file = settings_file();
    ASSERT_TRUE(WriteMailSettings(file, s)) << password;
    const std::string stored = platform::profile::get_string(file, "MAILSEND", "PASSWORD", "?");
    // Each byte becomes two uppercase hex digits, so "secret" is stored as 12 characters.
    EXPECT_EQ(stored.size(), password.size() * 2) << password;
    EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos) << password;
    // An empty password would be found at position 0 of any text, so only passwords longer than
    // three characters are checked for showing in plain.
    if (password.size() > 3) {
      EXPECT_EQ(stored.find(password), std::string::npos);
    }
    // Both readers must unscramble both the MAILSEND and the SECURITY password.
    for (const auto reader : {MailSettingsReader::configurator, MailSettingsReader::mail_manager}) {
      const MailSettings read = ReadMailSettings(file, reader);
      EXPECT_EQ(read.password, password);
      EXPECT_EQ(read.security_password, password + "2");
    }
  }
  // Repeated characters do not show as repeated pairs.
  const std::string repeated = mailfiles::ScramblePassword("aaaa");
  // Equal bytes must scramble differently by position, so "aaaa" cannot start with two equal hex
  // pairs.
  EXPECT_NE(repeated.substr(0, 2), repeated.substr(2, 2));

  // A stored text that is no scrambled form reads as no password.
  for (const char* stored : {"plain", "ABC", "GG", "12 4"}) {
    EXPECT_FALSE(mailfiles::UnscramblePassword(stored).has_value()) << stored;
    const fs::path file = settings_file();
    testsupport::write_file(file, std::string("[MAILSEND]\r\nPASSWORD=") + stored + "\r\n");
    EXPECT_EQ(ReadMailSettings(file, MailSettingsReader::mail_manager).password, "") << stored;
  }
}

TEST(MailSettings, FileIsTheOwnersAloneAndNothingIsWrittenOnARefusal) {
  const fs::path file = settings_file();
  MailSettings s;
  s.password = "secret";
  ASSERT_TRUE(WriteMailSettings(file, s));
  EXPECT_EQ(permissions(file), kOwnerOnly);

  // Opened up by hand: the next save makes it the owner's again.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);
  ASSERT_TRUE(WriteMailSettings(file, s));
  EXPECT_EQ(permissions(file), kOwnerOnly);

  // A line break cannot be stored: nothing of the save is written.
  const std::string before = testsupport::read_file(file);
  MailSettings broken = s;
  broken.smtp = "smtp.example.com";
  // Written as it stands, this name would add a second MAILSEND header and an SMTP key to the
  // file, so the whole save is refused.
  broken.my_name = "two\r\n[MAILSEND]\r\nSMTP=evil";
  EXPECT_FALSE(WriteMailSettings(file, broken));
  EXPECT_EQ(testsupport::read_file(file), before);
  const fs::path fresh = settings_file();
  // A refused save to a new path must not leave even an empty file behind.
  EXPECT_FALSE(WriteMailSettings(fresh, broken));
  EXPECT_FALSE(fs::exists(fresh));
}

// A reader in another process sees one save or the other, never keys of
// both: the two sections are written in one replacement and read in one go.
TEST(MailSettings, ReadersInOtherProcessesNeverSeeHalfASave) {
  const fs::path file = settings_file();
  // Every field depends on n, and smtp_security and smtp_port sit in the SECURITY section, so a
  // read that mixes two saves or two sections shows up as a mismatch.
  auto settings = [](int n) {
    MailSettings s;
    s.smtp = "smtp" + std::to_string(n);
    s.my_mail = "user" + std::to_string(n);
    s.comm_time = n;
    s.send_folder = "/queue" + std::to_string(n) + "/";
    s.smtp_security = n == 2;
    s.smtp_port = 1000 + n;
    return s;
  };
  ASSERT_TRUE(WriteMailSettings(file, settings(1)));
  testsupport::Pipe started;
  // The child alternates between saves 1 and 2 until it is killed, and exits with 1 as soon as a
  // save fails.
  testsupport::Child writer([&] {
    for (int round = 0;; ++round) {
      if (!WriteMailSettings(file, settings(round % 2 + 1))) return 1;
      // The signal comes only after two saves have finished, so the parent's reads overlap ongoing
      // replacements.
      if (round == 1) started.send();
    }
  });
  ASSERT_TRUE(started.receive(30000));
  int seen[3] = {0, 0, 0};
  for (int i = 0; i < 300; ++i) {
    const MailSettings s = ReadMailSettings(file, MailSettingsReader::configurator);
    // comm_time tells which save was read, and every other field must then match that same save.
    const int n = s.comm_time;
    ASSERT_TRUE(n == 1 || n == 2) << n;
    const MailSettings expected = settings(n);
    ASSERT_EQ(s.smtp, expected.smtp);
    ASSERT_EQ(s.my_mail, expected.my_mail);
    ASSERT_EQ(s.send_folder, expected.send_folder);
    ASSERT_EQ(s.smtp_security, expected.smtp_security);
    ASSERT_EQ(s.smtp_port, expected.smtp_port);
    ++seen[n];
  }
  writer.kill();
  EXPECT_GT(seen[1] + seen[2], 0);
}

// Overwrites the location file in the common application data folder, which GetWorkFolder and
// MailSettingsFile read.
void write_location_ini(const std::string& text) {
  testsupport::write_file(platform::common_appdata_dir() / commonlib::kLocationIniName, text);
}

TEST(WorkFolder, JapaneseSectionFirstThenEnglish) {
  struct Case {
    const char* ini;
    const char* folder;  // nullptr: none
  };
  // The Japanese section wins when its WORKFILE is not empty; an empty one falls through to
  // English, and an empty English one gives no folder.
  const std::vector<Case> cases = {
      {"", nullptr},
      {"[TAVRO English]\r\nWORKFILE=/en/\r\n", "/en/"},
      {"[TAVRO Japanese]\r\nWORKFILE=/ja/\r\n", "/ja/"},
      {"[TAVRO English]\r\nWORKFILE=/en/\r\n[TAVRO Japanese]\r\nWORKFILE=/ja/\r\n", "/ja/"},
      {"[TAVRO Japanese]\r\nWORKFILE=\r\n[TAVRO English]\r\nWORKFILE=/en/\r\n", "/en/"},
      {"[TAVRO English]\r\nWORKFILE=\r\n", nullptr},
  };
  for (const Case& c : cases) {
    write_location_ini(c.ini);
    const auto folder = mailfiles::GetWorkFolder();
    if (c.folder == nullptr) {
      EXPECT_FALSE(folder.has_value()) << c.ini;
    } else {
      EXPECT_EQ(folder.value_or("<none>"), c.folder) << c.ini;
    }
  }
}

TEST(WorkFolder, SettingsFileIsFoundWithoutRegardToCase) {
  EXPECT_FALSE(mailfiles::MailSettingsFile().has_value());
  const fs::path work = testsupport::make_temp_dir("work");
  write_location_ini("[TAVRO English]\r\nWORKFILE=" + work.string() + "\r\n");
  // With the folder known but no file in it yet, the default name maillinkDat.Ini is given.
  EXPECT_EQ(mailfiles::MailSettingsFile().value_or(""), work / "maillinkDat.Ini");
  testsupport::write_file(work / "MAILLINKDAT.INI", "[MAILSEND]\r\nSENDFOLDER=/q/\r\n");
  // An existing file whose name differs only in case is used in place of the default name.
  EXPECT_EQ(mailfiles::MailSettingsFile().value_or(""), work / "MAILLINKDAT.INI");
  EXPECT_EQ(mailfiles::ReadMailFolders(*mailfiles::MailSettingsFile()).send_folder, "/q/");
}

}  // namespace

// The configurator's model: what the boxes show, the enabling, the checks
// of OK in their order, the folders it makes, the texts' language and the
// deletion of the retry mails.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "mailfiles/mail_settings.h"
#include "mailfiles/send_mail_file.h"
#include "model/configurator.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;
using mailsetter::ConfiguratorModel;
using mailui::Answer;
using mailui::ScriptedPrompts;

// Language 1 reads maillinkEnu.res, as the SetterTexts test shows; the dereference assumes
// MAIL_LANG holds that file.
mailsetter::SetterTexts english() { return *mailsetter::SetterTexts::load(MAIL_LANG, 1); }

// A model over settings whose folders exist already.
struct Rig {
  // Each Rig gets a fresh temporary folder; both folders end with a separator and their Retry,
  // Receive and Send subfolders exist, so accept has no folder to ask about.
  fs::path top = testsupport::make_temp_dir("setter");
  mailfiles::MailSettings settings;
  Rig() {
    settings.send_folder = (top / "queue").string() + "/";
    settings.log_folder = (top / "log").string() + "/";
    for (const char* sub : {"queue/Retry", "queue/Receive", "log/Send", "log/Receive"}) {
      fs::create_directories(top / sub);
    }
  }
  // The settings are copied into every model, so each case starts from the rig's settings no
  // matter what an earlier model accepted.
  ConfiguratorModel model(std::vector<std::string> entries = {}) const {
    return ConfiguratorModel(settings, std::move(entries), english());
  }
};

// Language 0 reads the Japanese file and 1 the English; with only the English file present,
// language 0 still loads it, and a folder with neither file gives no texts at all.
TEST(SetterTexts, FollowTheLanguageAndFallBackToEnglish) {
  const fs::path only_english = testsupport::make_temp_dir("lang");
  fs::copy_file(fs::path(MAIL_LANG) / "maillinkEnu.res", only_english / "maillinkEnu.res");
  struct Case {
    fs::path folder;
    int language;
    const char* file;  // nullptr: none can be read
  } cases[] = {
      {MAIL_LANG, 0, "maillinkJpn.res"},
      {MAIL_LANG, 1, "maillinkEnu.res"},
      {only_english, 0, "maillinkEnu.res"},
      {testsupport::make_temp_dir("empty"), 1, nullptr},
  };
  for (const Case& c : cases) {
    const auto texts = mailsetter::SetterTexts::load(c.folder, c.language);
    if (c.file == nullptr) {
      EXPECT_FALSE(texts.has_value());
      continue;
    }
    ASSERT_TRUE(texts) << c.folder;
    EXPECT_EQ(texts->file().filename(), c.file);
    // Every loaded file must carry these text ids and the settings caption.
    for (int id : {101, 150, 151, 154, 155, 156, 157, 158, 604}) EXPECT_FALSE(texts->text(id).empty()) << id;
    EXPECT_FALSE(texts->caption(mailsetter::kDialogSettings).empty());
  }
}

TEST(ConfiguratorModel, ShowsTheFileAndEnablesByItsBoxes) {
  Rig rig;
  // connect 0 turns the dial-up box off, new_message false turns receiving off, and smtp_security
  // true shows as POP before SMTP on.
  rig.settings.connect = 0;
  rig.settings.dialup = "office";
  rig.settings.new_message = false;
  rig.settings.smtp_security = true;
  // The saved "office" is matched against the entries ignoring case, so the form takes the list's
  // spelling "Office".
  auto model = rig.model({"Home", "Office"});
  EXPECT_EQ(model.form().dial_up, "Office");  // found without regard to case
  EXPECT_FALSE(model.dial_up_enabled());
  model.form().connect = true;
  EXPECT_TRUE(model.dial_up_enabled());
  // Receiving off while POP before SMTP stays on keeps the account in use.
  EXPECT_TRUE(model.account_enabled());
  model.form().pop_before_smtp = false;
  EXPECT_FALSE(model.account_enabled());
  model.form().receive = true;
  EXPECT_TRUE(model.account_enabled());
  // Without dial-up entries (this system has none) the list stays disabled.
  auto bare = rig.model();
  bare.form().connect = true;
  EXPECT_FALSE(bare.dial_up_enabled());
}

// The interval must be 1 to 999 minutes and the record days 0 to 9999; each box is read by
// leading_number, so "12abc" saves 12 and "" reads as 0 and is refused.
TEST(ConfiguratorModel, NumbersAreCheckedInOrder) {
  Rig rig;
  struct Case {
    std::string minutes;
    std::string days;
    bool accepted;
    int focus;
    int message;  // 0: none
    int saved_minutes;
    int saved_days;
  } cases[] = {
      {"0", "2", false, mailsetter::kIdPassMinutes, 157, 0, 0},
      {"1000", "2", false, mailsetter::kIdPassMinutes, 157, 0, 0},
      {"", "2", false, mailsetter::kIdPassMinutes, 157, 0, 0},
      {"12abc", "2", true, 0, 0, 12, 2},
      {"999", "0", true, 0, 0, 999, 0},
      {"1", "9999", true, 0, 0, 1, 9999},
      {"1", "10000", false, mailsetter::kIdRecordDays, 158, 0, 0},
      // The interval is checked first.
      {"0", "10000", false, mailsetter::kIdPassMinutes, 157, 0, 0},
  };
  for (const Case& c : cases) {
    auto model = rig.model();
    model.form().pass_minutes = c.minutes;
    model.form().record_days = c.days;
    // A fresh prompts object per case, so shown holds only the messages of this accept.
    ScriptedPrompts prompts;
    const auto outcome = model.accept(prompts);
    EXPECT_EQ(outcome.accepted, c.accepted) << c.minutes << " " << c.days;
    EXPECT_EQ(outcome.failed_control, c.focus) << c.minutes << " " << c.days;
    // A refusal shows exactly one message: text 157 for the interval or 158 for the days.
    if (c.message != 0) {
      ASSERT_EQ(prompts.shown.size(), 1u);
      EXPECT_EQ(prompts.shown[0], model.texts().text(c.message));
    } else {
      EXPECT_TRUE(prompts.shown.empty());
      // Saved numbers are checked only on success; a refused accept leaves the settings as they
      // were.
      EXPECT_EQ(model.settings().comm_time, c.saved_minutes);
      EXPECT_EQ(model.settings().record_save, c.saved_days);
    }
  }
}

// A stored interval of 0 is shown as "1", while record days of 0 stay "0", a value the check
// accepts.
TEST(ConfiguratorModel, ACommTimeOfZeroShowsOne) {
  Rig rig;
  const fs::path file = rig.top / "maillinkDat.Ini";
  testsupport::write_file(file, "[MAILSEND]\r\nCOMMTIME=0\r\nRECORDSAVE=0\r\n");
  rig.settings = mailfiles::ReadMailSettings(file, mailfiles::MailSettingsReader::configurator);
  const auto model = rig.model();
  EXPECT_EQ(model.form().pass_minutes, "1");
  EXPECT_EQ(model.form().record_days, "0");
}

// Fields with no box in the dialog must pass through accept untouched.
TEST(ConfiguratorModel, KeepsWhatNoBoxEdits) {
  Rig rig;
  rig.settings.dialup = "Office";
  rig.settings.connect = 0;
  rig.settings.smtp_port = 2525;
  rig.settings.security_account = "kept";
  rig.settings.receive_folder = "/r/";
  rig.settings.ca_file = "/etc/ca.pem";
  auto model = rig.model();
  model.form().smtp = "smtp.example";
  // 80 characters typed are stored as 64, the cap on the password.
  model.form().password = std::string(80, 'p');
  ScriptedPrompts prompts;
  ASSERT_TRUE(model.accept(prompts).accepted);
  const auto& saved = model.settings();
  // With dial-up off and no entries listed, the saved entry is still written back unchanged.
  EXPECT_EQ(saved.dialup, "Office");  // dial-up off: the entry is written back
  EXPECT_EQ(saved.smtp_port, 2525);
  EXPECT_EQ(saved.security_account, "kept");
  EXPECT_EQ(saved.receive_folder, "/r/");
  EXPECT_EQ(saved.ca_file, "/etc/ca.pem");
  EXPECT_EQ(saved.smtp, "smtp.example");
  EXPECT_EQ(saved.password.size(), 64u);
}

// The send folder is missing, so accept asks first; "no" refuses it, "yes" makes it with Retry and
// Receive at mode 0700, and a folder whose parent is missing is not made because only one level is
// created.
TEST(ConfiguratorModel, FoldersAreMadeOneLevelOwnerOnlyAfterTheQuestion) {
  Rig rig;
  const fs::path queue = rig.top / "newqueue";
  struct Case {
    std::string folder;
    Answer answer;
    bool accepted;
    bool exists;
    const char* last_notice;  // nullptr: only the question
  } cases[] = {
      {queue.string(), Answer::no, false, false, nullptr},
      {queue.string(), Answer::yes, true, true, nullptr},
      {(rig.top / "missing" / "queue").string(), Answer::yes, false, false, mailsetter::kCannotCreateFolderText},
  };
  for (const Case& c : cases) {
    auto model = rig.model();
    model.form().send_folder = c.folder;
    ScriptedPrompts prompts;
    prompts.answers = {c.answer};
    const auto outcome = model.accept(prompts);
    EXPECT_EQ(outcome.accepted, c.accepted) << c.folder;
    if (!c.accepted) {
      EXPECT_EQ(outcome.failed_control, mailsetter::kIdSendFolder);
    }
    // The separator is added before the question, so it stays in the box even when the answer is
    // no or creation fails.
    EXPECT_EQ(model.form().send_folder, c.folder + "/");  // the box gains its separator
    ASSERT_FALSE(prompts.shown.empty());
    // The log folder exists already, so the first message shown is always the question about the
    // send folder.
    EXPECT_EQ(prompts.shown[0], model.texts().format(mailsetter::kTextCreateFolder, c.folder + "/"));
    if (c.last_notice != nullptr) {
      EXPECT_EQ(prompts.shown.back(), c.last_notice);
    }
    EXPECT_EQ(fs::is_directory(c.folder), c.exists);
    if (c.exists) {
      EXPECT_EQ(model.settings().send_folder, c.folder + "/");
      for (const char* sub : {"", "/Retry", "/Receive"}) {
        struct stat st {};
        ASSERT_EQ(::stat((c.folder + sub).c_str(), &st), 0) << sub;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << sub;
      }
    }
  }
  // A relative folder names no one place for every program.
  auto model = rig.model();
  // "log" gains its separator before the check, so the refusal names "log/".
  model.form().log_folder = "log";
  ScriptedPrompts prompts;
  EXPECT_EQ(model.accept(prompts).failed_control, mailsetter::kIdLogFolder);
  EXPECT_EQ(prompts.shown.back(), model.texts().format(mailsetter::kTextNotAbsolute, "log/"));
}

TEST(ConfiguratorModel, AnEmptyFolderBoxIsRefusedAndNothingIsMade) {
  // A fresh work folder's settings name no folder: an empty box must not
  // become the root folder with Retry, Receive and Send made in it.
  Rig rig;
  // Whitespace-only counts as empty, and the send folder is checked before the log folder, so two
  // empty boxes fail on the send folder.
  struct Case {
    const char* send;  // nullptr: the rig's existing folder
    const char* log;
    int failed_control;
  } cases[] = {
      {"", "", mailsetter::kIdSendFolder},
      {"", nullptr, mailsetter::kIdSendFolder},
      {"  ", nullptr, mailsetter::kIdSendFolder},
      {nullptr, "", mailsetter::kIdLogFolder},
  };
  for (const Case& c : cases) {
    auto model = rig.model();
    if (c.send != nullptr) model.form().send_folder = c.send;
    if (c.log != nullptr) model.form().log_folder = c.log;
    const mailsetter::SettingsForm typed = model.form();
    ScriptedPrompts prompts;
    // Two "yes" answers are ready, so a question, had one been asked, would have been answered;
    // shown holding only the refusal proves none was.
    prompts.answers = {Answer::yes, Answer::yes};
    const auto outcome = model.accept(prompts);
    EXPECT_FALSE(outcome.accepted) << c.failed_control;
    EXPECT_EQ(outcome.failed_control, c.failed_control);
    // Refused with the dialog's message, without a question to create it.
    EXPECT_EQ(prompts.shown, std::vector<std::string>{model.texts().text(mailsetter::kTextNoFolder)});
    // Neither the form nor the settings change: an empty box gains no separator.
    EXPECT_EQ(model.form().send_folder, typed.send_folder);
    EXPECT_EQ(model.form().log_folder, typed.log_folder);
    EXPECT_EQ(model.settings().send_folder, rig.settings.send_folder);
    EXPECT_EQ(model.settings().log_folder, rig.settings.log_folder);
  }
}

TEST(ConfiguratorModel, BrowseFillsTheBoxWithTheChosenFolder) {
  Rig rig;
  auto model = rig.model();
  ScriptedPrompts prompts;
  // The first browse receives a folder and the second receives nullopt, which stands for a
  // cancelled choice.
  prompts.folders = {std::string("/srv/mail/log"), std::nullopt};
  model.browse(mailsetter::kIdBrowseLog, prompts);
  EXPECT_EQ(model.form().log_folder, "/srv/mail/log/");
  model.browse(mailsetter::kIdBrowseSend, prompts);  // cancelled
  EXPECT_EQ(model.form().send_folder, rig.settings.send_folder);
}

// Two .msd files are counted as retry mails, one of them unreadable as a mail, while notes.txt is
// ignored; only an attachment under the log folder's Send subfolder is deleted with its mail.
TEST(ConfiguratorModel, RetryMailsGoWithTheirLoggedAttachmentsOnly) {
  Rig rig;
  const fs::path retry = rig.top / "queue" / "Retry";
  const fs::path logged = rig.top / "log" / "Send" / "report.csv";
  const fs::path outside = rig.top / "elsewhere.csv";
  for (const fs::path& file : {logged, outside}) testsupport::write_file(file, "a,b\r\n");
  mailfiles::SendMail mail;
  mail.to = "to@example.com";
  mail.attachments = logged.string() + ";" + outside.string();
  testsupport::write_file(retry / "Send20260101000000001.msd", *mailfiles::encode_send_mail_file(mail));
  testsupport::write_file(retry / "Send20260101000000002.msd", "not a mail");
  testsupport::write_file(retry / "notes.txt", "kept");

  // Cancel deletes nothing.
  {
    auto model = rig.model();
    ScriptedPrompts prompts;
    // With no confirmation scripted the question is declined, and nothing is deleted after it.
    EXPECT_EQ(model.delete_retry_mails(prompts), 0);
    ASSERT_EQ(prompts.shown.size(), 1u);
    // The question carries the count of retry mails, here 2.
    EXPECT_EQ(prompts.shown[0], model.texts().format(mailsetter::kTextDeleteRetry, "2"));
    EXPECT_TRUE(fs::exists(retry / "Send20260101000000001.msd"));
  }
  // With the log folder box empty no attachment goes.
  {
    auto model = rig.model();
    // With the log folder box empty both .msd files go but no attachment does, so the logged one
    // survives.
    model.form().log_folder.clear();
    ScriptedPrompts prompts;
    prompts.confirmations = {true};
    EXPECT_EQ(model.delete_retry_mails(prompts), 2);
    EXPECT_TRUE(fs::exists(logged));
  }
  // A new mail is written so the next case again has an attachment to delete.
  testsupport::write_file(retry / "Send20260101000000003.msd", *mailfiles::encode_send_mail_file(mail));
  {
    auto model = rig.model();
    ScriptedPrompts prompts;
    prompts.confirmations = {true};
    // Only this one mail remains; its attachment in log/Send goes, the one outside stays, and
    // notes.txt is untouched.
    EXPECT_EQ(model.delete_retry_mails(prompts), 1);
    EXPECT_FALSE(fs::exists(logged));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(retry / "notes.txt"));
  }
  // Nothing left: notice 155, and no question.
  for (bool folder_exists : {true, false}) {
    // The second pass removes Retry itself; a missing folder gives the same notice as an empty
    // one.
    if (!folder_exists) fs::remove_all(retry);
    auto model = rig.model();
    ScriptedPrompts prompts;
    EXPECT_EQ(model.delete_retry_mails(prompts), 0);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0], model.texts().text(mailsetter::kTextNoRetryMail));
  }
}

TEST(ConfiguratorModel, LeadingNumberReadsAsTheStandardConversion) {
  // Leading spaces and a sign are read, reading stops at the first non-digit, text without digits
  // gives 0, and an overflow is clamped, so "99999999999" gives INT32_MAX.
  const std::pair<const char*, int> cases[] = {
      {"12abc", 12}, {"", 0}, {"abc", 0}, {"  7", 7}, {"-3", -3}, {"+5", 5}, {"99999999999", INT32_MAX}};
  for (const auto& [text, value] : cases) EXPECT_EQ(mailsetter::leading_number(text), value) << text;
}

}  // namespace

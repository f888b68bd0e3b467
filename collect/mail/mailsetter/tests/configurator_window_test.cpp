// The configurator as the user meets it: the dialog offscreen over its
// model, the program's run from start to saved file, a save while another
// program rewrites the file, a second start, and settings entered here
// making the mail manager deliver a mail.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "mailfiles/mail_settings.h"
#include "maillink/maillink.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "qt/configurator_app.h"
#include "qt/settings_window.h"
#include "second_start.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "testsupport/mail_servers.h"
#include "testsupport/qt/lock_wait_player.h"
#include "testsupport/wait.h"
#include "window_testing.h"

namespace {

namespace fs = std::filesystem;
using mailsetter::SettingsWindow;
using mailui_test::app;
using mailui_test::control;

// A work folder named by the location INI, holding `settings`.
struct World {
  // Each World gets its own temporary folder; the INI in the common application data folder names
  // work as WORKFILE, so run_configurator finds the work folder through it.
  fs::path top = testsupport::make_temp_dir("setterworld");
  fs::path work = top / "work";
  World() {
    fs::create_directories(work);
    testsupport::write_file(platform::common_appdata_dir() / "W_TAVRO.INI",
                            "[TAVRO English]\r\nWORKFILE=" + work.string() + "\r\n");
  }
  fs::path file() const { return work / mailfiles::kMailSettingsFileName; }
  mailfiles::MailSettings read() const {
    return mailfiles::ReadMailSettings(file(), mailfiles::MailSettingsReader::configurator);
  }
  // Settings saved before the window opens, with folders of the world's
  // own: the file's bytes.
  std::string save_old_settings() const {
    // The old settings name queue and log folders under top that do not exist yet, so a run that
    // saves asks to create both.
    mailfiles::MailSettings before;
    before.smtp = "old.example";
    before.send_folder = (top / "queue").string() + "/";
    before.log_folder = (top / "log").string() + "/";
    EXPECT_TRUE(mailfiles::WriteMailSettings(file(), before).ok());
    // The bytes are returned so a run that must not save can be compared byte for byte.
    return testsupport::read_file(file());
  }
};

// With receiving and POP before SMTP both off the account boxes start disabled; clicking POP
// before SMTP enables them, and clicking connect still leaves dial-up disabled because there are
// no entries.
TEST(SettingsWindow, ShowsItsModelAndMasksThePassword) {
  app();
  const fs::path top = testsupport::make_temp_dir("window");
  mailfiles::MailSettings settings;
  settings.smtp = "smtp.example";
  settings.password = "secret";
  settings.comm_time = 5;
  settings.send_folder = top.string() + "/";
  settings.log_folder = top.string() + "/";
  settings.smtp_security = false;
  settings.new_message = false;
  mailsetter::ConfiguratorModel model(settings, {}, *mailsetter::SetterTexts::load(MAIL_LANG, 1));
  mailui::ScriptedPrompts prompts;
  SettingsWindow window(model, prompts);
  window.show();
  EXPECT_EQ(control<QLineEdit>(window, mailsetter::kIdSmtp)->text(), "smtp.example");
  EXPECT_EQ(control<QLineEdit>(window, mailsetter::kIdPassMinutes)->text(), "5");
  QLineEdit* password = control<QLineEdit>(window, mailsetter::kIdPassword);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(password->maxLength(), 64);
  EXPECT_FALSE(password->isEnabled());
  EXPECT_FALSE(control<QComboBox>(window, mailsetter::kIdDialUp)->isEnabled());
  EXPECT_FALSE(control<QWidget>(window, mailsetter::kIdPasswordNote)->isHidden());
  control<QCheckBox>(window, mailsetter::kIdPopBeforeSmtp)->click();
  EXPECT_TRUE(password->isEnabled());
  EXPECT_TRUE(control<QLineEdit>(window, mailsetter::kIdAccount)->isEnabled());
  control<QCheckBox>(window, mailsetter::kIdConnect)->click();
  EXPECT_FALSE(control<QComboBox>(window, mailsetter::kIdDialUp)->isEnabled());  // no entries here
  // The dialog's preferred size must fit a 1024 by 768 screen.
  EXPECT_LE(window.sizeHint().width(), 1024);
  EXPECT_LE(window.sizeHint().height(), 768);

  // A refused number keeps the dialog open, with the box selected.
  control<QLineEdit>(window, mailsetter::kIdPassMinutes)->setText("0");
  // accept is called directly, as the OK button would; "0" is refused, so the dialog stays visible
  // with the box selected.
  window.accept();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(prompts.shown.back(), model.texts().text(mailsetter::kTextPassRange));
  EXPECT_EQ(control<QLineEdit>(window, mailsetter::kIdPassMinutes)->selectedText(), "0");
  control<QLineEdit>(window, mailsetter::kIdPassMinutes)->setText("7");
  window.accept();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(model.settings().comm_time, 7);
  // The POP before SMTP click comes back as smtp_security, and the untouched password is kept.
  EXPECT_TRUE(model.settings().smtp_security);
  EXPECT_EQ(model.settings().password, "secret");
}

TEST(ConfiguratorProgram, OkWritesTheFileAndCancelWritesNothing) {
  app();
  World world;
  const std::string bytes = world.save_old_settings();

  mailui::ScriptedPrompts prompts;
  // The two answers say yes to creating the queue and log folders the old settings name.
  prompts.answers = {mailui::Answer::yes, mailui::Answer::yes};
  mailsetter::RunOptions options;
  options.resource_folder = MAIL_LANG;
  options.prompts = &prompts;
  options.on_shown = [](SettingsWindow& window) {
    control<QLineEdit>(window, mailsetter::kIdSmtp)->setText("new.example");
    control<QPushButton>(window, mailsetter::kIdCancel)->click();
  };
  // on_shown runs once the dialog is up; clicking Cancel inside it ends the run with status 0 and
  // leaves the file's bytes as they were.
  EXPECT_EQ(mailsetter::run_configurator(options), 0);
  EXPECT_EQ(testsupport::read_file(world.file()), bytes);

  options.on_shown = [](SettingsWindow& window) {
    control<QLineEdit>(window, mailsetter::kIdSmtp)->setText("new.example");
    control<QPushButton>(window, mailsetter::kIdOk)->click();
  };
  EXPECT_EQ(mailsetter::run_configurator(options), 0);
  EXPECT_EQ(world.read().smtp, "new.example");
  EXPECT_TRUE(fs::is_directory(world.top / "queue" / "Retry"));
  // OK both writes the new server and creates the subfolders of the old folders.
  EXPECT_TRUE(fs::is_directory(world.top / "log" / "Send"));
}

TEST(ConfiguratorProgram, ASaveThatFailsBringsTheDialogBack) {
  app();
  World world;
  // A folder where the file should be: the file cannot be replaced.
  fs::create_directories(world.file());
  mailui::ScriptedPrompts prompts;
  prompts.answers = {mailui::Answer::yes, mailui::Answer::yes};
  mailsetter::RunOptions options;
  options.resource_folder = MAIL_LANG;
  options.prompts = &prompts;
  int oks = 0;
  options.on_shown = [&](SettingsWindow& window) {
    control<QLineEdit>(window, mailsetter::kIdSmtp)->setText("kept.example");
    control<QLineEdit>(window, mailsetter::kIdSendFolder)->setText(QString::fromStdString((world.top / "q").string()));
    control<QLineEdit>(window, mailsetter::kIdLogFolder)->setText(QString::fromStdString((world.top / "l").string()));
    auto* again = new QTimer(&window);
    // Each tick acts only while the dialog shows. First tick: oks becomes 1 and OK fails to save,
    // so the dialog returns. Second tick: the typed server is still there, the blocking directory
    // goes, oks becomes 2 and OK saves, which ends the run before a third tick.
    QObject::connect(again, &QTimer::timeout, &window, [&, again] {
      if (!window.isVisible()) return;
      if (oks == 1) {
        EXPECT_EQ(control<QLineEdit>(window, mailsetter::kIdSmtp)->text(), "kept.example");
        fs::remove(world.file());
      }
      if (oks == 2) again->stop();
      ++oks;
      control<QPushButton>(window, mailsetter::kIdOk)->click();
    });
    again->start(10);
  };
  EXPECT_EQ(mailsetter::run_configurator(options), 0);
  EXPECT_EQ(oks, 2);
  ASSERT_FALSE(prompts.shown.empty());
  // rfind with position 0 checks that the last message starts with this text.
  EXPECT_EQ(prompts.shown.back().rfind("The settings could not be saved", 0), 0u) << prompts.shown.back();
  EXPECT_EQ(world.read().smtp, "kept.example");
}

TEST(ConfiguratorProgram, ASaveWaitsForAnotherWriterOfTheFileAndCancelWritesNothing) {
  app();
  // One pass answers the wait by cancelling, the other lets the other writer finish its rewrite.
  for (const auto answer : {testsupport::WaitAnswer::cancel, testsupport::WaitAnswer::let_holder_go}) {
    const bool cancel = answer == testsupport::WaitAnswer::cancel;
    SCOPED_TRACE(cancel ? "cancelled" : "the other writer goes on");
    World world;
    const std::string bytes = world.save_old_settings();
    const fs::path file = world.file();
    // Another program in the middle of its own rewrite of the file.
    testsupport::LockHolder holder(testsupport::updating(file));
    ASSERT_TRUE(holder.holding());
    mailui::ScriptedPrompts prompts;
    prompts.answers = {mailui::Answer::yes, mailui::Answer::yes};
    std::unique_ptr<testsupport::LockWaitPlayer> user;
    int shown = 0;
    mailsetter::RunOptions options;
    options.resource_folder = MAIL_LANG;
    options.prompts = &prompts;
    options.on_shown = [&](SettingsWindow& window) {
      control<QLineEdit>(window, mailsetter::kIdSmtp)->setText("new.example");
      // The file is written once the dialog has closed; the dialog that
      // comes back after a failed save is left with Cancel.
      auto* again = new QTimer(&window);
      QObject::connect(again, &QTimer::timeout, &window, [&, again] {
        if (!window.isVisible()) return;
        // shown counts visible ticks. On the first, OK is pressed; a cancelled wait brings the
        // dialog back, and the second visible tick leaves it with Cancel. When the holder goes on
        // the save succeeds, and shown stays 1.
        if (++shown == 2) {
          again->stop();
          control<QPushButton>(window, mailsetter::kIdCancel)->click();
          return;
        }
        // The player is made before the click so it is ready to answer the wait window that the
        // save shows.
        user = std::make_unique<testsupport::LockWaitPlayer>(nullptr, answer, holder);
        control<QPushButton>(window, mailsetter::kIdOk)->click();
      });
      again->start(10);
    };
    EXPECT_EQ(mailsetter::run_configurator(options), 0);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->shown_text,
              QString("Waiting for %1 (held by another program)").arg(mailfiles::kMailSettingsFileName));
    EXPECT_TRUE(user->answered);
    if (cancel) {
      EXPECT_EQ(shown, 2) << "the dialog came back";
      ASSERT_FALSE(prompts.shown.empty());
      // A cancelled wait is reported as a failed save mentioning "cancelled", and the file keeps
      // its old bytes.
      EXPECT_NE(prompts.shown.back().find("cancelled"), std::string::npos) << prompts.shown.back();
      EXPECT_EQ(testsupport::read_file(world.file()), bytes);
      // The holder is still holding after a cancel and must be let go here.
      holder.let_go();
    } else {
      EXPECT_EQ(world.read().smtp, "new.example");
    }
    EXPECT_EQ(holder.ended(), 0);
  }
}

TEST(ConfiguratorProgram, ASecondStartBringsTheFirstForwardAndEnds) {
  app();
  World world;
  mailui::ScriptedPrompts prompts;
  mailsetter::RunOptions options;
  options.resource_folder = MAIL_LANG;
  options.prompts = &prompts;
  mailui_test::SecondStart second;
  options.on_brought_forward = [&] { ++second.brought_forward; };
  // While the first dialog shows, SecondStart starts the program again; that start ends with
  // status 0 after bringing the first forward exactly once, and the window is then rejected to end
  // the run.
  options.on_shown = [&](SettingsWindow& window) { second.run(window, "mailsetter", [&window] { window.reject(); }); };
  EXPECT_EQ(mailsetter::run_configurator(options), 0);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.brought_forward, 1);
}

TEST(ConfiguratorEndToEnd, SettingsEnteredHereMakeTheMailManagerDeliver) {
  app();
  World world;
  auto server = testsupport::SmtpServer::start(world.top / "smtp");
  ASSERT_TRUE(server);
  // The port is no box of the dialog: it passes through from the file.
  mailfiles::MailSettings before;
  before.smtp_port = server->port();
  ASSERT_TRUE(mailfiles::WriteMailSettings(world.file(), before).ok());
  const fs::path queue = world.top / "queue";
  const fs::path log = world.top / "log";

  mailui::ScriptedPrompts prompts;
  // Both folders are new, so two folder questions are answered yes.
  prompts.answers = {mailui::Answer::yes, mailui::Answer::yes};
  mailsetter::RunOptions options;
  options.resource_folder = MAIL_LANG;
  options.prompts = &prompts;
  options.on_shown = [&](SettingsWindow& window) {
    control<QLineEdit>(window, mailsetter::kIdSmtp)->setText("127.0.0.1");
    control<QLineEdit>(window, mailsetter::kIdSenderAddress)->setText("line1@plant.example");
    control<QLineEdit>(window, mailsetter::kIdSenderName)->setText("Line 1");
    control<QLineEdit>(window, mailsetter::kIdPassMinutes)->setText("1");
    control<QLineEdit>(window, mailsetter::kIdSendFolder)->setText(QString::fromStdString(queue.string()));
    control<QLineEdit>(window, mailsetter::kIdLogFolder)->setText(QString::fromStdString(log.string()));
    control<QPushButton>(window, mailsetter::kIdOk)->click();
  };
  ASSERT_EQ(mailsetter::run_configurator(options), 0);
  ASSERT_TRUE(fs::is_directory(queue / "Retry"));

  // The mail is queued through the maillink call, which must return 0; its delivery depends on the
  // server and folders the dialog saved.
  ASSERT_EQ(CreateSendMailFile("ops@example.com", "Set up by the configurator", "Hello", "", "", "", 0), 0);
  platform::StartOptions start;
  start.output_file = world.top / "mailsender.out";
  auto mailsender = platform::Process::start(testsupport::built_program("mailsender"), {"--headless"}, start);
  ASSERT_TRUE(mailsender.ok());
  // Waits up to 60 seconds for one message. The sender is terminated either way, so a failed
  // delivery leaves no process behind, and its output is printed when nothing arrived.
  const bool delivered = server->wait_for_messages(1, 60000);
  mailsender->terminate();
  EXPECT_EQ(mailsender->wait(60000), 0);
  ASSERT_TRUE(delivered) << testsupport::read_file(world.top / "mailsender.out");
  const auto mails = server->messages();
  ASSERT_EQ(mails.size(), 1u);
  // The envelope sender must be the address typed into the dialog, and the recipient the one given
  // when the mail was queued.
  EXPECT_EQ(mails[0].mail_from, "line1@plant.example");
  EXPECT_EQ(mails[0].rcpt_to, std::vector<std::string>{"ops@example.com"});
}

}  // namespace

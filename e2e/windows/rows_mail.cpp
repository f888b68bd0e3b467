// The e-mail programs' windows: the mail settings editor (its list, the
// definition dialog, the address book, the entry of an address, the
// permitted senders, the About box and the question at the close), the
// mail configurator's settings dialog and its About box, and the box the
// mail manager's tray shows when no viewer can open its error log. The
// tray icon itself has no window; its menu is a popup of the notification
// area.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "mailfiles/mail_settings.h"
#include "platform/folders.h"
#include "qt/configurator_app.h"
#include "qt/editor_app.h"
#include "qt/editor_windows.h"
#include "qt/settings_window.h"
#include "qt/tray_icon.h"
#include "row_world.h"
#include "rows.h"
#include "testsupport/environment.h"
#include "tray/tray_model.h"

namespace windows_test {
namespace {

// The editor's list (dialog 102) and the windows `more` expects from it,
// run through the program's entry point on a work folder of its own. The
// list closes by its close button, or by Save and Exit once a definition
// has been taken (its close would ask whether to save).
void run_mail_editor(WindowProbe& p, std::vector<Step> main_steps, void (*more)(WindowProbe&) = nullptr,
                     bool save_and_exit = false) {
  WorkWorld world;
  // Its texts are English on any desktop, and so are its boxes' answers.
  const UserLanguage desktop(p.language());
  p.speaks_only(Language::english);
  std::function<void(QWidget*)> answer;
  if (save_and_exit) answer = [](QWidget* window) { command("save and exit", 32772).act(window); };
  p.expect_window(QString::number(mailedit::kDialogMain), std::move(main_steps), std::move(answer));
  if (more != nullptr) more(p);
  EXPECT_EQ(mailedit::run_editor({}), 0);
}

void open_mail_editor(WindowProbe& p) { run_mail_editor(p, {}); }

void open_mail_about(WindowProbe& p) {
  run_mail_editor(p, {command("about", 32775)},
                  [](WindowProbe& q) { q.expect_window(QString::number(mailedit::kDialogAbout)); });
}

void open_mail_definition(WindowProbe& p) {
  run_mail_editor(
      p, {press("details", mailedit::kIdDetails)},
      [](WindowProbe& q) { q.expect_window(QString::number(mailedit::kDialogDefinition)); }, true);
}

// Address Select of the definition dialog: the book with its picks.
void open_mail_book_select(WindowProbe& p) {
  run_mail_editor(p, {press("details", mailedit::kIdDetails)}, [](WindowProbe& q) {
    q.expect_window(QString::number(mailedit::kDialogDefinition), {press("address select", mailedit::kIdAddressSelect)});
    q.expect_window(QString::number(mailedit::kDialogBook));
  }, true);
}

// A definition left by its close marks the list changed: the list's close
// asks whether to save, in a box that answers in the editor's language.
void mail_save_question(WindowProbe& p) {
  run_mail_editor(p, {press("details", mailedit::kIdDetails)}, [](WindowProbe& q) {
    q.expect_window(QString::number(mailedit::kDialogDefinition));
    q.expect_window("QMessageBox", {}, answer_no);
  });
}

void open_mail_book(WindowProbe& p) {
  run_mail_editor(p, {command("address book", 32780)},
                  [](WindowProbe& q) { q.expect_window(QString::number(mailedit::kDialogBook)); });
}

void open_mail_entry(WindowProbe& p) {
  run_mail_editor(p, {command("address book", 32780)}, [](WindowProbe& q) {
    q.expect_window(QString::number(mailedit::kDialogBook), {press("add", mailedit::kIdBookAdd)});
    q.expect_window(QString::number(mailedit::kDialogEntry));
  });
}

void open_mail_permit(WindowProbe& p) {
  run_mail_editor(p, {command("permitted senders", 32787)}, [](WindowProbe& q) {
    q.expect_window(QString::number(mailedit::kDialogPermit), {press("in use", mailedit::kIdPermitUse)});
  });
}

// The entry of the permitted senders: the address alone.
void open_mail_permit_entry(WindowProbe& p) {
  run_mail_editor(p, {command("permitted senders", 32787)}, [](WindowProbe& q) {
    q.expect_window(QString::number(mailedit::kDialogPermit),
                    {press("in use", mailedit::kIdPermitUse), press("add", mailedit::kIdPermitAdd)});
    q.expect_window(QString::number(mailedit::kDialogEntry));
  });
}

// The configurator on the mail settings of a work folder, in the run's
// language; with `folders_made` its queue and log folders exist.
void run_configurator(WindowProbe& p, bool folders_made = false, bool retry_mail = false) {
  WorkWorld world;
  if (folders_made) {
    for (const char* folder : {"queue/Retry", "queue/Receive", "log/Send", "log/Receive"}) {
      std::filesystem::create_directories(world.work_folder() / folder);
    }
  }
  if (retry_mail) testsupport::write_file(world.work_folder() / "queue/Retry/Send20260101000000001.msd", "mail");
  const auto file = mailfiles::MailSettingsFile();
  ASSERT_TRUE(file.has_value());
  mailfiles::MailSettings settings;
  settings.language = p.language() == Language::japanese ? mailfiles::kMailLanguageJapanese
                                                         : mailfiles::kMailLanguageEnglish;
  settings.send_folder = (world.work_folder() / "queue").string() + "/";
  settings.log_folder = (world.work_folder() / "log").string() + "/";
  ASSERT_TRUE(mailfiles::WriteMailSettings(*file, settings).ok());
  mailsetter::RunOptions options;
  options.resource_folder = platform::executable_path().parent_path();
  EXPECT_EQ(mailsetter::run_configurator(options), 0);
}

void open_mail_settings(WindowProbe& p) {
  p.expect_window(QString::number(mailsetter::kDialogSettings),
                  {press("POP before SMTP", mailsetter::kIdPopBeforeSmtp), press("dial-up", mailsetter::kIdConnect)});
  run_configurator(p);
}

// Minutes of a pass out of range: OK tells the user in a notice and the
// settings stay open.
void open_mail_settings_notice(WindowProbe& p) {
  const UserLanguage language(p.language());
  p.expect_window(QString::number(mailsetter::kDialogSettings),
                  {{"minutes out of range", [](QWidget* window) {
                      auto* minutes = window->findChild<QLineEdit*>(QString::number(mailsetter::kIdPassMinutes));
                      ASSERT_NE(minutes, nullptr);
                      minutes->setText("0");
                    }},
                   press("OK", mailsetter::kIdOk)});
  p.expect_window("QMessageBox");
  run_configurator(p, true);
}

// A queue folder that does not exist: OK asks whether to make it; No
// keeps the settings open. The desktop speaks English: the question's
// answers follow the run's language all the same.
void open_mail_settings_question(WindowProbe& p) {
  p.expect_window(QString::number(mailsetter::kDialogSettings), {press("OK", mailsetter::kIdOk)});
  p.expect_window("QMessageBox", {}, answer_no);
  run_configurator(p);
}

// Browse of the queue folder: the toolkit's folder picker, in the run's
// language whatever the desktop's.
void open_mail_folder_picker(WindowProbe& p) {
  p.expect_window(QString::number(mailsetter::kDialogSettings), {press("browse", mailsetter::kIdBrowseSend)});
  p.expect_window("FolderPicker");
  run_configurator(p, true);
}

// Delete the retry mails with one waiting: the question, answered Cancel.
void open_mail_retry_box(WindowProbe& p) {
  p.expect_window(QString::number(mailsetter::kDialogSettings), {press("delete retry mails", mailsetter::kIdDeleteRetry)});
  p.expect_window("QMessageBox");
  run_configurator(p, true, true);
}

void open_mail_settings_about(WindowProbe& p) {
  p.expect_window(QString::number(mailsetter::kDialogSettings), {press("about", mailsetter::kIdAboutButton)});
  p.expect_window("QMessageBox");
  run_configurator(p);
}

// Sets an environment variable for the life of the row.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// "Error log" of the tray's menu on a desktop without a viewer.
void open_no_viewer_box(WindowProbe& p) {
  const auto texts = mailsender::MailTexts::load(platform::executable_path().parent_path(),
                                                 p.language() == Language::japanese ? mailfiles::kMailLanguageJapanese
                                                                                    : mailfiles::kMailLanguageEnglish);
  ASSERT_TRUE(texts.has_value());
  const ScopedVariable no_viewer("PATH", testsupport::make_temp_dir("nopath").string());
  mailsender::QtMessageBoxes boxes;
  mailsender::OpenErrorLog(testsupport::make_temp_dir("log") / "Error.log", *texts, boxes);
  WindowProbe::settle();
  QWidget* box = shown_window("QMessageBox");
  ASSERT_NE(box, nullptr);
  p.check_and_close(box);
}

}  // namespace

std::vector<WindowRow> mail_rows() {
  return {
      {"mailedit 102 list", open_mail_editor},
      {"mailedit 100 About", open_mail_about},
      {"mailedit 131 definition", open_mail_definition},
      {"mailedit save question", mail_save_question},
      {"mailedit 133 address select", open_mail_book_select},
      {"mailedit 133 address book", open_mail_book},
      {"mailedit 134 address entry", open_mail_entry},
      {"mailedit 155 permitted senders", open_mail_permit},
      {"mailedit 134 permitted address", open_mail_permit_entry},
      {"mailsetter 102 settings", open_mail_settings},
      {"mailsetter About", open_mail_settings_about},
      {"mailsetter 102 range notice", open_mail_settings_notice},
      {"mailsetter 102 folder question", open_mail_settings_question},
      {"mailsetter folder picker", open_mail_folder_picker},
      {"mailsetter retry box", open_mail_retry_box},
      {"mailsender no viewer box", open_no_viewer_box},
  };
}

}  // namespace windows_test

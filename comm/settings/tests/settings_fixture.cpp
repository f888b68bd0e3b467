#include "settings_fixture.h"

#include <cstdlib>

#include "frame/result_message.h"
#include "platform/profile.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"

namespace commsetup_test {

// The place returned is always 10, 20, whatever the act did to the dialog.
std::optional<commsetup::WindowPlace> ScriptedUi::run_param_dialog(commsetup::ParamDialog& dialog,
                                                                   commsetup::WindowId) {
  shown_dialogs.push_back(dialog.dialog_id());
  shown_kinds.push_back(dialog.kind());
  if (!acts.empty()) {
    ParamAct act = std::move(acts.front());
    acts.pop_front();
    act(dialog);
  }
  // A dialog that the act left open, or that had no act left to play, ends by Cancel here, so the
  // dereference of end_code in the other run methods always finds a value.
  if (!dialog.end_code()) dialog.press_cancel();
  return commsetup::WindowPlace{10, 20};
}

int ScriptedUi::run_transfer_dialog(commsetup::TransferDialog& dialog) {
  if (on_transfer) on_transfer(dialog);
  if (!dialog.end_code()) dialog.press_cancel();
  return *dialog.end_code();
}

int ScriptedUi::run_runel_dialog(commsetup::RunelStationDialog& dialog, commsetup::WindowId) {
  if (on_runel) on_runel(dialog);
  if (!dialog.end_code()) dialog.press_cancel();
  return *dialog.end_code();
}

int ScriptedUi::run_sub_dialog(commsetup::SubDialog& dialog) {
  shown_sub_dialogs.push_back(dialog.dialog_id());
  if (!sub_acts.empty()) {
    auto act = std::move(sub_acts.front());
    sub_acts.pop_front();
    act(dialog);
  }
  if (!dialog.end_code()) dialog.press_cancel();
  return *dialog.end_code();
}

bool ScriptedUi::ask_yes_no(const std::string& caption, const std::string& text) {
  questions.push_back(caption + "|" + text);
  // An empty answer queue reads as No; each answer is used once, front first, and the question is
  // recorded either way.
  if (answers.empty()) return false;
  const bool yes = answers.front();
  answers.pop_front();
  return yes;
}

void SettingsTest::SetUp() {
  install_ = testsupport::make_temp_dir("install");
  ::setenv("PLCSUITE_INSTALL_DIR", install_.c_str(), 1);
  // Every COM from 1 to 15 starts pointing at a path that does not exist; make_usable later
  // replaces a single one with a pseudo-terminal.
  for (int n = 1; n <= 15; ++n) {
    const std::string name = "PLCSUITE_COM" + std::to_string(n);
    ::setenv(name.c_str(), "/nonexistent/plcsuite-tty", 1);
  }
  // The core's message files and the library's resources.
  const std::filesystem::path built =
      std::filesystem::path(testsupport::built_program("x")).parent_path();
  // Each file keeps its language subfolder, which is created first because copy_file does not
  // create parent folders.
  for (const char* file : {"Japanese/commresJpn.msg", "English/commresEng.msg",
                           "Japanese/KELM_QorCMJpn.res", "English/KELM_QorCMEng.res"}) {
    std::filesystem::create_directories((install_ / file).parent_path());
    std::filesystem::copy_file(built / file, install_ / file);
  }
  // The manager program, for the tests that open a task.
  std::filesystem::create_symlink(built / "commmanager", install_ / "commmanager");
  ::setenv("PLCSUITE_TEST_MANAGER_TICK_MS", "50", 1);
  ::setenv("PLCSUITE_TEST_MANAGER_IDLE_MS", "200", 1);
  // From here on, every dialog and message box the library shows goes to ui_, until TearDown
  // clears it.
  commsetup::set_settings_ui(&ui_);
}

void SettingsTest::TearDown() { commsetup::set_settings_ui(nullptr); }

void SettingsTest::make_usable(int com) {
  auto terminal = platform::PseudoTerminal::open();
  ASSERT_TRUE(terminal);
  const std::string name = "PLCSUITE_COM" + std::to_string(com);
  ::setenv(name.c_str(), terminal.value().slave_path().c_str(), 1);
  // Keeping the terminal in ports_ holds it for the rest of the test; calling this twice for one
  // COM replaces the earlier terminal.
  ports_[com] = std::move(terminal.value());
}

void SettingsTest::write_settings(const std::string& text) {
  std::string crlf;
  // Each LF gets a CR put before it, so "a\nb" is written as "a\r\nb"; text that already has CR LF
  // would come out as CR CR LF.
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  testsupport::write_file(settings_file(), crlf);
}

std::string SettingsTest::settings_bytes() const {
  // A missing file reads as the text "<no file>" rather than failing.
  return std::filesystem::exists(settings_file()) ? testsupport::read_file(settings_file())
                                                  : std::string("<no file>");
}

std::string SettingsTest::value(const std::string& section, const std::string& key) const {
  return platform::profile::get_string(settings_file(), section, key, "<none>");
}

std::filesystem::path SettingsTest::settings_file() const { return install_ / "KELM_QORCOMM.INI"; }

std::string SettingsTest::message_of(int code) const {
  // A zero-filled record is passed, so the text depends only on the code.
  plclink::OpenRecord record{};
  return commsetup::result_message_text(record, code);
}

}  // namespace commsetup_test

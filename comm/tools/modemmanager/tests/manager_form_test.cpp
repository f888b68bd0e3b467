// Form 101 without windows: the book and the ports as the form loads them,
// the list's commands, Save, Initialise, the close question, the read-only
// copy, and the checks made before a number is dialled.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "book/book_file.h"
#include "book/properties_text.h"
#include "form/manager_form.h"
#include "port/dial_text.h"
#include "manual_timers.h"
#include "modem_fixture.h"
#include "scripted_host.h"
#include "scripted_prompts.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;
using namespace modemmanager;
using modem_test::ScriptedPrompts;
using modemmanager_test::fill_and_press;

// Makes a book entry from a title, a number and a properties string through entry_of.
modem::DestinationEntry destination(const char* title, const char* number, const char* props) {
  return modem::entry_of({title, number, props});
}

class ManagerFormTest : public modem_test::ModemFixture {
 protected:
  // Every test starts as the owner with language 0; the read-only test clears owner before it
  // opens the form.
  void SetUp() override {
    ModemFixture::SetUp();
    app_.owner = true;
    app_.language = 0;
  }

  void write_book(std::vector<modem::DestinationEntry> entries) {
    ASSERT_EQ(modem::save_book(book_file(), modem::manager_header(0), entries), modem::BookStatus::ok);
  }

  std::vector<modem::DestinationEntry> stored_book() {
    return modem::load_book(book_file(), modem::BookForm::library).book.entries;
  }

  // The form is kept in form_ so the returned reference outlives this helper; EXPECT lets a test
  // go on after a failed open.
  ManagerForm& open_form() {
    form_ = std::make_unique<ManagerForm>(app_, prompts_, timers_, host_);
    EXPECT_TRUE(form_->open());
    return *form_;
  }

  AppState app_;
  ScriptedPrompts prompts_;
  modem_test::ManualTimers timers_;
  modemmanager_test::ScriptedHost host_{timers_};
  std::unique_ptr<ManagerForm> form_;
};

// Ports 2 and 4 are usable, and the stored QORMODEM=504 selects port 4, as current_port shows. The
// prefix edit stays disabled in the default dial mode, and opening the form starts the line
// monitor timer.
TEST_F(ManagerFormTest, OpensWithTheBookAndThePorts) {
  make_usable(2);
  make_usable(4);
  write_settings("[SOFTNAME]\nQORMODEM=504\n");
  write_book({destination("A", "1", "  9600-8-1-N"), destination("B", "2", " 19200-7-2-E")});
  ManagerForm& form = open_form();
  EXPECT_EQ(form.list().count(), 2);
  EXPECT_EQ(form.list().selected(), 0);
  EXPECT_EQ(form.list().row(1).properties, " 19200-7-2-E");
  EXPECT_EQ(form.usable_ports(), (std::vector<int>{2, 4}));
  EXPECT_EQ(form.current_port(), 4);
  EXPECT_TRUE(form.control_enabled(kPortList));
  EXPECT_EQ(form.prefix_text(), "ATDT") << "dial mode 1 by default";
  EXPECT_FALSE(form.control_enabled(kPrefixEdit));
  EXPECT_TRUE(timers_.running(form, kLineMonitorTimer));
  EXPECT_TRUE(prompts_.seen().empty());
}

// With only port 6 usable, the stored port 2 is overruled, the port list is disabled, and choosing
// port 2 changes nothing.
TEST_F(ManagerFormTest, OneUsablePortIsTheCurrentPortWhateverWasStored) {
  make_usable(6);
  write_settings("[SOFTNAME]\nQORMODEM=502\n");
  ManagerForm& form = open_form();
  EXPECT_EQ(form.current_port(), 6);
  EXPECT_FALSE(form.control_enabled(kPortList));
  form.choose_port(2);
  EXPECT_EQ(form.current_port(), 6);
}

// A directory where the book file should be makes the read fail, so open returns false after a
// stop message.
TEST_F(ManagerFormTest, ABookThatCannotBeReadEndsTheProgram) {
  fs::create_directory(book_file());
  ManagerForm form(app_, prompts_, timers_, host_);
  EXPECT_FALSE(form.open());
  EXPECT_EQ(prompts_.last_text(), "ﾓﾃﾞﾑ接続情報の読み込みに失敗しました｡");
  EXPECT_EQ(prompts_.seen().back().icon, modem::Icon::stop);
}

// The header claims 70000 entries but only one is written; the form keeps the one entry it could
// read and reports both counts.
TEST_F(ManagerFormTest, AnOutOfRangeCountIsToldAndTheBookReadAsFarAsItGoes) {
  modem::BookHeader header = modem::manager_header(0);
  header.count = 70000;
  const modem::DestinationEntry one = destination("A", "1", "");
  testsupport::write_file(book_file(), modem::encode_book(header, std::vector{one}));
  ManagerForm& form = open_form();
  EXPECT_EQ(form.list().count(), 1);
  EXPECT_EQ(prompts_.last_text(), "ﾓﾃﾞﾑ接続情報の件数(70000)が正しくありません｡\n1件を読み込みました｡");
}

TEST_F(ManagerFormTest, AddEditAndDelete) {
  write_book({destination("A", "1", "")});
  ManagerForm& form = open_form();

  // Register adds the row at the end, selects it and marks the book changed.
  host_.on_entry = fill_and_press("New", "0312", modem::kEntryRegister, 7);
  form.add();
  ASSERT_EQ(form.list().count(), 2);
  EXPECT_EQ(form.list().row(1), (modem::DestinationRow{"New", "0312", "115200-8-1-N"}));
  EXPECT_EQ(form.list().selected(), 1);
  EXPECT_TRUE(form.book_changed());

  host_.on_entry = fill_and_press("Newer", "0312", modem::kEntryClose);
  form.edit_selected();
  EXPECT_EQ(form.list().row(1).title, "New") << "Close keeps the row";

  // Choosing parity radio 1 changes only the parity letter, from N to O.
  host_.on_entry = [](modem::DestinationEntryDialog& d) {
    d.choose_parity_radio(1);
    d.press(modem::kEntryRegister);
  };
  form.edit_selected();
  EXPECT_EQ(form.list().row(1).properties, "115200-8-1-O");

  // Deleting row 1 selects row 0; deleting the last row empties the list, and a third delete only
  // shows a message.
  form.delete_selected();
  EXPECT_EQ(form.list().count(), 1);
  EXPECT_EQ(form.list().selected(), 0) << "the row before the deleted one";
  form.delete_selected();
  EXPECT_TRUE(form.list().empty());
  form.delete_selected();
  EXPECT_EQ(prompts_.last_text(), "削除ﾃﾞｰﾀが存在しません｡");

  // Connect on an empty list runs Add.
  const int dialogs = host_.entry_dialogs;
  host_.on_entry = fill_and_press("X", "1", modem::kEntryClose);
  // With no rows, Connect opens the entry dialog instead of dialling, and Close there adds
  // nothing.
  form.command(kCmdConnect);
  EXPECT_EQ(host_.entry_dialogs, dialogs + 1);
  EXPECT_TRUE(form.list().empty());
}

TEST_F(ManagerFormTest, AFullBookRefusesAnotherDestination) {
  // A book that already holds kMaxDestinations entries is refused before any entry dialog opens.
  write_book(std::vector<modem::DestinationEntry>(modem::kMaxDestinations, destination("A", "1", "")));
  ManagerForm& form = open_form();
  form.add();
  EXPECT_EQ(host_.entry_dialogs, 0);
  EXPECT_EQ(prompts_.last_text(), "最大登録件数は4096件までです｡");
}

TEST_F(ManagerFormTest, SaveWritesTheChangedPortsAndTheBookInDisplayOrder) {
  make_usable(1);
  make_usable(3);
  write_book({destination("B", "2", ""), destination("A", "1", "")});
  ManagerForm& form = open_form();
  form.choose_port(3);
  form.choose_dial_mode(modem::kDialOther);
  EXPECT_TRUE(form.control_enabled(kPrefixEdit));
  // The prefix accepts six characters but not eleven, and the initial command accepts 39 but not
  // 40.
  EXPECT_TRUE(form.leave_prefix("ATX3DT"));
  EXPECT_FALSE(form.leave_prefix("ATX3DT12345")) << "eleven characters";
  EXPECT_TRUE(form.leave_initial_command(std::string(39, 'A')));
  EXPECT_FALSE(form.leave_initial_command(std::string(40, 'A')));
  form.choose_line_timeout(60);
  form.sort_by(modem::ListColumn::title);
  host_.on_entry = fill_and_press("C", "3", modem::kEntryRegister);
  form.add();

  // Save writes QORMODEM as 503 for port 3 and writes only the changed port's MODEM3 section. It
  // stores the book in the title order shown, with the added C after A and B.
  form.save();
  EXPECT_TRUE(prompts_.seen().empty());
  EXPECT_EQ(settings_value("SOFTNAME", "QORMODEM"), "503");
  EXPECT_EQ(settings_value("MODEM3", "DIALMODE"), "2");
  EXPECT_EQ(settings_value("MODEM3", "ATOTHERS"), "ATX3DT");
  EXPECT_EQ(settings_value("MODEM3", "ATINIT"), std::string(39, 'A'));
  EXPECT_EQ(settings_value("MODEM3", "MODEMOUT"), "70");
  EXPECT_EQ(settings_value("MODEM1", "DIALMODE"), "<none>") << "an unchanged port is not written";
  const auto stored = stored_book();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_STREQ(stored[0].title, "A");
  EXPECT_STREQ(stored[1].title, "B");
  EXPECT_STREQ(stored[2].title, "C");
  EXPECT_FALSE(form.book_changed());
  EXPECT_TRUE(form.query_close(false)) << "nothing left to save";
  EXPECT_TRUE(prompts_.seen().empty());
}

TEST_F(ManagerFormTest, AFailedSaveKeepsTheBookMarkedChanged) {
  write_book({destination("A", "1", "")});
  ManagerForm& form = open_form();
  form.delete_selected();
  fs::remove(book_file());
  // A directory in the book's place makes the write fail.
  fs::create_directory(book_file());  // the book cannot be replaced
  form.save();
  EXPECT_EQ(prompts_.last_text(), "ﾓﾃﾞﾑ接続情報の書き込みに失敗しました｡");
  EXPECT_TRUE(form.book_changed());
  // Yes retries the save, which fails again, so the window stays; No then closes without saving.
  prompts_.answer_next(modem::Answer::yes);
  EXPECT_FALSE(form.query_close(false)) << "what could not be saved keeps the window";
  EXPECT_EQ(prompts_.seen()[1].buttons, modem::Buttons::yes_no_cancel);
  prompts_.answer_next(modem::Answer::no);
  EXPECT_TRUE(form.query_close(false));
}

TEST_F(ManagerFormTest, ClosingWithAChangeOnAnotherPortAsks) {
  make_usable(1);
  make_usable(2);
  ManagerForm& form = open_form();
  // The change on port 2 still counts after switching back to port 1; Cancel keeps the window, and
  // Yes saves and closes.
  form.choose_port(2);
  form.choose_plc_timeout(4);
  form.choose_port(1);
  prompts_.answer_next(modem::Answer::cancel);
  EXPECT_FALSE(form.query_close(false));
  EXPECT_EQ(prompts_.last_text(), "ﾃﾞｰﾀに変更が有ります。\n保存してよろしいですか？");
  prompts_.answer_next(modem::Answer::yes);
  EXPECT_TRUE(form.query_close(false));
  EXPECT_EQ(settings_value("MODEM2", "PLCOUT"), "5");
  // While printing, query_close returns true without asking.
  EXPECT_TRUE(form.query_close(true)) << "printing closes at once";
}

TEST_F(ManagerFormTest, InitialiseThenSaveResetsEveryPortAndEmptiesTheBook) {
  write_settings("[SOFTNAME]\nQORMODEM=507\n[MODEM7]\nDIALMODE=2\nPLCOUT=30\n");
  write_book({destination("A", "1", ""), destination("B", "2", "")});
  ManagerForm& form = open_form();
  // Answering No leaves the book as it was; Yes empties the list and makes port 1 current.
  prompts_.answer_next(modem::Answer::no);
  form.initialise();
  EXPECT_EQ(form.list().count(), 2);
  prompts_.answer_next(modem::Answer::yes);
  form.initialise();
  EXPECT_TRUE(form.list().empty());
  EXPECT_EQ(form.current_port(), 1);
  form.save();
  EXPECT_EQ(fs::file_size(book_file()), 16u);
  EXPECT_EQ(settings_value("SOFTNAME", "QORMODEM"), "501");
  // Save after Initialise writes the default values into all fifteen port sections, not only the
  // changed ones.
  for (int n = 1; n <= 15; ++n) {
    const std::string section = "MODEM" + std::to_string(n);
    EXPECT_EQ(settings_value(section, "DIALMODE"), "0") << n;
    EXPECT_EQ(settings_value(section, "ATOTHERS"), "AT") << n;
    EXPECT_EQ(settings_value(section, "ATINIT"), "ATV1E0S0=1S2=43") << n;
    EXPECT_EQ(settings_value(section, "PLCOUT"), "10") << n;
    EXPECT_EQ(settings_value(section, "MODEMOUT"), "60") << n;
  }
}

TEST_F(ManagerFormTest, AReadOnlyCopyShowsButDoesNotChange) {
  app_.owner = false;
  write_book({destination("A", "1", "")});
  ManagerForm& form = open_form();
  for (int control : {kDialPulseRadio, kDialOtherRadio, kPrefixEdit, kInitialCommandEdit,
                      kDefaultCommandButton, kPlcTimeoutList, kLineTimeoutList, kAddButton,
                      kDeleteButton}) {
    EXPECT_FALSE(form.control_enabled(control)) << control;
  }
  EXPECT_TRUE(form.control_enabled(kDestinationList));
  EXPECT_FALSE(form.command_enabled(kCmdSave));
  EXPECT_FALSE(form.command_enabled(kCmdInitialise));
  EXPECT_TRUE(form.command_enabled(kCmdConnect));
  // Timeout choices are ignored in the read-only copy, so plc_timeout stays 10.
  form.choose_plc_timeout(3);
  EXPECT_EQ(form.port(form.current_port()).plc_timeout, 10);
  bool read_only_dialog = false;
  // The entry dialog opens read-only, with Register disabled and Connect enabled.
  host_.on_entry = [&](modem::DestinationEntryDialog& d) {
    read_only_dialog = !d.enabled(modem::kEntryRegister) && d.enabled(modem::kEntryConnect);
  };
  form.edit_selected();
  EXPECT_TRUE(read_only_dialog);
  EXPECT_TRUE(form.query_close(false)) << "a read-only copy never asks to save";
}

TEST_F(ManagerFormTest, NumbersAreCheckedBeforeAnyPortIsOpened) {
  // One row has no number, and the other holds a character that cannot be dialled.
  write_book({destination("Empty", "", ""), destination("Bad", "123;ATZ", "")});
  ManagerForm& form = open_form();
  form.dial_row(0);
  EXPECT_EQ(prompts_.last_text(), "電話回線の接続先が設定されていません｡\n電話番号を登録して下さい｡");
  EXPECT_EQ(prompts_.seen().back().icon, modem::Icon::exclamation);
  form.dial_row(1);
  EXPECT_EQ(prompts_.last_text(), "電話番号にﾀﾞｲｱﾙできない文字が含まれています｡");
  EXPECT_FALSE(form.connected());
  // Both rows are refused before anything starts: there are no status lines and no settings are
  // written.
  EXPECT_TRUE(form.status_lines().empty()) << "nothing was started";
  EXPECT_EQ(settings_value("SOFTNAME", "QORMODEM"), "<none>") << "nothing was written";
}

// Help from the menu uses context 1000 and the entry dialog's Help uses context 1130, both with
// the help file passed as given.
TEST_F(ManagerFormTest, HelpOpensTheHelpFileAtItsContexts) {
  app_.help_file = "/help/QORTLJPN.CHM";
  write_book({destination("A", "1", "")});
  ManagerForm& form = open_form();
  form.command(kCmdHelp);
  host_.on_entry = [](modem::DestinationEntryDialog& d) { d.press(modem::kEntryHelp); };
  form.edit_selected();
  ASSERT_EQ(host_.helps.size(), 2u);
  EXPECT_EQ(host_.helps[0].second, 1000);
  EXPECT_EQ(host_.helps[1].second, 1130);
  EXPECT_EQ(host_.helps[1].first, app_.help_file);
}

}  // namespace

// The editor's windows offscreen over their models, the program's single
// instance, and definitions edited in the windows, saved and exported.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "csvexport/csv_file_out.h"
#include "csvexport/save_as_ui.h"
#include "mailedit_world.h"
#include "model/edit_texts.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "qt/editor_app.h"
#include "qt/editor_windows.h"
#include "second_start.h"
#include "window_testing.h"

namespace {

namespace fs = std::filesystem;
using namespace mailedit;
using mailedit_test::EditorWorld;
using mailui::ScriptedPrompts;
using mailui_test::app;
using mailui_test::control;

// Shows the window, then checks that its outer frame, border and title included, fits a 1024 by
// 768 screen; the object name labels a failure so a failing window can be told from the others.
void expect_fits(QWidget& window) {
  window.show();
  EXPECT_LE(window.frameGeometry().width(), 1024) << window.objectName().toStdString();
  EXPECT_LE(window.frameGeometry().height(), 768) << window.objectName().toStdString();
}

TEST(EditorWindows, TheMainWindowShowsTheList) {
  app();
  // Only definition 2 is stored here; every other row keeps the defaults the list gives it.
  DefinitionList list(CMailDataArray(), true);
  CMailData d = list.definition(2);
  d.SetExecute(true);
  d.SetComment("pump");
  list.store(d);
  ScriptedPrompts prompts;
  MainWindow window(list, "/nowhere/", prompts, {});
  expect_fits(window);
  auto* table = control<QTableWidget>(window, kIdList);
  // An empty array still gives 100 rows, one per definition number, so row index n holds
  // definition n + 1.
  ASSERT_EQ(table->rowCount(), 100);
  ASSERT_EQ(table->columnCount(), 19);
  // The number column pads the number to three characters: definition 1 reads "  1".
  EXPECT_EQ(table->item(0, 0)->text(), "  1");
  // Definition 2 sits on row index 1, so its comment and ticked box show there.
  EXPECT_EQ(table->item(1, 1)->text(), "pump");
  EXPECT_EQ(table->item(1, 0)->checkState(), Qt::Checked);
  EXPECT_EQ(table->item(0, 17)->text(), "1   R0");
  // A long heading is broken on two lines, its words kept.
  EXPECT_EQ(table->horizontalHeaderItem(8)->text().replace('\n', ' '), "Sends the data in the Cell");
  EXPECT_EQ(table->horizontalHeaderItem(8)->text().count('\n'), 1);
  EXPECT_TRUE(control<QCheckBox>(window, kIdExecuteMail)->isChecked());
  // Without any click, the first row counts as the selected definition.
  EXPECT_EQ(window.selected_number(), 1);
  // A row's box is the definition's execute flag, and a change.
  table->item(4, 0)->setCheckState(Qt::Checked);
  EXPECT_TRUE(list.definition(5).GetExecute());
  EXPECT_TRUE(list.changed());
  // Ticking a box also selects its row: row index 4 is definition 5.
  EXPECT_EQ(window.selected_number(), 5);
  // Nothing selected after a click: the last row is.
  table->clearSelection();
  EXPECT_EQ(window.selected_number(), 100);

  // Copy on 2, Paste on 7.
  window.select_number(2);
  window.copy();
  window.select_number(7);
  window.paste();
  EXPECT_EQ(table->item(6, 1)->text(), "pump");
  EXPECT_EQ(table->item(6, 0)->text(), "  7");

  // Closing with changes asks; Cancel keeps the window.
  prompts.answers = {mailui::Answer::cancel};
  window.close();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(prompts.shown.back(), edit_text(kTextSaveChanges));
  // No lets the close go through, so the window is hidden.
  prompts.answers = {mailui::Answer::no};
  window.close();
  EXPECT_FALSE(window.isVisible());
}

TEST(EditorWindows, TheDefinitionDialogShowsItsPage) {
  app();
  EditorWorld world;
  CMailDataArray array;
  // The array is filled with definitions 1 to 100, and only the first gets Cell data, a sheet and
  // an area.
  for (int n = 1; n <= 100; ++n) array.Add(default_definition(n));
  CMailData d = array.GetAt(0);
  d.SetCellData(true);
  d.SetSheetName("Sheet1");
  d.SetCellArea("A1", "B2");
  array.SetAt(0, d);
  DefinitionPage page(array, 1, load_relay_devices());
  ScriptedPrompts prompts;
  DefinitionDialog dialog(page, world.folder(), prompts, {});
  expect_fits(dialog);
  EXPECT_EQ(control<QLabel>(dialog, kIdNumber)->text(), "1");
  EXPECT_EQ(control<QLineEdit>(dialog, kIdSheetName)->text(), "Sheet1");
  // The sheet name is editable because Cell data is on for this definition.
  EXPECT_TRUE(control<QLineEdit>(dialog, kIdSheetName)->isEnabled());
  // Page Up is off on the first page, since there is no page before it.
  EXPECT_FALSE(control<QPushButton>(dialog, kIdPageUp)->isEnabled());
  EXPECT_FALSE(control<QCheckBox>(dialog, kIdInformRelay)->isEnabled());  // trigger M
  EXPECT_EQ(control<QComboBox>(dialog, kIdRelayDevice)->count(), 3);
  EXPECT_EQ(control<QComboBox>(dialog, kIdRelayDevice)->currentText(), "R");
  EXPECT_EQ(control<QComboBox>(dialog, kIdRelayNode)->count(), 255);
  EXPECT_EQ(control<QLineEdit>(dialog, kIdTriggerNo)->text(), "0");
  EXPECT_EQ(control<QLineEdit>(dialog, kIdEventNo)->text(), "0");

  // A failed check stays on the page with its message in the line.
  control<QLineEdit>(dialog, kIdStartCell)->setText("A0");
  // "A0" names no valid row, so Page Down is refused and the page number stays 1.
  control<QPushButton>(dialog, kIdPageDown)->click();
  EXPECT_EQ(page.number(), 1);
  EXPECT_EQ(control<QLabel>(dialog, kIdMessageLine)->text(), "The Cell data error.");
  control<QLineEdit>(dialog, kIdStartCell)->setText("A1");
  control<QLineEdit>(dialog, kIdComment)->setText("first");
  // The edits made before Page Down reach the array, as the check after Exit shows. The next page
  // then shows definition 2, whose comment is empty, and the message line is cleared.
  control<QPushButton>(dialog, kIdPageDown)->click();
  EXPECT_EQ(page.number(), 2);
  EXPECT_EQ(control<QLineEdit>(dialog, kIdComment)->text(), "");
  EXPECT_EQ(control<QLabel>(dialog, kIdMessageLine)->text(), "");
  control<QPushButton>(dialog, kIdExit)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(array.GetAt(0).GetComment(), "first");
}

TEST(EditorWindows, TheAddressDialogsShowTheirModels) {
  app();
  const fs::path work = testsupport::make_temp_dir("work");
  // The second row has an empty name, which the file allows.
  ASSERT_EQ(mailfiles::WriteAddrBookFile(work, {{"Ann", "ann@x"}, {"", "ops@x"}}), 0);
  ScriptedPrompts prompts;

  AddressBook list_mode(work, BookMode::list);
  ASSERT_TRUE(list_mode.open(prompts));
  AddressBookDialog book(list_mode, prompts, {});
  expect_fits(book);
  EXPECT_EQ(control<QTableWidget>(book, kIdBookList)->rowCount(), 2);
  // Controls are named by their id, so a null result from findChild means the dialog built no such
  // control.
  EXPECT_EQ(book.findChild<QWidget*>(QString::number(kIdSelectTo)), nullptr);  // list mode: no selection
  EXPECT_EQ(book.findChild<QWidget*>(QString::number(kIdPickTo)), nullptr);

  AddressBook select_mode(work, BookMode::select);
  ASSERT_TRUE(select_mode.open(prompts));
  // The To pick list is filled before the dialog is built, and shows name and address run
  // together.
  select_mode.picks().names[0] = {"Boss"};
  select_mode.picks().addresses[0] = {"<boss@x>"};
  AddressBookDialog chooser(select_mode, prompts, {});
  expect_fits(chooser);
  EXPECT_TRUE(chooser.windowTitle().endsWith(" - Selected Destination"));
  EXPECT_EQ(control<QListWidget>(chooser, kIdPickTo)->item(0)->text(), "Boss<boss@x>");
  control<QPushButton>(chooser, kIdSelectTo + 1)->click();  // row 1 (Ann) into Cc
  EXPECT_EQ(control<QListWidget>(chooser, kIdPickTo + 1)->item(0)->text(), "Ann<ann@x>");
  // run_entry stands in for the entry dialog, so Add appends this entry without a modal window.
  chooser.run_entry = [](const mailfiles::AddressBookEntry&) {
    return std::optional<mailfiles::AddressBookEntry>(mailfiles::AddressBookEntry{"New", "new@x"});
  };
  control<QPushButton>(chooser, kIdBookAdd)->click();
  EXPECT_EQ(control<QTableWidget>(chooser, kIdBookList)->rowCount(), 3);
  // Close accepts the dialog and rewrites the book, so reading the file back finds the added third
  // row.
  control<QPushButton>(chooser, kIdBookClose)->click();
  EXPECT_EQ(chooser.result(), QDialog::Accepted);
  std::vector<mailfiles::AddressBookEntry> rows;
  ASSERT_EQ(mailfiles::ReadAddrBookFile(work, rows), 0);
  EXPECT_EQ(rows.size(), 3u);

  EntryDialog entry({"Ann", "ann@x"}, false, prompts);
  expect_fits(entry);
  control<QLineEdit>(entry, kIdEntryName)->setText("Ann \"A\"");
  // A double quote in the name fails the address text check, and the dialog stays open.
  entry.accept();
  EXPECT_TRUE(entry.isVisible());  // refused, with the reason beside the field
  EXPECT_EQ(control<QLabel>(entry, kIdEntryAddress + 1001)->text(), QString::fromStdString(edit_text(kTextAddressQuote)));
  control<QLineEdit>(entry, kIdEntryName)->setText("Ann");
  control<QLineEdit>(entry, kIdEntryAddress)->setText("");
  // An empty address is not taken as an entry, and a question about deleting is shown instead.
  entry.accept();
  EXPECT_EQ(prompts.shown.back(), edit_text(kTextDeleteWithButton));
  // With true, only the address can be edited, and the name field is disabled.
  EntryDialog address_only({"", "ops@x"}, true, prompts);
  expect_fits(address_only);
  EXPECT_FALSE(control<QLineEdit>(address_only, kIdEntryName)->isEnabled());

  PermitList senders(work);
  senders.open(prompts);
  PermitDialog permit(senders, prompts);
  expect_fits(permit);
  EXPECT_FALSE(control<QCheckBox>(permit, kIdPermitUse)->isChecked());
  EXPECT_TRUE(control<QPushButton>(permit, kIdPermitAdd)->isEnabled());
  permit.run_entry = [](const std::string&) { return std::optional<std::string>("ann@x"); };
  control<QPushButton>(permit, kIdPermitAdd)->click();
  EXPECT_EQ(control<QListWidget>(permit, kIdPermitList)->count(), 1);
  // The two clicks turn the filter on and off again, so the file written on Close holds use_filter
  // off together with the one added entry.
  control<QCheckBox>(permit, kIdPermitUse)->click();
  control<QCheckBox>(permit, kIdPermitUse)->click();
  EXPECT_FALSE(control<QPushButton>(permit, kIdPermitAdd)->isEnabled());
  control<QPushButton>(permit, kIdPermitClose)->click();
  mailfiles::PermittedSenders read;
  ASSERT_EQ(mailfiles::ReadPermitAddrFile(work, read), 0);
  EXPECT_FALSE(read.use_filter);
  EXPECT_EQ(read.entries, std::vector<std::string>{"ann@x"});
}

// The Save-As dialog of the export, answered with a file.
class ChosenFile final : public csvexport::SaveAsUi {
 public:
  explicit ChosenFile(fs::path file) : file_(std::move(file)) {}
  std::optional<fs::path> choose_file(std::uint32_t, const csvexport::SaveAsRequest&) override { return file_; }
  void show_message(std::uint32_t, std::string_view text) override { messages.emplace_back(text); }
  std::vector<std::string> messages;

 private:
  fs::path file_;
};

TEST(EditorProgram, EditedDefinitionsAreSavedAndExported) {
  app();
  EditorWorld world;
  ScriptedPrompts prompts;
  const fs::path csv = world.work / "mail.csv";
  ChosenFile save_as(csv);
  // The Save-As hook is global and points at a local object, so it is reset to null before the
  // test ends.
  csvexport::set_save_as_ui(&save_as);
  EditorRunOptions options;
  options.prompts = &prompts;
  // The configurator and help actions are emptied; the others stay as default_actions builds them.
  options.actions = [](QWidget* owner, const CMailDataArray* definitions, mailui::Prompts& p) {
    EditorActions actions = default_actions(owner, definitions, p);
    actions.start_configurator = nullptr;
    actions.help = nullptr;
    return actions;
  };
  // Runs once the main window is shown; the whole session happens here, and save_and_exit ends
  // run_editor.
  options.on_shown = [&](MainWindow& window) {
    window.select_number(42);
    // details() opens the selected definition, number 42, through run_definition. This replacement
    // drives the dialog directly instead of waiting on the user, and hands back its result.
    window.run_definition = [&](DefinitionPage& page) {
      DefinitionDialog dialog(page, world.folder(), prompts, {});
      dialog.show();
      control<QLineEdit>(dialog, kIdComment)->setText("Tank 42 overflow");
      control<QLineEdit>(dialog, kIdSubject)->setText("Overflow");
      control<QLineEdit>(dialog, kIdTo)->setText("ops@example.com");
      control<QPushButton>(dialog, kIdExit)->click();
      return dialog.result();
    };
    window.details();
    control<QCheckBox>(window, kIdExecuteMail)->setChecked(true);
    window.findChild<QAction*>("32786")->trigger();  // Export
    window.save_and_exit();
  };
  EXPECT_EQ(run_editor(options), 0);
  csvexport::set_save_as_ui(nullptr);

  bool execute = false;
  CMailDataArray read;
  std::string version;
  ASSERT_EQ(ReadMailDataFile(world.folder(), execute, read, version), kReadMailDataOk);
  EXPECT_TRUE(execute);
  // Index 41 is definition 42, and address 0 holds the To line entered in the dialog.
  EXPECT_EQ(read.GetAt(41).GetComment(), "Tank 42 overflow");
  EXPECT_EQ(read.GetAt(41).GetAddress(0), "ops@example.com");
  ASSERT_TRUE(fs::exists(csv)) << (save_as.messages.empty() ? "" : save_as.messages[0]);
  const std::string exported = testsupport::read_file(csv);
  EXPECT_NE(exported.find("Tank 42 overflow"), std::string::npos);
  EXPECT_NE(exported.find("Overflow"), std::string::npos);
  // No question or error came up during the whole run.
  EXPECT_TRUE(prompts.shown.empty());
}

// An export that cannot be written is said once, with the export's reason;
// what stands in the way stays as it was.
TEST(EditorProgram, AFailedExportIsSaidOnce) {
  EditorWorld world;
  ScriptedPrompts prompts;
  const fs::path csv = world.work / "mail.csv";
  // A folder with a child now stands where the CSV file should go, so the export cannot replace
  // it.
  fs::create_directories(csv / "kept");
  ChosenFile save_as(csv);
  csvexport::set_save_as_ui(&save_as);
  const CMailDataArray definitions;
  // Runs without app() and without an owner window: only the export action is called.
  default_actions(nullptr, &definitions, prompts).export_csv();
  csvexport::set_save_as_ui(nullptr);
  // The failure goes to the prompts, not to the Save-As message hook.
  EXPECT_TRUE(save_as.messages.empty());
  EXPECT_EQ(prompts.shown, std::vector<std::string>{"The definitions could not be exported: cannot replace " +
                                                    csv.string() + ": Is a directory; the file stays as it was"});
  EXPECT_TRUE(fs::is_directory(csv / "kept"));
}

TEST(EditorProgram, ASecondStartBringsTheFirstForwardAndEnds) {
  app();
  EditorWorld world;
  ScriptedPrompts prompts;
  EditorRunOptions options;
  options.prompts = &prompts;
  mailui_test::SecondStart second;
  options.on_brought_forward = [&] { ++second.brought_forward; };
  // The second start runs while the first window is up; its callback closes the window, which ends
  // run_editor.
  options.on_shown = [&](MainWindow& window) { second.run(window, "mailedit", [&window] { window.close(); }); };
  EXPECT_EQ(run_editor(options), 0);
  EXPECT_EQ(second.status, 0);
  // The first instance is brought forward exactly once.
  EXPECT_EQ(second.brought_forward, 1);
}

TEST(EditorProgram, WithoutAWorkFolderSays502AndEnds) {
  app();
  // The location INI holds only an English section header with no WORKFILE, so no work folder is
  // named.
  testsupport::write_file(platform::common_appdata_dir() / "W_TAVRO.INI", "[TAVRO English]\r\n");
  ScriptedPrompts prompts;
  EditorRunOptions options;
  options.prompts = &prompts;
  // run_editor returns 1 and shows exactly one message.
  EXPECT_EQ(run_editor(options), 1);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0], "Failed to read configuration file.");
}

}  // namespace

// The windows of the mail settings editor: the main window with the list
// of definitions (dialog 102), the definition dialog (131), the address
// book (133), the entry dialog (134), the permitted senders (155) and the
// About box (100). Thin views: the models decide, the windows show.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <functional>
#include <memory>

#include "model/address_book.h"
#include "model/definition_list.h"
#include "model/definition_page.h"

namespace mailedit {

inline constexpr int kDialogAbout = 100;
inline constexpr int kDialogMain = 102;
inline constexpr int kDialogDefinition = 131;
inline constexpr int kDialogBook = 133;
inline constexpr int kDialogEntry = 134;
inline constexpr int kDialogPermit = 155;
inline constexpr int kIdList = 1009;
inline constexpr int kIdExecuteMail = 1130;
inline constexpr int kIdPreferences = 1131;
inline constexpr int kIdDetails = 1002;
// The definition dialog's result when its device list cannot be filled.
inline constexpr int kResultNoDevices = 3;
inline constexpr int kHelpTopic = 118;
inline constexpr const char* kVersionText = "Version 2.8000";

// What the windows do beyond their models; tests put their own in place.
struct EditorActions {
  std::function<void()> help;               // topic 118
  std::function<void()> export_csv;         // CSV export kind 14
  std::function<void()> start_configurator;  // mailsetter
};
EditorActions default_actions(QWidget* owner, const CMailDataArray* definitions, mailui::Prompts& prompts);

class EntryDialog final : public QDialog {
 public:
  // `address_only`: mode 1 (the permitted senders).
  EntryDialog(mailfiles::AddressBookEntry entry, bool address_only, mailui::Prompts& prompts,
              QWidget* parent = nullptr);
  const mailfiles::AddressBookEntry& entry() const { return entry_; }
  void accept() override;

 private:
  mailfiles::AddressBookEntry entry_;
  bool existing_;
  mailui::Prompts& prompts_;
  QLineEdit* name_;
  QLineEdit* address_;
  QLabel* message_;
};

class AddressBookDialog final : public QDialog {
 public:
  AddressBookDialog(AddressBook& book, mailui::Prompts& prompts, EditorActions actions, QWidget* parent = nullptr);
  // Close: the book written, else the dialog stays.
  void accept() override;
  // The entry dialog, run modally; tests answer it in its place.
  std::function<std::optional<mailfiles::AddressBookEntry>(const mailfiles::AddressBookEntry&)> run_entry;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fill_rows();
  void fill_picks(int kind);
  void set_buttons();
  void add();
  void edit();
  void remove();
  void pick(int kind);

  AddressBook& book_;
  mailui::Prompts& prompts_;
  EditorActions actions_;
  QTableWidget* rows_;
  QListWidget* picks_[3] = {};
};

class PermitDialog final : public QDialog {
 public:
  PermitDialog(PermitList& list, mailui::Prompts& prompts, QWidget* parent = nullptr);
  void accept() override;
  std::function<std::optional<std::string>(const std::string&)> run_entry;

 private:
  void refresh();

  PermitList& list_;
  mailui::Prompts& prompts_;
  QListWidget* entries_;
  QCheckBox* use_;
};

class DefinitionDialog final : public QDialog {
 public:
  DefinitionDialog(DefinitionPage& page, std::string folder, mailui::Prompts& prompts, EditorActions actions,
                   QWidget* parent = nullptr);
  // Exit: the page list stored when the page passes its checks.
  void accept() override;
  // The address book of Address Select; tests answer it in its place.
  std::function<bool(AddressBook&)> run_book;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void show_page();
  void read_form();
  void focus_failed();
  void set_enabling();
  void turn_page(bool up);
  void select_addresses();
  void reference();

  DefinitionPage& page_;
  std::string folder_;
  mailui::Prompts& prompts_;
  EditorActions actions_;
  bool showing_ = false;
};

class MainWindow final : public QDialog {
 public:
  MainWindow(DefinitionList& list, std::string folder, mailui::Prompts& prompts, EditorActions actions,
             QWidget* parent = nullptr);

  void refresh_rows();
  int selected_number() const;  // 0: none
  void select_number(int number);

  void details();
  void save();
  void save_and_exit();
  void copy();
  void paste();
  void clear();
  void address_book();
  void permitted_senders();
  void about();

  // The definition dialog of Details, run modally; tests answer it in its
  // place (the dialog's result).
  std::function<int(DefinitionPage&)> run_definition;
  std::function<void(AddressBook&)> run_book;
  std::function<void(PermitList&)> run_permit;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void fill_row(int number);

  DefinitionList& list_;
  std::string folder_;
  mailui::Prompts& prompts_;
  EditorActions actions_;
  QTableWidget* table_;
  QAction* paste_ = nullptr;
  bool filling_ = false;
};

}  // namespace mailedit

// The address dialogs without their widgets: the address book (list mode
// from the main window, selection mode from the definition dialog), the
// entry of one name and address, and the permitted-sender list.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mailfiles/address_files.h"
#include "mailui/prompts.h"
#include "model/definition_page.h"

namespace mailedit {

// Control ids of the address dialogs.
inline constexpr int kIdBookList = 1045;
inline constexpr int kIdBookAdd = 1054;
inline constexpr int kIdBookEdit = 1058;
inline constexpr int kIdBookDelete = 1059;
inline constexpr int kIdBookClose = 1;
inline constexpr int kIdBookHelp = 1057;
inline constexpr int kIdSelectTo = 1111;  // Cc 1112, Bcc 1113
inline constexpr int kIdPickTo = 1114;    // Cc 1115, Bcc 1116
inline constexpr int kIdDeleteHint = 1129;
inline constexpr int kIdSelectFrame = 1128;
inline constexpr int kIdListFrame = 1134;
inline constexpr int kIdEntryName = 1059;
inline constexpr int kIdEntryAddress = 1060;
inline constexpr int kIdEntryNameLabel = 1133;
inline constexpr int kIdPermitList = 1132;
inline constexpr int kIdPermitUse = 1135;
inline constexpr int kIdPermitClose = 1;
inline constexpr int kIdPermitAdd = 3;
inline constexpr int kIdPermitEdit = 5;
inline constexpr int kIdPermitDelete = 4;

// The message of a text the address files cannot hold (0: it can).
int address_text_message(std::string_view text);

// The entry dialog's OK: the message that keeps it open, or 0. An existing
// entry cannot be emptied (505); a name or address must fit the file.
int check_entry(bool existing, std::string_view name, std::string_view address);

enum class BookMode { select = 0, list = 1 };

class AddressBook {
 public:
  AddressBook(std::filesystem::path folder, BookMode mode);

  // Reads the book: false (after its message) when it cannot be used. A
  // missing book opens empty.
  bool open(mailui::Prompts& prompts);

  BookMode mode() const { return mode_; }
  const std::vector<mailfiles::AddressBookEntry>& rows() const { return rows_; }
  int selected() const { return selected_; }
  void select(int row);
  bool row_buttons_enabled() const { return selected_ >= 0; }

  // Add and Edit after the entry dialog's OK; an empty address adds nothing.
  void add(const mailfiles::AddressBookEntry& entry);
  void edit(const mailfiles::AddressBookEntry& entry);
  void remove(mailui::Prompts& prompts);

  // The selection lists (kind 0 To, 1 Cc, 2 Bcc).
  DefinitionPage::Picks& picks() { return picks_; }
  const DefinitionPage::Picks& picks() const { return picks_; }
  std::vector<std::string> pick_texts(int kind) const;
  void pick(int kind);
  // The Delete key in a pick list; the index now selected (-1: none).
  int remove_pick(int kind, int index);

  // Close: writes the book; false (after its message) keeps the dialog.
  bool close(mailui::Prompts& prompts);

 private:
  std::filesystem::path folder_;
  BookMode mode_;
  std::vector<mailfiles::AddressBookEntry> rows_;
  int selected_ = -1;
  DefinitionPage::Picks picks_;
};

class PermitList {
 public:
  explicit PermitList(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // Reads the list; a missing one opens empty, one that cannot be read
  // shows its message and opens empty.
  void open(mailui::Prompts& prompts);

  bool use() const { return senders_.use_filter; }
  void set_use(bool on);
  bool list_enabled() const { return list_enabled_; }
  bool row_buttons_enabled() const { return list_enabled_ && !senders_.entries.empty(); }
  const std::vector<std::string>& entries() const { return senders_.entries; }
  int selected() const { return selected_; }
  void select(int index) { selected_ = index; }

  void add(const std::string& address);
  // False (message 505) for an empty address: the entry stays.
  bool edit(const std::string& address, mailui::Prompts& prompts);
  void remove(mailui::Prompts& prompts);

  // Close: writes the list; false keeps the dialog (a failed write, or a
  // list that could not be read and is not to be replaced).
  bool close(mailui::Prompts& prompts);

 private:
  std::filesystem::path folder_;
  mailfiles::PermittedSenders senders_;
  bool list_enabled_ = true;
  bool unread_ = false;  // the file exists but could not be read
  int selected_ = -1;
};

}  // namespace mailedit

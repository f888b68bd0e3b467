/*
 * Models the address dialogs without their widgets. AddressBook keeps the rows of the folder's
 * address book file, a selected row (-1 for none) and three pick lists of parallel names and
 * addresses. PermitList keeps the permitted senders with the filter flag, whether the list is
 * enabled, and whether an existing file failed to read. Both are filled by open, changed through
 * the selection, and written back by close. Every failure becomes a message id turned into text by
 * edit_text and shown through Prompts, and write_failure_message picks the rule a refused text
 * broke.
 */
#include "model/address_book.h"

#include <cstdio>

#include "model/edit_texts.h"
#include "platform/folders.h"

namespace mailedit {
namespace {

namespace fs = std::filesystem;

bool file_exists(const fs::path& folder, const char* name) {
  return platform::find_file_ci(folder, name).has_value();
}

// The format from edit_text must take one string; the result is cut to fit 256 bytes.
std::string replace_question(const char* name) {
  char text[256];
  std::snprintf(text, sizeof text, edit_text(kTextReplaceUnread).c_str(), name);
  return text;
}

}  // namespace

int address_text_message(std::string_view text) {
  switch (mailfiles::CheckAddressText(text)) {
    case mailfiles::AddressTextCheck::ok:
      return 0;
    case mailfiles::AddressTextCheck::too_long:
      return kTextAddressTooLong;
    case mailfiles::AddressTextCheck::double_quote:
      return kTextAddressQuote;
    case mailfiles::AddressTextCheck::line_break:
      return kTextAddressLineBreak;
  }
  // Reached only for a check result outside the listed values.
  return 0;
}

// The message of a writer's failure: a refused text says which rule.
int write_failure_message(int result, const std::vector<std::string_view>& texts) {
  // Any other result already is the message id to show.
  if (result != mailfiles::kAddressTextRefused) return result;
  for (std::string_view text : texts) {
    if (const int message = address_text_message(text)) return message;
  }
  // When none of the texts fails these checks, the too-long message is used.
  return kTextAddressTooLong;
}

int check_entry(bool existing, std::string_view name, std::string_view address) {
  // Checked before the name, so emptying an existing entry always gives this message.
  if (existing && address.empty()) return kTextDeleteWithButton;
  if (const int message = address_text_message(name)) return message;
  return address_text_message(address);
}

AddressBook::AddressBook(fs::path folder, BookMode mode) : folder_(std::move(folder)), mode_(mode) {}

bool AddressBook::open(mailui::Prompts& prompts) {
  rows_.clear();
  // A missing file opens an empty book without reading.
  if (!file_exists(folder_, mailfiles::kAddrBookFileName)) return true;
  const int result = mailfiles::ReadAddrBookFile(folder_, rows_);
  if (result != mailfiles::kAddressFileOk) {
    // The read result itself is the message id.
    prompts.notice(edit_text(result));
    return false;
  }
  // Selects the first row, or none for an empty book.
  selected_ = rows_.empty() ? -1 : 0;
  return true;
}

// An index outside the rows clears the selection.
void AddressBook::select(int row) { selected_ = row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1; }

void AddressBook::add(const mailfiles::AddressBookEntry& entry) {
  // An empty address adds nothing, yet the selection still moves to the last row when there is
  // one.
  if (!entry.address.empty()) rows_.push_back(entry);
  if (!rows_.empty()) selected_ = static_cast<int>(rows_.size()) - 1;
}

void AddressBook::edit(const mailfiles::AddressBookEntry& entry) {
  if (selected_ < 0 || entry.address.empty()) return;
  rows_[static_cast<std::size_t>(selected_)] = entry;
}

void AddressBook::remove(mailui::Prompts& prompts) {
  if (selected_ < 0) return;
  const auto& row = rows_[static_cast<std::size_t>(selected_)];
  // The format takes the row's name, then its address; the text is cut to 1200 bytes.
  char question[1200];
  std::snprintf(question, sizeof question, edit_text(kTextDeleteAddress).c_str(), row.name.c_str(),
                row.address.c_str());
  if (prompts.ask(question) != mailui::Answer::yes) return;
  rows_.erase(rows_.begin() + selected_);
  // Keeps the selection on a row: deleting the last of 3 rows (index 2) selects index 1, and
  // deleting the only row gives -1.
  if (selected_ >= static_cast<int>(rows_.size())) selected_ = static_cast<int>(rows_.size()) - 1;
}

std::vector<std::string> AddressBook::pick_texts(int kind) const {
  std::vector<std::string> texts;
  // Names and addresses of a kind are parallel lists; kind must be 0, 1 or 2, which is not checked
  // here.
  for (std::size_t i = 0; i < picks_.names[kind].size(); ++i) {
    const std::string& name = picks_.names[kind][i];
    const std::string& address = picks_.addresses[kind][i];
    const bool bracketed = address.find('<') != std::string::npos && address.find('>') != std::string::npos;
    // Name "Ann" with address "a@b" gives "Ann<a@b>"; with "<a@b>" the same; with no name the
    // address stands as it is.
    texts.push_back(name.empty() || bracketed ? name + address : name + "<" + address + ">");
  }
  return texts;
}

void AddressBook::pick(int kind) {
  if (selected_ < 0) return;
  const auto& row = rows_[static_cast<std::size_t>(selected_)];
  // The selected row is appended each time, so the same row can be picked twice.
  picks_.names[kind].push_back(row.name);
  picks_.addresses[kind].push_back(row.address);
}

int AddressBook::remove_pick(int kind, int index) {
  auto& names = picks_.names[kind];
  auto& addresses = picks_.addresses[kind];
  if (index < 0 || index >= static_cast<int>(names.size())) return -1;
  names.erase(names.begin() + index);
  addresses.erase(addresses.begin() + index);
  if (names.empty()) return -1;
  // Remove index 2 of 3 and 1 is returned; remove index 0 and 0 is returned.
  return std::min(index, static_cast<int>(names.size()) - 1);
}

bool AddressBook::close(mailui::Prompts& prompts) {
  // The book is written on every close, changed or not.
  const int result = mailfiles::WriteAddrBookFile(folder_, rows_);
  if (result == mailfiles::kAddressFileOk) return true;
  std::vector<std::string_view> texts;
  // Name then address of each row, as views into rows_, which stays unchanged until they are used.
  for (const auto& row : rows_) texts.insert(texts.end(), {row.name, row.address});
  prompts.notice(edit_text(write_failure_message(result, texts)));
  return false;
}

void PermitList::open(mailui::Prompts& prompts) {
  // Starts each open from an empty list, enabled, with no read failure.
  senders_ = {};
  list_enabled_ = true;
  unread_ = false;
  if (file_exists(folder_, mailfiles::kPermitAddrFileName)) {
    const int result = mailfiles::ReadPermitAddrFile(folder_, senders_);
    if (result != mailfiles::kAddressFileOk) {
      // A list that failed to read is dropped, and unread_ makes close ask before replacing the
      // file.
      senders_ = {};
      unread_ = true;
      prompts.notice(edit_text(result));
    } else {
      // The list is enabled only while the filter is in use.
      list_enabled_ = senders_.use_filter;
    }
  }
  // Selects the last entry, or -1 for an empty list.
  selected_ = static_cast<int>(senders_.entries.size()) - 1;
}

// The filter flag and the enabled state always change together.
void PermitList::set_use(bool on) {
  senders_.use_filter = on;
  list_enabled_ = on;
}

void PermitList::add(const std::string& address) {
  if (address.empty()) return;
  senders_.entries.push_back(address);
  selected_ = static_cast<int>(senders_.entries.size()) - 1;
}

bool PermitList::edit(const std::string& address, mailui::Prompts& prompts) {
  if (selected_ < 0) return false;
  if (address.empty()) {
    prompts.notice(edit_text(kTextDeleteWithButton));
    return false;
  }
  senders_.entries[static_cast<std::size_t>(selected_)] = address;
  return true;
}

void PermitList::remove(mailui::Prompts& prompts) {
  if (selected_ < 0) return;
  char question[512];
  std::snprintf(question, sizeof question, edit_text(kTextDeletePermitted).c_str(),
                senders_.entries[static_cast<std::size_t>(selected_)].c_str());
  if (prompts.ask(question) == mailui::Answer::yes) {
    senders_.entries.erase(senders_.entries.begin() + selected_);
  }
  if (senders_.entries.empty()) {
    selected_ = -1;
  } else {
    // Whatever the answer, the selection moves one entry up (not below 0), or to -1 once the list
    // is empty.
    selected_ = std::max(0, selected_ - 1);
  }
}

bool PermitList::close(mailui::Prompts& prompts) {
  if (unread_) {
    // Anything but Yes keeps the dialog and writes nothing.
    if (prompts.ask(replace_question(mailfiles::kPermitAddrFileName)) != mailui::Answer::yes) return false;
  }
  const int result = mailfiles::WritePermitAddrFile(folder_, senders_);
  if (result == mailfiles::kAddressFileOk) {
    // Cleared, so a later close does not ask again.
    unread_ = false;
    return true;
  }
  const std::vector<std::string_view> texts(senders_.entries.begin(), senders_.entries.end());
  prompts.notice(edit_text(write_failure_message(result, texts)));
  return false;
}

}  // namespace mailedit

// The address book, the entry dialog's check and the permitted-sender
// list: their files, the cases of a missing or unreadable file, and the
// selection lists.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "model/address_book.h"
#include "model/edit_texts.h"
#include "testsupport/environment.h"

namespace {

namespace fs = std::filesystem;
using mailedit::AddressBook;
using mailedit::BookMode;
using mailedit::edit_text;
using mailedit::PermitList;
using mailfiles::AddressBookEntry;
using mailui::Answer;
using mailui::ScriptedPrompts;

// Returns true when the effective user id is 0; a root process reads files whatever their mode
// bits, so the cases that need an unreadable file skip then.
bool root_reads_everything() { return ::geteuid() == 0; }

// check_entry returns 0 for an entry the files can hold, or else the number of the text to show.
// Each case names the first rule it breaks: an emptied address on an existing row, a double quote
// in the name or the address, a line break, or a 256-character name.
TEST(EntryCheck, RefusesWhatTheFilesCannotHold) {
  struct Case {
    bool existing;
    std::string name;
    std::string address;
    int message;
  } cases[] = {
      {false, "Ann", "ann@example.com", 0},
      {false, "", "", 0},  // adding nothing closes; the caller adds nothing
      {true, "Ann", "", mailedit::kTextDeleteWithButton},
      {false, "Ann \"the boss\"", "ann@example.com", mailedit::kTextAddressQuote},
      {false, "Ann", "ann@\"example.com", mailedit::kTextAddressQuote},
      {false, "Ann\nSmith", "a@b", mailedit::kTextAddressLineBreak},
      {false, std::string(256, 'n'), "a@b", mailedit::kTextAddressTooLong},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mailedit::check_entry(c.existing, c.name, c.address), c.message) << c.name << "|" << c.address;
    // Only nonzero results are looked up, and each must have a non-empty text.
    if (c.message != 0) {
      EXPECT_FALSE(edit_text(c.message).empty());
    }
  }
}

// No book file in the work folder: open succeeds with no rows and the row buttons off, and close
// writes the file that was missing.
TEST(AddressBook, AMissingBookOpensEmptyAndCloseWritesIt) {
  const fs::path work = testsupport::make_temp_dir("work");
  AddressBook book(work, BookMode::list);
  ScriptedPrompts prompts;
  ASSERT_TRUE(book.open(prompts));
  EXPECT_TRUE(book.rows().empty());
  EXPECT_FALSE(book.row_buttons_enabled());
  book.add({"", ""});  // an empty address adds nothing
  EXPECT_TRUE(book.rows().empty());
  book.add({"Ann", "ann@example.com"});
  book.add({"", "ops@example.com"});
  // After two adds the selection is on index 1, the second row added.
  EXPECT_EQ(book.selected(), 1);
  book.select(0);
  // edit replaces the selected row in place, so the file read back has Ann Smith first and the
  // order kept.
  book.edit({"Ann Smith", "ann@example.com"});
  ASSERT_TRUE(book.close(prompts));
  std::vector<AddressBookEntry> read;
  ASSERT_EQ(mailfiles::ReadAddrBookFile(work, read), 0);
  EXPECT_EQ(read, (std::vector<AddressBookEntry>{{"Ann Smith", "ann@example.com"}, {"", "ops@example.com"}}));
  // Opening a missing book and closing it after a good write asks and shows nothing.
  EXPECT_TRUE(prompts.shown.empty());
}

// Each remove asks once and takes the next scripted answer in turn.
TEST(AddressBook, DeletingTheLastRowLeavesNoneSelected) {
  const fs::path work = testsupport::make_temp_dir("work");
  ASSERT_EQ(mailfiles::WriteAddrBookFile(work, {{"A", "a@x"}, {"B", "b@x"}}), 0);
  AddressBook book(work, BookMode::list);
  ScriptedPrompts prompts;
  ASSERT_TRUE(book.open(prompts));
  book.select(1);
  prompts.answers = {Answer::no, Answer::yes, Answer::yes};
  book.remove(prompts);
  // The first answer is no: both rows stay, and the selection stays on row 1.
  EXPECT_EQ(book.rows().size(), 2u);
  book.remove(prompts);
  EXPECT_EQ(book.selected(), 0);  // the last row once its follower is gone
  // The second question names the row it deletes, B at index 1.
  EXPECT_EQ(prompts.shown[1], "Name: B\nAddress: b@x\n\nMay I delete the registered Data?");
  book.remove(prompts);
  EXPECT_TRUE(book.rows().empty());
  EXPECT_FALSE(book.row_buttons_enabled());
}

// For each unusable file, open fails and shows exactly one message, and the file keeps its bytes.
// The header picks the case: an unknown first field gives read failed, a different version field
// gives version differs, and a file with mode 0 gives open failed.
TEST(AddressBook, UnusableBooksDoNotOpenAndStayAsTheyAre) {
  struct Case {
    const char* what;
    std::string bytes;
    bool unreadable;
    int message;
  } cases[] = {
      {"not an address book", "XYZ,0100\r\n", false, mailfiles::kAddrBookReadFailed},
      {"another version", "PLC,0200\r\n", false, mailfiles::kAddrBookVersionDiffers},
      {"unreadable", "PLC,0100\r\n\"A\",\"a@x\"\r\n", true, mailfiles::kAddrBookOpenFailed},
  };
  for (const Case& c : cases) {
    if (c.unreadable && root_reads_everything()) continue;
    const fs::path work = testsupport::make_temp_dir("work");
    const fs::path file = work / mailfiles::kAddrBookFileName;
    testsupport::write_file(file, c.bytes);
    // Mode 0 makes the open fail for a non-root user.
    if (c.unreadable) ::chmod(file.c_str(), 0);
    AddressBook book(work, BookMode::select);
    ScriptedPrompts prompts;
    EXPECT_FALSE(book.open(prompts)) << c.what;
    ASSERT_EQ(prompts.shown.size(), 1u) << c.what;
    EXPECT_EQ(prompts.shown[0], edit_text(c.message)) << c.what;
    ::chmod(file.c_str(), 0600);
    // Read permission is back at this point; the bytes match, so a failed open did not rewrite the
    // file.
    EXPECT_EQ(testsupport::read_file(file), c.bytes) << c.what;
  }
}

// The work folder does not exist, so open still succeeds as with a missing book, but close cannot
// write. It returns false so the dialog stays open, and it shows the open-failed text once.
TEST(AddressBook, CloseThatCannotWriteStaysOpen) {
  const fs::path work = testsupport::make_temp_dir("work");
  AddressBook book(work / "gone", BookMode::list);
  ScriptedPrompts prompts;
  ASSERT_TRUE(book.open(prompts));
  book.add({"A", "a@x"});
  EXPECT_FALSE(book.close(prompts));
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0], edit_text(mailfiles::kAddrBookOpenFailed));
}

// In select mode, picks() holds one names vector and one addresses vector per list, both indexed
// by list number. pick(k) appends the selected book row to list k, and pick_texts joins each name
// and address for display.
TEST(AddressBook, SelectionListsTakeRowsAndTheDeleteKey) {
  const fs::path work = testsupport::make_temp_dir("work");
  ASSERT_EQ(mailfiles::WriteAddrBookFile(work, {{"Ann", "ann@x"}, {"", "ops@x"}}), 0);
  AddressBook book(work, BookMode::select);
  ScriptedPrompts prompts;
  ASSERT_TRUE(book.open(prompts));
  // The definition's To field as it came in.
  book.picks().names[0] = {"Boss"};
  // The address keeps the angle brackets ParseAddressList leaves on it, so its text is the plain
  // join Boss<boss@x>.
  book.picks().addresses[0] = {"<boss@x>"};
  book.select(0);
  book.pick(0);
  book.pick(0);  // the same row twice is added twice
  book.select(1);
  // Row 1 has an empty name, so list 2 shows its bare address.
  book.pick(2);
  EXPECT_EQ(book.pick_texts(0), (std::vector<std::string>{"Boss<boss@x>", "Ann<ann@x>", "Ann<ann@x>"}));
  EXPECT_EQ(book.pick_texts(2), (std::vector<std::string>{"ops@x"}));
  EXPECT_EQ(book.remove_pick(0, 2), 1);  // the new last entry
  EXPECT_EQ(book.remove_pick(0, 0), 0);  // the entry that took its place
  EXPECT_EQ(book.picks().names[0], (std::vector<std::string>{"Ann"}));
  // Removing the only remaining entry returns -1, as nothing is left to select.
  EXPECT_EQ(book.remove_pick(0, 0), -1);
  EXPECT_EQ(book.picks().addresses[0].size(), 0u);
}

// A permitted-sender list in a work folder with no file: open shows nothing, the filter is off,
// the list is enabled and the row buttons are off. The list is closed, then reopened twice to
// check the written flag.
TEST(PermitList, OpensClosesAndKeepsItsEntries) {
  const fs::path work = testsupport::make_temp_dir("work");
  PermitList list(work);
  ScriptedPrompts prompts;
  list.open(prompts);  // missing: empty, all enabled
  EXPECT_TRUE(prompts.shown.empty());
  // A missing file starts with the filter off and the list still enabled.
  EXPECT_FALSE(list.use());
  EXPECT_TRUE(list.list_enabled());
  EXPECT_FALSE(list.row_buttons_enabled());
  list.set_use(true);
  list.add("ann@x");
  list.add("");
  list.add("ops@x");
  // The empty add is dropped, and the selection is on the last entry added.
  EXPECT_EQ(list.entries(), (std::vector<std::string>{"ann@x", "ops@x"}));
  EXPECT_EQ(list.selected(), 1);
  // Editing down to an empty address is refused and the entry stays.
  EXPECT_FALSE(list.edit("", prompts));
  EXPECT_EQ(prompts.shown.back(), edit_text(mailedit::kTextDeleteWithButton));
  EXPECT_EQ(list.entries()[1], "ops@x");
  // edit replaces the selected entry, so ops@x becomes night@x, as the file read back shows.
  EXPECT_TRUE(list.edit("night@x", prompts));
  prompts.answers = {Answer::no};
  list.remove(prompts);
  EXPECT_EQ(prompts.shown.back(), "Do you want to delete night@x?");
  EXPECT_EQ(list.entries().size(), 2u);
  EXPECT_EQ(list.selected(), 0);  // the one before, whatever the answer
  ASSERT_TRUE(list.close(prompts));

  // Box 1135 off: written with the flag 0, the entries kept.
  PermitList again(work);
  // The reopen reads back the use flag set to true before the first close.
  again.open(prompts);
  EXPECT_TRUE(again.use());
  EXPECT_TRUE(again.list_enabled());
  again.set_use(false);
  // Turning the flag off disables the list and its row buttons but keeps the entries.
  EXPECT_FALSE(again.list_enabled());
  EXPECT_FALSE(again.row_buttons_enabled());
  ASSERT_TRUE(again.close(prompts));
  mailfiles::PermittedSenders read;
  ASSERT_EQ(mailfiles::ReadPermitAddrFile(work, read), 0);
  EXPECT_FALSE(read.use_filter);
  // The entries are written even though the filter is off.
  EXPECT_EQ(read.entries, (std::vector<std::string>{"ann@x", "night@x"}));
  PermitList off(work);
  off.open(prompts);
  // A file written with the flag 0 opens with the list disabled.
  EXPECT_FALSE(off.list_enabled());
}

// The file's version field differs, so open shows one message and starts with an empty, enabled
// list. Close then asks before it overwrites: no makes close fail and keeps the bytes, and yes
// writes only the new entries.
TEST(PermitList, AListThatCouldNotBeReadIsReplacedOnlyWhenTheUserSaysSo) {
  const fs::path work = testsupport::make_temp_dir("work");
  const fs::path file = work / mailfiles::kPermitAddrFileName;
  const std::string bytes = "PLC,0200,1\nann@x\n";
  testsupport::write_file(file, bytes);
  PermitList list(work);
  ScriptedPrompts prompts;
  list.open(prompts);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0], edit_text(mailfiles::kPermitVersionDiffers));
  EXPECT_TRUE(list.entries().empty());
  EXPECT_TRUE(list.list_enabled());
  prompts.answers = {Answer::no};
  EXPECT_FALSE(list.close(prompts));
  EXPECT_EQ(testsupport::read_file(file), bytes);
  prompts.answers = {Answer::yes};
  list.add("new@x");
  EXPECT_TRUE(list.close(prompts));
  mailfiles::PermittedSenders read;
  ASSERT_EQ(mailfiles::ReadPermitAddrFile(work, read), 0);
  EXPECT_EQ(read.entries, std::vector<std::string>{"new@x"});
}

}  // namespace

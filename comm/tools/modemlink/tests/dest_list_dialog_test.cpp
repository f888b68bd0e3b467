// Dialog 1004 without windows: the book listed, Add, Change, Delete, and
// when the book is saved.
#include <gtest/gtest.h>

#include <filesystem>

#include "book/properties_text.h"
#include "link_fixture.h"

namespace {

using namespace modemlink;
using modemlink_test::LinkTest;

// The helpers seed and read back the book through the library's own save and load, so the tests
// check what is on disk rather than what the dialog holds.
class DestListTest : public LinkTest {
 protected:
  // Each row becomes an entry through entry_of and is saved under a fresh library header; the
  // ASSERT stops the test if seeding fails.
  void write_book(std::vector<modem::DestinationRow> rows) {
    std::vector<modem::DestinationEntry> entries;
    for (const auto& r : rows) entries.push_back(modem::entry_of(r));
    ASSERT_EQ(modem::save_book(book_file(), modem::library_new_header(), entries), modem::BookStatus::ok);
  }
  // Reloads the book in library form and turns each entry back into a row, giving what a later
  // caller would read.
  std::vector<modem::DestinationRow> stored() {
    std::vector<modem::DestinationRow> rows;
    for (const auto& e : modem::load_book(book_file(), modem::BookForm::library).book.entries) {
      rows.push_back(modem::row_of(e));
    }
    return rows;
  }
  DestListDialog& open_list() {
    // This callback stands in for the entry window: it runs the test's script, then closes the box
    // if the script set no end code, so Add and Change never wait.
    list_ = std::make_unique<DestListDialog>(record_, prompts_, [this](modem::DestinationEntryDialog& d) {
      if (on_entry_) on_entry_(d);
      if (!d.end_code()) d.close_box();
    });
    EXPECT_TRUE(list_->open());
    return *list_;
  }
  std::function<void(modem::DestinationEntryDialog&)> on_entry_;
  std::unique_ptr<DestListDialog> list_;
};

// Even with no book on disk, opening creates the file; with no rows only Add is enabled.
TEST_F(DestListTest, AnEmptyBookOffersOnlyAdd) {
  DestListDialog& list = open_list();
  EXPECT_TRUE(list.list().empty());
  for (int id : {kListSelect, kListChange, kListDelete}) EXPECT_FALSE(list.enabled(id)) << id;
  EXPECT_TRUE(list.enabled(kListAdd));
  EXPECT_TRUE(std::filesystem::exists(book_file())) << "created on opening";
}

// Add appends C and selects it at index 2. Changing row 0 to baud position 7 stores
// "115200-8-1-N". Deleting row 1 removes B, which leaves A and C.
TEST_F(DestListTest, ChangesAreSavedOnCloseOnly) {
  write_book({{"A", "1", ""}, {"B", "2", ""}});
  DestListDialog& list = open_list();
  on_entry_ = [](modem::DestinationEntryDialog& d) {
    d.type_title("C");
    d.type_number("3");
    d.press(modem::kEntryRegister);
  };
  list.press(kListAdd);
  EXPECT_EQ(list.list().selected(), 2);
  list.select_row(0);
  on_entry_ = [](modem::DestinationEntryDialog& d) {
    d.choose_baud(7);
    d.press(modem::kEntryRegister);
  };
  list.press(kListChange);
  list.select_row(1);
  list.press(kListDelete);
  EXPECT_EQ(list.list().selected(), 0);
  // The file still holds the seeded A and B; a count of two would also hold after Close, so the
  // checks after Close look at the contents.
  EXPECT_EQ(stored().size(), 2u) << "not written yet";

  list.press(kListClose);
  EXPECT_EQ(list.end_code(), kListEndClose);
  const auto rows = stored();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (modem::DestinationRow{"A", "1", "115200-8-1-N"}));
  EXPECT_EQ(rows[1].title, "C");
}

// Closing the box instead of pressing Close ends with kListEndFailed and writes nothing, so the
// deleted row is still stored.
TEST_F(DestListTest, EscapeLeavesTheBookAsItWas) {
  write_book({{"A", "1", ""}});
  DestListDialog& list = open_list();
  list.press(kListDelete);
  list.close_box();
  EXPECT_EQ(list.end_code(), kListEndFailed);
  EXPECT_EQ(stored().size(), 1u);
}

// After the sort by properties, B is in row 0, so Select returns the row by its place in the
// sorted view; with nothing selected, Select sets no end code.
TEST_F(DestListTest, SelectChoosesTheRowAndNeedsOne) {
  write_book({{"A", "1", ""}, {"B", "2", "  4800-7-1-E"}});
  DestListDialog& list = open_list();
  list.sort_by(modem::ListColumn::properties);
  list.deselect();
  list.press(kListSelect);
  EXPECT_FALSE(list.end_code()) << "nothing chosen yet";
  list.select_nothing();
  EXPECT_EQ(list.list().selected(), 1) << "a click beside the rows selects the last one";
  list.select_row(0);
  list.press(kListSelect);
  EXPECT_EQ(list.end_code(), kListEndSelect);
  EXPECT_STREQ(list.chosen().title, "B");
}

// Replacing the book file with a directory makes the save on Close fail; the write-failure prompt
// is shown and the dialog stays open.
TEST_F(DestListTest, ASaveThatFailsKeepsTheDialogOpen) {
  write_book({{"A", "1", ""}});
  DestListDialog& list = open_list();
  list.press(kListDelete);
  std::filesystem::remove(book_file());
  std::filesystem::create_directory(book_file());
  list.press(kListClose);
  EXPECT_FALSE(list.end_code());
  EXPECT_EQ(prompts_.last_text(), "ﾓﾃﾞﾑ接続情報の書き込みに失敗しました｡");
}

// The dialog is built directly because open_list expects open() to succeed; a directory at the
// book's path makes the read fail.
TEST_F(DestListTest, ABookThatCannotBeReadEndsWith2) {
  std::filesystem::create_directory(book_file());
  DestListDialog list(record_, prompts_, [](modem::DestinationEntryDialog&) {});
  EXPECT_FALSE(list.open());
  EXPECT_EQ(list.end_code(), kListEndFailed);
  EXPECT_EQ(prompts_.last_text(), "ﾓﾃﾞﾑ接続情報の読み込みに失敗しました｡");
}

}  // namespace

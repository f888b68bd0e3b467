// The entry list and the filter: what the window shows and what OK packs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "entry_list.h"
#include "testsupport/environment.h"

namespace backuptool {
namespace {

namespace fs = std::filesystem;

TEST(BackupEntryLine, NameColumnOfNinetyNineBytesThenTheWholePath) {
  struct Case {
    std::string name;
    std::string column;  // the first 99 bytes
  };
  const std::string long_name = std::string(120, 'n') + ".plc";
  // A two-byte character ("\x83\x41") from byte 99 on: cut at 98, a blank added.
  const std::string split_name = std::string(98, 'a') + "\x83\x41" + ".plc";
  const Case cases[] = {
      {"W_Sound.plc", "W_Sound.plc" + std::string(88, ' ')},
      {long_name, std::string(99, 'n')},
      {split_name, std::string(98, 'a') + " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 20));
    const std::string line = entry_line("/data/work", c.name);
    EXPECT_EQ(line.substr(0, kNameColumn), c.column);
    EXPECT_EQ(entry_path(line), "/data/work/" + c.name);
  }
  EXPECT_EQ(entry_path(entry_line("/", "a.plc")), "/a.plc");
}

TEST(BackupFilter, PatternsAndMatches) {
  EXPECT_EQ(filter_pattern("TAVRO\x8a\xd6\x98\x41\xcc\xa7\xb2\xd9"), kSuitePattern);  // the built-in item
  EXPECT_EQ(filter_pattern("tavro files"), kSuitePattern);
  EXPECT_EQ(filter_pattern("TAVR"), "TAVR");
  EXPECT_EQ(filter_pattern("*.*"), "*.*");
  EXPECT_EQ(filter_pattern(""), "");

  struct Case {
    const char* name;
    std::string_view pattern;
    bool matches;
  };
  const Case cases[] = {
      {"W_Sound.PLC", kSuitePattern, true},  {"TAVRO.INI", kSuitePattern, true},
      {"DEMO.1", kSuitePattern, true},       {"DEMO.12", kSuitePattern, false},
      {"sheet.xls", kSuitePattern, true},    {"notes.txt", kSuitePattern, false},
      {"a.csv", "*.csv;*.txt", true},        {"a.txt", "*.csv; *.txt", true},
      {"noext", "*.*", false},               {"a.b", "*.*", true},
      {"abc", "a?c", true},                  {"abbc", "a?c", false},
      {"anything", "", false},               {"x.tmp", "*", true},
  };
  for (const Case& c : cases) EXPECT_EQ(matches_pattern(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

TEST(BackupFilter, ListsTheMatchingFilesOfTheFolderOnly) {
  const fs::path folder = testsupport::make_temp_dir("shown");
  for (const char* name : {"W_Sound.plc", "TAVRO.INI", "DEMO.1", "notes.txt"}) testsupport::write_file(folder / name, "x");
  fs::create_directories(folder / "sub.plc");
  EXPECT_EQ(list_folder(folder, kSuitePattern), (std::vector<std::string>{"DEMO.1", "TAVRO.INI", "W_Sound.plc"}));
  EXPECT_EQ(list_folder(folder, "*.*").size(), 4u);
  EXPECT_TRUE(list_folder(folder, "").empty());
  EXPECT_TRUE(list_folder(folder / "missing", "*.*").empty());
}

class BackupListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"A.plc", "B.plc", "C.plc"}) testsupport::write_file(shown_ / name, "x");
    testsupport::write_file(other_ / "D.plc", "x");
  }
  fs::path shown_ = testsupport::make_temp_dir("shown");
  fs::path other_ = testsupport::make_temp_dir("other");
};

TEST_F(BackupListsTest, AddMovesTheSelectionOnceAndNothingSelectedChangesNothing) {
  BackupLists lists(shown_, "*.plc");
  EXPECT_FALSE(lists.add({}));
  EXPECT_FALSE(lists.ok_enabled());

  ASSERT_TRUE(lists.add({0, 2}));
  EXPECT_EQ(lists.files(), std::vector<std::string>{"B.plc"});
  EXPECT_EQ(lists.entry_paths(), (std::vector<fs::path>{shown_ / "A.plc", shown_ / "C.plc"}));
  EXPECT_TRUE(lists.ok_enabled());

  // Shown again, the entered files are listed again; adding one that is
  // entered takes it off the file list and leaves one entry.
  lists.show_folder(shown_);
  EXPECT_EQ(lists.files().size(), 3u);
  ASSERT_TRUE(lists.add({0}));
  EXPECT_EQ(lists.entries().size(), 2u);
  EXPECT_EQ(lists.files(), (std::vector<std::string>{"B.plc", "C.plc"}));
}

TEST_F(BackupListsTest, DeleteReturnsOnlyFilesOfTheShownFolderToTheEnd) {
  BackupLists lists(other_, "*.plc");
  lists.add_all();
  lists.show_folder(shown_);
  lists.add({0, 1});  // A and B
  ASSERT_EQ(lists.files(), std::vector<std::string>{"C.plc"});
  ASSERT_EQ(lists.entries().size(), 3u);  // D, A, B

  EXPECT_FALSE(lists.remove({}));
  ASSERT_TRUE(lists.remove({0, 1}));  // D of the other folder, A of the shown one
  EXPECT_EQ(lists.files(), (std::vector<std::string>{"C.plc", "A.plc"}));  // at the end, not sorted
  EXPECT_EQ(lists.entry_paths(), std::vector<fs::path>{shown_ / "B.plc"});

  lists.remove_all();
  EXPECT_EQ(lists.files(), (std::vector<std::string>{"C.plc", "A.plc", "B.plc"}));
  EXPECT_FALSE(lists.ok_enabled());
}

TEST_F(BackupListsTest, ALongNameIsPackedWholeAndComesBack) {
  const std::string name = std::string(110, 'L') + ".plc";
  testsupport::write_file(shown_ / name, "x");
  BackupLists lists(shown_, "*.plc");
  lists.add_all();
  EXPECT_EQ(lists.entry_paths().back(), shown_ / name);
  lists.remove_all();
  EXPECT_EQ(lists.files().size(), 4u);
}

TEST(BackupKeys, CtrlASelectsAllOnlyWithASelection) {
  EXPECT_FALSE(select_all_by_key(0));
  EXPECT_TRUE(select_all_by_key(1));
}

}  // namespace
}  // namespace backuptool

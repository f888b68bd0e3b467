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

// Names come as the file system has them: UTF-8 shown as it stands, a
// name of the Japanese code page read as such, each part of a path alone.
TEST(BackupEntryLine, NamesAreShownAsTheFileSystemHasThem) {
  const std::string utf8 = "\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf.xls";  // "データ.xls"
  const std::string cp932 = "\x83\x66\x81\x5b\x83\x5e.xls";                    // the same in the code page
  EXPECT_EQ(display_text("W_Sound.plc"), "W_Sound.plc");
  EXPECT_EQ(display_text(utf8), utf8);
  EXPECT_EQ(display_text(cp932), utf8);
  EXPECT_EQ(display_path("/data/" + cp932 + "/" + utf8), "/data/" + utf8 + "/" + utf8);

  const std::string folder = "/data/\xe4\xbd\x9c\xe6\xa5\xad";  // "/data/作業"
  const struct {
    std::string name;
    std::size_t blanks;  // the column is 99 bytes of the name as it is stored
  } rows[] = {{utf8, 99 - utf8.size()}, {cp932, 99 - cp932.size()}};
  for (const auto& row : rows) {
    EXPECT_EQ(display_entry_line(entry_line(folder, row.name)),
              utf8 + std::string(row.blanks, ' ') + folder + "/" + utf8);
  }
  // A UTF-8 name is cut between two characters, never inside one.
  const std::string long_utf8 = std::string(97, 'a') + "\xe3\x83\x87.plc";
  EXPECT_EQ(entry_line("/d", long_utf8).substr(0, kNameColumn), std::string(97, 'a') + "  ");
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

// The backup writes every file out under its name alone: a second file of
// a name (in any case) from another folder is refused and stays listed.
TEST_F(BackupListsTest, ASecondFileOfOneNameIsRefused) {
  testsupport::write_file(other_ / "a.PLC", "other A");
  BackupLists lists(shown_, "*.plc");
  ASSERT_TRUE(lists.add({0}));  // A.plc of the shown folder
  EXPECT_TRUE(lists.refused().empty());

  lists.show_folder(other_);
  ASSERT_EQ(lists.files(), (std::vector<std::string>{"D.plc", "a.PLC"}));
  ASSERT_TRUE(lists.add({0, 1}));
  EXPECT_EQ(lists.refused(), std::vector<std::string>{(other_ / "a.PLC").string()});
  EXPECT_EQ(lists.files(), std::vector<std::string>{"a.PLC"});
  EXPECT_EQ(lists.entry_paths(), (std::vector<fs::path>{shown_ / "A.plc", other_ / "D.plc"}));

  // Once the first is deleted, the second may come in.
  ASSERT_TRUE(lists.remove({0}));
  ASSERT_TRUE(lists.add({0}));
  EXPECT_TRUE(lists.refused().empty());
  EXPECT_EQ(lists.entry_paths(), (std::vector<fs::path>{other_ / "D.plc", other_ / "a.PLC"}));
}

// Names that differ in case alone are two files of one folder here: the
// second is refused as a second of one name and stays listed, and the
// first, deleted, comes back beside it.
TEST_F(BackupListsTest, ANameInAnotherCaseOfTheSameFolderIsRefusedNeverDropped) {
  const fs::path folder = testsupport::make_temp_dir("cases");
  testsupport::write_file(folder / "W_Sound.plc", "first");
  testsupport::write_file(folder / "w_sound.plc", "second");
  BackupLists lists(folder, "*.plc");
  ASSERT_EQ(lists.files(), (std::vector<std::string>{"W_Sound.plc", "w_sound.plc"}));
  ASSERT_TRUE(lists.add({0}));
  lists.add_all();
  EXPECT_EQ(lists.refused(), std::vector<std::string>{(folder / "w_sound.plc").string()});
  EXPECT_EQ(lists.files(), std::vector<std::string>{"w_sound.plc"});
  EXPECT_EQ(lists.entry_paths(), std::vector<fs::path>{folder / "W_Sound.plc"});

  ASSERT_TRUE(lists.remove({0}));
  EXPECT_EQ(lists.files(), (std::vector<std::string>{"w_sound.plc", "W_Sound.plc"}));
  EXPECT_TRUE(lists.entries().empty());
  EXPECT_TRUE(lists.refused().empty());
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

// The main window's and the entry dialog's logic on a work folder and a
// program folder of the test's own: the click rule, the list following the
// dialog, the exit path, the page checks and the field reactions.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>

#include "editor_testing.h"
#include "settingsfiles/default_files.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "windows/app_start_list.h"
#include "windows/entry_page.h"

namespace {

namespace fs = std::filesystem;
using namespace appstart;
using editorshared::Answer;
using editorshared_test::FakeNeighbours;
using editorshared_test::RecordingPrompts;
using testsupport::read_file;
using testsupport::write_file;

// Forward selects index + 1 and scrolls by one only when that row would fall just below the 20
// rows shown from top. For example, top 0 and index 19 select 20 and move top to 1, while top 5
// needs no scroll. Moving forward from the last row wraps to row 0 without scrolling. Back selects
// index - 1 and raises top to it when it is above the first visible row, and stops at row 0.
TEST(ListFollowUp, ScrollsAtTheEdgesOfTheTwentyVisibleRows) {
  struct Case {
    FollowMode mode;
    int index, top;
    int new_top, selected;
  } cases[] = {
      {FollowMode::forward, 0, 0, 0, 1},
      {FollowMode::forward, 18, 0, 0, 19},
      {FollowMode::forward, 19, 0, 1, 20},    // the 20th visible row
      {FollowMode::forward, 19, 5, 5, 20},
      {FollowMode::forward, 99, 80, 80, 0},   // beyond the last row: row 0
      {FollowMode::back, 10, 10, 9, 9},       // the first visible row
      {FollowMode::back, 10, 5, 5, 9},
      {FollowMode::back, 0, 0, 0, 0},
      {FollowMode::back, 85, 80, 80, 84},
      {FollowMode::closed, 50, 0, 49, 50},
      {FollowMode::closed, 0, 30, 0, 0},
      {FollowMode::closed, 90, 10, 10, 90},
  };
  for (const auto& c : cases) {
    const ListPosition position = follow_list(c.mode, c.index, c.top);
    EXPECT_EQ(position.top_row, c.new_top) << int(c.mode) << " " << c.index;
    EXPECT_EQ(position.selected, c.selected) << int(c.mode) << " " << c.index;
  }
}

// The volka list adds a column at position 2 and takes 48 pixels from the comment column, 132 down
// to 84. row_cells numbers rows one-based in three characters, so index 99 gives "100". With volka
// the station shows in column 2. Clearing relay_flag and event_flag empties the cells the default
// record otherwise fills after the trigger.
TEST(ListColumns, TheVolkaColumnOnlyWithTheFlagAndTheCommentNarrowsForIt) {
  const auto plain = list_columns(false);
  const auto volka = list_columns(true);
  ASSERT_EQ(plain.size(), 7u);
  ASSERT_EQ(volka.size(), 8u);
  EXPECT_EQ(plain.back().width, 132);
  EXPECT_EQ(volka.back().width, 84);
  EXPECT_EQ(volka[2].caption, strings::kVolkaCaption);
  auto entry = settingsfiles::default_win_exec_record();
  entry.station = 7;
  EXPECT_EQ(row_cells(entry, 0, false),
            (std::vector<std::string>{"  1", " M0   ", " 1 R0   ", " V0   ", "", "", ""}));
  entry.relay_flag = 0;
  entry.event_flag = 0;
  EXPECT_EQ(row_cells(entry, 99, true),
            (std::vector<std::string>{"100", " M0   ", " 7", "", "", "", "", ""}));
}

// The program folder holds copies of the two named files, and the location ini points at the
// test's work folder. Member order means the page goes before the list, and the list before the
// document.
class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = editorshared_test::make_program_folder({"W_vDevInfo.ini", "P_EANOTH.MSG"});
    editorshared_test::write_location_ini(program, work);
  }
  // The document is built from an explicit Location rather than loaded. Each call replaces the
  // earlier document and list.
  WinExecDocument& fresh_document(bool volka = false) {
    document.emplace(Location{work, program, volka}, 30000);
    list.emplace(*document, prompts);
    return *document;
  }
  // An ASSERT inside this helper ends only the helper, not the calling test.
  void start() {
    fresh_document();
    ASSERT_EQ(list->start(), StartResult::running);
  }
  // Follow-ups are recorded instead of moving a list, so tests can check the exact sequence.
  EntryPage& page_on(int index) {
    page.emplace(*document, prompts, neighbours,
                 [this](FollowMode mode, int at) { follow_ups.emplace_back(mode, at); }, index);
    EXPECT_TRUE(page->open());
    return *page;
  }
  std::vector<std::string> asked_texts() const {
    std::vector<std::string> texts;
    for (const auto& prompt : prompts.asked) texts.push_back(prompt.text);
    return texts;
  }

  fs::path work = testsupport::make_temp_dir("work");
  fs::path program;
  fs::path settings = work / "W_WINEXE.PLC";
  fs::path copy = work / "W_WINEXE.$P$";
  RecordingPrompts prompts;
  FakeNeighbours neighbours;
  std::optional<WinExecDocument> document;
  std::optional<AppStartList> list;
  std::optional<EntryPage> page;
  std::vector<std::pair<FollowMode, int>> follow_ups;
};

// Traces row 3's execute flag as 0, 1, 0 across two toggles. A column-0 click on another row both
// selects it and toggles it, so row 5 ends at 1. A click that hits no row returns false and leaves
// the current row alone.
TEST_F(WindowsTest, AClickSelectsAnotherRowAndTogglesOnlyTheCurrentRowsFirstColumn) {
  start();
  struct Step {
    int row, column;
    bool toggles;
    int current;
    std::int16_t execute;  // of `row` afterwards
  } steps[] = {
      {-1, 0, false, 0, 0},  // no row hit
      {3, 2, false, 3, 0},   // another row: only selected
      {3, 2, true, 3, 1},    // the current row: toggled
      {3, 0, true, 3, 0},
      {5, 0, true, 5, 1},    // another row in the first column: selected and toggled
  };
  for (const auto& s : steps) {
    EXPECT_EQ(list->click(s.row, s.column), s.toggles) << s.row << "," << s.column;
    EXPECT_EQ(list->current(), s.current);
    if (s.row >= 0) {
      EXPECT_EQ(document->entry(s.row).execute, s.execute) << s.row;
    }
  }
  EXPECT_TRUE(document->modified);
  EXPECT_TRUE(list->checked(5));
}

// The exit path over the flags and the answer: when the program may end
// and what W_WINEXE.PLC holds afterwards.
TEST_F(WindowsTest, TheExitPathOverTheFlagsAndTheAnswers) {
  const std::string original = settingsfiles::default_win_exec_file();
  struct Case {
    bool change, save_first;
    Answer answer;
    bool closes, stored_changed, copy_left, asked;
  } cases[] = {
      {false, false, Answer::ok, true, false, false, false},
      {true, false, Answer::no, true, false, false, true},
      {true, false, Answer::cancel, false, false, true, true},
      {true, false, Answer::yes, true, true, false, true},
      {false, true, Answer::ok, true, true, false, false},   // saved earlier: copied back again
      {true, true, Answer::no, true, true, false, true},     // the earlier save stays
  };
  for (const auto& c : cases) {
    // Restores the file so one pass's save does not carry into the next.
    write_file(settings, original);
    prompts.asked.clear();
    start();
    if (c.save_first) {
      list->click(0, 0);
      list->save();
    }
    if (c.change) list->click(1, 0);
    prompts.answers = {c.answer};
    EXPECT_EQ(list->exit_path(), c.closes) << int(c.answer);
    EXPECT_EQ(read_file(settings) != original, c.stored_changed) << int(c.answer);
    EXPECT_EQ(fs::exists(copy), c.copy_left) << int(c.answer);
    EXPECT_EQ(!prompts.asked.empty(), c.asked) << int(c.answer);
    if (c.asked) {
      EXPECT_EQ(prompts.asked[0].text, app_string(strings::kSaveChanges));
    }
  }
}

// Runs in a child whose file size limit is 4096 bytes, with SIGXFSZ ignored. Writes past the limit
// then fail with an error instead of killing the process. Return codes 10 to 13 name the check
// that failed. The parent then sees W_WINEXE.PLC unchanged and the working copy still present.
TEST_F(WindowsTest, ASaveThatFailsAtTheExitKeepsTheProgramOpenAndTheFileAsItWas) {
  start();
  const std::string original = read_file(settings);
  list->click(0, 0);
  testsupport::Child child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    prompts.answers = {Answer::yes};
    if (list->exit_path()) return 11;
    if (prompts.asked.size() != 2 || prompts.asked[1].text != app_string(kWriteFailed)) return 12;
    if (!document->modified || document->saved) return 13;
    return 0;
  });
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(read_file(settings), original);
  EXPECT_TRUE(fs::exists(copy));
}

// Overwrites the file's first three bytes with "2.7". The prompt names both the program's and the
// file's version, no rows are shown, and the file stays as it was.
TEST_F(WindowsTest, AnotherVersionIsSaidWithBothVersionsAndNothingIsWritten) {
  std::string stored = settingsfiles::default_win_exec_file();
  std::memcpy(stored.data(), "2.7", 3);
  write_file(settings, stored);
  fresh_document();
  EXPECT_EQ(list->start(), StartResult::version_mismatch);
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0].text,
            "Version information is erroneous.\nProgram Version2.8\nFile Version2.7");
  EXPECT_FALSE(list->shows_rows());
  EXPECT_EQ(read_file(settings), stored);
}

// 1000 'q' bytes cannot be loaded. After that, clicks are refused, a save only prompts, and the
// exit is allowed without touching the file.
TEST_F(WindowsTest, AnImageThatWasNotLoadedIsNeverSaved) {
  const std::string stored(1000, 'q');
  write_file(settings, stored);
  fresh_document();
  EXPECT_EQ(list->start(), StartResult::not_loaded);
  EXPECT_EQ(asked_texts(), std::vector<std::string>{"Failed to read file."});
  EXPECT_FALSE(list->click(0, 0));
  list->save();
  EXPECT_EQ(prompts.asked.back().text, app_string(kNotLoaded));
  EXPECT_TRUE(list->exit_path());
  EXPECT_EQ(read_file(settings), stored);
}

// ---------------------------------------------------------------- the entry dialog

TEST_F(WindowsTest, MLocksTheInformingRelayOnAndVFreesItAndTheStation) {
  start();
  auto& p = page_on(0);
  EXPECT_TRUE(p.fields.trigger_m);
  EXPECT_EQ(p.enables().volka_controls, true);
  EXPECT_EQ(p.enables().relay_check, false);
  p.fields.relay_flag = false;
  p.fields.trigger_m = false;
  p.trigger_changed();
  EXPECT_FALSE(p.enables().volka_controls);
  EXPECT_TRUE(p.enables().relay_check);
  EXPECT_FALSE(p.enables().relay_fields);
  p.fields.trigger_m = true;
  p.trigger_changed();
  EXPECT_TRUE(p.fields.relay_flag);
  EXPECT_TRUE(p.enables().relay_fields);
  EXPECT_FALSE(p.enables().relay_check);
}

// Paging with no edits reports the row being left: forward from 0, forward from 1, then back from
// 2. The page ends on entry 1 with nothing modified. The hex texts are then stored as numbers,
// node_index 64 as relay_station 64, and the 60-character comment cut to 40.
TEST_F(WindowsTest, APageIsStoredWhenItPassesAndPagingWithoutChangesChangesNothing) {
  start();
  auto& p = page_on(0);
  p.page_down();
  p.page_down();
  p.page_up();
  EXPECT_FALSE(document->modified);
  EXPECT_EQ(p.index(), 1);
  EXPECT_EQ(follow_ups, (std::vector<std::pair<FollowMode, int>>{
                            {FollowMode::forward, 0}, {FollowMode::forward, 1}, {FollowMode::back, 2}}));
  p.fields.execute = true;
  p.fields.trigger_m = false;
  p.fields.trigger_number = "14";
  p.fields.relay_index = 2;  // Y
  p.fields.relay_number = "1F";
  p.fields.node_index = 64;
  p.fields.event_number = "2A";
  p.fields.file_name = "/usr/bin/touch";
  p.fields.argument = "/tmp/marker";
  p.fields.comment = std::string(60, 'c');
  p.exit();
  EXPECT_EQ(p.result, EntryPage::exited);
  const auto& entry = document->entry(1);
  EXPECT_EQ(entry.execute, 1);
  EXPECT_EQ(entry.trigger_kind, 22);
  EXPECT_EQ(entry.trigger_number, 0x14);
  EXPECT_EQ(entry.relay_kind, 2);
  EXPECT_EQ(entry.relay_number, 0x1F);
  EXPECT_EQ(entry.relay_station, 64);
  EXPECT_EQ(entry.event_number, 0x2A);
  EXPECT_EQ(field_text(entry.arguments), "/tmp/marker");
  EXPECT_EQ(field_text(entry.comment), std::string(40, 'c'));
  EXPECT_TRUE(document->modified);
}

// Answering "no" keeps the page, its typed comment and focus on the relay field, with no
// follow-up. Answering "yes" moves on with entry 4 untouched and the document unmodified. 886F
// itself passes, so page_up from 5 reaches 4.
TEST_F(WindowsTest, ARelayAboveItsMaximumIsOutOfRangeAndCancelChangesDecides) {
  start();
  auto& p = page_on(4);
  // R goes up to 14191 (886F); 8870 is one beyond.
  p.fields.relay_number = "8870";
  p.fields.comment = "lost";
  prompts.answers = {Answer::no};
  p.page_down();
  EXPECT_EQ(p.index(), 4);
  EXPECT_EQ(p.status, "Data is out of range.");
  EXPECT_EQ(p.focus, EntryField::relay);
  EXPECT_EQ(asked_texts(), std::vector<std::string>{"Cancel changes?"});
  EXPECT_EQ(p.fields.comment, "lost");  // kept for correction
  EXPECT_TRUE(follow_ups.empty());
  prompts.answers = {Answer::yes};
  p.page_down();
  EXPECT_EQ(p.index(), 5);
  EXPECT_EQ(field_text(document->entry(4).comment), "");
  EXPECT_FALSE(document->modified);
  p.fields.relay_number = "886F";
  p.page_up();
  EXPECT_EQ(p.index(), 4);
}

// Each pass opens a fresh page on entry 3. The refused text must leave the record identical byte
// for byte and the document unmodified, with focus on the field at fault.
TEST_F(WindowsTest, ATriggerOrEventTextTheDeviceFormRefusesIsOutOfRange) {
  // The key filter lets digits and A to F through in any order; what the
  // device form refuses must not be stored as device 0.
  const struct {
    const char* trigger;
    const char* event;
    EntryField focus;
  } cases[] = {
      {"10F0", "0", EntryField::trigger},
      {"", "0", EntryField::trigger},
      {"F0", "0", EntryField::trigger},
      {"1", "AB", EntryField::event},
      {"1", "", EntryField::event},
  };
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.trigger) + " / " + c.event);
    const auto before = document->entry(3);
    auto& p = page_on(3);
    p.fields.trigger_number = c.trigger;
    p.fields.event_number = c.event;
    p.fields.comment = "typed";
    prompts.asked.clear();
    prompts.answers = {Answer::no};
    p.page_down();
    EXPECT_EQ(p.index(), 3);
    EXPECT_EQ(p.status, "Data is out of range.");
    EXPECT_EQ(p.focus, c.focus);
    EXPECT_EQ(asked_texts(), std::vector<std::string>{"Cancel changes?"});
    EXPECT_EQ(std::memcmp(&document->entry(3), &before, sizeof before), 0);
    EXPECT_FALSE(document->modified);
  }
}

TEST_F(WindowsTest, TheFirstAndTheLastPageSayThereIsNoOther) {
  start();
  auto& p = page_on(0);
  p.page_up();
  EXPECT_EQ(p.index(), 0);
  EXPECT_EQ(p.status, "There is no previous page");
  p.show(99);
  p.page_down();
  EXPECT_EQ(p.index(), 99);
  EXPECT_EQ(p.status, "There is no next page");
}

// A negative pick keeps the station. Station 12 lands at index 11, which exit() stores back as 12.
TEST_F(WindowsTest, TheStationPickerSetsAStationAndARefusalKeepsIt) {
  fresh_document(true);
  ASSERT_EQ(list->start(), StartResult::running);
  auto& p = page_on(0);
  EXPECT_EQ(p.fields.station_index, 0);
  neighbours.picked = -8;
  p.pick_station();
  EXPECT_EQ(p.fields.station_index, 0);
  neighbours.picked = 12;
  p.pick_station();
  EXPECT_EQ(p.fields.station_index, 11);
  p.exit();
  EXPECT_EQ(document->entry(0).station, 12);
}

// Puts 70 and 90 at offsets 12 and 20, which the checks below read as entry 0's station and
// relay_station. Values missing from the lists give index -1, and an exit that changes only the
// comment keeps them as stored.
TEST_F(WindowsTest, AStationOrNodeOutsideTheListsIsKeptAsStored) {
  std::string stored = settingsfiles::default_win_exec_file();
  const std::int16_t station = 70, node = 90;
  std::memcpy(stored.data() + 10 + 2, &station, 2);
  std::memcpy(stored.data() + 10 + 10, &node, 2);
  write_file(settings, stored);
  fresh_document(true);
  ASSERT_EQ(list->start(), StartResult::running);
  auto& p = page_on(0);
  EXPECT_EQ(p.fields.station_index, -1);
  EXPECT_EQ(p.fields.node_index, -1);
  p.fields.comment = "x";
  p.exit();
  EXPECT_EQ(document->entry(0).station, 70);
  EXPECT_EQ(document->entry(0).relay_station, 90);
}

// Cuts the built file at [AppStart] and replaces that section with one listing Y, L, R in bit
// order. The list follows the section order while the stored value stays the code: code 1 (R)
// shows as index 2, and index 0 (Y) is stored as code 2.
TEST_F(WindowsTest, TheRelayDeviceIsShownAndStoredByItsCode) {
  // A section listing the devices in another order than their codes.
  fs::remove(program / "W_vDevInfo.ini");
  std::string info = read_file(editorshared_test::built_folder() / "W_vDevInfo.ini");
  const auto at = info.find("[AppStart]");
  ASSERT_NE(at, std::string::npos);
  info = info.substr(0, at) + "[AppStart]\nbitcnt=3\nbit0=Y\nbit1=L\nbit2=R\n";
  write_file(program / "W_vDevInfo.ini", info);
  start();
  auto& p = page_on(0);
  ASSERT_EQ(p.relay_names(), (std::vector<std::string>{"Y", "L", "R"}));
  EXPECT_EQ(p.fields.relay_index, 2);  // R, code 1
  p.fields.relay_index = 0;
  p.exit();
  EXPECT_EQ(document->entry(0).relay_kind, 2);  // Y
}

// With bitcnt=0, open() fails with result no_devices after one prompt.
TEST_F(WindowsTest, WithoutRelayDevicesTheDialogSaysLine281AndEndsWith3) {
  fs::remove(program / "W_vDevInfo.ini");
  write_file(program / "W_vDevInfo.ini", "[AllDevice]\nbitcnt=0\n");
  start();
  page.emplace(*document, prompts, neighbours, [](FollowMode, int) {}, 0);
  EXPECT_FALSE(page->open());
  EXPECT_EQ(page->result, EntryPage::no_devices);
  EXPECT_EQ(asked_texts(),
            std::vector<std::string>{"The device information W_vDevInfo.ini is missing or incomplete."});
}

// The first chooser is answered with /usr/bin/env. Because the program field starts empty, that
// chooser starts in the install folder, and the pick is stored in the document at once. The second
// chooser starts in the argument field's folder and is answered with nothing.
TEST_F(WindowsTest, TheFileChoosersStartInTheFieldsFolderElseTheInstallFolder) {
  start();
  auto& p = page_on(0);
  prompts.files = {std::optional<std::string>("/usr/bin/env"), std::nullopt};
  p.choose_file_name();
  EXPECT_EQ(prompts.choices[0].start_path, program.string() + "/");
  EXPECT_EQ(prompts.choices[0].caption, "Execute Program");
  EXPECT_EQ(field_text(document->entry(0).program), "/usr/bin/env");
  EXPECT_TRUE(document->modified);
  p.fields.argument = work.string() + "/args.txt";
  p.choose_argument();
  EXPECT_EQ(prompts.choices[1].start_path, work.string() + "/");
  EXPECT_EQ(prompts.choices[1].caption, "Program Arguments");
}

// Digits and A to F pass, with a to f upper-cased. Every other character is swallowed as
// std::nullopt.
TEST(NumberFieldKeys, DigitsAndAToFPassUpperCasedTheRestIsSwallowed) {
  const std::pair<char, std::optional<char>> cases[] = {
      {'0', '0'}, {'9', '9'}, {'a', 'A'}, {'f', 'F'}, {'F', 'F'},
      {'g', std::nullopt}, {'G', std::nullopt}, {'Z', std::nullopt}, {'-', std::nullopt},
      {' ', std::nullopt}};
  for (const auto& [typed, entered] : cases) EXPECT_EQ(number_field_char(typed), entered) << typed;
}

}  // namespace

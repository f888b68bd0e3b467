// W_Macro.plc through macroevents' list: the blank entries, what a read
// puts right, the 80-byte name, adding up to 1000, the export.
#include <gtest/gtest.h>

#include <cstring>

#include "editor_file_testing.h"
#include "editorshared/list_model.h"
#include "platform/text.h"
#include "records/macro_codec.h"
#include "records/macro_texts.h"
#include "testsupport/environment.h"

namespace {

using namespace macroevents;
using editorshared::Answer;
using editorshared::ListModel;
using editorshared::TriggerEntry;

// Bytes of the file head before the first record. The export comparison below cuts it off each
// built file.
constexpr std::size_t kHead = 10;
constexpr std::size_t kRecord = sizeof(MacroRecord);

std::string cp932(const char* utf8) {
  return platform::utf8_to_cp932(utf8).value();
}

std::string bytes_of(const MacroRecord& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// The record that a missing file is filled with, as the codec itself makes it.
MacroRecord blank() {
  return record_from_bytes(MacroCodec().blank_record());
}

// A whole W_Macro.plc image under version "2.8", with count records copied from r.
std::string file_of(std::size_t count, const MacroRecord& r) {
  return editorshared_test::settings_bytes("2.8", count, bytes_of(r));
}

TEST(MacroCodec, TheBlankEntryIsM0NotifyingByR0AndV0OnStation1) {
  const MacroRecord r = blank();
  EXPECT_EQ(r.enabled, 0);
  EXPECT_EQ(r.station, 1);
  EXPECT_EQ(r.trigger_kind, 18);
  EXPECT_EQ(r.trigger_number, 0);
  EXPECT_EQ(r.relay_station, 1);
  EXPECT_EQ(r.relay_flag, 1);
  EXPECT_EQ(r.relay_kind, 1);
  EXPECT_EQ(r.event_flag, 1);
  EXPECT_EQ(r.event_kind, 22);
  EXPECT_EQ(std::string(r.macro_name, 80), std::string(80, '\0'));
  // Bytes 102 to 113 follow the last field and stay NUL.
  EXPECT_EQ(bytes_of(r).substr(102), std::string(12, '\0'));
  // With network type 2 the station column is six blanks. The visible part ends with the 80-column
  // name, and the kinds and numbers of all three pairs follow in hidden columns.
  const std::string golden = std::string("   1  M0     ") + std::string(6, ' ') +
                             "  1  R0       V0        " + std::string(80, ' ') + " " +
                             "    18      0      1      1      1      1      0      1     22      0 " +
                             "R0    V0   ";
  EXPECT_EQ(MacroCodec().line_of(bytes_of(r), 0, 2), golden);
}

TEST(MacroCodec, PairsThatNameNoDeviceReadAsM0R0AndV0) {
  const MacroCodec codec;
  struct Case {
    const char* what;
    std::int16_t pairs[6];
    const char* shown[3];
    std::int16_t kept[6];
  } cases[] = {
      {"valid", {18, 175, 2, 33, 22, 21}, {"M10F", "Y21", "V15"}, {18, 175, 2, 33, 22, 21}},
      {"special R relay", {22, 3, 7, 0, 22, 0}, {"V3", "R0", "V0"}, {22, 3, 1, 0, 22, 0}},
      {"unknown kinds", {99, 1, 99, 1, 99, 1}, {"M0", "R0", "V0"}, {18, 0, 1, 0, 22, 0}},
      {"negative numbers", {18, -1, 1, -5, 22, -2}, {"M0", "R0", "V0"}, {18, 0, 1, 0, 22, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MacroRecord r = blank();
    r.trigger_kind = c.pairs[0];
    r.trigger_number = c.pairs[1];
    r.relay_kind = c.pairs[2];
    r.relay_number = c.pairs[3];
    r.event_kind = c.pairs[4];
    r.event_number = c.pairs[5];
    const TriggerEntry e = codec.entry_of_record(bytes_of(r));
    EXPECT_EQ(e.trigger_text, c.shown[0]);
    EXPECT_EQ(e.contact_text, c.shown[1]);
    EXPECT_EQ(e.event_text, c.shown[2]);
    // The round trip goes from record to line and back to record, which shows that the fallback
    // pairs, not the originals, are what a save would store.
    const MacroRecord back = record_from_bytes(codec.record_of(codec.line_of(bytes_of(r), 0, 2), false));
    EXPECT_EQ((std::vector<int>{back.trigger_kind, back.trigger_number, back.relay_kind,
                                back.relay_number, back.event_kind, back.event_number}),
              (std::vector<int>(c.kept, c.kept + 6)));
  }
}

TEST(MacroCodec, AnEightyByteNameAndAWideStationComeBackWhole) {
  const MacroCodec codec;
  MacroRecord r = blank();
  r.enabled = 1;
  r.station = 150;
  // The converted text must fill the 14 bytes between the 66 n's and the 4 z's, which the assert
  // checks.
  const std::string name = std::string(66, 'n') + cp932("ﾏｸﾛ名称ﾃｽﾄ") + std::string(4, 'z');
  ASSERT_EQ(name.size(), 80u);
  std::memcpy(r.macro_name, name.data(), 80);
  // Index 999 is shown as line number 1000, and kVolkaNetworkType makes the station column appear.
  const std::string line = codec.line_of(bytes_of(r), 999, editorshared::kVolkaNetworkType);
  EXPECT_EQ(line.substr(0, 22), "1000  M0     150     1");
  // The name takes columns 43 to 122 of the line.
  EXPECT_EQ(line.substr(43, 80), name);
  const MacroRecord back = record_from_bytes(codec.record_of(line, true));
  EXPECT_EQ(std::string(back.macro_name, 80), name);
  EXPECT_EQ(back.station, 150);
  // The whole record comes back byte for byte, including a name that has no NUL.
  EXPECT_EQ(bytes_of(back), bytes_of(r));
}

class MacroFile : public editorshared_test::EditorFileTest {
 protected:
  MacroFile() : EditorFileTest(identity(), "W_Macro.plc", kRecord) {}

  MacroCodec codec_;
  // The ListModel shares session_, prompts_ and neighbours_ from EditorFileTest, so the test can
  // set the answers and read the exports.
  ListModel list_{codec_, list_setup(), session_};
};

TEST_F(MacroFile, AMissingFileGives100BlankEntriesAndTheirSave) {
  std::filesystem::remove(file());
  ASSERT_EQ(list_.load(), ListModel::Loaded::shown);
  EXPECT_EQ(list_.line_count(), 100u);
  // With nothing on disk the list starts changed, yet no line is selected, so there is no first
  // changed line.
  EXPECT_TRUE(list_.change_mode());
  EXPECT_EQ(list_.first_changed_line(), -1) << "none selected";
  prompts_.answers = {Answer::yes};
  EXPECT_TRUE(list_.close());
  EXPECT_EQ(testsupport::read_file(file()), file_of(100, blank()));
}

TEST_F(MacroFile, TheFixtureWritersFileIsSavedByteForByte) {
  const std::string before = testsupport::read_file(file());
  EXPECT_EQ(before, file_of(100, blank()));
  ASSERT_EQ(list_.load(), ListModel::Loaded::shown);
  EXPECT_FALSE(list_.change_mode());
  // The line is selected and saved, then unselected and saved, which must restore the original
  // bytes exactly.
  list_.set_selected(4, true);
  ASSERT_EQ(list_.save(), editorshared::kFileDone);
  list_.set_selected(4, false);
  ASSERT_EQ(list_.save(), editorshared::kFileDone);
  EXPECT_TRUE(testsupport::read_file(file()) == before);
}

TEST_F(MacroFile, AddingStopsAt1000AndTheExportHandsOverEveryLine) {
  MacroRecord used = blank();
  used.enabled = 1;
  testsupport::write_file(file(), file_of(950, used));
  ASSERT_EQ(list_.load(), ListModel::Loaded::shown);
  EXPECT_TRUE(list_.add_enabled());
  // Only 50 of the add step of 100 fit under the 1000-line limit, after which adding is disabled.
  list_.add_records();
  EXPECT_EQ(list_.line_count(), 1000u);
  EXPECT_FALSE(list_.add_enabled());
  // The loaded records are enabled and show selected. The added ones are blank and do not.
  EXPECT_TRUE(list_.selected(949));
  EXPECT_FALSE(list_.selected(950));
  list_.export_csv();
  ASSERT_EQ(neighbours_.exports.size(), 1u);
  EXPECT_EQ(neighbours_.exports[0].kind, 10);
  EXPECT_EQ(neighbours_.exports[0].count, 1000);
  // The export gets every record without the head: the 950 loaded ones followed by the 50 blank
  // ones.
  EXPECT_TRUE(neighbours_.exports[0].records ==
              file_of(950, used).substr(kHead) + file_of(50, blank()).substr(kHead));
}

}  // namespace

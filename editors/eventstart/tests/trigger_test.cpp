// trigevents without windows: the list line, the count kept as read, the
// fallbacks, the sheet name's bytes and the page's checks.
#include <gtest/gtest.h>

#include <cstring>

#include "editor_testing.h"
#include "editorshared/list_model.h"
#include "mkwork/work_folder.h"
#include "platform/text.h"
#include "records/trigger_codec.h"
#include "records/trigger_texts.h"
#include "testsupport/environment.h"
#include "windows/trigger_page.h"

namespace {

using namespace trigevents;
using editorshared::StatusColour;
using editorshared_test::FakeNeighbours;
using editorshared_test::RecordingPrompts;

// Converts a UTF-8 literal into the CP932 bytes that the page's status holds.
std::string cp932(const char* utf8) {
  return platform::utf8_to_cp932(utf8).value();
}

// The record's raw bytes, exactly as the file stores them.
std::string bytes_of(const TriggerRecord& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

class TriggerTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto program = editorshared_test::make_program_folder({});
    // Writes the program and work folders, then a location ini that points at work_.
    ASSERT_EQ(mkwork::write_all({program, work_}), "");
    editorshared_test::write_location_ini(program, work_);
  }

  void load(const std::vector<TriggerRecord>& records, int network_type = 2) {
    // The file is a settings header followed by the raw records. The network type is set before
    // loading because it decides whether the station is shown.
    std::string bytes = editorshared_test::settings_bytes("2.8", 0, "");
    for (const TriggerRecord& r : records) bytes += bytes_of(r);
    testsupport::write_file(file(), bytes);
    neighbours_.type = network_type;
    ASSERT_EQ(list_.load(), editorshared::ListModel::Loaded::shown);
  }
  std::filesystem::path file() const { return work_ / "velmo.plc"; }
  TriggerRecord line_record(std::size_t line) { return record_from_bytes(list_.record(line)); }
  std::vector<TriggerRecord> blanks(std::size_t count = 100) {
    return std::vector<TriggerRecord>(count, blank_trigger_record());
  }

  std::filesystem::path work_ = testsupport::make_temp_dir("work");
  RecordingPrompts prompts_;
  FakeNeighbours neighbours_;
  // A Japanese session, so condition_texts returns the design texts.
  editorshared::EditorSession session_{identity(), "Japanese", prompts_, neighbours_};
  TriggerCodec codec_{condition_texts(session_)};
  editorshared::ListModel list_{codec_, list_setup(), session_};
};

TEST_F(TriggerTest, TheLineShowsItsColumnsAndGivesEveryFieldBack) {
  TriggerRecord r = blank_trigger_record();
  r.enabled = 1;
  r.relay_number = 175;  // M10F
  r.station = 12;
  r.condition = 1;
  r.event_number = 21;  // V15
  r.sheet_flag = 1;
  set_sheet_name(r, std::string(31, 's'));
  std::memset(r.comment, 'c', 40);  // 40 bytes, no NUL
  // Type 4 shows the station column and type 2 leaves it blank. Every other column is the same for
  // both.
  for (const int type : {4, 2}) {
    SCOPED_TRACE(type);
    const std::string line = codec_.line_of(bytes_of(r), 8, type);
    EXPECT_EQ(line.size(), kLineBytes);
    EXPECT_EQ(line.substr(0, 14), "   9  M10F    ");
    EXPECT_EQ(line.substr(14, 7), type == 4 ? "12     " : "       ");
    EXPECT_EQ(line.substr(21, 13), "ON  -> OFF   ");
    EXPECT_EQ(line.substr(34, 9), "V15      ");
    EXPECT_EQ(line.substr(43, 40), std::string(40, 'c'));
    EXPECT_EQ(line.substr(84, 31), std::string(31, 's'));
    // The tail keeps the numeric fields (enabled, device code, relay number, station, condition,
    // event kind, event number) so that record_of can rebuild the bytes exactly.
    EXPECT_EQ(line.substr(116), "     1     18    175     12      1     22     21");
    EXPECT_EQ(codec_.record_of(line, true), bytes_of(r));
  }
}

TEST_F(TriggerTest, StoredFieldsAreSettledOrKept) {
  const struct {
    // Each case alters a blank record. shown holds the trigger, condition and event columns of its
    // line, and saved checks what record_of writes back.
    const char* name;
    std::function<void(TriggerRecord&)> stored;
    std::function<void(const TriggerRecord&)> saved;
    const char* shown;  // the trigger, condition and event columns
  } cases[] = {
      {"a trigger that names no device is M0",
       [](TriggerRecord& r) {
         r.device_code = 99;
         r.relay_number = 3;
       },
       [](const TriggerRecord& r) {
         EXPECT_EQ(r.device_code, 18);
         EXPECT_EQ(r.relay_number, 0);
       },
       "M0   |OFF -> ON |V0   "},
      {"an event that names no device is V0",
       [](TriggerRecord& r) {
         r.event_kind = 22;
         r.event_number = 1600;
       },
       [](const TriggerRecord& r) { EXPECT_EQ(r.event_number, 0); }, "M0   |OFF -> ON |V0   "},
      {"a condition beyond the texts is kept", [](TriggerRecord& r) { r.condition = 5; },
       [](const TriggerRecord& r) { EXPECT_EQ(r.condition, 5); }, "M0   |5 *       |V0   "},
      {"a sheet name of 32 bytes is cut to 31 at a character boundary",
       [](TriggerRecord& r) {
         std::memset(r.sheet_name, 'a', 30);
         // The two-byte character would need bytes 31 and 32, so it is dropped whole instead of
         // being split at 31.
         std::memcpy(r.sheet_name + 30, "\x88\x9f", 2);  // a two-byte character at 31-32
       },
       [](const TriggerRecord& r) {
         EXPECT_EQ(std::string(r.sheet_name, 32), std::string(30, 'a') + std::string(2, '\0'));
       },
       "M0   |OFF -> ON |V0   "},
      {"the reserved bytes are written as 0",
       [](TriggerRecord& r) { std::memset(r.comment + 40, 0x55, 12); },
       [](const TriggerRecord& r) {
         EXPECT_EQ(std::string(r.comment + 40, 12), std::string(12, '\0'));
       },
       "M0   |OFF -> ON |V0   "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TriggerRecord r = blank_trigger_record();
    c.stored(r);
    const std::string line = codec_.line_of(bytes_of(r), 0, 2);
    EXPECT_EQ(line.substr(6, 5) + "|" + line.substr(21, 10) + "|" + line.substr(34, 5), c.shown);
    c.saved(record_from_bytes(codec_.record_of(line, false)));
  }
}

TEST_F(TriggerTest, TheCountIsKeptAsReadAndGrowsBy100UpTo1000) {
  // 150 lines are kept as read and not padded, and the list is not in change mode.
  load(blanks(150));
  EXPECT_EQ(list_.line_count(), 150u);
  EXPECT_FALSE(list_.change_mode());
  list_.add_records();
  EXPECT_EQ(list_.line_count(), 250u);
  ASSERT_EQ(list_.save(), 0);
  // The saved file is 10 + 250 × 100 = 25010 bytes.
  EXPECT_EQ(testsupport::read_file(file()).size(), 10u + 250 * 100);

  editorshared::ListModel nearly_full{codec_, list_setup(), session_};
  // load reloads list_ as well. nearly_full then reads the same 950-record file.
  load(blanks(950));
  ASSERT_EQ(nearly_full.load(), editorshared::ListModel::Loaded::shown);
  nearly_full.add_records();
  // 950 + 100 reaches the 1000-line ceiling, after which adding is turned off.
  EXPECT_EQ(nearly_full.line_count(), 1000u);
  EXPECT_FALSE(nearly_full.add_enabled());

  std::filesystem::remove(file());
  editorshared::ListModel fresh{codec_, list_setup(), session_};
  ASSERT_EQ(fresh.load(), editorshared::ListModel::Loaded::shown);
  // With no file the list starts as 100 blank lines in change mode, and saving writes 10 + 100 ×
  // 100 = 10010 bytes.
  EXPECT_EQ(fresh.line_count(), 100u);
  EXPECT_TRUE(fresh.change_mode());
  ASSERT_EQ(fresh.save(), 0);
  EXPECT_EQ(testsupport::read_file(file()).size(), 10010u);
}

TEST_F(TriggerTest, APageIsCheckedBeforeItCanBeLeft) {
  const struct {
    const char* name;
    int type;
    const char* station;
    const char* trigger;
    const char* event;
    bool sheet_check;
    const char* sheet;
    // A non-null focus names the control expected to be refused. A null one means the page is
    // expected to advance.
    const char* focus;  // nullptr: valid
  } cases[] = {
      {"station 0 shown", 4, "0", "0", "0", false, "", "txtNumber"},
      {"station 65 shown", 4, "65", "0", "0", false, "", "txtNumber"},
      {"station 64", 4, "64", "10F", "15", false, "", nullptr},
      {"station 0 hidden is kept", 2, "0", "0", "0", false, "", nullptr},
      {"trigger beyond its range", 2, "1", "FFFF", "0", false, "", "txtDevice0"},
      {"event beyond 1599", 2, "1", "0", "100F", false, "", "txtDevice2"},
      {"sheet check without a name", 2, "1", "0", "0", true, "  ", "txtDetail0"},
      {"sheet check with a name", 2, "1", "0", "0", true, "Sheet1", nullptr},
      {"no sheet check, no name", 2, "1", "", " ", false, "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load(blanks(), c.type);
    TriggerPage page(list_, 0, codec_);
    page.load();
    page.fields.station = c.station;
    page.fields.trigger_number = c.trigger;
    page.fields.event_number = c.event;
    page.set_sheet_check(c.sheet_check);
    page.fields.sheet_name = c.sheet;
    // Changing the comment makes the page differ from what was read, so leaving it stores the
    // page.
    page.fields.comment = "changed";
    page.page_down();
    const auto focus = page.take_focus_request();
    if (c.focus != nullptr) {
      EXPECT_EQ(page.item(), 0u);
      ASSERT_TRUE(focus.has_value());
      EXPECT_EQ(focus->control, c.focus);
      EXPECT_EQ(page.status().text, cp932("ﾃﾞｰﾀが範囲外です。"));
      EXPECT_EQ(page.status().colour, StatusColour::red);
    } else {
      EXPECT_EQ(page.item(), 1u);
      const TriggerRecord stored = line_record(0);
      EXPECT_EQ(stored.station, std::atoi(c.station));
      // An M trigger is expected to store device code 18 and a V event kind 22.
      EXPECT_EQ(stored.device_code, 18);
      EXPECT_EQ(stored.event_kind, 22);
      if (std::string(c.trigger) == "10F") {
        EXPECT_EQ(stored.relay_number, 175) << "M10F";
        EXPECT_EQ(stored.event_number, 21) << "V15";
      }
      EXPECT_EQ(stored.sheet_flag, c.sheet_check ? 1 : 0);
    }
  }
}

TEST_F(TriggerTest, APageKeepsAConditionItCannotShowUntilOneIsChosen) {
  auto records = blanks();
  records[0].condition = 5;
  records[1].condition = 1;
  load(records);
  TriggerPage page(list_, 0, codec_);
  page.load();
  // Condition 5 matches no option but stays in the field.
  EXPECT_EQ(page.fields.condition, 5);
  page.fields.comment = "x";
  page.page_down();
  // Leaving the page without choosing keeps 5. The next page then shows entry 1's stored 1.
  EXPECT_EQ(line_record(0).condition, 5);
  EXPECT_EQ(page.fields.condition, 1);
  page.choose_condition(0);
  page.page_up();
  EXPECT_EQ(line_record(1).condition, 0);
}

}  // namespace

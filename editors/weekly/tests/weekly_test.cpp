// weektimer without windows: the list line, the file into the list and
// back, the page's checks and the values a list box cannot show.
#include <gtest/gtest.h>

#include <cstring>

#include "editor_testing.h"
#include "editorshared/key_rules.h"
#include "editorshared/list_model.h"
#include "mkwork/work_folder.h"
#include "platform/text.h"
#include "records/weekly_codec.h"
#include "records/weekly_texts.h"
#include "testsupport/environment.h"
#include "windows/weekly_page.h"

namespace {

using namespace weektimer;
using editorshared::StatusColour;
using editorshared_test::FakeNeighbours;
using editorshared_test::RecordingPrompts;

// Expected texts are compared in the code page, as the codec and page produce them. value()
// expects the conversion to succeed.
std::string cp932(const char* utf8) {
  return platform::utf8_to_cp932(utf8).value();
}

// Gives the record's raw bytes as the file stores them, so tests can build files and compare
// records byte for byte.
std::string bytes_of(const WeeklyRecord& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

class WeeklyTest : public testing::Test {
 protected:
  void SetUp() override {
    program_ = editorshared_test::make_program_folder({});
    // The fixture writer fills the work folder, including the device information file, and an
    // empty result means success.
    ASSERT_EQ(mkwork::write_all({program_, work_}), "");
    editorshared_test::write_location_ini(program_, work_);
  }

  // The file: the head and `records`, then `tail`.
  void load(const std::vector<WeeklyRecord>& records, const std::string& tail = {}) {
    // The head comes from settings_bytes, followed by the raw records. The save test's offsets
    // show a 10-byte head and 64-byte records.
    std::string bytes = editorshared_test::settings_bytes("2.8", 0, "");
    for (const WeeklyRecord& r : records) bytes += bytes_of(r);
    testsupport::write_file(file(), bytes + tail);
    ASSERT_EQ(list_.load(), editorshared::ListModel::Loaded::shown);
  }
  std::filesystem::path file() const { return work_ / "W_TimSet.plc"; }
  WeeklyRecord line_record(std::size_t line) { return record_from_bytes(list_.record(line)); }
  std::vector<WeeklyRecord> blanks(std::size_t count = 100) {
    return std::vector<WeeklyRecord>(count, blank_weekly_record());
  }

  std::filesystem::path program_;
  std::filesystem::path work_ = testsupport::make_temp_dir("work");
  RecordingPrompts prompts_;
  FakeNeighbours neighbours_;
  // A Japanese session, so names come from the design texts rather than the English captions.
  editorshared::EditorSession session_{identity(), "Japanese", prompts_, neighbours_};
  // Members are built in order: the codec needs the session's names, and the list needs the codec
  // and the session.
  WeeklyCodec codec_{names(session_)};
  editorshared::ListModel list_{codec_, list_setup(), session_};
};

TEST_F(WeeklyTest, TheLineShowsItsColumnsAndGivesEveryFieldBack) {
  WeeklyRecord r = blank_weekly_record();
  r.enabled = 1;
  r.hour = 7;
  r.minute = 5;
  r.weekdays[0] = 1;
  r.weekdays[4] = 1;
  r.station = 12;
  r.number = 175;
  r.output_form = 1;
  // All 24 comment bytes are used with no terminator, which shows the line carries exactly 24 and
  // gives them back.
  std::memcpy(r.comment, "abcdefghijklmnopqrstuvwx", 24);  // 24 bytes, no NUL
  // Passing 6 shows "  7", so the shown number is the index plus one.
  const std::string line = codec_.line_of(bytes_of(r), 6, 2);
  EXPECT_EQ(line.size(), kLineBytes);
  EXPECT_EQ(line.substr(0, 10), "  7 07:05 ");
  // Each day has a four-character slot, blank when the day is off, so Mon sits at 0 and Fri at 4*4
  // = 16 within the column.
  EXPECT_EQ(line.substr(10, 28), "Mon " + std::string(12, ' ') + "Fri " + std::string(8, ' '));
  EXPECT_EQ(line.substr(39, 3), " 12");
  EXPECT_EQ(line.substr(44, 5), "R10F ");
  EXPECT_EQ(line.substr(51, 4), cp932("ﾚﾍﾞﾙ"));
  EXPECT_EQ(line.substr(56, 24), "abcdefghijklmnopqrstuvwx");
  // The tail from column 90 holds numbers, 175 among them. record_of uses them to rebuild the
  // exact record, including values the visible columns cannot show.
  EXPECT_EQ(line.substr(90, 20), "     1    175      1");
  EXPECT_EQ(codec_.record_of(line, true), bytes_of(r));
  const WeeklyEntry entry = codec_.entry_of(line, true);
  EXPECT_EQ(entry.time_text, "07:05");
  EXPECT_EQ(entry.device_text, "R10F");
}

TEST_F(WeeklyTest, StoredValuesAreSettledOrKeptAsTheRulesSay) {
  // Each case stores an odd value in a blank record, renders the line, and checks what record_of
  // makes of it.
  const struct {
    const char* name;
    std::function<void(WeeklyRecord&)> stored;
    std::function<void(const WeeklyRecord&)> saved;
  } cases[] = {
      {"enabled 2 is saved as 0", [](WeeklyRecord& r) { r.enabled = 2; },
       [](const WeeklyRecord& r) { EXPECT_EQ(r.enabled, 0); }},
      {"kind 7 becomes R0",
       [](WeeklyRecord& r) {
         r.kind = 7;
         r.number = 14400;
       },
       [](const WeeklyRecord& r) {
         EXPECT_EQ(r.kind, 1);
         EXPECT_EQ(r.number, 0);
       }},
      {"a pair that names no device becomes R0",
       [](WeeklyRecord& r) {
         r.kind = 99;
         r.number = 5;
       },
       [](const WeeklyRecord& r) { EXPECT_EQ(r.kind, 1); }},
      {"station 255, form 2 and hour 93 are kept",
       [](WeeklyRecord& r) {
         r.station = 255;
         r.output_form = 2;
         r.hour = 93;
       },
       [](const WeeklyRecord& r) {
         EXPECT_EQ(r.station, 255);
         EXPECT_EQ(r.output_form, 2);
         EXPECT_EQ(r.hour, 93);
       }},
      {"a station wider than its column is kept", [](WeeklyRecord& r) { r.station = -1000; },
       [](const WeeklyRecord& r) { EXPECT_EQ(r.station, -1000); }},
      {"the reserved bytes are written as 0",
       [](WeeklyRecord& r) { std::memset(r.comment + 24, 0x55, 12); },
       [](const WeeklyRecord& r) {
         EXPECT_EQ(std::string(r.comment + 24, 12), std::string(12, '\0'));
       }},
      {"leading blanks of a comment go", [](WeeklyRecord& r) { std::memcpy(r.comment, "  x", 3); },
       [](const WeeklyRecord& r) { EXPECT_STREQ(r.comment, "x"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WeeklyRecord r = blank_weekly_record();
    c.stored(r);
    const std::string line = codec_.line_of(bytes_of(r), 0, 2);
    EXPECT_EQ(line.size(), kLineBytes);
    // Column 44 must read R0 in every case, so odd values never shift the fixed columns.
    EXPECT_EQ(line.substr(44, 2), "R0") << "the columns stay in place";
    // The selection is passed as enabled == 1, so enabled 2 gives false and is saved as 0.
    c.saved(record_from_bytes(codec_.record_of(line, r.enabled == 1)));
  }
}

TEST_F(WeeklyTest, TheListAlwaysHolds100Timers) {
  // The list always has 100 lines, with blanks for missing records and extra records not shown.
  // Only a missing file starts in change mode.
  const struct {
    const char* name;
    std::size_t records;
    bool missing;
    bool changed;
  } cases[] = {
      {"no file", 0, true, true},
      {"only a head", 0, false, false},
      {"30 records", 30, false, false},
      {"130 records", 130, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file());
    if (!c.missing) {
      auto records = blanks(c.records);
      // Hour 5 marks the records read, so the last record read can be told apart from the first
      // blank line.
      for (auto& r : records) r.hour = 5;
      std::string bytes = editorshared_test::settings_bytes("2.8", 0, "");
      for (const WeeklyRecord& r : records) bytes += bytes_of(r);
      testsupport::write_file(file(), bytes);
    }
    editorshared::ListModel list{codec_, list_setup(), session_};
    ASSERT_EQ(list.load(), editorshared::ListModel::Loaded::shown);
    EXPECT_EQ(list.line_count(), 100u);
    EXPECT_EQ(list.change_mode(), c.changed);
    // With 130 records only 100 are read, so index 99 is checked and no blank line follows.
    const std::size_t read = std::min<std::size_t>(c.records, 100);
    if (read > 0) EXPECT_EQ(record_from_bytes(list.record(read - 1)).hour, 5);
    if (read < 100)
      EXPECT_EQ(bytes_of(record_from_bytes(list.record(read))), bytes_of(blank_weekly_record()));
  }
}

TEST_F(WeeklyTest, ASaveWrites100RecordsAndKeepsWhatLayBehindThem) {
  load(blanks(130));
  const std::string before = testsupport::read_file(file());
  list_.set_selected(3, true);
  ASSERT_EQ(list_.save(), 0);
  const std::string after = testsupport::read_file(file());
  ASSERT_EQ(after.size(), before.size());
  // 10 + 64*100 is where the 100 saved records end. The 30 records behind them must come back
  // unchanged.
  EXPECT_EQ(after.substr(10 + 64 * 100), before.substr(10 + 64 * 100));
  EXPECT_EQ(record_from_bytes(after.substr(10 + 64 * 3)).enabled, 1);

  std::filesystem::remove(file());
  ASSERT_EQ(list_.load(), editorshared::ListModel::Loaded::shown);
  ASSERT_EQ(list_.save(), 0);
  // With no file, the save writes the head and 100 blank records: 10 + 6400 = 6410 bytes.
  EXPECT_EQ(testsupport::read_file(file()).size(), 6410u);
}

TEST_F(WeeklyTest, TimeTextsBecomeHourAndMinute) {
  const struct {
    const char* typed;
    const char* text;
    int check;
  } cases[] = {{"0930", "09:30", 0},  {"930", "93:00", -1}, {"2360", "23:60", -2},
               {"2359", "23:59", 0},  {"", "00:00", 0},     {"12:30", "12:30", 0},
               {"1.2", "12:00", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const editorshared::TimeOfDay time = editorshared::time_of_digits(c.typed);
    EXPECT_EQ(time.text, c.text);
    EXPECT_EQ(editorshared::check_time(time.hour, time.minute, 0), c.check);
  }
}

class WeeklyPageTest : public WeeklyTest {
 protected:
  void SetUp() override {
    WeeklyTest::SetUp();
    devices_ = output_devices();
    // The fixture's [Weekly] section lists L, R, Y, V in that order, so the cases' device indexes
    // 0 to 3 mean those.
    ASSERT_EQ(devices_, (std::vector<std::string>{"L", "R", "Y", "V"}));
  }
  std::vector<std::string> devices_;
};

TEST_F(WeeklyPageTest, APageIsCheckedBeforeItCanBeLeft) {
  const struct {
    const char* name;
    const char* time;
    int device;
    const char* number;
    const char* focus;  // nullptr: valid
    std::int16_t kind;
    std::int16_t device_number;
  } cases[] = {
      {"0930", "0930", 1, "0", nullptr, 1, 0},
      {"930 is 93:00", "930", 1, "0", "txtTime", 0, 0},
      {"2360", "2360", 1, "0", "txtTime", 0, 0},
      {"2359 and R10F", "2359", 1, "10F", nullptr, 1, 175},
      {"M10F is not offered, L10F is", "1200", 0, "10F", nullptr, 0, 175},
      {"V15", "1200", 3, "15", nullptr, 22, 21},
      {"V beyond 1599", "1200", 3, "100F", "txtDevice", 0, 0},
      {"a dot", "1200", 1, "1.", "txtDevice", 0, 0},
      {"a blank number is 0", "1200", 2, " ", nullptr, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from 100 blank timers and a fresh page on item 0.
    load(blanks());
    WeeklyPage page(list_, 0, codec_, devices_);
    page.load();
    page.fields.time = c.time;
    page.choose_device(c.device);
    page.fields.device_number = c.number;
    // The changed comment makes the page differ from its line, so a valid page-down writes it.
    page.fields.comment = "changed";
    page.page_down();
    const auto focus = page.take_focus_request();
    if (c.focus != nullptr) {
      EXPECT_EQ(page.item(), 0u) << "the page stays";
      ASSERT_TRUE(focus.has_value());
      EXPECT_EQ(focus->control, c.focus);
      EXPECT_TRUE(focus->select_all);
      EXPECT_EQ(page.status().text, cp932("ﾃﾞｰﾀが範囲外です。"));
      EXPECT_EQ(page.status().colour, StatusColour::red);
      // An empty comment shows that nothing was written back to the line.
      EXPECT_STREQ(line_record(0).comment, "") << "the line keeps its record";
    } else {
      EXPECT_EQ(page.item(), 1u);
      const WeeklyRecord stored = line_record(0);
      EXPECT_EQ(stored.kind, c.kind);
      EXPECT_EQ(stored.number, c.device_number);
      EXPECT_TRUE(page.change_mode());
    }
  }
}

TEST_F(WeeklyPageTest, VDrivesALevelWithStationAndFormLocked) {
  load(blanks());
  WeeklyPage page(list_, 0, codec_, devices_);
  page.load();
  EXPECT_TRUE(page.station_and_form_enabled());
  // Choosing V sets form 1 and locks station and form. Choosing R unlocks them but leaves form 1.
  page.choose_device(3);
  EXPECT_EQ(page.fields.form, 1);
  EXPECT_FALSE(page.station_and_form_enabled());
  page.choose_device(1);
  EXPECT_TRUE(page.station_and_form_enabled());
  EXPECT_EQ(page.fields.form, 1) << "the level stays until it is changed";
}

// Stored values that no list offers are shown as an extra item marked with an asterisk. They are
// kept in the record until another item is chosen.
TEST_F(WeeklyPageTest, AStoredKindIsShownByItsDeviceCodeWhateverTheOrder) {
  auto records = blanks();
  records[0].kind = 22;
  records[0].number = 175;
  records[1].kind = 3;  // X: a kind the weekly list does not offer
  records[1].number = 16;
  records[2].station = 300;
  records[2].output_form = 2;
  load(records);
  WeeklyPage page(list_, 0, codec_, devices_);
  page.load();
  EXPECT_EQ(page.fields.device, 3);
  EXPECT_EQ(page.fields.device_number, "10F");
  page.page_down();
  EXPECT_EQ(page.item(), 1u);
  EXPECT_EQ(page.device_items().back(), "X *");
  // The extra "X *" item is appended after the four offered devices, so it is index 4.
  EXPECT_EQ(page.fields.device, 4);
  EXPECT_EQ(page.fields.device_number, "10");
  page.page_down();
  EXPECT_EQ(page.station_items().back(), "300 *");
  // The extra station item follows the offered ones, so it is index 255.
  EXPECT_EQ(page.fields.station, 255);
  EXPECT_EQ(page.form_items().back(), "2 *");
  EXPECT_EQ(page.fields.form, 2);
  page.fields.comment = "changed";
  page.page_up();
  EXPECT_EQ(line_record(2).station, 300) << "kept until another is chosen";
  EXPECT_EQ(line_record(2).output_form, 2);
  EXPECT_EQ(line_record(1).kind, 3);
  page.fields.station = 4;
  page.fields.form = 0;
  page.page_down();
  EXPECT_EQ(line_record(1).station, 4);
  EXPECT_EQ(line_record(1).output_form, 0);
}

// Devices are matched by kind code, not by list position. With [Weekly] reversed, stored kind 0
// still shows as L at index 3, and number 32 shows as "20" (2*16+0).
TEST_F(WeeklyTest, DevicesGoByTheirDeviceCodeInAnyOrder) {
  // The device information file's [Weekly] in another order than DeviceKind.
  const auto info = program_ / "W_vDevInfo.ini";
  std::string text = testsupport::read_file(info);
  const std::size_t at = text.find("[Weekly]");
  ASSERT_NE(at, std::string::npos);
  // Everything from [Weekly] up to [Interval] is replaced, leaving the other sections as the
  // fixture wrote them.
  text.replace(at, text.find("[Interval]") - at,
               "[Weekly]\nbitcnt=4\nbit0=V\nbit1=Y\nbit2=R\nbit3=L\n\n");
  std::filesystem::remove(info);
  testsupport::write_file(info, text);
  auto records = blanks();
  records[0].kind = 0;  // L
  records[0].number = 32;
  load(records);
  WeeklyPage page(list_, 0, codec_, output_devices());
  page.load();
  EXPECT_EQ(page.device_items(), (std::vector<std::string>{"V", "Y", "R", "L"}));
  EXPECT_EQ(page.fields.device, 3) << "L is item 3";
  EXPECT_EQ(page.fields.device_number, "20");
  // Choosing Y stores kind 2 with the same number. The next timer's blank R0 is then item 2 in
  // this order.
  page.choose_device(1);  // Y
  page.page_down();
  EXPECT_EQ(line_record(0).kind, 2);
  EXPECT_EQ(line_record(0).number, 32);
  EXPECT_EQ(page.fields.device, 2) << "R0 of the next timer is item 2";
}

// Paging across an unchanged page must not rewrite its line or put the list into change mode, so
// the close succeeds.
TEST_F(WeeklyPageTest, ANewPageKeepsTheLinesOfUnchangedPages) {
  load(blanks());
  const std::string line = list_.line_text(0);
  WeeklyPage page(list_, 0, codec_, devices_);
  page.load();
  page.page_down();
  page.page_up();
  EXPECT_EQ(list_.line_text(0), line);
  EXPECT_TRUE(page.close());
  EXPECT_FALSE(list_.change_mode());
}

}  // namespace

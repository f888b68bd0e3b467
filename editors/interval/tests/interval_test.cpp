// velmo without windows: the list line, the file into the list and back,
// the 72-byte export form, the page's checks and the values a list box
// cannot show.
#include <gtest/gtest.h>

#include <cstring>

#include "editor_testing.h"
#include "editorshared/list_model.h"
#include "mkwork/work_folder.h"
#include "platform/text.h"
#include "records/interval_codec.h"
#include "records/interval_texts.h"
#include "testsupport/environment.h"
#include "windows/interval_page.h"

namespace {

using namespace velmo;
using editorshared::StatusColour;
using editorshared_test::FakeNeighbours;
using editorshared_test::RecordingPrompts;

// Tests velmo's codec, list model and page without windows. SetUp writes a program folder and a
// work folder and reads the output devices. The fixture builds a Japanese session, a codec from
// that session's form names, and a ListModel over W_CycSet.plc. write puts a settings head before
// the raw records, and load also requires the list to show them. The tests check bytes: one line's
// columns and round trip, which stored values are kept or settled, the 72-byte export, the timers
// past the 100th, and the page's device checks.
std::string cp932(const char* utf8) {
  return platform::utf8_to_cp932(utf8).value();
}

std::string bytes_of(const IntervalRecord& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

class IntervalTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto program = editorshared_test::make_program_folder({});
    ASSERT_EQ(mkwork::write_all({program, work_}), "");
    editorshared_test::write_location_ini(program, work_);
    devices_ = output_devices();
  }

  void write(const std::vector<IntervalRecord>& records) {
    std::string bytes = editorshared_test::settings_bytes("2.8", 0, "");
    for (const IntervalRecord& r : records) bytes += bytes_of(r);
    testsupport::write_file(file(), bytes);
  }
  void load(const std::vector<IntervalRecord>& records) {
    write(records);
    ASSERT_EQ(list_.load(), editorshared::ListModel::Loaded::shown);
  }
  std::filesystem::path file() const { return work_ / "W_CycSet.plc"; }
  IntervalRecord line_record(std::size_t line) { return record_from_bytes(list_.record(line)); }
  std::vector<IntervalRecord> blanks(std::size_t count = 100) {
    return std::vector<IntervalRecord>(count, blank_interval_record());
  }

  std::filesystem::path work_ = testsupport::make_temp_dir("work");
  RecordingPrompts prompts_;
  FakeNeighbours neighbours_;
  editorshared::EditorSession session_{identity(), "Japanese", prompts_, neighbours_};
  IntervalCodec codec_{form_names(session_)};
  editorshared::ListModel list_{codec_, list_setup(), session_};
  std::vector<std::string> devices_;
};

TEST_F(IntervalTest, TheLineShowsItsColumnsAndGivesEveryFieldBack) {
  IntervalRecord r = blank_interval_record();
  r.running = 1;
  r.interval_seconds = 43200;
  r.station = 254;
  r.number = 175;
  r.output_form = 1;
  // next_second is set to 0 here, because record_of never reads it back and the round trip must
  // give identical bytes.
  r.next_second = 0;
  std::memset(r.comment, 'c', 40);  // 40 bytes, no NUL
  // Index 99 is shown as timer 100, and 43200 is the table's last entry, 12Hour.
  const std::string line = codec_.line_of(bytes_of(r), 99, 2);
  EXPECT_EQ(line.substr(0, 11), "100 12Hour ");
  EXPECT_EQ(line.substr(14, 3), "254");
  EXPECT_EQ(line.substr(19, 5), "R10F ");
  EXPECT_EQ(line.substr(27, 4), cp932("ﾚﾍﾞﾙ"));
  EXPECT_EQ(line.substr(34, 40), std::string(40, 'c'));
  EXPECT_EQ(line.substr(84, 32), "     1    175      1       43200");
  // With selected true matching running 1, reading the line back gives the very bytes of r.
  EXPECT_EQ(codec_.record_of(line, true), bytes_of(r));
  EXPECT_EQ(codec_.entry_of(line, true).device_text, "R10F");
}

TEST_F(IntervalTest, StoredValuesAreSettledOrKeptAsTheRulesSay) {
  const struct {
    const char* name;
    std::int32_t seconds;
    std::int16_t kind;
    std::int16_t station;
    const char* shown;
    std::int16_t saved_kind;
  } cases[] = {
      {"in the table", 3600, 1, 1, " 1Hour ", 1},
      {"7 seconds are kept", 7, 1, 1, "7Sec * ", 1},
      {"kind 7 is R0", 1, 7, 1, " 1Sec  ", 1},
      {"a station wider than its column", 1, 0, 1000, " 1Sec  ", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IntervalRecord r = blank_interval_record();
    r.interval_seconds = c.seconds;
    r.kind = c.kind;
    r.station = c.station;
    // The 4321 set here must come back as 0 in every case.
    r.next_second = 4321;
    const std::string line = codec_.line_of(bytes_of(r), 0, 2);
    EXPECT_EQ(line.substr(4, 7), c.shown);
    const IntervalRecord saved = record_from_bytes(codec_.record_of(line, false));
    EXPECT_EQ(std::int32_t{saved.interval_seconds}, c.seconds);
    EXPECT_EQ(saved.kind, c.saved_kind);
    EXPECT_EQ(saved.station, c.station);
    EXPECT_EQ(std::int32_t{saved.next_second}, 0) << "the next firing time is written as 0";
  }
}

TEST_F(IntervalTest, TheExportTakesThe72ByteForm) {
  IntervalRecord r = blank_interval_record();
  r.running = 1;
  r.interval_seconds = 600;
  r.station = 3;
  std::memcpy(r.comment, "note", 4);
  const std::string exported = codec_.export_record(bytes_of(r));
  // In the export form the seconds sit at offset 4 after the two zero bytes, and the comment sits
  // at 20.
  ASSERT_EQ(exported.size(), 72u);
  std::int32_t seconds = 0;
  std::memcpy(&seconds, exported.data() + 4, 4);
  EXPECT_EQ(seconds, 600);
  EXPECT_EQ(exported.substr(2, 2), std::string(2, '\0'));
  EXPECT_EQ(exported.substr(20, 4), "note");

  load(blanks());
  // The neighbour is told the 72-byte size, so 100 records must give 7200 bytes of kind 8.
  neighbours_.record_size = 72;
  list_.export_csv();
  ASSERT_EQ(neighbours_.exports.size(), 1u);
  EXPECT_EQ(neighbours_.exports[0].kind, 8);
  EXPECT_EQ(neighbours_.exports[0].count, 100);
  EXPECT_EQ(neighbours_.exports[0].records.size(), 7200u);
}

TEST_F(IntervalTest, TimersAfterThe100thStayInTheFileAsTheyAre) {
  auto records = blanks(120);
  // The 20 timers past the 100th get 7 seconds so that their lines show the marked name.
  for (std::size_t i = 100; i < 120; ++i) records[i].interval_seconds = 7;
  write(records);
  const std::string before = testsupport::read_file(file());
  ASSERT_EQ(list_.load(), editorshared::ListModel::Loaded::shown);
  ASSERT_EQ(list_.line_count(), 120u);
  EXPECT_EQ(list_.line_text(119).substr(0, 11), "120 7Sec * ");
  EXPECT_FALSE(list_.editable(100));
  list_.set_selected(110, true);
  EXPECT_FALSE(list_.selected(110)) << "read-only";
  list_.set_selected(0, true);
  IntervalPage last(list_, 99, codec_, devices_);
  last.load();
  last.page_down();
  EXPECT_EQ(last.item(), 99u) << "the pages end at the 100th timer";
  ASSERT_EQ(list_.save(), 0);
  const std::string after = testsupport::read_file(file());
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(10 + 70 * 100), before.substr(10 + 70 * 100));
  EXPECT_EQ(record_from_bytes(after.substr(10)).running, 1);
}

TEST_F(IntervalTest, APageChecksItsDeviceAndKeepsWhatItCannotShow) {
  auto records = blanks();
  records[1].interval_seconds = 7;
  records[1].kind = 22;
  records[1].number = 21;
  load(records);
  IntervalPage page(list_, 0, codec_, devices_);
  page.load();
  const struct {
    int device;
    const char* number;
    bool valid;
    std::int16_t kind;
    std::int16_t stored;
  } cases[] = {{1, "G", false, 0, 0},  {3, "1600", false, 0, 0}, {3, "15", true, 22, 21},
               {0, "10F", true, 0, 175}, {2, "", true, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    page.choose_device(c.device);
    page.fields.device_number = c.number;
    page.fields.comment = c.number;
    page.page_down();
    if (!c.valid) {
      EXPECT_EQ(page.item(), 0u);
      EXPECT_EQ(page.take_focus_request()->control, "txtDevice");
      EXPECT_EQ(page.status().colour, StatusColour::red);
      continue;
    }
    ASSERT_EQ(page.item(), 1u);
    EXPECT_EQ(line_record(0).kind, c.kind);
    EXPECT_EQ(line_record(0).number, c.stored);
    // Page 2: V15 on an interval the table lacks.
    EXPECT_EQ(page.fields.device, 3);
    EXPECT_EQ(page.fields.device_number, "15");
    EXPECT_EQ(page.fields.interval, 25);
    EXPECT_EQ(page.interval_items().back(), "7Sec *");
    EXPECT_FALSE(page.station_and_form_enabled());
    page.fields.comment = "x";
    // Going back to page 1 readies the next case and stores page 2 with its comment changed and
    // its interval untouched.
    page.page_up();
    EXPECT_EQ(std::int32_t{line_record(1).interval_seconds}, 7)
        << "kept until another is chosen";
  }
  // Choosing index 9 on page 2 replaces the kept 7 seconds with the table's 60.
  page.page_down();
  page.fields.interval = 9;
  page.page_up();
  EXPECT_EQ(std::int32_t{line_record(1).interval_seconds}, 60);
}

}  // namespace

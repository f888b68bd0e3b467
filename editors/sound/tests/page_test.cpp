// SoundIn's model: what a page checks and keeps, the station picker, the
// file chooser and the Play button.
#include <gtest/gtest.h>

#include "editor_testing.h"
#include "editorshared/list_model.h"
#include "platform/text.h"
#include "records/sound_codec.h"
#include "records/sound_texts.h"
#include "sound_testing.h"
#include "testsupport/environment.h"
#include "windows/sound_page.h"

namespace {

using namespace soundevents;
using editorshared::Answer;
using editorshared::StatusColour;
using editorshared_test::FakeNeighbours;
using editorshared_test::RecordingPrompts;

// Turns a UTF-8 literal into the code-page bytes that the page's status texts and prompts hold, so
// expected texts compare byte for byte. value() is taken unchecked, so only texts that convert
// belong here.
std::string cp932(const char* utf8) {
  return platform::utf8_to_cp932(utf8).value();
}

class SoundPageTest : public testing::Test {
 protected:
  // Chooses the null sound device before the player exists. Then it writes the program folder and
  // a location INI pointing at work_, which load() fills later.
  void SetUp() override {
    soundplayer_test::use_null_device();
    player_ = std::make_unique<soundplayer::SoundPlayer>();
    editorshared_test::make_program_folder({});
    editorshared_test::write_location_ini({}, work_);
  }

  // The file: 100 blank records, record 2 (line 1) with `station`.
  void load(int network_type, std::int16_t station = 1) {
    std::vector<SoundRecord> records(100, blank_sound_record());
    records[1].station = station;
    // The file is the settings header followed by the 100 records' bytes, written into the work
    // folder the location INI names.
    std::string bytes = editorshared_test::settings_bytes("2.8", 0, "");
    for (const SoundRecord& r : records) bytes += bytes_of(r);
    testsupport::write_file(work_ / "W_Sound.plc", bytes);
    // Set before the list loads, the network type decides in these tests whether the station is
    // shown: 4 shows it, 2 hides it.
    neighbours_.type = network_type;
    ASSERT_EQ(list_.load(), editorshared::ListModel::Loaded::shown);
  }
  // Decodes the bytes the list now keeps for a line, so a test sees what a page wrote back.
  SoundRecord line_record(std::size_t line) { return record_from_bytes(list_.record(line)); }

  std::filesystem::path work_ = testsupport::make_temp_dir("work");
  RecordingPrompts prompts_;
  FakeNeighbours neighbours_;
  // Members are built in declaration order: session_ takes prompts_ and neighbours_, and list_
  // takes codec_ and session_. These members must keep their order.
  editorshared::EditorSession session_{identity(), "Japanese", prompts_, neighbours_};
  SoundCodec codec_;
  editorshared::ListModel list_{codec_, list_setup(), session_};
  std::unique_ptr<soundplayer::SoundPlayer> player_;
};

TEST_F(SoundPageTest, APageIsCheckedBeforeItCanBeLeft) {
  // Each case loads a fresh file and fills one page. A device number reads as decimal digits
  // followed by one hex digit: 10F gives 10*16+15 = 175, 100F gives 1615, 63F gives 1023, and a
  // blank number gives 0. V100F is refused while M100F is taken, and under network type 2 the
  // hidden station 65 passes.
  const struct {
    const char* name;
    int type;
    const char* station;
    int device;
    const char* number;
    const char* focus;  // nullptr: valid
    std::int16_t kind;
    std::int16_t device_number;
  } cases[] = {
      {"station 65", 4, "65", kDeviceM, "0", "txtNumber", 0, 0},
      {"station 0", 4, "0", kDeviceM, "0", "txtNumber", 0, 0},
      {"empty station", 4, "", kDeviceM, "0", "txtNumber", 0, 0},
      {"station 64", 4, "64", kDeviceM, "10F", nullptr, 18, 175},
      {"hidden station 65", 2, "65", kDeviceM, "1", nullptr, 18, 1},
      {"letter G", 4, "1", kDeviceM, "1G", "txtDevice", 0, 0},
      {"V beyond 1599", 4, "1", kDeviceV, "100F", "txtDevice", 0, 0},
      {"V63F", 4, "1", kDeviceV, "63F", nullptr, 22, 1023},
      {"M100F", 2, "1", kDeviceM, "100F", nullptr, 18, 1615},
      {"blank number is 0", 2, "1", kDeviceV, " ", nullptr, 22, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.type);
    SoundPage page(list_, 0, codec_, *player_);
    page.load();
    page.fields.station = c.station;
    page.choose_device(c.device);
    page.fields.device_number = c.number;
    // Paging down is what checks the page: a refused page stays on item 0 and asks for focus on
    // the control that failed.
    page.page_down();
    const auto focus = page.take_focus_request();
    if (c.focus != nullptr) {
      EXPECT_EQ(page.item(), 0u) << "the page stays";
      ASSERT_TRUE(focus.has_value());
      EXPECT_EQ(focus->control, c.focus);
      // Only the device box asks for its text to be selected; the station box gets the focus
      // without it.
      EXPECT_EQ(focus->select_all, std::string(c.focus) == "txtDevice");
      EXPECT_EQ(page.status().text, cp932("ﾃﾞｰﾀが範囲外です。"));
      EXPECT_EQ(page.status().colour, StatusColour::red);
      EXPECT_EQ(line_record(0).trigger_kind, 18) << "the line keeps its record";
    } else {
      EXPECT_EQ(page.item(), 1u);
      EXPECT_FALSE(focus.has_value());
      const SoundRecord stored = line_record(0);
      EXPECT_EQ(stored.trigger_kind, c.kind);
      EXPECT_EQ(stored.trigger_number, c.device_number);
      EXPECT_EQ(stored.station, static_cast<std::int16_t>(std::atoi(c.station)));
    }
  }
}

TEST_F(SoundPageTest, AHiddenStationIsKeptAsStored) {
  load(2, 99);
  SoundPage page(list_, 1, codec_, *player_);
  page.load();
  EXPECT_FALSE(page.station_shown());
  page.fields.comment = "changed";
  page.page_up();
  EXPECT_EQ(page.item(), 0u);
  // Paging up stores the edited comment, yet the station stays as the file held it. The edit
  // leaves the list in change mode.
  EXPECT_EQ(line_record(1).station, 99);
  EXPECT_TRUE(page.close());
  EXPECT_TRUE(list_.change_mode());
}

TEST_F(SoundPageTest, ClosingAnInvalidPageAsksWhetherToDropIt) {
  load(4);
  const std::string line = list_.line_text(0);
  SoundPage page(list_, 0, codec_, *player_);
  page.load();
  page.fields.station = "65";
  // The answers are used one per question: no keeps the page open on the first close, and yes
  // drops the edits on the second.
  prompts_.answers = {Answer::no, Answer::yes};
  EXPECT_FALSE(page.close());
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].text, cp932("変更を破棄しますか？"));
  EXPECT_EQ(prompts_.asked[0].buttons, editorshared::Buttons::yes_no);
  EXPECT_EQ(page.status().colour, StatusColour::red);
  EXPECT_EQ(page.take_focus_request()->control, "txtNumber");
  EXPECT_TRUE(page.close());
  EXPECT_EQ(list_.line_text(0), line);
  EXPECT_FALSE(list_.change_mode());
}

TEST_F(SoundPageTest, PagingStopsAtTheEnds) {
  load(2);
  SoundPage first(list_, 0, codec_, *player_);
  first.load();
  // The first page has nothing before it, so the page stays and a blue notice, not a red error,
  // tells why.
  first.page_up();
  EXPECT_EQ(first.item(), 0u);
  EXPECT_EQ(first.status().text, cp932("前頁はありません。"));
  EXPECT_EQ(first.status().colour, StatusColour::blue);
  SoundPage last(list_, 99, codec_, *player_);
  last.load();
  last.page_down();
  EXPECT_EQ(last.item(), 99u);
  EXPECT_EQ(last.status().text, cp932("次頁はありません。"));
  EXPECT_FALSE(list_.change_mode()) << "unchanged pages change nothing";
}

TEST_F(SoundPageTest, TheStationPickerTakesAResultAbove0) {
  load(4);
  SoundPage page(list_, 0, codec_, *player_);
  page.load();
  // The cases run in order on one page, so the field keeps the 12 of the first case. A result of 0
  // or below leaves it, and so does an absent picker, which also gives a red status naming
  // cmdDetail_Click.
  const struct {
    std::optional<int> picked;
    const char* station;
    StatusColour colour;
  } cases[] = {{12, "12", StatusColour::blue},
               {-8, "12", StatusColour::blue},
               {0, "12", StatusColour::blue},
               {std::nullopt, "12", StatusColour::red}};
  for (const auto& c : cases) {
    neighbours_.picked = c.picked;
    page.pick_station();
    EXPECT_EQ(page.fields.station, c.station);
    EXPECT_EQ(page.status().colour, c.colour);
  }
  EXPECT_NE(page.status().text.find("(cmdDetail_Click)"), std::string::npos);
}

TEST_F(SoundPageTest, TheFileChooserStartsAtTheFieldAndOnlyAChosenFileReplacesIt) {
  load(2);
  SoundPage page(list_, 0, codec_, *player_);
  page.load();
  page.fields.path = "/sounds/old.wav";
  // The chooser answers in turn: cancelled, then an empty path, then a file. Only the third browse
  // changes the field.
  prompts_.files = {std::nullopt, std::string(), std::string("/sounds/new.wav")};
  page.browse();
  page.browse();
  EXPECT_EQ(page.fields.path, "/sounds/old.wav");
  page.browse();
  EXPECT_EQ(page.fields.path, "/sounds/new.wav");
  ASSERT_EQ(prompts_.choices.size(), 3u);
  EXPECT_EQ(prompts_.choices[0].start_path, "/sounds/old.wav");
  EXPECT_EQ(prompts_.choices[0].pattern, "*.wav");
  EXPECT_EQ(prompts_.choices[0].caption, cp932("ｻｳﾝﾄﾞ登録"));
}

TEST_F(SoundPageTest, PlayStopsTheSoundThatPlaysAndIgnoresPathsWithoutAFile) {
  const auto sounds = testsupport::make_temp_dir("sounds");
  soundplayer_test::write_wave(sounds / "first.wav");
  soundplayer_test::write_wave(sounds / "second.wav");
  // The recorder notes the player's events and holds first.wav once it has started, until
  // release(). This keeps it playing while Play is pressed for the second file.
  soundplayer_test::Recorder recorder("first.wav");
  player_->set_listener(&recorder);
  load(2);
  SoundPage page(list_, 0, codec_, *player_);
  page.load();
  for (const std::string& path :
       std::vector<std::string>{"", "   ", (sounds / "missing.wav").string()}) {
    page.fields.path = path;
    page.play();
    EXPECT_FALSE(player_->busy()) << path;
  }
  // Blanks around the path are ignored, so first.wav plays.
  page.fields.path = " " + (sounds / "first.wav").string() + " ";
  page.play();
  ASSERT_TRUE(recorder.wait_until_holding());
  page.fields.path = (sounds / "second.wav").string();
  // Play while first.wav is held stops it before second.wav starts, as the event order below
  // shows.
  page.play();
  recorder.release();
  ASSERT_TRUE(recorder.wait_for_events(4));
  EXPECT_EQ(recorder.events(),
            (std::vector<std::string>{"started first.wav", "ended first.wav stopped",
                                      "started second.wav", "ended second.wav finished"}));
}

}  // namespace

// FileTriggerIn's model (the trigger-and-notification page macroevents
// shares) on a work folder made by the fixture writer: the field rules,
// the checks, the notify contacts by [DeviceCode], values the lists do
// not hold.
#include <gtest/gtest.h>

#include <memory>

#include "editor_testing.h"
#include "editorshared/list_model.h"
#include "editorshared/trigger_form.h"
#include "mkwork/work_folder.h"
#include "platform/text.h"
#include "records/filetrig_codec.h"
#include "records/filetrig_texts.h"
#include "testsupport/environment.h"

namespace {

using namespace evfiletrig;
using editorshared::Answer;
using editorshared::ListModel;
using editorshared::StatusColour;
using editorshared::TriggerPage;
using editorshared_test::FakeNeighbours;
using editorshared_test::RecordingPrompts;

// Each test gets a fresh program folder and work folder from the fixture writer; the list here has
// no ChangeGuard.
class TriggerPageTest : public testing::Test {
 protected:
  void SetUp() override {
    layout_.program_folder = editorshared_test::make_program_folder({});
    layout_.work_folder = testsupport::make_temp_dir("work");
    ASSERT_EQ(mkwork::write_all(layout_), "");
  }
  // The network type is set on the fake neighbours before the load; whether the station is checked
  // depends on it.
  void load(int network_type = 2) {
    neighbours_.type = network_type;
    ASSERT_EQ(list_.load(), ListModel::Loaded::shown);
  }
  // Opens a page on one list line, with the contact devices listed under kDeviceSection, and loads
  // its fields.
  std::unique_ptr<TriggerPage> page(std::size_t line) {
    auto p = std::make_unique<TriggerPage>(list_, line, codec_,
                                           editorshared::contact_devices(kDeviceSection));
    p->load();
    return p;
  }
  // The entry the list holds at `line` after the page closed.
  editorshared::TriggerEntry stored(std::size_t line) {
    return codec_.entry_of(list_.line_text(line), list_.selected(line));
  }
  // The message a refused field puts in the page's status.
  std::string out_of_range() const {
    return session_.messages.text(editorshared::Table::exclamation, 2);
  }
  void put(std::size_t line, const editorshared::TriggerEntry& e) {
    list_.put_record(line, codec_.record_of_entry(e));
  }

  mkwork::Layout layout_;
  RecordingPrompts prompts_;
  FakeNeighbours neighbours_;
  editorshared::EditorSession session_{identity(), "Japanese", prompts_, neighbours_};
  FileTriggerCodec codec_;
  ListModel list_{codec_, list_setup(), session_};
};

TEST_F(TriggerPageTest, TheDemoEntryShowsAsTheFixtureWroteIt) {
  load();
  auto p = page(0);
  EXPECT_TRUE(p->fields.enabled);
  EXPECT_EQ(p->fields.trigger_device, editorshared::kTriggerV);
  EXPECT_EQ(p->fields.trigger_number, "10");
  EXPECT_FALSE(p->fields.contact_on);
  EXPECT_EQ(p->fields.contact_kind, 1);
  EXPECT_EQ(p->fields.contact_number, "0");
  EXPECT_FALSE(p->fields.event_on);
  EXPECT_EQ(p->fields.event_number, "0");
  EXPECT_EQ(p->fields.detail, "Demo row written");
  EXPECT_TRUE(p->close());
  // Closing an unchanged page leaves the list out of change mode.
  EXPECT_FALSE(list_.change_mode()) << "nothing changed";
}

TEST_F(TriggerPageTest, MLocksTheContactSwitchOnAndVUnlocksItAsItIs) {
  load();
  auto p = page(0);  // V10, contact off
  EXPECT_FALSE(p->contact_switch_locked());
  // Choosing M forces the contact on and locks it, and enables the station box.
  p->choose_trigger_device(editorshared::kTriggerM);
  EXPECT_TRUE(p->fields.contact_on);
  EXPECT_TRUE(p->contact_switch_locked());
  EXPECT_TRUE(p->station_enabled());
  p->set_contact_on(false);
  EXPECT_TRUE(p->fields.contact_on) << "locked";
  p->choose_trigger_device(editorshared::kTriggerV);
  // Back to V: the lock lifts but the forced value stays until it is changed.
  EXPECT_TRUE(p->fields.contact_on) << "V keeps the value";
  EXPECT_FALSE(p->station_enabled());
  p->set_contact_on(false);
  EXPECT_FALSE(p->fields.contact_on);
}

TEST_F(TriggerPageTest, WithTheContactOffTheTriggerNumberFollowsIntoIt) {
  load();
  auto p = page(0);
  p->fields.trigger_number = "2A";
  // Leaving the trigger number copies it into the contact number, but only while the contact is
  // off.
  p->trigger_number_left();
  EXPECT_EQ(p->fields.contact_number, "2A");
  p->set_contact_on(true);
  p->fields.trigger_number = "3";
  p->trigger_number_left();
  EXPECT_EQ(p->fields.contact_number, "2A");
}

TEST_F(TriggerPageTest, EachCheckRefusesItsFieldWhateverTheSwitches) {
  // The station is checked only on network 4, where 1 to 254 pass; on network 2 even 0 passes.
  // Numbers are checked even with their switches off.
  struct Case {
    const char* what;
    int network_type;
    const char* station;
    const char* trigger;
    const char* contact;
    const char* event;
    const char* focus;  // nullptr: valid
  } cases[] = {
      {"station 0 shown", 4, "0", "1", "0", "0", "txtNumber"},
      {"station 255 shown", 4, "255", "1", "0", "0", "txtNumber"},
      {"station 254 shown", 4, "254", "1", "0", "0", nullptr},
      {"station 0 hidden", 2, "0", "1", "0", "0", nullptr},
      {"trigger beyond 16 bits", 2, "1", "FFFF", "0", "0", "txtDevice0"},
      {"contact beyond R's largest", 2, "1", "1", "FFFF", "0", "txtDevice1"},
      {"event beyond V99F", 2, "1", "1", "0", "A00", "txtDevice2"},
      {"event V99F", 2, "1", "1", "0", "99F", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prompts_.asked.clear();
    load(c.network_type);
    auto p = page(1);
    p->fields.station = c.station;
    p->fields.trigger_number = c.trigger;
    p->fields.contact_on = false;  // switched off, still checked
    p->fields.contact_number = c.contact;
    p->fields.event_on = false;
    p->fields.event_number = c.event;
    // page_down moves to item 2 only if every field passes; a refusal stays on item 1 with a red
    // status and asks for focus on the bad control.
    p->page_down();
    if (c.focus == nullptr) {
      EXPECT_EQ(p->item(), 2u);
      EXPECT_EQ(p->status().text, "");
      continue;
    }
    EXPECT_EQ(p->item(), 1u);
    EXPECT_EQ(p->status().text, out_of_range());
    EXPECT_EQ(p->status().colour, StatusColour::red);
    EXPECT_EQ(p->take_focus_request()->control, c.focus);
    prompts_.answers = {Answer::yes};
    // The discard question is answered Yes, and it is the only question asked.
    EXPECT_TRUE(p->close()) << "a refused page closes after the discard question";
    EXPECT_EQ(prompts_.asked.size(), 1u);
  }
}

TEST_F(TriggerPageTest, DeviceTextsBecomeKindsAndNumbersAndBlanksZero) {
  load();
  auto p = page(1);
  p->choose_trigger_device(editorshared::kTriggerM);
  p->fields.trigger_number = "10F";
  // A blank contact number is stored as R0.
  p->fields.contact_number = "";
  p->fields.event_number = "15";
  p->fields.detail = "  name";
  EXPECT_TRUE(p->close());
  const editorshared::TriggerEntry e = stored(1);
  EXPECT_EQ(e.trigger_text, "M10F");
  EXPECT_EQ(e.trigger_kind, 18);
  EXPECT_EQ(e.trigger_number, 175);
  EXPECT_EQ(e.contact_text, "R0");
  EXPECT_EQ(e.event_kind, 22);
  // Event 15 is read as hex: 21.
  EXPECT_EQ(e.event_number, 21);
  EXPECT_EQ(e.detail, "name") << "leading blanks go with the line";
  EXPECT_TRUE(list_.change_mode());
}

TEST_F(TriggerPageTest, TheContactListGoesByDeviceCodeWhateverItsOrder) {
  // Y before L and R: item k is not kind k.
  const std::filesystem::path info = layout_.program_folder / "W_vDevInfo.ini";
  std::string ini = testsupport::read_file(info);
  // The fixture's order under [FileProcess]; the replacement puts Y first and L last.
  const std::string listed = "bit0=L\nbit1=R\nbit2=Y\nbit3=X";
  const std::size_t at = ini.find(listed, ini.find("[FileProcess]"));
  ASSERT_NE(at, std::string::npos);
  ini.replace(at, listed.size(), "bit0=Y\nbit1=X\nbit2=R\nbit3=L");
  testsupport::write_file(info, ini);
  const std::vector<editorshared::ContactDevice> devices =
      editorshared::contact_devices(kDeviceSection);
  ASSERT_EQ(devices.size(), 4u);
  EXPECT_EQ(devices[0].name, "Y");
  // Kinds come from the device name, not the position: Y is kind 2 at item 0, and L is kind 0 at
  // item 3.
  EXPECT_EQ(devices[0].kind, 2);
  EXPECT_EQ(devices[3].kind, 0);
  load();
  editorshared::TriggerEntry e = stored(1);
  e.contact_text = "L3";
  e.contact_kind = 0;
  e.contact_number = 3;
  put(1, e);
  TriggerPage p(list_, 1, codec_, devices);
  p.load();
  // L3 is shown by its kind, not as item index 0, which is Y here.
  EXPECT_EQ(p.fields.contact_kind, 0) << "shown as the item of kind 0, L";
  EXPECT_TRUE(p.unlisted_contact_device().empty());
  // Choosing Y keeps the number 3, so the contact becomes Y3.
  p.fields.contact_kind = devices[0].kind;  // Y chosen
  EXPECT_TRUE(p.close());
  EXPECT_EQ(stored(1).contact_text, "Y3");
  EXPECT_EQ(stored(1).contact_kind, 2);
}

TEST_F(TriggerPageTest, StoredValuesTheListsCannotShowAreKeptUntilChosen) {
  // Network 4 is used because it shows the station.
  load(4);
  editorshared::TriggerEntry e = stored(1);
  e.station = 150;           // more than the box's two digits
  e.contact_station = 300;   // not an item of 0 to 254
  e.contact_text = "T5";     // a bit device without an item
  e.contact_kind = 11;
  e.contact_number = 5;
  put(1, e);
  {
    auto p = page(1);
    EXPECT_EQ(p->fields.station, "150");
    // Values no item holds are shown as stored, and T is reported as unlisted.
    EXPECT_EQ(p->fields.contact_station, 300);
    EXPECT_EQ(p->unlisted_contact_device(), "T");
    p->fields.detail = "edited";
    EXPECT_TRUE(p->close());
  }
  // Editing only the detail keeps every unlisted value.
  const editorshared::TriggerEntry kept = stored(1);
  EXPECT_EQ(kept.station, 150);
  EXPECT_EQ(kept.contact_station, 300);
  EXPECT_EQ(kept.contact_text, "T5");
  EXPECT_EQ(kept.contact_kind, 11);
  EXPECT_EQ(kept.detail, "edited");
  {
    auto p = page(1);
    // Choosing items replaces them: R with the kept number 5, and station 4.
    p->fields.contact_kind = 1;  // R chosen
    p->fields.contact_station = 4;
    EXPECT_TRUE(p->close());
  }
  EXPECT_EQ(stored(1).contact_text, "R5");
  EXPECT_EQ(stored(1).contact_kind, 1);
  EXPECT_EQ(stored(1).contact_station, 4);
}

}  // namespace

// EthernetAll's, EthernetIn's and EthernetAllIn's models on a work folder
// made by the fixture writer: the receive-port list, the port checks of a
// page, paging, the reception answer.
#include <gtest/gtest.h>

#include "editor_testing.h"
#include "editorshared/list_model.h"
#include "mkwork/work_folder.h"
#include "records/ether_records.h"
#include "records/ether_texts.h"
#include "testsupport/environment.h"
#include "windows/ether_all.h"
#include "windows/ether_page.h"

namespace {

using namespace lanevents;
using editorshared::Answer;
using editorshared::ListModel;
using editorshared::StatusColour;
using editorshared::Table;
using editorshared_test::FakeNeighbours;
using editorshared_test::RecordingPrompts;

class EtherForms : public testing::Test {
 protected:
  // mkwork builds a whole work folder, and its empty return string means success. The list is then
  // loaded from that folder for every test.
  void SetUp() override {
    layout_.program_folder = editorshared_test::make_program_folder({});
    layout_.work_folder = testsupport::make_temp_dir("work");
    ASSERT_EQ(mkwork::write_all(layout_), "");
    ASSERT_EQ(list_.load(), ListModel::Loaded::shown);
  }
  std::string exclamation(std::size_t n) const {
    return session_.messages.text(Table::exclamation, n);
  }
  std::vector<std::string> devices() const { return {"L", "R", "Y"}; }
  // Station `line` used with computer port `port`.
  void use_station(std::size_t line, int port) {
    // The record is read, changed and put back, so every other byte of the station is kept.
    EtherStationRecord r = station_record(list_.record(line));
    r.used = 1;
    r.pc_port = static_cast<std::int16_t>(port);
    list_.put_record(line, bytes_of(r));
  }
  // Only the first receive port and the reception switch are set; the rest of the general record
  // stays as loaded.
  void set_receive_port(int port, bool reception) {
    GeneralEntry g = general_of(list_.general());
    g.record.receive_ports[0] = static_cast<std::int16_t>(port);
    g.record.reception = reception ? 1 : 0;
    list_.set_general(bytes_of(g.record));
  }

  mkwork::Layout layout_;
  RecordingPrompts prompts_;
  FakeNeighbours neighbours_;
  editorshared::EditorSession session_{identity(), "Japanese", prompts_, neighbours_};
  EtherCodec codec_;
  ListModel list_{codec_, list_setup(), session_};
};

// Station 3 is made a used station with port 9000, so typing 9000 is refused as a receive port.
TEST_F(EtherForms, TheReceivePortListTakesEachPortOnceSortedAndAtMost64) {
  use_station(3, 9000);
  EtherAllModel all(list_);
  all.load();
  const struct {
    const char* port;
    const char* refusal;  // nullptr: added
    std::size_t message;
  } cases[] = {
      {"1024", "out of range", msg::kOutOfRange},
      {"32768", "out of range", msg::kOutOfRange},
      {"", "empty", msg::kOutOfRange},
      {"9000", "a used station's port", msg::kReceivePort},
      {"8000", nullptr, 0},
      {"1025", nullptr, 0},
      {"32767", nullptr, 0},
      {"20000", nullptr, 0},
      {"8000", "listed twice", msg::kPortListed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    all.fields.port = c.port;
    all.add_port();
    if (c.refusal == nullptr) {
      // An added port clears the entry box. A refusal instead leaves a message and focus on
      // txtDetail3.
      EXPECT_EQ(all.fields.port, "");
    } else {
      EXPECT_EQ(all.status().text, exclamation(c.message)) << c.refusal;
      EXPECT_EQ(all.take_focus_request()->control, "txtDetail3");
    }
  }
  EXPECT_EQ(all.fields.ports, (std::vector<int>{1025, 8000, 20000, 32767}));
  // Sixty ports from 2000 to 2059 join the four already listed, bringing the list to 64. The 65th,
  // 30000, is refused as full.
  for (int port = 2000; all.fields.ports.size() < 64; ++port) {
    all.fields.port = std::to_string(port);
    all.add_port();
  }
  all.fields.port = "30000";
  all.add_port();
  EXPECT_EQ(all.status().text, exclamation(msg::kPortsFull));
  EXPECT_EQ(all.fields.ports.size(), 64u);
  // take_port on item 0 moves 1025 back into the box, leaving 63 ports, so after close the first
  // stored port is 2000 and slot 63 is 0.
  all.fields.selected_port = 0;
  all.take_port();
  EXPECT_EQ(all.fields.port, "1025");
  EXPECT_EQ(all.fields.ports.size(), 63u);
  EXPECT_TRUE(all.close());
  const GeneralEntry g = general_of(list_.general());
  EXPECT_EQ(g.record.receive_ports[0], 2000);
  EXPECT_EQ(g.record.receive_ports[63], 0);
}

// On load, the collision is only reported; the switch stays ticked. Closing without edits
// therefore leaves change mode off and reception at 1.
TEST_F(EtherForms, ACollisionAtTheOpeningIsSaidAndTheSwitchesStay) {
  use_station(2, 5000);
  set_receive_port(5000, true);
  EtherAllModel all(list_);
  all.load();
  EXPECT_EQ(all.status().text, exclamation(msg::kReceivePort));
  EXPECT_EQ(all.status().colour, StatusColour::red);
  EXPECT_TRUE(all.fields.general_recv);
  EXPECT_TRUE(all.close());
  EXPECT_FALSE(list_.change_mode());
  EXPECT_EQ(general_of(list_.general()).record.reception, 1);
  // Ticking a switch by hand while a port collides clears both.
  EtherAllModel again(list_);
  again.load();
  again.set_reception(true, true);
  EXPECT_FALSE(again.fields.general_recv);
  EXPECT_FALSE(again.fields.abnormal_recv);
  EXPECT_EQ(again.status().text, exclamation(msg::kReceivePort));
}

// With reception on, three receive lines need at least three listed ports, so two ports block
// close with focus on cmbLocal1. Once both switches are off, the same count of 3 is stored.
TEST_F(EtherForms, TheReceiveLinesNeedAsManyPortsWhileReceptionIsOn) {
  EtherAllModel all(list_);
  all.load();
  all.set_reception(true, false);
  all.fields.receive_lines = 3;
  all.fields.ports = {2000, 3000};
  prompts_.answers = {Answer::no};
  EXPECT_FALSE(all.close());
  EXPECT_EQ(all.status().text, exclamation(msg::kTooFewPorts));
  EXPECT_EQ(all.take_focus_request()->control, "cmbLocal1");
  all.set_reception(false, false);
  EXPECT_TRUE(all.close());
  EXPECT_TRUE(list_.change_mode());
  EXPECT_EQ(general_of(list_.general()).record.receive_port_count, 3);
}

// Station 5 uses 6000, and the receive port is 5000. Each case varies the used flag, both ports
// and the reception switch.
TEST_F(EtherForms, APagesPortsAreCheckedBeforeItIsLeft) {
  use_station(5, 6000);
  set_receive_port(5000, false);
  const struct {
    const char* name;
    bool used;
    const char* partner;
    const char* pc;
    bool reception;
    const char* focus;  // nullptr: taken
    std::size_t message;
  } cases[] = {
      {"partner 1024", false, "1024", "0", false, "txtNumber1", msg::kOutOfRange},
      {"partner 32768", false, "32768", "0", false, "txtNumber1", msg::kOutOfRange},
      {"partner 1025", false, "1025", "0", false, nullptr, 0},
      {"partner 32767, computer 1025", false, "32767", "1025", false, nullptr, 0},
      {"computer 1", false, "1025", "1", false, "txtNumber2", msg::kOutOfRange},
      {"computer 1024", false, "1025", "1024", false, "txtNumber2", msg::kOutOfRange},
      {"computer 32768", false, "1025", "32768", false, "txtNumber2", msg::kOutOfRange},
      {"receive port, reception off", true, "1025", "5000", false, nullptr, 0},
      {"receive port, reception on", true, "1025", "5000", true, "txtNumber2", msg::kReceivePort},
      {"another used station's port", true, "1025", "6000", false, "txtNumber2", msg::kStationPort},
      {"not processed: no collision", false, "1025", "6000", false, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_receive_port(5000, c.reception);
    // A fresh page on station 0 for each case. page_down reaches item 1 only when every check
    // passes.
    StationPage page(list_, 0, devices());
    page.load();
    page.fields.used = c.used;
    page.fields.partner_port = c.partner;
    page.fields.pc_port = c.pc;
    page.page_down();
    if (c.focus == nullptr) {
      EXPECT_EQ(page.item(), 1u);
    } else {
      EXPECT_EQ(page.item(), 0u);
      EXPECT_EQ(page.status().text, exclamation(c.message));
      EXPECT_EQ(page.take_focus_request()->control, c.focus);
    }
    prompts_.answers = {Answer::yes};
    EXPECT_TRUE(page.close());
    // Station 0 is set back to unused with computer port 0, so each case starts from the same
    // record.
    use_station(0, 0);
    EtherStationRecord r = station_record(list_.record(0));
    r.used = 0;
    list_.put_record(0, bytes_of(r));
  }
}

TEST_F(EtherForms, PagingStoresThePageAlsoAtTheEnds) {
  StationPage first(list_, 0, devices());
  first.load();
  first.fields.name = std::string(39, 'n') + "\x89\xb9";  // 41 bytes: cut before the character
  // page_up at the first station stays on item 0 and shows information message 2, but it still
  // stores the page: the name is cut to 39 bytes plus a NUL.
  first.page_up();
  EXPECT_EQ(first.item(), 0u);
  EXPECT_EQ(first.status().text, session_.messages.text(Table::information, 2));
  EXPECT_EQ(std::string(station_record(list_.record(0)).unit_name, 40),
            std::string(39, 'n') + '\0');
  EXPECT_TRUE(first.close());
  EXPECT_TRUE(list_.change_mode());
  StationPage last(list_, 253, devices());
  last.load();
  // "010" is stored as 10, and the box is redrawn as "10".
  last.fields.address = {"192", "168", "0", "010"};
  last.page_down();
  EXPECT_EQ(last.status().text, session_.messages.text(Table::information, 3));
  EXPECT_EQ(last.fields.address[3], "10");
  EXPECT_EQ(station_record(list_.record(253)).ip[3], 10);
}

TEST_F(EtherForms, AChangedInvalidPageAsksToDiscardAndKeepsTheStation) {
  const std::string before = list_.record(2);
  StationPage page(list_, 2, devices());
  page.load();
  // The refused trigger keeps the page on item 2 with focus on txtDevice0. At close, answering no
  // keeps the page open; answering yes discards the edit and leaves the record as it was.
  page.fields.trigger[0] = "FFF";  // no event: the word is decimal
  page.page_down();
  EXPECT_EQ(page.item(), 2u);
  EXPECT_EQ(page.take_focus_request()->control, "txtDevice0");
  prompts_.answers = {Answer::no, Answer::yes};
  EXPECT_FALSE(page.close());
  EXPECT_TRUE(page.close());
  EXPECT_EQ(list_.record(2), before);
  EXPECT_TRUE(list_.change_mode());  // the refused page turn counted as a change
}

TEST_F(EtherForms, TheReceptionAnswerReachesThePageOnOkOnly) {
  StationPage page(list_, 0, devices());
  page.load();
  // The default station hands over a wait of 5 and computer number 63.
  const Reception given = page.reception();
  EXPECT_EQ(given.wait, 5);
  EXPECT_EQ(given.pc_number, 63);
  {
    ReceptionModel form(session_, page.caption(), given);
    // An empty event is refused and focus goes to txtDevice0. "1F" with automatic ticked answers
    // V1F, number 31 and wait 0.
    form.event = "";
    EXPECT_FALSE(form.ok());
    EXPECT_EQ(form.take_focus_request()->control, "txtDevice0");
    form.event = "1F";
    form.automatic = true;
    const std::optional<Reception> answer = form.ok();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->event_text, "V1F");
    EXPECT_EQ(answer->event_number, 31);
    EXPECT_EQ(answer->wait, 0);
    page.take_reception(*answer);
  }
  {
    // A stored wait of 0 opens ticked, with kAutomaticShows in the box. Unticking answers that
    // shown 5.
    Reception automatic = page.reception();
    ReceptionModel form(session_, page.caption(), automatic);
    EXPECT_TRUE(form.automatic);
    EXPECT_EQ(form.wait, ReceptionModel::kAutomaticShows);
    form.automatic = false;
    form.event = "99F";
    EXPECT_EQ(form.ok()->wait, 5);
  }
  // Only the first answer was taken, so after the page is stored the record holds number 31 and
  // wait 0.
  page.page_down();
  const EtherStationRecord r = station_record(list_.record(0));
  EXPECT_EQ(r.reception_number, 31);
  EXPECT_EQ(r.reception_time, 0);
  EXPECT_TRUE(page.close());
}

}  // namespace

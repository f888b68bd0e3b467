// The Ethernet dialogs as models: the registry list and its entries, the
// Ethernet dialog's values, checks, status and Cancel, the remote dialog
// and its detail.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "commsetup/commsetup.h"
#include "ethernet/ether_list_dialog.h"
#include "ethernet/ether_list_file.h"
#include "ethernet/ether_remote_dialog.h"
#include "ethernet/ether_set_dialog.h"
#include "ethernet/ethernet_ids.h"
#include "frame/texts.h"
#include "plclink/codes.h"
#include "settings_fixture.h"
#include "testsupport/environment.h"

namespace {

using namespace commsetup;

// Press has unit 1 and Line has unit 1. Oven has unit 0 and the default ports and stations, so the
// unit column and the sorts have different values to show.
constexpr const char* kThreeEntries =
    "\"Press\",1030,3,10.0.0.2,5000,7,30,2009/01/05 10:11:12,1,90\r\n"
    "\"Oven\",0,64,9.0.0.1,1025,1,15,2010/02/01 08:00:00,0,60\r\n"
    "\"Line\",1025,2,192.168.0.1,8600,4,20,2011/03/01 09:30:00,1,120\r\n";

// Every test starts from an Ethernet record with task name "TASK", and the list file lies in the
// install folder.
class EtherTest : public commsetup_test::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    record_.port_kind = plclink::kPortEthernet;
    std::strcpy(record_.task_name, "TASK");
  }
  std::filesystem::path list_file() const { return install_dir() / "KELM_QorIpunit.dat"; }
  void write_list(const std::string& bytes) { testsupport::write_file(list_file(), bytes); }
  std::string list_bytes() const { return testsupport::read_file(list_file()); }
  // Warnings from dialogs built with this caller carry the "RUN|" prefix that expect_warning
  // compares against.
  EtherCaller caller(std::uint32_t flags = 0) { return {&record_, "RUN", flags}; }

  // The Ethernet dialog in a run that started at `start_kind`.
  template <typename Dialog>
  Dialog& open(int kind, KindMask mask, std::uint32_t flags = 0) {
    box_ = std::make_unique<NetworkTypeBox>(record_, mask);
    box_->set_current_kind(kind);
    run_.record = &record_;
    run_.program_key = "RUN";
    run_.box = box_.get();
    // The run's mask is read back from the box rather than copied from the argument.
    run_.mask = box_->mask();
    auto dialog = std::make_unique<Dialog>(kind, run_, 0, flags);
    Dialog& d = *dialog;
    dialog_ = std::move(dialog);
    d.open();
    return d;
  }
  EtherSetDialog& ethernet(std::uint32_t flags = 0, int kind = kKindEthernet) {
    // Both Ethernet kinds are allowed; kind picks where the run starts.
    return open<EtherSetDialog>(kind, kind_bit(kKindEthernet) | kind_bit(kKindEthernet2), flags);
  }
  void expect_warning(int code) {
    ASSERT_EQ(ui_.warnings.size(), 1u) << code;
    EXPECT_EQ(ui_.warnings[0], "RUN|" + message_of(code));
    // Cleared after the check, so the next expect_warning again requires exactly one new warning.
    ui_.warnings.clear();
  }

  std::unique_ptr<NetworkTypeBox> box_;
  RunContext run_;
  std::unique_ptr<ParamDialog> dialog_;
};

TEST_F(EtherTest, TheListFileLiesInTheSettingsFolder) {
  EXPECT_EQ(ether_list_path(), list_file());
}

// The entry dialog checks the own port, then the own station, the destination port and the
// destination station. The first failure warns and moves the focus to its field. Own port must be
// 0 or 1025 to 32767, stations 1 to 64, and destination port 1 to 32767.
TEST_F(EtherTest, EntryDialogChecksItsFieldsInOrder) {
  struct Row {
    const char* own_port;
    const char* own_station;
    const char* dest_port;
    const char* dest_station;
    int code;  // 0: accepted
    int focus;
  };
  const Row rows[] = {
      {"1000", "65", "0", "0", kErrOwnPortRange, kIdEditOwnPort},
      {"1024", "1", "1", "1", kErrOwnPortRange, kIdEditOwnPort},
      {"", "1", "1", "1", kErrOwnPortRange, kIdEditOwnPort},
      {"32768", "1", "1", "1", kErrOwnPortRange, kIdEditOwnPort},
      {"0", "65", "0", "0", kErrStationRange, kIdEditOwnStation},
      {"0", "0", "1", "1", kErrStationRange, kIdEditOwnStation},
      {"1025", "64", "0", "0", kErrDestPortRange, kIdEditDestPort},
      {"1025", "64", "32768", "1", kErrDestPortRange, kIdEditDestPort},
      {"1025", "64", "32767", "0", kErrStationRange, kIdEditDestStation},
      {"0", "1", "1", "64", 0, 0},
      {"32767", "64", "32767", "1", 0, 0},
  };
  for (const Row& r : rows) {
    EtherEditDialog d(caller(), nullptr);
    d.own_port = r.own_port;
    d.own_station = r.own_station;
    d.dest_port = r.dest_port;
    d.dest_station = r.dest_station;
    d.dest_address = "10.1";
    // Typed through type_title, so the comma removal applies: "A,B,C" is stored as "ABC".
    d.type_title("A,B,C");
    d.press_ok();
    if (r.code != 0) {
      EXPECT_FALSE(d.end_code()) << r.own_port;
      expect_warning(r.code);
      EXPECT_EQ(d.focus(), r.focus) << r.own_port << " " << r.own_station;
      continue;
    }
    EXPECT_EQ(d.end_code(), kIdOk);
    EXPECT_TRUE(ui_.warnings.empty());
    EXPECT_EQ(d.entry().title, "ABC") << "commas are taken out of titles";
    EXPECT_EQ(d.entry().own_port, std::stoul(r.own_port));
    EXPECT_EQ(d.entry().dest_station, std::stoi(r.dest_station));
    EXPECT_EQ(d.entry().dest_address_text(), "10.1.1.1");
    EXPECT_FALSE(d.entry().update_time.empty());
  }
}

// Values not in the selection lists show their defaults, so 33 shows 15 and 60, while 950 and 180
// are kept. The lists have 49 and 21 entries.
TEST_F(EtherTest, EntryDialogShowsEntriesAsItsListsCan) {
  CEtherDataObj stored;
  stored.timeout = 33;
  stored.connect_timeout = 33;
  EtherEditDialog d(caller(), &stored);
  EXPECT_EQ(d.timeout, 15);
  EXPECT_EQ(d.connect_timeout, 60);
  EXPECT_EQ(d.dest_address, "") << "0.0.0.0 shows empty";
  stored.timeout = 950;
  stored.connect_timeout = 180;
  EtherEditDialog e(caller(), &stored);
  EXPECT_EQ(e.timeout, 950);
  EXPECT_EQ(e.connect_timeout, 180);
  EXPECT_EQ(ether_timeout_values().size(), 49u);
  EXPECT_EQ(connect_timeout_values().size(), 21u);
}

TEST_F(EtherTest, EntryDialogByCaller) {
  struct Row {
    int tool;
    bool unit_box;
    bool stations_shown;
    bool ports_enabled;
    std::uint32_t unit_after_ok;
    const char* dest;
    std::uint32_t dest_port;
  };
  const Row rows[] = {
      {1, true, true, true, 1, "0.0.0.0", 1025},
      {4, false, true, true, 0, "0.0.0.0", 1025},
      {30, true, false, false, 0, "192.168.0.2", 8600},
  };
  for (const Row& r : rows) {
    record_.tool_code = static_cast<std::int16_t>(r.tool);
    record_.line_word4 = 1;
    EtherEditDialog d(caller(), nullptr);
    EXPECT_EQ(d.entry().title, "Default");
    EXPECT_EQ(d.enabled(kIdEditUseUnit), r.unit_box) << r.tool;
    EXPECT_EQ(d.visible(kIdEditOwnStation), r.stations_shown) << r.tool;
    EXPECT_EQ(d.enabled(kIdEditOwnPort), r.ports_enabled) << r.tool;
    if (r.tool == 4) {
      EXPECT_FALSE(d.use_unit);
      EXPECT_EQ(record_.line_word4, 2) << "no unit for this caller";
      EXPECT_FALSE(d.enabled(kIdEditOwnStation));
    }
    // Tool 30 keeps the "1" to show that a locked own port is not taken. The others use "0", which
    // passes the port check.
    d.own_port = "1";  // not taken for tool 30
    if (r.tool != 30) d.own_port = "0";
    d.press_ok();
    ASSERT_EQ(d.end_code(), kIdOk) << r.tool;
    EXPECT_EQ(d.entry().unit, r.unit_after_ok) << r.tool;
    EXPECT_EQ(d.entry().dest_address_text(), r.tool == 30 ? r.dest : "0.0.0.0");
    EXPECT_EQ(d.entry().dest_port, r.dest_port);
  }
}

// Opening selects the first row. Select with two rows marked is refused with kErrSelectOne.
// Clearing the selection marks the last marked row again. The row chosen last is returned with its
// unit, and the file is left alone.
TEST_F(EtherTest, ListDialogSelectsOneEntry) {
  write_list(kThreeEntries);
  EtherListDialog d(caller());
  d.open();
  ASSERT_EQ(d.row_count(), 3u);
  EXPECT_TRUE(d.selected(0));
  EXPECT_EQ(d.cell_text(0, EtherListDialog::kColDestAddress), "10.0.0.2");
  EXPECT_EQ(d.cell_text(1, EtherListDialog::kColUnit), settings_string(kStrUnitNotUsed));
  d.set_selection({0, 2});
  d.press_select();
  EXPECT_FALSE(d.end_code());
  expect_warning(kErrSelectOne);
  d.set_selection({});
  EXPECT_TRUE(d.selected(0)) << "a click beside the rows selects the marked row again";
  EXPECT_FALSE(d.selected(2));
  d.set_selection({2});
  d.press_select();
  ASSERT_EQ(d.end_code(), kIdOk);
  EXPECT_EQ(d.chosen()->title, "Line");
  EXPECT_EQ(d.chosen()->unit, 1u);
  EXPECT_EQ(list_bytes(), kThreeEntries) << "choosing changes no file";
}

// Tool 3 with kParamTest locks Select, and tool 30 hides both station columns. Tools 2, 4 and 6
// return the chosen Press row with unit 0 although the file holds 1.
TEST_F(EtherTest, ListDialogByCaller) {
  write_list(kThreeEntries);
  struct Row {
    int tool;
    std::uint32_t flags;
    bool select_enabled;
    bool stations_hidden;
    std::uint32_t chosen_unit;
  };
  const Row rows[] = {
      {1, 0, true, false, 1},
      {2, 0, true, false, 0},
      {3, kParamTest, false, false, 1},
      {3, 0, true, false, 1},
      {4, 0, true, false, 0},
      {6, 0, true, false, 0},
      {30, 0, true, true, 1},
  };
  for (const Row& r : rows) {
    record_.tool_code = static_cast<std::int16_t>(r.tool);
    EtherListDialog d(caller(r.flags));
    d.open();
    EXPECT_EQ(d.enabled(kIdOk), r.select_enabled) << r.tool;
    EXPECT_EQ(d.column_hidden(EtherListDialog::kColOwnStation), r.stations_hidden) << r.tool;
    EXPECT_EQ(d.column_hidden(EtherListDialog::kColDestStation), r.stations_hidden) << r.tool;
    d.press_select();
    if (!r.select_enabled) {
      EXPECT_FALSE(d.end_code());
      continue;
    }
    ASSERT_TRUE(d.chosen()) << r.tool;
    EXPECT_EQ(d.chosen()->unit, r.chosen_unit) << r.tool;
  }
}

TEST_F(EtherTest, ListDialogSortsAddressesByTheirOctets) {
  write_list(kThreeEntries);
  EtherListDialog d(caller());
  d.open();
  auto column = [&](int c) {
    std::vector<std::string> texts;
    for (std::size_t r = 0; r < d.row_count(); ++r) texts.push_back(d.cell_text(r, c));
    return texts;
  };
  d.sort_by(EtherListDialog::kColDestAddress);
  EXPECT_EQ(column(EtherListDialog::kColDestAddress),
            (std::vector<std::string>{"9.0.0.1", "10.0.0.2", "192.168.0.1"}));
  // Press, selected at open, is now at index 1 after the sort.
  EXPECT_TRUE(d.selected(1)) << "the selection goes with its row";
  d.sort_by(EtherListDialog::kColDestAddress);
  EXPECT_EQ(column(EtherListDialog::kColDestAddress),
            (std::vector<std::string>{"192.168.0.1", "10.0.0.2", "9.0.0.1"}));
  d.sort_by(EtherListDialog::kColTitle);
  EXPECT_EQ(column(EtherListDialog::kColTitle), (std::vector<std::string>{"Line", "Oven", "Press"}));
  d.sort_by(EtherListDialog::kColOwnPort);
  EXPECT_EQ(column(EtherListDialog::kColOwnPort), (std::vector<std::string>{"0", "1025", "1030"}));
  EXPECT_EQ(list_bytes(), kThreeEntries) << "sorting writes nothing";
}

TEST_F(EtherTest, ListDialogAddsChangesAndDeletes) {
  write_list(kThreeEntries);
  EtherListDialog d(caller());
  d.open();
  // Each queued action is used by the next sub dialog shown; with none queued the sub dialog ends
  // as Cancel.
  ui_.sub_acts.push_back([](SubDialog& s) {
    auto& e = dynamic_cast<EtherEditDialog&>(s);
    e.type_title("New");
    e.dest_address = "172.16.0.9";
    e.press_ok();
  });
  d.press_add();
  // The added row becomes the only selection, and the file is rewritten with a fourth line.
  ASSERT_EQ(d.row_count(), 4u);
  EXPECT_TRUE(d.selected(3));
  EXPECT_FALSE(d.selected(0));
  auto read = parse_ether_list(list_bytes());
  ASSERT_EQ(read.size(), 4u);
  EXPECT_EQ(read[3].title, "New");
  EXPECT_EQ(read[3].dest_address_text(), "172.16.0.9");

  // Cancel in the entry dialog changes nothing, the file neither.
  const std::string before = list_bytes();
  d.set_selection({0});
  d.press_change();
  EXPECT_EQ(list_bytes(), before);
  ui_.sub_acts.push_back([](SubDialog& s) {
    auto& e = dynamic_cast<EtherEditDialog&>(s);
    e.dest_port = "6000";
    e.press_ok();
  });
  d.press_change();
  EXPECT_EQ(parse_ether_list(list_bytes())[0].dest_port, 6000u);

  // Delete asks first; No keeps everything.
  d.set_selection({1, 2});
  // No answer is queued, so the delete question gets No and all four rows stay.
  d.press_delete();
  EXPECT_EQ(d.row_count(), 4u);
  ASSERT_EQ(ui_.questions.size(), 1u);
  EXPECT_EQ(ui_.questions[0], "RUN|" + message_of(kErrDeleteQuestion));
  ui_.answers.push_back(true);
  d.press_delete();
  ASSERT_EQ(d.row_count(), 2u);
  EXPECT_EQ(d.row(1).title, "New");
  // After rows 1 and 2 are removed, index 1 holds New and becomes the selection.
  EXPECT_TRUE(d.selected(1)) << "the row now at the lowest removed index";
  EXPECT_EQ(parse_ether_list(list_bytes()).size(), 2u);

  // Deleting every row leaves nothing to select, change or delete.
  d.select_all();
  ui_.answers.push_back(true);
  d.press_delete();
  EXPECT_EQ(d.row_count(), 0u);
  EXPECT_FALSE(d.enabled(kIdOk));
  EXPECT_FALSE(d.enabled(kIdListChange));
  EXPECT_FALSE(d.enabled(kIdListDelete));
  EXPECT_EQ(list_bytes(), "");
}

TEST_F(EtherTest, AListThatCannotBeReadIsReportedAndNeverReplaced) {
  // A folder at the list path makes both reading and writing fail.
  std::filesystem::create_directory(list_file());  // there, but no file to read
  EtherListDialog d(caller());
  d.open();
  expect_warning(kErrListFileAccess);
  EXPECT_EQ(d.row_count(), 0u);
  ui_.sub_acts.push_back([](SubDialog& s) { dynamic_cast<EtherEditDialog&>(s).press_ok(); });
  d.press_add();
  expect_warning(kErrListFileAccess);
  // The failed add leaves the folder in place: a list that cannot be read is never overwritten.
  EXPECT_TRUE(std::filesystem::is_directory(list_file()));
}

// Add to list appends one line after the existing bytes and reports kMsgAddedToList through the
// warning channel. Once the file is replaced by a folder, the same button warns
// kErrListFileAccess.
TEST_F(EtherTest, AddToListAppendsOneLine) {
  write_list(kThreeEntries);
  EtherSetDialog& d = ethernet();
  d.type_title("Added");
  d.dest_address = "10.9.8.7";
  d.own_port = "2000";
  d.press_add_to_list();
  expect_warning(kMsgAddedToList);
  const std::string bytes = list_bytes();
  ASSERT_EQ(bytes.substr(0, std::strlen(kThreeEntries)), kThreeEntries);
  const auto read = parse_ether_list(bytes);
  ASSERT_EQ(read.size(), 4u);
  EXPECT_EQ(read[3].title, "Added");
  EXPECT_EQ(read[3].own_port, 2000u);
  EXPECT_EQ(read[3].dest_address_text(), "10.9.8.7");

  std::filesystem::remove(list_file());
  std::filesystem::create_directory(list_file());
  d.press_add_to_list();
  expect_warning(kErrListFileAccess);
}

// List opens the registry list as a sub dialog. Choosing Press fills every field from it: the
// timeouts 30 and 90, and, for tool 1, the unit.
TEST_F(EtherTest, TheListButtonFillsTheFields) {
  write_list(kThreeEntries);
  record_.tool_code = 1;
  EtherSetDialog& d = ethernet();
  ui_.sub_acts.push_back([](SubDialog& s) {
    auto& list = dynamic_cast<EtherListDialog&>(s);
    list.set_selection({0});
    list.press_select();
  });
  d.press_list();
  EXPECT_EQ(ui_.shown_sub_dialogs, std::vector<int>{kDialogEtherList});
  EXPECT_EQ(d.title, "Press");
  EXPECT_EQ(d.own_port, "1030");
  EXPECT_EQ(d.own_station, "3");
  EXPECT_EQ(d.dest_address, "10.0.0.2");
  EXPECT_EQ(d.dest_port, "5000");
  EXPECT_EQ(d.dest_station, "7");
  EXPECT_EQ(d.timeout, 30);
  EXPECT_EQ(d.connect_timeout, 90);
  EXPECT_TRUE(d.use_unit);
}

// Out-of-rule record values show defaults. Own port 500 shows "0", destination station 0 shows
// "1", time-out 1000 shows 15 and connect 33 shows 60. Own station 70 shows "64" and destination
// port 0 shows "1025". Title and address lose their outer blanks.
TEST_F(EtherTest, EthernetDialogShowsTheRecordAsItsRulesAllow) {
  record_.line_word2 = 500;   // COMP_PORT
  record_.line_word3 = 0;     // PLC_STATION
  record_.timeout = 1000;     // IPUNIT_TIMEOUT
  record_.connect_time = 33;  // CONTIME
  record_.port_number = 70;   // COMP_STATION
  record_.unit_word = 0;      // PLC_PORT
  record_.ip_auto = 0;
  std::strcpy(record_.text2, "  Title  ");
  std::strcpy(record_.unit_name, " 10.0.0.5 ");
  EtherSetDialog& d = ethernet();
  EXPECT_EQ(d.own_port, "0");
  EXPECT_EQ(d.dest_station, "1");
  EXPECT_EQ(d.timeout, 15);
  EXPECT_EQ(d.connect_timeout, 60);
  EXPECT_EQ(d.own_station, "64");
  EXPECT_EQ(d.dest_port, "1025");
  EXPECT_EQ(d.title, "Title");
  EXPECT_EQ(d.dest_address, "10.0.0.5");
  EXPECT_EQ(d.own_address, d.computer_address()) << "an empty COMP_IP shows the computer's address";
  // With ip_auto 0 the own address can be set. Turning the automatic address on locks it.
  EXPECT_TRUE(d.enabled(kIdSetOwnAddress));
  d.toggle_auto_address();
  EXPECT_FALSE(d.enabled(kIdSetOwnAddress));
}

// OK checks own port, own station, destination port, destination station, time-out, then connect
// time-out, and puts the focus on the first failure. A time-out of 0 is refused. With 999 the
// time-out check passes and connect 181 fails.
TEST_F(EtherTest, EthernetOkChecksInOrder) {
  struct Row {
    const char* own_port;
    const char* own_station;
    const char* dest_port;
    const char* dest_station;
    int timeout;
    int connect;
    int code;
    int focus;
  };
  const Row rows[] = {
      {"1024", "0", "0", "0", 0, 0, kErrOwnPortRange, kIdSetOwnPort},
      {"0", "0", "0", "0", 0, 0, kErrStationRange, kIdSetOwnStation},
      {"1025", "64", "0", "0", 0, 0, kErrDestPortRange, kIdSetDestPort},
      {"1025", "64", "32767", "65", 0, 0, kErrStationRange, kIdSetDestStation},
      {"1025", "64", "32767", "64", 0, 0, kErrTimeoutRange, kIdSetTimeout},
      {"1025", "64", "32767", "64", 999, 181, kErrTimeoutRange, kIdSetConnectTimeout},
  };
  const plclink::OpenRecord before = record_;
  for (const Row& r : rows) {
    EtherSetDialog& d = ethernet();
    d.own_port = r.own_port;
    d.own_station = r.own_station;
    d.dest_port = r.dest_port;
    d.dest_station = r.dest_station;
    d.timeout = r.timeout;
    d.connect_timeout = r.connect;
    d.press_ok();
    EXPECT_FALSE(d.end_code());
    expect_warning(r.code);
    EXPECT_EQ(d.focus(), r.focus);
    EXPECT_EQ(std::memcmp(&record_, &before, sizeof record_), 0) << "the record is untouched";
  }
}

// Time-out and unit changes set the values-changed status without a station reset. Destination
// port, destination address and own station set both. A title change sets neither.
TEST_F(EtherTest, EthernetOkStatusAndStationReset) {
  struct Row {
    const char* what;
    std::function<void(EtherSetDialog&)> edit;
    std::uint16_t status;
    bool route_reset;
  };
  const Row rows[] = {
      {"nothing changed", [](EtherSetDialog&) {}, 0, false},
      {"only the time-out", [](EtherSetDialog& d) { d.timeout = 30; }, kStatusValuesChanged, false},
      {"the unit", [](EtherSetDialog& d) { d.toggle_use_unit(); }, kStatusValuesChanged, false},
      {"the destination port", [](EtherSetDialog& d) { d.dest_port = "6000"; }, kStatusValuesChanged, true},
      {"the destination address", [](EtherSetDialog& d) { d.dest_address = "10.0.0.9"; }, kStatusValuesChanged,
       true},
      {"the own station", [](EtherSetDialog& d) { d.own_station = "5"; }, kStatusValuesChanged, true},
      {"the title only", [](EtherSetDialog& d) { d.type_title("Other"); }, 0, false},
  };
  for (const Row& r : rows) {
    // Reset each row, because the OK before it wrote its edits into the record; the baseline
    // passes every check.
    record_ = {};
    record_.port_kind = plclink::kPortEthernet;
    record_.line_word2 = 1025;
    record_.port_number = 64;
    std::strcpy(record_.unit_name, "10.0.0.1");
    record_.unit_word = 5000;
    record_.line_word3 = 1;
    record_.line_word4 = 1;
    record_.timeout = 15;
    record_.connect_time = 60;
    EtherSetDialog& d = ethernet();
    r.edit(d);
    d.press_ok();
    ASSERT_EQ(d.end_code(), kResultOk) << r.what;
    EXPECT_EQ(d.status(), r.status) << r.what;
    EXPECT_EQ((d.flags() & kParamRouteReset) != 0, r.route_reset) << r.what;
  }
}

// Tool 4 locks the unit off, and opening already sets line_word4 to 2. The memcmp after Cancel
// therefore shows the 1 put back. OK then stores 2 and clears use_qornet.
TEST_F(EtherTest, EthernetByCallerAndCancel) {
  record_.tool_code = 4;
  record_.line_word4 = 1;
  record_.use_qornet = 1;
  const plclink::OpenRecord before = record_;
  EtherSetDialog& d = ethernet();
  EXPECT_FALSE(d.use_unit);
  EXPECT_FALSE(d.enabled(kIdSetUseUnit));
  EXPECT_EQ(record_.line_word4, 2);
  d.press_cancel();
  EXPECT_EQ(d.end_code(), kResultCancel);
  EXPECT_EQ(std::memcmp(&record_, &before, sizeof record_), 0) << "Cancel restores the record";

  EtherSetDialog& again = ethernet();
  again.press_ok();
  ASSERT_EQ(again.end_code(), kResultOk);
  EXPECT_EQ(record_.line_word4, 2) << "stored without the unit";
  EXPECT_EQ(record_.use_qornet, 0);

  // Tool 3 with kParamTest shows the values only: OK and every editor are locked, Cancel and the
  // list stay.
  record_.tool_code = 3;
  EtherSetDialog& view = ethernet(kParamTest);
  for (int id : {kIdOk, kIdSetOwnPort, kIdSetBrowse, kIdNetworkType, kIdSetUseUnit}) EXPECT_FALSE(view.enabled(id)) << id;
  EXPECT_TRUE(view.enabled(kIdCancel));
  EXPECT_TRUE(view.enabled(kIdSetList));

  // Tool 30 hides the unit and own station, locks destination port 8600, and writes own station 64
  // into the record on open.
  record_.tool_code = 30;
  record_.unit_word = 8600;
  EtherSetDialog& fixed = ethernet();
  EXPECT_FALSE(fixed.visible(kIdSetUseUnit));
  EXPECT_FALSE(fixed.visible(kIdSetOwnStation));
  EXPECT_FALSE(fixed.enabled(kIdSetDestPort));
  EXPECT_EQ(fixed.dest_port, "8600");
  EXPECT_EQ(record_.port_number, 64);
}

// Kind 12 shows the transfer switch. Turning it off locks and clears the unit and the transfer
// settings, and OK stores route_kind 0 in place of 0x8000.
TEST_F(EtherTest, Kind12WithTransferOffStoresNoTransfer) {
  record_.route_kind = 0x8000;
  EtherSetDialog& d = ethernet(0, kKindEthernet2);
  EXPECT_TRUE(d.visible(kIdSetTransfer));
  // Toggled only when off, so the switch is known to be on before it is turned off.
  if (!d.transfer) d.toggle_transfer();
  EXPECT_TRUE(d.enabled(kIdSetTransferSettings));
  d.toggle_transfer();
  EXPECT_FALSE(d.enabled(kIdSetUseUnit));
  EXPECT_FALSE(d.use_unit);
  EXPECT_FALSE(d.enabled(kIdSetTransferSettings));
  d.press_ok();
  ASSERT_EQ(d.end_code(), kResultOk);
  EXPECT_EQ(record_.route_kind, 0);

  // The default kind shows no transfer controls.
  EtherSetDialog& four = ethernet();
  EXPECT_FALSE(four.visible(kIdSetTransfer));
  EXPECT_FALSE(four.visible(kIdSetTransferSettings));
}

TEST_F(EtherTest, InitialiseByCaller) {
  struct Row {
    int tool;
    const char* dest_address;
    const char* dest_port;
    bool use_unit;
  };
  const Row rows[] = {{1, "", "1025", true}, {2, "", "1025", false}, {6, "", "1025", false},
                      {30, "192.168.0.2", "8600", false}};
  for (const Row& r : rows) {
    record_.tool_code = static_cast<std::int16_t>(r.tool);
    EtherSetDialog& d = ethernet();
    d.use_unit = false;
    d.dest_address = "1.1.1.1";
    d.timeout = 500;
    d.press_initialise();
    EXPECT_EQ(d.title, "Default");
    EXPECT_EQ(d.own_port, "0");
    EXPECT_EQ(d.dest_address, r.dest_address) << r.tool;
    EXPECT_EQ(d.dest_port, r.dest_port) << r.tool;
    EXPECT_EQ(d.use_unit, r.use_unit) << r.tool;
    EXPECT_EQ(d.timeout, 15);
  }
}

// The chosen count is the slider position plus 16, with the position kept within 0 to 48. Count 20
// gives position 4. Count 3 gives 0, so 16 is chosen. Count 99, or a move to 60, gives 48, so 64
// is chosen. With per-station off, the slider is locked and the count is 0.
TEST_F(EtherTest, DetailDialogCounts) {
  struct Row {
    bool on;
    int count;
    int moved_to;  // -1: not moved
    int expected_position;
    int chosen;
  };
  const Row rows[] = {
      {false, 40, -1, 0, 0}, {true, 20, -1, 4, 20}, {true, 16, 48, 48, 64},
      {true, 99, -1, 48, 64}, {true, 3, -1, 0, 16},  {true, 20, 60, 48, 64},
  };
  for (const Row& r : rows) {
    EtherDetailDialog d(r.on, r.count, "", 0);
    if (r.moved_to >= 0) d.move_slider(r.moved_to);
    EXPECT_EQ(d.position(), r.expected_position) << r.count;
    EXPECT_EQ(d.chosen_count(), r.chosen) << r.count;
    EXPECT_EQ(d.enabled(kIdDetailSlider), r.on);
    EXPECT_FALSE(d.visible(kIdDetailHelp)) << "no help file, no Help";
  }
  EtherDetailDialog d(true, 30, "", 0);
  d.toggle_per_station();
  EXPECT_EQ(d.chosen_count(), 0);
  EXPECT_FALSE(d.enabled(kIdDetailCount));
}

// The remote dialog shows and stores the computer's address in text1 without changing the status.
// The detail button appears only for the second remote kind.
TEST_F(EtherTest, RemoteDialogStoresTheComputersAddress) {
  record_.port_kind = plclink::kPortEthernet17;
  record_.ip_auto = 0;
  std::strcpy(record_.text1, "10.0.0.8");
  auto& d = open<EtherRemoteDialog>(kKindEthernetRemote, kind_bit(kKindEthernetRemote));
  EXPECT_FALSE(d.auto_address);
  EXPECT_EQ(d.address, "10.0.0.8");
  EXPECT_FALSE(d.visible(kIdRemoteDetail)) << "the detail needs kind 13";
  d.address = "10.0.0.9";
  d.press_ok();
  ASSERT_EQ(d.end_code(), kResultOk);
  EXPECT_EQ(std::string(record_.text1), "10.0.0.9");
  EXPECT_EQ(d.status(), 0) << "the address alone changes no status";

  auto& r = open<EtherRemoteDialog>(kKindEthernetRemote2, kind_bit(kKindEthernetRemote2));
  EXPECT_TRUE(r.visible(kIdRemoteDetail));
  ui_.sub_acts.push_back([](SubDialog& s) {
    auto& detail = dynamic_cast<EtherDetailDialog&>(s);
    if (!detail.per_station()) detail.toggle_per_station();
    detail.move_slider(48);
    detail.press_ok();
  });
  r.press_detail();
  // Per station on and slider 48 store thread use 1 and 64 threads, which is 48 + 16.
  EXPECT_EQ(record_.ether_thread, 1);
  EXPECT_EQ(record_.thread_count, 64);
  r.toggle_auto_address();
  EXPECT_TRUE(r.auto_address);
  // The automatic address shows the computer's own address and locks the field.
  EXPECT_EQ(r.address, r.computer_address());
  EXPECT_FALSE(r.enabled(kIdRemoteAddress));
}

}  // namespace

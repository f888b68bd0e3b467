// The local Ethernet dialog (166) and its destination dialog (168): the
// computer-port rule, the destination list as read and written, Add's
// proposals, the checks of OK in their order.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>

#include "commsetup/commsetup.h"
#include "ethernet/ethernet_ids.h"
#include "ethernet/multi_ether_dialog.h"
#include "frame/texts.h"
#include "plclink/codes.h"
#include "plclink/destinations.h"
#include "settings_fixture.h"

namespace {

using namespace commsetup;

// Builds one destination line; the address copy leaves the last byte of unit_address as the zero
// from value-initialisation, so an over-long address is cut rather than left unterminated.
plclink::DestinationEntry destination(int station, const char* address, int port = 1025, int flag = 1) {
  plclink::DestinationEntry d{};
  d.station = static_cast<std::int16_t>(station);
  d.unit_flag = static_cast<std::int16_t>(flag);
  d.unit_port = port;
  std::strncpy(d.unit_address, address, sizeof d.unit_address - 1);
  return d;
}

// Fixture that writes a destination list, opens the local Ethernet dialog over the shared record_,
// and checks the warnings and sub-dialog actions that ui_ collects.
class MultiTest : public commsetup_test::SettingsTest {
 protected:
  // Gives record_ an Ethernet port with first port 1025, so every computer port the tests expect
  // is counted from 1025.
  void SetUp() override {
    SettingsTest::SetUp();
    record_.port_kind = plclink::kPortEthernet;
    std::strcpy(record_.task_name, "TASK");
    record_.line_word2 = 1025;  // the first port
    record_.port_number = 64;
    record_.line_word3 = 1;
    record_.unit_word = 1025;
    record_.timeout = 15;
    record_.connect_time = 60;
  }
  // A failed ASSERT here leaves only this helper, so the calling test goes on to its later checks.
  void write_list(std::vector<plclink::DestinationEntry> list, int range = 64) {
    // An empty, value-initialised entry is appended and counted in the size passed to the writer.
    list.push_back({});
    ASSERT_GE(QorWriteMultiEther2(list.data(), static_cast<std::int32_t>(list.size()), range), 0);
  }
  // The buffer holds 254 entries, the size of the widest station range; a negative count from the
  // reader gives an empty list.
  std::vector<plclink::DestinationEntry> read_list(int range = 64) {
    std::array<plclink::DestinationEntry, 254> read{};
    const int n = QorReadMultiEther(read.data(), range);
    return {read.begin(), read.begin() + std::max(n, 0)};
  }
  // Each call replaces box_ and dialog_ and destroys the previous ones, so a reference returned by
  // an earlier call must not be used afterwards.
  MultiEtherDialog& open(int kind = kKindEthernetLocal, std::uint32_t flags = 0) {
    box_ = std::make_unique<NetworkTypeBox>(record_, kind_bit(kind));
    box_->set_current_kind(kind);
    run_.record = &record_;
    run_.program_key = "RUN";
    run_.box = box_.get();
    // The mask is taken after set_current_kind, so it reflects the kind that was just chosen.
    run_.mask = box_->mask();
    dialog_ = std::make_unique<MultiEtherDialog>(kind, run_, 0, flags);
    dialog_->open();
    return *dialog_;
  }
  std::vector<int> stations(const MultiEtherDialog& d) {
    std::vector<int> out;
    for (const auto& e : d.rows()) out.push_back(e.station);
    return out;
  }
  // Expects exactly one warning, made of the program key and the code's message, then clears the
  // list so the next check starts from none.
  void expect_warning(int code) {
    ASSERT_EQ(ui_.warnings.size(), 1u) << code;
    EXPECT_EQ(ui_.warnings[0], "RUN|" + message_of(code));
    ui_.warnings.clear();
  }
  // Answers the next destination dialog with `station` and OK.
  void answer_dest(const std::string& station) {
    // The station is captured by value because the action runs later, when the dialog under test
    // opens its destination dialog.
    ui_.sub_acts.push_back([station](SubDialog& s) {
      auto& dest = dynamic_cast<EtherDestDialog&>(s);
      dest.type_station(station);
      dest.press_ok();
    });
  }

  std::unique_ptr<NetworkTypeBox> box_;
  RunContext run_;
  std::unique_ptr<MultiEtherDialog> dialog_;
};

// With first port 1025, station 2 gives 1026, so the port is the first port plus the station minus
// one; first port 0 gives 0 for any station. As a first port, 32515 counts from 1025 (station 1
// gives 1025), while 32704 with station 7 gives 1031, so that row also counts from 1025.
TEST(ComputerPorts, FollowTheFirstPortAndTheStation) {
  struct Row {
    int first;
    int station;
    int port;
  };
  const Row rows[] = {{1025, 1, 1025},  {1025, 2, 1026},  {1025, 64, 1088}, {0, 5, 0},
                      {32514, 1, 32514}, {32515, 1, 1025}, {32704, 7, 1031}, {5000, 254, 5253}};
  for (const Row& r : rows) EXPECT_EQ(computer_port_for(r.first, r.station), r.port) << r.first << "/" << r.station;
  // Outside 1025 to 32704 the counting base becomes 1025 (1024 and 32705 both give 1025), and 0
  // stays 0.
  EXPECT_EQ(counting_first_port(0), 0);
  EXPECT_EQ(counting_first_port(1024), 1025);
  EXPECT_EQ(counting_first_port(32705), 1025);
  EXPECT_EQ(counting_first_port(32704), 32704);
}

TEST(DestinationAddress, PartsMissingAreZero) {
  struct Row {
    const char* text;
    const char* shown;
  };
  // Missing octets become 0, a fifth octet is dropped, "300" shows as 44, and "1234" keeps only
  // its first three digits.
  const Row rows[] = {{"10.1", "10.1.0.0"}, {"", "0.0.0.0"}, {"192.168.0.2", "192.168.0.2"},
                      {"1.2.3.4.5", "1.2.3.4"}, {"300.1.1.1", "44.1.1.1"}, {"1234.5.6.7", "123.5.6.7"}};
  for (const Row& r : rows) EXPECT_EQ(destination_address_text(r.text), r.shown) << r.text;
}

TEST_F(MultiTest, TheListAsRead) {
  write_list({destination(5, "10.1"), destination(2, "10.0.0.2", 5000, 2)});
  MultiEtherDialog& d = open();
  // Rows come back sorted by station, although station 5 was written first.
  EXPECT_EQ(stations(d), (std::vector<int>{2, 5}));
  EXPECT_EQ(d.rows()[1].address, "10.1.0.0");
  EXPECT_EQ(d.rows()[0].header, 2);
  // The stored port 5000 is not shown; the dialog shows 1025 + 2 − 1 = 1026.
  EXPECT_EQ(d.rows()[0].computer_port, 1026) << "counted from the first port";
  // In the 64-station range, station numbers are shown with two digits; in the 254 range they get
  // three.
  EXPECT_EQ(d.station_text(5), "05");
  EXPECT_TRUE(ui_.warnings.empty());

  MultiEtherDialog& wide = open(kKindEthernetLocal2);
  EXPECT_EQ(wide.station_range(), 254);
  EXPECT_EQ(wide.station_text(5), "005");
}

TEST_F(MultiTest, LinesOutsideTheRangeOrTwiceAreSkippedWithOneWarning) {
  // The list is written with range 254 so that station 70 is stored, and it is then read back with
  // the 64 range.
  write_list({destination(3, "10.0.0.3"), destination(3, "10.0.0.33"), destination(70, "10.0.0.70"),
              destination(0, "10.0.0.0")},
             254);
  MultiEtherDialog& d = open();
  // The second line for station 3 is a duplicate, 70 is above 64, and 0 is below 1, so each is
  // skipped, yet only one warning is raised for all three.
  EXPECT_EQ(stations(d), std::vector<int>{3});
  EXPECT_EQ(d.rows()[0].address, "10.0.0.3") << "the first line of a station counts";
  ASSERT_EQ(ui_.warnings.size(), 1u);
  EXPECT_EQ(ui_.warnings[0], "RUN|" + settings_string(kStrSkippedDestinations));
}

TEST_F(MultiTest, AddProposesTheLowestFreeStationWithinTheRange) {
  write_list({destination(1, "10.0.0.1"), destination(2, "10.0.0.2"), destination(3, "10.0.0.3")});
  MultiEtherDialog& d = open();
  ui_.sub_acts.push_back([](SubDialog& s) {
    auto& dest = dynamic_cast<EtherDestDialog&>(s);
    // Stations 1 to 3 are taken, so Add proposes 4, with port 1025 + 3 = 1028.
    EXPECT_EQ(dest.station, "4");
    EXPECT_EQ(dest.computer_port(), "1028");
    dest.press_ok();
  });
  d.press_add();
  EXPECT_EQ(stations(d), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(d.selected(4));
  EXPECT_FALSE(d.selected(1));

  // Delete asks for confirmation, and the queued answer true lets it go ahead.
  d.set_selection({2});
  ui_.answers.push_back(true);
  d.press_delete();
  EXPECT_EQ(stations(d), (std::vector<int>{1, 3, 4}));
  EXPECT_TRUE(d.selected(3)) << "the row now at the removed row's place";
  // The freed station 2 is now the lowest gap, so Add proposes it before 5.
  ui_.sub_acts.push_back([](SubDialog& s) { EXPECT_EQ(dynamic_cast<EtherDestDialog&>(s).station, "2"); });
  d.press_add();

  std::vector<plclink::DestinationEntry> full;
  for (int s = 1; s <= 64; ++s) full.push_back(destination(s, "10.0.0.1"));
  write_list(full);
  MultiEtherDialog& f = open();
  ui_.shown_sub_dialogs.clear();
  // With all 64 stations taken, Add warns and never opens the destination dialog.
  f.press_add();
  expect_warning(kErrNoFreeStation);
  EXPECT_TRUE(ui_.shown_sub_dialogs.empty());
  EXPECT_EQ(f.rows().size(), 64u);
}

TEST_F(MultiTest, DestinationDialogChecks) {
  struct Row {
    const char* port;
    const char* station;
    int range;
    bool adding;
    int code;
    int focus;
  };
  // The taken-station check reports stations 3 and 9 as used, and the entry being edited is
  // station 9. In the first row both port and station are wrong, but only the port error is
  // reported, so the port is checked first. Ports 0 and 32768 fail, while 32767 passes.
  const Row rows[] = {
      {"0", "70", 64, true, kErrDestPortRange, kIdTargetPort},
      {"32768", "1", 64, false, kErrDestPortRange, kIdTargetPort},
      {"1", "65", 64, true, kErrStationRange, kIdTargetStation},
      {"1", "255", 254, true, kErrStationRange, kIdTargetStation},
      {"1", "0", 64, true, kErrStationRange, kIdTargetStation},
      {"1", "3", 64, false, kErrStationTaken, kIdTargetStation},  // another row's station
      {"1", "3", 64, true, kErrStationTaken, kIdTargetStation},
      {"1", "9", 64, false, 0, 0},                                  // its own station, unchanged
      {"32767", "200", 254, true, 0, 0},
  };
  for (const Row& r : rows) {
    MultiEtherEntry entry;
    entry.station = 9;
    // The trailing lambda tells the dialog which stations are already used; when changing, the
    // entry's own station 9 does not count as taken.
    EtherDestDialog d(entry, r.adding, 1025, r.range, record_, "RUN", [](int s) { return s == 3 || s == 9; });
    d.port = r.port;
    d.type_station(r.station);
    d.address = "10.1";
    d.press_ok();
    // A rejected OK leaves the dialog open (no end code), raises the one warning and moves focus
    // to the field at fault.
    if (r.code != 0) {
      EXPECT_FALSE(d.end_code()) << r.station;
      expect_warning(r.code);
      EXPECT_EQ(d.focus(), r.focus) << r.station;
      continue;
    }
    ASSERT_EQ(d.end_code(), kIdOk) << r.station;
    EXPECT_EQ(d.entry().address, "10.1.0.0");
    EXPECT_EQ(d.entry().computer_port, computer_port_for(1025, d.entry().station));
  }
}

TEST_F(MultiTest, TheComputerPortFollowsTheTypedStation) {
  MultiEtherEntry entry;
  EtherDestDialog d(entry, true, 1025, 64, record_, "RUN", nullptr);
  d.type_station("5");
  EXPECT_EQ(d.computer_port(), "1029");
  // 65 is outside the 64 range, so the port shown keeps its last valid value; in the 254 range,
  // 200 gives 1025 + 199 = 1224.
  d.type_station("65");
  EXPECT_EQ(d.computer_port(), "1029") << "above 64 the shown port stays";
  EtherDestDialog wide(entry, true, 1025, 254, record_, "RUN", nullptr);
  wide.type_station("200");
  EXPECT_EQ(wide.computer_port(), "1224");
}

TEST_F(MultiTest, ChangingAStationMovesItsRow) {
  write_list({destination(1, "10.0.0.1"), destination(2, "10.0.0.2")});
  MultiEtherDialog& d = open();
  d.set_selection({1});
  answer_dest("2");
  // Changing station 1 to the taken station 2 is refused, and both rows stay as they were.
  d.press_change();
  expect_warning(kErrStationTaken);
  EXPECT_EQ(stations(d), (std::vector<int>{1, 2}));
  answer_dest("7");
  d.press_change();
  EXPECT_EQ(stations(d), (std::vector<int>{2, 7}));
  // The changed row moves after station 2 and its port is recounted as 1025 + 6 = 1031.
  EXPECT_EQ(d.rows()[1].computer_port, 1031);
}

TEST_F(MultiTest, OkChecksInOrderAndWritesTheListLast) {
  write_list({destination(1, "10.0.0.1")});
  const auto before = read_list();
  struct Row {
    const char* what;
    std::function<void(MultiEtherDialog&)> edit;
    int code;
    int focus;
  };
  // Rows run in the order of OK's checks: first port, own station, then the single destination's
  // port and station, which are checked only when link_unit is set.
  const Row rows[] = {
      {"first port 1024", [](MultiEtherDialog& d) { d.first_port = "1024"; }, kErrFirstPortRange, kIdMultiFirstPort},
      {"first port 32705", [](MultiEtherDialog& d) { d.first_port = "32705"; }, kErrFirstPortRange,
       kIdMultiFirstPort},
      {"own station 0", [](MultiEtherDialog& d) { d.own_station = "0"; }, kErrStationRange, kIdMultiOwnStation},
      {"link unit, port 0",
       [](MultiEtherDialog& d) {
         d.link_unit = true;
         d.single_port = "0";
       },
       kErrDestPortRange, kIdMultiSinglePort},
      {"link unit, station 65",
       [](MultiEtherDialog& d) {
         d.link_unit = true;
         d.single_station = "65";
       },
       kErrStationRange, kIdMultiSingleStation},
  };
  // Each rejected OK must leave record_ and the written list byte for byte as they were before it.
  const plclink::OpenRecord record_before = record_;
  for (const Row& r : rows) {
    MultiEtherDialog& d = open();
    ui_.warnings.clear();
    r.edit(d);
    d.press_ok();
    EXPECT_FALSE(d.end_code()) << r.what;
    expect_warning(r.code);
    EXPECT_EQ(d.focus(), r.focus) << r.what;
    EXPECT_EQ(std::memcmp(&record_, &record_before, sizeof record_), 0) << r.what;
    const auto now = read_list();
    ASSERT_EQ(now.size(), before.size()) << r.what << ": the list stays as it was";
    EXPECT_EQ(std::memcmp(now.data(), before.data(), sizeof now[0] * now.size()), 0) << r.what;
  }

  // In list mode the single destination's values are neither checked nor stored.
  MultiEtherDialog& d = open();
  // With link_unit off, single_port "0" raises no warning and unit_word keeps 1025. The new first
  // port goes to line_word2, and both list rows are recounted from 2000, giving 2000 and 2001.
  d.link_unit = false;
  d.single_port = "0";
  d.first_port = "2000";
  ui_.sub_acts.push_back([](SubDialog& s) { dynamic_cast<EtherDestDialog&>(s).press_ok(); });
  d.press_add();
  d.press_ok();
  ASSERT_EQ(d.end_code(), kResultOk);
  EXPECT_TRUE(ui_.warnings.empty());
  EXPECT_EQ(record_.unit_word, 1025);
  EXPECT_EQ(record_.line_word2, 2000);
  const auto written = read_list();
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0].station, 1);
  EXPECT_EQ(written[0].computer_port, 2000);
  EXPECT_EQ(written[1].station, 2);
  EXPECT_EQ(written[1].computer_port, 2001);
  // A changed first port sets the route-reset flag in the dialog's flags.
  EXPECT_EQ((d.flags() & kParamRouteReset) != 0, true) << "the first port changed";
}

TEST_F(MultiTest, CancelWritesNothing) {
  write_list({destination(1, "10.0.0.1")});
  MultiEtherDialog& d = open();
  ui_.sub_acts.push_back([](SubDialog& s) { dynamic_cast<EtherDestDialog&>(s).press_ok(); });
  // The row added here exists only in the dialog; Cancel leaves the file with its single line.
  d.press_add();
  d.press_cancel();
  EXPECT_EQ(read_list().size(), 1u);
}

TEST_F(MultiTest, AListThatCannotBeWrittenKeepsTheDialogOpen) {
  const std::filesystem::path file = install_dir() / "KELM_QorMultiEther.dat";
  write_list({destination(1, "10.0.0.1")});
  ASSERT_TRUE(std::filesystem::exists(file));
  MultiEtherDialog& d = open();
  // A directory put where the list file was makes the write fail, so OK reports kErrListWrite and
  // keeps the dialog open.
  std::filesystem::remove(file);
  std::filesystem::create_directories(file / "in-the-way");
  d.press_ok();
  EXPECT_FALSE(d.end_code());
  expect_warning(kErrListWrite);
}

// An unchanged OK gives status 0. A new time-out marks values changed, and a new own station also
// sets the route reset.
TEST_F(MultiTest, StatusOfOk) {
  struct Row {
    const char* what;
    std::function<void(MultiEtherDialog&)> edit;
    std::uint16_t status;
    bool reset;
  };
  const Row rows[] = {
      {"nothing", [](MultiEtherDialog&) {}, 0, false},
      {"the time-out", [](MultiEtherDialog& d) { d.timeout = 30; }, kStatusValuesChanged, false},
      {"the own station", [](MultiEtherDialog& d) { d.own_station = "3"; }, kStatusValuesChanged, true},
  };
  for (const Row& r : rows) {
    MultiEtherDialog& d = open();
    d.link_unit = false;
    r.edit(d);
    d.press_ok();
    ASSERT_EQ(d.end_code(), kResultOk) << r.what;
    EXPECT_EQ(d.status(), r.status) << r.what;
    EXPECT_EQ((d.flags() & kParamRouteReset) != 0, r.reset) << r.what;
    // OK stores its edits in the shared record_, so the time-out and own station are put back
    // before the next row opens the dialog.
    record_.timeout = 15;
    record_.port_number = 64;
  }
}

}  // namespace

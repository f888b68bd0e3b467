// W_Ether.plc through lanevents' list: the default file, what a read
// takes and puts right, what a save writes and keeps, a station's row and
// the port rules.
#include <gtest/gtest.h>

#include <cstring>

#include "editor_testing.h"
#include "editorshared/list_model.h"
#include "platform/text.h"
#include "records/ether_records.h"
#include "records/ether_texts.h"
#include "settingsfiles/default_files.h"
#include "testsupport/environment.h"
#include "windows/ether_page.h"

namespace {

using namespace lanevents;
using editorshared::Answer;
using editorshared::ListModel;
using editorshared_test::FakeNeighbours;
using editorshared_test::RecordingPrompts;

// The file opens with a 10-byte head: the version text, padded with NULs.
constexpr std::size_t kHead = 10;
constexpr std::size_t kGeneral = sizeof(EtherGeneralRecord);
constexpr std::size_t kStation = sizeof(EtherStationRecord);
// kHead (10) + kGeneral (182) + 254 × kStation (114) = 29148. The 192-byte assertion below
// confirms the first two.
constexpr std::size_t kFileBytes = 29148;

EtherStationRecord station(int index) {
  return settingsfiles::default_ether_station(index);
}

// resize() pads a short head with NULs or cuts a long one to kHead bytes, so "2.80" still fits.
// Any tail follows the last station.
std::string file_of(const std::string& head, const EtherGeneralRecord& general,
                    const std::vector<EtherStationRecord>& stations, const std::string& tail = {}) {
  std::string bytes = head;
  bytes.resize(kHead, '\0');
  bytes += bytes_of(general);
  for (const EtherStationRecord& s : stations) bytes += bytes_of(s);
  return bytes + tail;
}

std::vector<EtherStationRecord> default_stations(int count) {
  std::vector<EtherStationRecord> stations;
  for (int i = 0; i < count; ++i) stations.push_back(station(i));
  return stations;
}

class EtherFile : public testing::Test {
 protected:
  // The location ini points the editor at work_. The fake neighbours are told the record sizes
  // they must hand on.
  void SetUp() override {
    editorshared_test::make_program_folder({});
    editorshared_test::write_location_ini({}, work_);
    neighbours_.record_size = kStation;
    neighbours_.general_size = kGeneral;
  }
  std::filesystem::path file() const { return work_ / "W_Ether.plc"; }
  ListModel::Loaded load(const std::string& bytes) {
    testsupport::write_file(file(), bytes);
    return list_.load();
  }
  EtherStationRecord record(std::size_t line) { return station_record(list_.record(line)); }

  std::filesystem::path work_ = testsupport::make_temp_dir("work");
  RecordingPrompts prompts_;
  FakeNeighbours neighbours_;
  // Members are built in declaration order, so prompts_ and neighbours_ must come before session_,
  // and codec_ and session_ before list_.
  editorshared::EditorSession session_{identity(), "Japanese", prompts_, neighbours_};
  EtherCodec codec_;
  ListModel list_{codec_, list_setup(), session_};
};

// Indices 0 and 253 are the first and last stations. Both defaults carry their position plus one
// as the station number.
TEST(EtherDefaults, TheDefaultFileHolds254NumberedStations) {
  const std::string bytes = settingsfiles::default_ether_file();
  ASSERT_EQ(bytes.size(), kFileBytes);
  EXPECT_EQ(bytes.substr(0, kHead), std::string("2.8") + std::string(7, '\0'));
  const GeneralEntry g = general_of(bytes.substr(kHead, kGeneral));
  EXPECT_EQ(g.record.retry_interval, 90);
  EXPECT_EQ(g.record.max_units, 1);
  EXPECT_EQ(g.register_text, "DT0");
  for (int k : {0, 253}) {
    const StationEntry e = station_of(bytes.substr(kHead + kGeneral + k * kStation, kStation));
    EXPECT_EQ(e.record.station, k + 1);
    EXPECT_EQ(e.record.port, 1025);
    EXPECT_EQ(e.record.own_station, 64);
    EXPECT_EQ(e.record.word90, 63);
    EXPECT_EQ(e.contact_text, "R0");
    EXPECT_EQ(e.permit_text, "V0");
  }
}

// Station index 6 is station 7, shown as " 7". Seventeen cells are expected, with the captions
// filling the flag columns.
TEST(EtherRow, TheCellsOfARow) {
  StateCaptions captions{"do", "none", "notify", "use", "IPUNIT", "receive"};
  StationEntry e = station_of(bytes_of(station(6)));
  EXPECT_EQ(row_cells(e, captions),
            (std::array<std::string, kColumns>{" 7", "", "V0", "V0", "none", "IPUNIT", "10", "60",
                                               "0.0.0.0", "1025", "0", "64", "R0", "V0", "63", "V0",
                                               "5"}));
  // Clearing the flags makes their cells a single blank. A time limit of 7 replaces the "none"
  // caption with " 7".
  e.record.time_limit = 7;
  e.record.connection_type = 0;
  e.record.first_trigger.flag = 0;
  e.record.reception_time = 0;
  std::memcpy(e.record.unit_name, "Press 1", 7);
  const auto cells = row_cells(e, captions);
  EXPECT_EQ(cells[1], "Press 1");
  EXPECT_EQ(cells[2], " ");
  EXPECT_EQ(cells[4], " 7");
  EXPECT_EQ(cells[5], " ");
  EXPECT_EQ(cells[11], " ");
  EXPECT_EQ(cells[16], " ");
}

// With no file, the 254 defaults are shown with change mode on. Answering no at close writes
// nothing; answering yes writes exactly the default file.
TEST_F(EtherFile, WithoutAFileThe254DefaultStationsAskToBeSaved) {
  ASSERT_EQ(list_.load(), ListModel::Loaded::shown);
  EXPECT_EQ(list_.line_count(), 254u);
  EXPECT_EQ(record(253).station, 254);
  EXPECT_TRUE(list_.change_mode());
  prompts_.answers = {Answer::no};
  EXPECT_TRUE(list_.close());
  EXPECT_FALSE(std::filesystem::exists(file()));
  prompts_.answers = {Answer::yes};
  list_.set_change_mode(true);
  EXPECT_TRUE(list_.close());
  EXPECT_EQ(testsupport::read_file(file()), settingsfiles::default_ether_file());
}

// Only the first three characters are compared: "2.80" is accepted, while "2.7" ends the program.
TEST_F(EtherFile, TheVersionIsItsFirstThreeCharacters) {
  const struct {
    const char* head;
    ListModel::Loaded loaded;
  } cases[] = {{"2.8", ListModel::Loaded::shown},
               {"2.80", ListModel::Loaded::shown},
               {"2.7", ListModel::Loaded::end_program}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    // A fresh list for each case keeps an earlier load from carrying over.
    ListModel list(codec_, list_setup(), session_);
    testsupport::write_file(
        file(), file_of(c.head, settingsfiles::default_ether_general(), default_stations(254)));
    EXPECT_EQ(list.load(), c.loaded);
  }
}

TEST_F(EtherFile, WholeStationsAreReadAndDefaultsNumberedByPositionFollow) {
  // The head and the general record only: 254 default stations.
  EtherGeneralRecord general = settingsfiles::default_ether_general();
  general.reception = 1;
  // Head plus general record with no stations is 192 bytes. The missing stations are filled with
  // defaults, and the load alone leaves change mode off.
  ASSERT_EQ(file_of("2.8", general, {}).size(), 192u);
  ASSERT_EQ(load(file_of("2.8", general, {})), ListModel::Loaded::shown);
  EXPECT_EQ(list_.line_count(), 254u);
  EXPECT_EQ(general_of(list_.general()).record.reception, 1);
  EXPECT_EQ(record(0).station, 1);
  EXPECT_FALSE(list_.change_mode());
  // The fixture writer's old file held station numbers 0: a row is its
  // position whatever its number.
  std::vector<EtherStationRecord> zeroed(3, EtherStationRecord{});
  zeroed[1].used = 1;
  ListModel list(codec_, list_setup(), session_);
  // The 113-byte tail is one byte short of a station, so only the three whole zeroed records are
  // read. Row 3 is then a default numbered 4.
  testsupport::write_file(file(), file_of("2.8", general, zeroed, std::string(113, 'x')));
  ASSERT_EQ(list.load(), ListModel::Loaded::shown);
  // A stored used flag appears as the row's selection.
  EXPECT_TRUE(list.selected(1));
  EXPECT_EQ(station_record(list.record(3)).station, 4);
}

// Only the first 254 of 300 stations are shown. The save keeps the file's size and every byte past
// kFileBytes, and selecting row 5 stores used = 1 there.
TEST_F(EtherFile, ALongerFileGives254StationsAndKeepsItsTailOnSave) {
  std::vector<EtherStationRecord> stations = default_stations(300);
  const std::string old = file_of("2.8", settingsfiles::default_ether_general(), stations);
  ASSERT_EQ(load(old), ListModel::Loaded::shown);
  EXPECT_EQ(list_.line_count(), 254u);
  list_.set_selected(5, true);
  ASSERT_EQ(list_.save(), 0);
  const std::string saved = testsupport::read_file(file());
  ASSERT_EQ(saved.size(), old.size());
  EXPECT_EQ(saved.substr(kFileBytes), old.substr(kFileBytes));
  EXPECT_EQ(
      station_record(std::string_view(saved).substr(kHead + kGeneral + 5 * kStation, kStation))
          .used,
      1);
}

// Kind 22 and the other pairs below name no device and are shown as V0 or R0. On save, their
// numbers are written as 0. The contact's kind 1 is kept.
TEST_F(EtherFile, PairsThatNameNoDeviceAreShownAndSavedAsV0AndR0) {
  std::vector<EtherStationRecord> stations = default_stations(254);
  stations[0].first_trigger = {1, 22, 1600};
  stations[1].notify_contact = {1, 7, 33};
  stations[2].reception_number = 2000;
  // address_word 12 matches no value of the list, yet it survives the load and save unchanged.
  stations[3].address_word = 12;  // no value of the list: kept
  EtherGeneralRecord general = settingsfiles::default_ether_general();
  general.hold = {1, 22, 5000};
  ASSERT_EQ(load(file_of("2.8", general, stations)), ListModel::Loaded::shown);
  EXPECT_EQ(station_of(list_.record(0)).once_text, "V0");
  EXPECT_EQ(station_of(list_.record(1)).contact_text, "R0");
  EXPECT_EQ(general_of(list_.general()).abort_text, "V0");
  list_.set_change_mode(true);
  ASSERT_EQ(list_.save(), 0);
  const std::string saved = testsupport::read_file(file());
  const auto at = [&](int k) {
    return station_record(
        std::string_view(saved).substr(kHead + kGeneral + k * kStation, kStation));
  };
  EXPECT_EQ(at(0).first_trigger.number, 0);
  EXPECT_EQ(at(1).notify_contact.kind, 1);
  EXPECT_EQ(at(1).notify_contact.number, 0);
  EXPECT_EQ(at(2).reception_number, 0);
  EXPECT_EQ(at(3).address_word, 12);
}

// A file with only two stations still exports 254 records under kind 13. The selection made on row
// 1 travels as that record's used flag.
TEST_F(EtherFile, TheExportHandsOverTheGeneralRecordAnd254Stations) {
  ASSERT_EQ(load(file_of("2.8", settingsfiles::default_ether_general(), default_stations(2))),
            ListModel::Loaded::shown);
  list_.set_selected(1, true);
  list_.export_csv();
  ASSERT_EQ(neighbours_.exports.size(), 1u);
  EXPECT_EQ(neighbours_.exports[0].kind, 13);
  EXPECT_EQ(neighbours_.exports[0].count, 254);
  EXPECT_EQ(neighbours_.exports[0].general, bytes_of(settingsfiles::default_ether_general()));
  EXPECT_EQ(
      station_record(std::string_view(neighbours_.exports[0].records).substr(kStation, kStation))
          .used,
      1);
}

// The receive port collides only while the reception switch (informing) is on. Another station's
// computer port collides only if that station is used and is not the one being checked. Port 0
// never collides.
TEST(EtherPorts, ACollisionNeedsAReceptionSwitchOrAnotherUsedStation) {
  EtherGeneralRecord general = settingsfiles::default_ether_general();
  general.receive_ports[0] = 5000;
  std::vector<EtherStationRecord> stations = default_stations(3);
  stations[1].used = 1;
  stations[1].pc_port = 6000;
  stations[2].pc_port = 7000;  // not used
  const struct {
    const char* name;
    bool reception;
    int port;
    std::size_t own;
    PortCollision collision;
  } cases[] = {
      {"receive port, switches off", false, 5000, 0, PortCollision::none},
      {"receive port, reception on", true, 5000, 0, PortCollision::receive_port},
      {"another used station", false, 6000, 0, PortCollision::station_port},
      {"its own port", false, 6000, 1, PortCollision::none},
      {"an unused station's port", false, 7000, 0, PortCollision::none},
      {"port 0", true, 0, 0, PortCollision::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    general.informing = c.reception ? 1 : 0;
    EXPECT_EQ(port_collision(general, stations, c.port, c.own), c.collision);
  }
}

// Cases traced through address_digit_taken: "99" with '1' at the front makes 199 and is taken;
// with '3' it makes 399 and is refused. A fully selected "255" replaced by '3' is taken.
TEST(EtherAddress, ADigitThatWouldMake256OrMoreIsDropped) {
  const struct {
    const char* text;
    int caret;
    int selection_start;
    int selection_length;
    char digit;
    bool taken;
  } cases[] = {
      {"", 0, 0, 0, '9', true},    {"2", 1, 0, 0, '5', true},   {"25", 2, 0, 0, '6', false},
      {"25", 2, 0, 0, '5', true},  {"255", 0, 0, 3, '3', true}, {"99", 0, 0, 0, '1', true},
      {"99", 0, 0, 0, '3', false}, {"25 ", 2, 0, 0, '0', true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " + " + c.digit);
    EXPECT_EQ(address_digit_taken(c.text, c.caret, c.selection_start, c.selection_length, c.digit),
              c.taken);
  }
  // Left with a selection stays put. Right moves on only from caret 3.
  EXPECT_EQ(address_arrow(true, 0, 0), AddressMove::previous);
  EXPECT_EQ(address_arrow(true, 0, 2), AddressMove::stay);
  EXPECT_EQ(address_arrow(false, 3, 0), AddressMove::next);
  EXPECT_EQ(address_arrow(false, 2, 0), AddressMove::stay);
}

}  // namespace

// The unit lists: the Ethernet station list and the data-logger list of the
// server mode, their parsers and what a start on port kind 8 makes of them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "mkwork/unit_files.h"
#include "platform/profile.h"
#include "plclink/records.h"
#include "testsupport/environment.h"
#include "units/unit_lists.h"

namespace tavro_test {
namespace {

namespace sf = settingsfiles;
namespace fs = std::filesystem;

// Builds a station record marked in use (used = 1) with the given number and address parts.
// contact_time 7 is a kept field the tests look for after parsing, and 0x55 in unused[0] is a
// marker that must come back as zero.
sf::EtherStationRecord station(int number, std::array<int, 4> ip) {
  sf::EtherStationRecord s{};
  s.used = 1;
  s.station = static_cast<std::int16_t>(number);
  for (std::size_t i = 0; i < 4; ++i) s.ip[i] = static_cast<std::int16_t>(ip[i]);
  s.contact_time = 7;
  s.unused[0] = 0x55;  // beyond what the program keeps
  return s;
}

// `count` records, the given ones in use at their index.
std::string ether_file(int count, const std::vector<std::pair<int, sf::EtherStationRecord>>& used,
                       sf::EtherGeneralRecord general = {}) {
  // Records are value-initialised, so every index not named in `used` holds a zeroed record whose
  // used field is 0; each given index must be below `count`.
  std::vector<sf::EtherStationRecord> records(static_cast<std::size_t>(count));
  for (const auto& [index, record] : used) records[static_cast<std::size_t>(index)] = record;
  return mkwork::ether_file_image(general, records);
}

// Station numbers in list order, so one comparison checks both which stations were kept and how
// they were ordered.
std::vector<int> stations_of(const tavro::EtherList& list) {
  std::vector<int> numbers;
  for (const auto& s : list.stations) numbers.push_back(s.station);
  return numbers;
}

// Only records with used == 1 are kept, wherever they sit: index 65 lies past the 64th record and
// is still read, while index 66 (used = 2) is dropped.
TEST(EtherList, KeepsTheStationsInUseInAddressOrderAndFailsOnShortFiles) {
  const auto a = station(1, {192, 168, 0, 30});
  const auto b = station(2, {10, 0, 0, 2});
  const auto c = station(3, {192, 168, 0, 4});
  auto unused = station(4, {1, 1, 1, 1});
  unused.used = 2;
  struct Case {
    const char* name;
    std::optional<std::string> file;
    int error;
    std::vector<int> stations;
  };
  const Case cases[] = {
      {"70 records, 3 in use", ether_file(70, {{2, a}, {10, b}, {65, c}, {66, unused}}), tavro::ether_error::kNone,
       {2, 3, 1}},
      // The text order: 192.168.000.004 before 192.168.000.030, and
      // 010.000.000.002 first, whatever the count.
      {"two stations are sorted too", ether_file(64, {{0, a}, {1, b}}), tavro::ether_error::kNone, {2, 1}},
      {"64 records are enough", ether_file(64, {{63, a}}), tavro::ether_error::kNone, {1}},
      {"40 records", ether_file(40, {{0, a}}), tavro::ether_error::kUnreadable, {}},
      {"no station record", ether_file(0, {}), tavro::ether_error::kUnreadable, {}},
      {"a cut general record", ether_file(0, {}).substr(0, 100), tavro::ether_error::kUnreadable, {}},
      {"a cut head", std::string("2.8"), tavro::ether_error::kUnreadable, {}},
      {"no file", std::nullopt, tavro::ether_error::kMissing, {}},
  };
  // SCOPED_TRACE adds the case name to any failure, so a failing row can be told apart inside the
  // loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tavro::EtherList list = tavro::parse_ether_list(c.file);
    EXPECT_EQ(list.error, c.error);
    EXPECT_EQ(stations_of(list), c.stations);
  }
  // The first three bytes of an Ether file are its version text; replacing them with "2.7" yields
  // kVersion, and the parser still reports the version it found.
  std::string old = ether_file(70, {{2, a}});
  old.replace(0, 3, "2.7");
  const tavro::EtherList version = tavro::parse_ether_list(old);
  EXPECT_EQ(version.error, tavro::ether_error::kVersion);
  EXPECT_EQ(version.file_version, "2.7");
}

// Checks which bytes survive parsing: the named general fields, including the last receive port
// (index 63), are kept, while the used flag and both unused areas come back as zero.
TEST(EtherList, KeepsTheGeneralSettingsAndTheStationBytesTheProgramUses) {
  sf::EtherGeneralRecord general{};
  general.retry_count = 3;
  general.receive_ports[63] = 4000;
  general.unused[0] = 0x55;
  const auto s = station(9, {127, 0, 0, 2});
  const tavro::EtherList list = tavro::parse_ether_list(ether_file(64, {{5, s}}, general));
  ASSERT_EQ(list.stations.size(), 1u);
  EXPECT_EQ(int{list.general.retry_count}, 3);
  EXPECT_EQ(int{list.general.receive_ports[63]}, 4000);
  EXPECT_EQ(int{list.general.unused[0]}, 0) << "past the kept part of the general record";
  const sf::EtherStationRecord& kept = list.stations[0];
  EXPECT_EQ(int{kept.used}, 0) << "the used flag is not kept";
  EXPECT_EQ(int{kept.contact_time}, 7);
  EXPECT_EQ(int{kept.unused[0]}, 0);
  EXPECT_EQ(tavro::ip_text(kept), "127.0.0.2");
  // ip_text gives plain dotted parts; ip_sort_text pads each part to three digits, the same form
  // as the order checked in the test above.
  EXPECT_EQ(tavro::ip_sort_text(kept), "127.000.000.002");
}

// answer_wait is ten times the unit number (unit 7 gives 70, unit 5 gives 50), so a test can tell
// which record a lookup returned.
sf::DataLoggerUnitRecord logger(int number, int used) {
  sf::DataLoggerUnitRecord u{};
  u.unit = static_cast<std::int16_t>(number);
  u.used = static_cast<std::int16_t>(used);
  u.answer_wait = static_cast<std::int16_t>(number * 10);
  return u;
}

// Patches an image's head in place: a three-byte mark at offset 0, a three-byte version at offset
// 3, and the limit as a native 16-bit value at offset 8. `file` must be at least 10 bytes long.
std::string with_head(std::string file, const char* mark, const char* version, int limit = 256) {
  std::memcpy(file.data(), mark, 3);
  std::memcpy(file.data() + 3, version, 3);
  const auto value = static_cast<std::int16_t>(limit);
  std::memcpy(file.data() + 8, &value, sizeof value);
  return file;
}

TEST(DataLoggerList, KeepsTheUnitsInUseAndTellsEachFaultApart) {
  sf::DataLoggerGeneralRecord general{};
  general.reception = 1;
  general.register_offset = 12;
  // Three records: unit 3 in use, then unit 7 twice, first unused and then in use, so lookups by
  // number must skip records that are not in use.
  const std::string good = mkwork::datalogger_file_image(general, {logger(3, 1), logger(7, 0), logger(7, 1)});
  struct Case {
    const char* name;
    std::optional<std::string> file;
    int error;
    std::size_t units;
  };
  // A cut last record is dropped without an error, leaving one unit. A wrong version is reported
  // before a wrong mark. The limit passes at 256 and fails at 257. A 19-byte head and a 300-byte
  // file are both unreadable.
  const Case cases[] = {
      {"three records, two in use", good, tavro::datalogger_error::kNone, 2},
      {"the last record cut off", good.substr(0, good.size() - 1), tavro::datalogger_error::kNone, 1},
      {"mark PLD", with_head(good, "PLD", "2.8"), tavro::datalogger_error::kMark, 0},
      {"version 2.7", with_head(good, "PLC", "2.7"), tavro::datalogger_error::kVersion, 0},
      {"mark and version wrong: the version wins", with_head(good, "PLD", "2.7"), tavro::datalogger_error::kVersion, 0},
      {"a limit of 257", with_head(good, "PLC", "2.8", 257), tavro::datalogger_error::kLimit, 0},
      {"a limit of 256", with_head(good, "PLC", "2.8", 256), tavro::datalogger_error::kNone, 2},
      {"a cut head", good.substr(0, 19), tavro::datalogger_error::kUnreadable, 0},
      {"a cut general record", good.substr(0, 300), tavro::datalogger_error::kUnreadable, 0},
      {"no file", std::nullopt, tavro::datalogger_error::kMissing, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tavro::DataLoggerList list = tavro::parse_datalogger_list(c.file);
    EXPECT_EQ(list.error, c.error);
    EXPECT_EQ(list.units.size(), c.units);
  }

  const tavro::DataLoggerList list = tavro::parse_datalogger_list(good);
  EXPECT_EQ(int{list.general.reception}, 1);
  EXPECT_EQ(int{list.general.register_offset}, 12);
  // find_datalogger_unit returns the record of the unit in use with that number; a number with no
  // kept record, such as 4, yields nothing.
  const auto seven = tavro::find_datalogger_unit(list, 7);
  ASSERT_TRUE(seven);
  EXPECT_EQ(int{seven->used}, 1) << "the unit in use, not the first record with its number";
  EXPECT_EQ(int{seven->answer_wait}, 70);
  EXPECT_FALSE(tavro::find_datalogger_unit(list, 4));
  // datalogger_unit_at indexes the kept units: index 0 is unit 3 and index 1 is unit 7. Index 2
  // (past the end) and -1 both give a 100-byte record of all zero bytes.
  EXPECT_EQ(int{tavro::datalogger_unit_at(list, 1).unit}, 7);
  const sf::DataLoggerUnitRecord beyond = tavro::datalogger_unit_at(list, 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&beyond), sizeof beyond), std::string(100, '\0'));
  EXPECT_EQ(int{tavro::datalogger_unit_at(list, -1).unit}, 0);
}

// A start on port kind 8: the list it reads, or the box that stops it.
class UnitListStartTest : public AppTest {
 public:
  // Writes the work INI text, then sets the Ethernet port code in KELM_QORCOMM.INI in the install
  // folder, so the start reads the unit lists.
  void start_on_kind_8(const std::string& ini) {
    write_work_ini(ini);
    ASSERT_TRUE(platform::profile::write_int(install_ / "KELM_QORCOMM.INI", "SOFTNAME", "TAVRO",
                                             plclink::kPortCodeEthernet17));
  }
  // The work-folder file names the start reads: W_Ether.plc for stations, and W_DLUDATA.PLC for
  // data loggers in server mode.
  void use_ether_file(const std::string& bytes) { testsupport::write_file(work("W_Ether.plc"), bytes); }
  void use_datalogger_file(const std::string& bytes) { testsupport::write_file(work("W_DLUDATA.PLC"), bytes); }
};

// Server-mode cases spoil the data-logger file; the rest spoil the station file. Every case must
// stop InitInstance, keep neither list and leave its own box as the last one shown.
TEST_F(UnitListStartTest, ABadListStopsTheStartWithItsBox) {
  struct Case {
    const char* name;
    bool server;
    std::function<void(UnitListStartTest&)> spoil;
    std::string box;
  };
  sf::DataLoggerGeneralRecord general{};
  const std::string loggers = mkwork::datalogger_file_image(general, {logger(1, 1)});
  const Case cases[] = {
      {"40 station records", false,
       [](UnitListStartTest& t) { t.use_ether_file(ether_file(40, {{0, station(1, {127, 0, 0, 2})}})); },
       "The Ethernet station file W_ETHER.PLC cannot be read."},
      {"no station file", false, [](UnitListStartTest& t) { fs::remove(t.work("W_Ether.plc")); },
       "The Ethernet station file W_ETHER.PLC was not found."},
      {"a data-logger file marked PLD", true,
       [&](UnitListStartTest& t) { t.use_datalogger_file(with_head(loggers, "PLD", "2.8")); },
       "The data-logger file W_DLUDATA.PLC cannot be read."},
      {"a data-logger file of version 2.7", true,
       [&](UnitListStartTest& t) { t.use_datalogger_file(with_head(loggers, "PLC", "2.7")); },
       "Version information is erroneous.\nProgram Version2.8\nFile Version2.7"},
      {"a data-logger file above the limit", true,
       [&](UnitListStartTest& t) { t.use_datalogger_file(with_head(loggers, "PLC", "2.8", 300)); },
       "W_DLUDATA.PLC lists more data loggers than allowed (256)."},
      {"no data-logger file", true, [](UnitListStartTest& t) { fs::remove(t.work("W_DLUDATA.PLC")); },
       "The data-logger file W_DLUDATA.PLC was not found."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Calling SetUp and TearDown around each case gives every case a fresh fixture with its own
    // work folder and box record.
    SetUp();
    start_on_kind_8(c.server ? "[SERVER]\r\nSERVERMODE=1\r\n" : "");
    c.spoil(*this);
    tavro::CTavroApp& app = make_app();
    EXPECT_FALSE(app.InitInstance());
    EXPECT_FALSE(app.ether_list);
    EXPECT_FALSE(app.datalogger_list);
    app.ExitInstance();
    // The app is released after ExitInstance; the boxes it showed stay recorded in env_ and are
    // checked afterwards.
    app_.reset();
    ASSERT_FALSE(env_.boxes.empty());
    EXPECT_EQ(env_.boxes.back().text, c.box);
    TearDown();
  }
}

TEST_F(UnitListStartTest, TheStationListsSwitchesTurnTheAlarmModeOn) {
  start_on_kind_8("");
  sf::EtherGeneralRecord general{};
  general.informing = 1;
  use_ether_file(ether_file(64, {{0, station(1, {127, 0, 0, 3})}, {1, station(2, {127, 0, 0, 2})}}, general));
  tavro::CTavroApp& app = make_app();
  ASSERT_TRUE(app.InitInstance()) << (env_.boxes.empty() ? "" : env_.boxes[0].text);
  ASSERT_TRUE(app.ether_list);
  EXPECT_EQ(stations_of(*app.ether_list), (std::vector<int>{2, 1}));
  EXPECT_EQ(app.settings.alarm_mode, 1);
  EXPECT_FALSE(app.datalogger_list);
}

TEST_F(UnitListStartTest, InServerModeTheDataLoggerListChoosesTheUnitKindWord) {
  for (const int flag : {0, 1}) {
    SCOPED_TRACE(flag);
    SetUp();
    start_on_kind_8("[SERVER]\r\nSERVERMODE=1\r\n");
    sf::DataLoggerGeneralRecord general{};
    general.flag = static_cast<std::uint8_t>(flag);
    general.reception = 1;
    use_datalogger_file(mkwork::datalogger_file_image(general, {logger(5, 1)}));
    tavro::CTavroApp& app = make_app();
    ASSERT_TRUE(app.InitInstance()) << (env_.boxes.empty() ? "" : env_.boxes[0].text);
    // The general record's flag picks the unit kind word: 0 gives 3 and 1 gives 2. With reception
    // set, alarm mode is 1 for both flags.
    EXPECT_EQ(app.MainTask.unit_kind, flag == 0 ? 3 : 2);
    EXPECT_EQ(app.settings.alarm_mode, 1);
    sf::DataLoggerUnitRecord unit{};
    EXPECT_TRUE(app.FindDataloggerUnit(5, unit));
    EXPECT_EQ(int{unit.answer_wait}, 50);
    // The list holds only unit 5, so index 1 lies past the end and yields a zeroed record.
    EXPECT_EQ(int{app.GetDataloggerUnit(1).unit}, 0);
    app.ExitInstance();
    app_.reset();
    TearDown();
  }
}

}  // namespace
}  // namespace tavro_test

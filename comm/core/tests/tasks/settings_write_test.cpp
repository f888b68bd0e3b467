// Writing settings back: what is written reads back unchanged, values out
// of range are corrected in the caller's record first, and failures are
// reported.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "plclink/plclink.h"
#include "plclink_fixture.h"
#include "platform/profile.h"
#include "record_text.h"
#include "tasks/settings_reader.h"
#include "testsupport/environment.h"

namespace {

using namespace plclink;
using plclink_test::describe;
using plclink_test::SettingsTest;

// Clears the whole area and copies at most size - 1 characters, so the last byte stays 0 and a
// text that is too long is cut short rather than written past the field. For example, size 4 and
// "ATZ\r" leave "ATZ" and a terminator.
void set_text(char* area, std::size_t size, const char* text) {
  std::memset(area, 0, size);
  std::strncpy(area, text, size - 1);
}
// Uses sizeof on the field itself, so it gives the right size only for char array fields; for a
// pointer it would give the size of the pointer.
#define SET_TEXT(field, text) set_text(field, sizeof field, text)

// One round-trip case: a label for failure messages, a filler that sets one port kind's fields,
// and the '|'-separated field names that describe() compares.
struct RoundTrip {
  const char* what;
  std::function<void(OpenRecord&)> fill;
  const char* fields;  // the fields that must read back as written
};

// Each row starts from an empty settings file, is written under the name "TAVRO" and is read into
// a second, fresh record. Only the fields the row lists are compared, because other fields of the
// read record may hold whatever the reader fills in.
TEST_F(SettingsTest, WrittenSettingsReadBackUnchanged) {
  const RoundTrip rows[] = {
      {"serial port",
       [](OpenRecord& r) {
         r.port_kind = kPortSerial; r.port_number = 1; r.line_word1 = 8; r.line_word2 = 7;
         r.line_word3 = 3; r.line_word4 = 2; r.timeout = 60; r.auto_entry = 0;
         r.route_kind = kRouteRouted; r.routing_route = 2; r.routing_unit = 9; r.dest_route = 1;
         r.dest_unit = 64;
       },
       "kind|port|w1|w2|w3|w4|timeout|auto|route|r_route|r_unit|d_route|d_unit"},
      {"point-of-sale serial port",
       [](OpenRecord& r) {
         // The loop sets tool code 1 before it calls the filler, so this 104 replaces it, and the
         // read-back uses 104 as well.
         r.tool_code = 104; r.port_kind = kPortSerial; r.port_number = 1; r.line_word1 = 7;
         r.line_word2 = 8; r.line_word3 = 1; r.line_word4 = 1; r.timeout = 33;
       },
       "kind|port|w1|w2|w3|w4|timeout"},
      {"modem",
       [](OpenRecord& r) {
         r.port_kind = kPortModem; r.port_number = 1; r.line_word1 = 7; r.line_word2 = 7;
         r.line_word3 = 2; r.line_word4 = 2; r.dial_mode = 2; r.timeout = 60;
         r.modem_timeout = 180; SET_TEXT(r.text1, "ATZ"); SET_TEXT(r.dial_prefix, "ATX3");
       },
       "kind|port|w1|w2|w3|w4|dial_mode|timeout|modem_timeout|text1|prefix"},
      {"network-H board",
       [](OpenRecord& r) {
         // The second and fourth line words are left at 0 and are not in this row's field list, so
         // only the fields set here must survive.
         r.port_kind = kPortBoardH; r.port_number = 2; r.line_word1 = 42; r.line_word3 = 15;
         r.timeout = 1;
       },
       "kind|port|w1|w3|timeout"},
      {"P board",
       [](OpenRecord& r) {
         r.port_kind = kPortBoardP; r.port_number = 3; r.line_word1 = 0; r.line_word3 = 0;
         r.timeout = 9;
       },
       "kind|port|w1|w3|timeout"},
      {"Ethernet",
       [](OpenRecord& r) {
         r.port_kind = kPortEthernet17; r.ether_thread = 1; r.thread_count = 24;
         SET_TEXT(r.text2, "Line 7"); r.ip_auto = 0; SET_TEXT(r.text1, "192.168.1.10");
         // The upper ends, 65535 for the second line word and 32767 for the unit word, must read
         // back unchanged; only values outside the range are corrected, as the next test shows.
         r.line_word2 = 65535; r.port_number = 1; SET_TEXT(r.unit_name, "192.168.1.20");
         r.unit_word = 32767; r.line_word3 = 64; r.line_word4 = 2; r.use_qornet = 1;
         r.timeout = 999; r.connect_time = 1; r.route_kind = kRouteRouted2; r.routing_route = 0;
         r.dest_route = 3; r.dest_unit = 5;
       },
       "kind|thread|text2|ip_auto|text1|w2|port|unit_name|unit_word|w3|w4|use_qornet|timeout|"
       "contime|route|r_route|d_route|d_unit"},
      {"USB",
       [](OpenRecord& r) { r.port_kind = kPortUsb; r.port_number = 84; r.timeout = 2; },
       "kind|port|timeout"},
  };
  for (const RoundTrip& row : rows) {
    // Starting each row from an empty file keeps one row's sections from being read back in the
    // next row.
    write_settings("");
    OpenRecord written{};
    written.tool_code = 1;
    row.fill(written);
    ASSERT_EQ(QorFileWrite(&written, "TAVRO"), 0) << row.what;
    // Unary + promotes the field to int, so the comparison and any failure message show a number
    // rather than a character.
    EXPECT_EQ(+written.result, 0);

    OpenRecord read{};
    read.tool_code = written.tool_code;
    ASSERT_EQ(QorFileOpen(&read, "TAVRO"), 0) << row.what;
    // Both sides go through describe(), and the written side is the record after the write, so any
    // correction the writer made to it counts as what was written.
    EXPECT_EQ(describe(read, row.fields), describe(written, row.fields)) << row.what;
  }
}

// Each writer call is checked on the caller's record after it returns: every out-of-range field
// has been set to an allowed value before anything is saved.
TEST_F(SettingsTest, WritersCorrectValuesOutOfRangeInTheRecord) {
  write_settings("");
  OpenRecord ether{};
  ether.tool_code = 1;
  ether.port_kind = kPortEthernet;
  ether.line_word2 = 80;  // a port below 1025 means any port
  ether.port_number = 65;
  ether.unit_word = -4;
  ether.line_word3 = 0;
  ether.line_word4 = 3;
  ether.ip_auto = 5;
  ether.timeout = 1000;
  ether.connect_time = 181;
  SET_TEXT(ether.unit_name, "10.0.0.2");
  ASSERT_EQ(QorFileWrite(&ether, "TAVRO"), 0);
  const char* const fields = "w2|port|unit_word|w3|w4|ip_auto|timeout|contime";
  // Traced: 80 becomes 0, port 65 becomes 64, unit word -4 becomes 1025, line words 0 and 3 both
  // become 1, ip_auto 5 becomes 1, timeout 1000 becomes 15 and connect time 181 becomes 60.
  EXPECT_EQ(describe(ether, fields),
            "w2=0|port=64|unit_word=1025|w3=1|w4=1|ip_auto=1|timeout=15|contime=60");
  // The saved value is the corrected 0, not 80. read_value yields two levels, so both are checked
  // before the inner value is compared.
  auto stored = platform::profile::read_value(settings_file(), "IPUNIT_TAVRO", "COMP_PORT");
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ(**stored, "0");

  OpenRecord serial{};
  serial.tool_code = 1;
  serial.port_kind = kPortSerial;
  serial.port_number = 16;
  serial.line_word1 = 9;
  serial.line_word2 = 6;
  serial.line_word3 = 4;
  serial.line_word4 = 0;  // stop bits are 1 or 2, as the reader takes them
  serial.timeout = 0;
  serial.auto_entry = 16;
  ASSERT_EQ(QorFileWrite(&serial, "TAVRO"), 0);
  // Port 16 becomes 1, line words 9, 6, 4 and 0 become 3, 8, 1 and 1, timeout 0 becomes 5, and
  // auto entry 16 becomes 15.
  EXPECT_EQ(describe(serial, "port|w1|w2|w3|w4|timeout|auto"),
            "port=1|w1=3|w2=8|w3=1|w4=1|timeout=5|auto=15");
  // The port code under SOFTNAME is written from the corrected record.
  EXPECT_EQ(platform::profile::get_int(settings_file(), "SOFTNAME", "TAVRO", 0), 101);

  OpenRecord modem{};
  modem.tool_code = 1;
  modem.port_kind = kPortModemNoDial;
  modem.port_number = 2;
  modem.line_word3 = 3;
  modem.line_word4 = 0;
  modem.dial_mode = 3;
  modem.timeout = 61;
  modem.modem_timeout = 181;  // the reader's fallback, 60, not another one
  ASSERT_EQ(QorFileWrite(&modem, "TAVRO"), 0);
  // Dial mode 3 becomes 1 and timeout 61 becomes 5. The second and first line words were not set,
  // so they are not compared.
  EXPECT_EQ(describe(modem, "w3|w4|dial_mode|timeout|modem_timeout"),
            "w3=1|w4=1|dial_mode=1|timeout=5|modem_timeout=60");
  EXPECT_EQ(platform::profile::get_int(settings_file(), "SOFTNAME", "TAVRO", 0), 502);
}

TEST_F(SettingsTest, PortKindsWithoutSectionsOfTheirOwn) {
  // Kind 4 is saved as a serial port.
  write_settings("");
  OpenRecord unused{};
  unused.port_kind = kPortUnused;
  unused.port_number = 2;
  ASSERT_EQ(QorFileWrite(&unused, "TAVRO"), 0);
  // The writer changes the caller's record, not only the file: the unused kind is now the serial
  // kind.
  EXPECT_EQ(+unused.port_kind, kPortSerial);
  EXPECT_EQ(platform::profile::get_int(settings_file(), "SOFTNAME", "TAVRO", 0), 102);

  // A server-mode record is saved as "no port" and touches no port's settings.
  write_settings("[COM1]\nRATE=6\n");
  OpenRecord server{};
  server.port_kind = kPortEthernetServer;
  server.port_number = 64;
  server.line_word2 = 6000;
  ASSERT_EQ(QorFileWrite(&server, "TAVRO"), 0);
  EXPECT_EQ(platform::profile::get_int(settings_file(), "SOFTNAME", "TAVRO", -1), 0);
  // The whole file is compared: the untouched section keeps its place and value, the SOFTNAME
  // section is appended after it, and every line now ends in CRLF.
  EXPECT_EQ(read_settings(), "[COM1]\r\nRATE=6\r\n[SOFTNAME]\r\nTAVRO=0\r\n");
  // The server record's own fields are left exactly as the caller set them.
  EXPECT_EQ(describe(server, "kind|port|w2"), "kind=9|port=64|w2=6000");

  // Kind 0 writes nothing and leaves the record without a port.
  OpenRecord none{};
  none.port_kind = kPortModem;
  // This writer takes the port kind as an argument instead of reading it from the record, so
  // kPortNone overrides the record's modem kind.
  ASSERT_EQ(QorIniParamWrite2(&none, kPortNone, "TAVRO"), 0);
  EXPECT_EQ(+none.port_kind, kPortNone);
}

// QorFileWrite02 saves the port's settings (COM4 gets RATE=0) but does not rewrite the SOFTNAME
// entry, which stays 15.
TEST_F(SettingsTest, FileWrite02LeavesThePortCodeAlone) {
  write_settings("[SOFTNAME]\nTAVRO=15\n");
  OpenRecord record{};
  record.port_kind = kPortSerial;
  record.port_number = 4;
  ASSERT_EQ(QorFileWrite02(&record, "TAVRO"), 0);
  EXPECT_EQ(platform::profile::get_int(settings_file(), "SOFTNAME", "TAVRO", 0), 15);
  // A default of -1 tells a missing key apart from a stored 0.
  EXPECT_EQ(platform::profile::get_int(settings_file(), "COM4", "RATE", -1), 0);
}

TEST_F(SettingsTest, FoundOwnAddressIsStoredAndKept) {
  // The file has a unit address but no COMP_IP key, so the open has to find the program's own
  // address.
  write_settings("[SOFTNAME]\nTAVRO=15\n[IPUNIT_TAVRO]\nPLC_IP=10.0.0.2\n");
  OpenRecord record{};
  record.tool_code = 1;
  ASSERT_EQ(QorFileOpen(&record, "TAVRO"), 0);
  const std::string own = record.text1;
  // The address the open put into text1 must be the one the environment reports for this machine.
  EXPECT_EQ(own, own_address_text());
  ASSERT_EQ(QorFileWrite(&record, "TAVRO"), 0);
  auto stored = platform::profile::read_value(settings_file(), "IPUNIT_TAVRO", "COMP_IP");
  ASSERT_TRUE(stored && *stored);
  // Writing the same record back stores that found address under COMP_IP, so later opens read it
  // from the file.
  EXPECT_EQ(**stored, own);
}

// QorFileDirectWrite and QorFileDirectRead form a pair: what the first writes, the second must
// read back, and it writes only what that reader reads.
TEST_F(SettingsTest, OlderWriterKeepsWhatTheOlderReaderReads) {
  write_settings("[POS_COM]\nTIMEOUT=7\n");
  OpenRecord record{};
  record.tool_code = 4;
  record.port_kind = kPortSerial;
  record.port_number = 2;
  record.line_word1 = 6;
  record.timeout = 12;
  ASSERT_EQ(QorFileDirectWrite(&record, kPortSerial), 0);
  OpenRecord read{};
  read.tool_code = 4;
  // Only the first line word and the timeout are checked, since those are what this reader
  // returns.
  ASSERT_EQ(QorFileDirectRead(&read, 102), 0);
  EXPECT_EQ(describe(read, "w1|timeout"), "w1=6|timeout=12");

  OpenRecord ether{};
  ether.tool_code = 1;
  ether.port_kind = kPortEthernet;
  ether.thread_count = 30;
  ether.ether_thread = 1;
  ether.route_kind = kRouteRouted;
  SET_TEXT(ether.unit_name, "10.0.0.4");
  ASSERT_EQ(QorFileDirectWrite(&ether, kPortEthernet), 0);
  EXPECT_EQ(platform::profile::get_string(settings_file(), "IPUNIT_TAVRO", "PLC_IP", ""),
            "10.0.0.4");
  // The outer level of read_value's result must be present (the file could be read) while the
  // inner value is absent, because the older writer never writes THREAD.
  EXPECT_FALSE(platform::profile::read_value(settings_file(), "IPUNIT_TAVRO", "THREAD")->has_value());
  EXPECT_FALSE(platform::profile::has_section(settings_file(), "THROUGH_ETHERNET_"));

  OpenRecord parity{};
  parity.port_kind = kPortSerial;
  parity.port_number = 3;
  parity.line_word3 = 3;  // beyond what the older reader takes
  ASSERT_EQ(QorFileDirectWrite(&parity, kPortSerial), 0);
  // The writer corrects the third line word in the caller's record to 1, a value this reader
  // accepts.
  EXPECT_EQ(+parity.line_word3, 1);
}

TEST_F(SettingsTest, NetworkTypeGoesIntoTheNamedFile) {
  const std::filesystem::path other = install_dir_ / "network.ini";
  OpenRecord record{};
  // The type goes into the named file and also into the record's port kind.
  ASSERT_EQ(QorWriteNetworkType(&record, "TAVRO", other.c_str(), 17), 0);
  EXPECT_EQ(+record.port_kind, 17);
  EXPECT_EQ(platform::profile::get_int(other, "SOFTNAME", "TAVRO", 0), 17);
  const std::filesystem::path nowhere = install_dir_ / "missing" / "network.ini";
  // The folder does not exist, so the write fails. The code is returned and also left in result,
  // and port_kind keeps its earlier 17.
  EXPECT_EQ(QorWriteNetworkType(&record, "TAVRO", nowhere.c_str(), 15), kErrSettingsFile);
  EXPECT_EQ(+record.result, kErrSettingsFile);
  EXPECT_EQ(+record.port_kind, 17);
}

TEST_F(SettingsTest, WritesThatFailAreReported) {
  // Making the settings path a directory makes every writer fail to save; the check on "keep"
  // shows that no writer removes it while failing.
  std::filesystem::create_directories(settings_file() / "keep");
  OpenRecord record{};
  record.port_kind = kPortSerial;
  record.port_number = 1;
  EXPECT_EQ(QorFileWrite(&record, "TAVRO"), kErrSettingsFile);
  EXPECT_EQ(+record.result, kErrSettingsFile);
  EXPECT_EQ(QorFileWrite02(&record, "TAVRO"), kErrSettingsFile);
  EXPECT_EQ(QorIniParamWrite2(&record, kPortSerial, "TAVRO"), kErrSettingsFile);
  EXPECT_EQ(QorFileDirectWrite(&record, kPortSerial), kErrSettingsFile);
  EXPECT_TRUE(std::filesystem::exists(settings_file() / "keep"));

  // Texts that would add lines of their own to the file are refused.
  std::filesystem::remove_all(settings_file());
  write_settings("");
  OpenRecord modem{};
  modem.port_kind = kPortModem;
  modem.port_number = 1;
  // The text holds CRLF followed by a section header, which would start a section of its own in
  // the file.
  SET_TEXT(modem.text1, "ATZ\r\n[SOFTNAME]");
  EXPECT_EQ(QorFileWrite(&modem, "TAVRO"), kErrSettingsFile);
  // Nothing is written for the refused command, not even a cut-down version of it.
  EXPECT_FALSE(platform::profile::read_value(settings_file(), "MODEM1", "ATINIT")->has_value());
}

TEST_F(SettingsTest, ASaveThatFailsChangesNothing) {
  // The modem's initial command is refused after its port code and rate
  // would have been written: the save is one update, so none of it is.
  write_settings("[SOFTNAME]\nTAVRO=101\n[MODEM2]\nRATE=3\n");
  // A byte-for-byte snapshot, so even a reordering or a change of line ends would count as a
  // change.
  const std::string before = testsupport::read_file(settings_file());
  OpenRecord modem{};
  modem.port_kind = kPortModem;
  modem.port_number = 2;
  modem.line_word1 = 5;
  // A lone LF is refused as well as CRLF.
  SET_TEXT(modem.text1, "ATZ\nX");
  EXPECT_EQ(QorFileWrite(&modem, "TAVRO"), kErrSettingsFile);
  EXPECT_EQ(testsupport::read_file(settings_file()), before);
}

}  // namespace

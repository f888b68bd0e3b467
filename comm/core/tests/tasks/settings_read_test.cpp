// Reading a port's settings from the settings file into an OpenRecord:
// every section with its defaults, ranges and fallbacks, the per-program
// sections and the common [IPUNIT] section, port codes, the older reader,
// and files that cannot be read.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "plclink/plclink.h"
#include "plclink_fixture.h"
#include "record_text.h"
#include "tasks/settings_reader.h"
#include "testsupport/environment.h"

namespace {

using namespace plclink;
using plclink_test::describe;
using plclink_test::names_of;
using plclink_test::SettingsTest;

// full calls QorIniParamRead2 with the program key; legacy calls QorFileDirectRead, which takes
// only the port code and the record's tool code.
enum class Reader { full, legacy };

// One read: the settings text, the port code, the tool code set in the record, and the fields
// expected.
struct ReadCase {
  const char* what;
  std::string settings;
  int code;
  int tool_code;
  std::string expected;  // "field=value|..."
  Reader reader = Reader::full;
};

// Reads with program key TAVRO (the full reader) or by tool (the older one).
OpenRecord read_case(const ReadCase& row) {
  OpenRecord record{};
  record.tool_code = static_cast<std::int16_t>(row.tool_code);
  // The program key is fixed at TAVRO, so the full reader looks for sections such as
  // [AUTOSET_TAVRO] and [IPUNIT_TAVRO].
  const int result = row.reader == Reader::full ? QorIniParamRead2(&record, row.code, "TAVRO")
                                                : QorFileDirectRead(&record, row.code);
  // Every row must read without error, both in the return value and in record.result.
  EXPECT_EQ(result, 0) << row.what;
  EXPECT_EQ(+record.result, 0) << row.what;
  return record;
}

// What port code 103 reads with no settings: serial kind 1 on COM3 with these values.
const char* const kSerialDefaults = "kind=1|port=3|w1=3|w2=8|w3=1|w4=1|timeout=5|auto=15|pause=20";

// Codes 103 and 3 both read COM3, and codes 503 and 8 read modem port 3. Values out of range, text
// and empty values fall back to defaults one field at a time. A number followed by text keeps the
// number ("7 seconds" gives 7), and a number too big gives the default. A modem's PLC time-out
// defaults to 10, but an out-of-range one becomes 5, and ATOTHERS is cut to 11 characters.
TEST_F(SettingsTest, SerialAndModemSettingsTakeDefaultsAndRanges) {
  // The program's [AUTOSET_TAVRO] entry wins; when it is missing or -1, [AUTOSET] supplies it. A
  // serial route is read only when TARGETPORTNO is not 0, and with DESTROUTNO 0 the destination
  // unit reads -1 whatever is written. Tool 4 reads [POS_COM2] instead of [COM2], ignores DATA,
  // takes no pause or auto entry, and allows rates up to 7, with 4 as the fallback.
  const ReadCase rows[] = {
      {"empty file", "", 103, 1, kSerialDefaults},
      {"short code", "", 3, 1, kSerialDefaults},
      {"values in range",
       "[COM3]\nRATE=0\nDATA=7\nPARITY=3\nSTOP=2\nTIMEOUT=60\n[AUTOSET_TAVRO]\nAUTOENTRY=4\n"
       "[INTERVAL]\nITRTIME=0\n",
       103, 1, "kind=1|port=3|w1=0|w2=7|w3=3|w4=2|timeout=60|auto=4|pause=0"},
      {"garbage and values out of range",
       "[COM3]\nRATE=abc\nDATA=9\nPARITY=-1\nSTOP=0\nTIMEOUT=61\n[AUTOSET_TAVRO]\nAUTOENTRY=99\n"
       "[INTERVAL]\nITRTIME=-3\n",
       103, 1, kSerialDefaults},
      {"empty values and numbers that overflow",
       "[COM3]\nRATE=\nDATA=99999999999999999999\nTIMEOUT= 7 seconds\n", 103, 1,
       "w1=3|w2=8|timeout=7"},
      {"auto entry from the common section", "[AUTOSET]\nAUTOENTRY=7\n", 103, 1, "auto=7"},
      {"auto entry not set for the program",
       "[AUTOSET_TAVRO]\nAUTOENTRY=-1\n[AUTOSET]\nAUTOENTRY=9\n", 103, 1, "auto=9"},
      {"route through a serial port",
       "[THROUGH_RS232C_TAVRO]\nTARGETPORTNO=32768\nROUTINGROUTNO=2\nROUTINGUNITNO=5\n"
       "DESTROUTNO=0\nDESTUNITNO=7\n",
       103, 1, "route=32768|r_route=2|r_unit=5|d_route=0|d_unit=-1"},
      {"no route: the route numbers are not read",
       "[THROUGH_RS232C_TAVRO]\nTARGETPORTNO=0\nROUTINGROUTNO=2\n", 103, 1, "route=0|r_route=0"},
      {"point-of-sale tool reads its own section and no pause",
       "[POS_COM2]\nRATE=7\nTIMEOUT=9\nDATA=7\n[COM2]\nRATE=1\n[INTERVAL]\nITRTIME=50\n", 2, 4,
       "kind=1|port=2|w1=7|w2=8|w3=1|w4=1|auto=0|timeout=9|pause=0"},
      {"point-of-sale rate out of range", "[POS_COM2]\nRATE=8\n", 102, 4, "w1=4|timeout=5"},
      {"modem defaults", "", 503, 1,
       "kind=6|port=3|w1=3|w2=8|w3=1|w4=1|dial_mode=1|timeout=10|modem_timeout=60|text1=|"
       "text2=|prefix=AT|rts=1"},
      {"short modem code", "", 8, 1, "kind=6|port=3"},
      {"modem values",
       "[MODEM3]\nRATE=7\nPARITY=2\nDIALMODE=2\nPLCOUT=60\nMODEMOUT=180\nATINIT=ATZ\nATEND=ATH0\n"
       "ATOTHERS=ATX3\nRTSCTL=0\n",
       503, 1,
       "w1=7|w3=2|dial_mode=2|timeout=60|modem_timeout=180|text1=ATZ|text2=ATH0|prefix=ATX3|"
       "rts=0"},
      {"modem values out of range",
       "[MODEM3]\nRATE=8\nPARITY=3\nSTOP=3\nDIALMODE=3\nPLCOUT=0\nMODEMOUT=181\n"
       "ATOTHERS=ATDTLONGERTHANTWELVE\n",
       503, 1, "w1=3|w3=1|w4=1|dial_mode=1|timeout=5|modem_timeout=60|prefix=ATDTLONGERT"},
  };
  // Each row rewrites the settings file before reading, so no row sees another row's sections.
  for (const ReadCase& row : rows) {
    write_settings(row.settings);
    const OpenRecord record = read_case(row);
    // names_of takes the field names from the expected text, so describe prints just those fields
    // for comparison.
    EXPECT_EQ(describe(record, names_of(row.expected)), row.expected) << row.what;
  }
}

// Codes 11 and 12 read [H0] as network-H ports 2 and 1, and code 14 reads [P0] as P board 0.
// Out-of-range H values take the defaults 8, 10 and 5, while out-of-range P values give 0. Code 20
// is USB port 84, code 0 is no port, and codes such as 16, 18, 19, 116 and -5 read as COM1.
TEST_F(SettingsTest, BoardEthernetAndUsbSettingsTakeDefaultsAndRanges) {
  // Ethernet code 15 gives kind 5, and code 17 gives kind 8. PLC_PORT 98304 keeps the low 16 bits
  // 0x8000, which is -32768 as a signed number, so the default 1025 stays; 65537 keeps 1. [IPUNIT]
  // is read when the program has no section of its own. A section of its own that has an address
  // or a title is kept without values from [IPUNIT]. THREAD sets the thread flag and count, and
  // tool code 0 without THREAD asks for 16.
  const ReadCase rows[] = {
      {"network-H board of the port code", "", 12, 1, "kind=2|port=1|w1=8|w3=10|timeout=5"},
      {"network-H board values out of range", "[H0]\nBNO=7\nADDR=43\nINTNO=16\nTIMEOUT=0\n", 12,
       1, "kind=2|port=1|w1=8|w3=10|timeout=5"},
      {"network-H board values", "[H0]\nBNO=2\nADDR=42\nINTNO=0\n", 11, 1,
       "kind=2|port=2|w1=42|w3=0"},
      {"P board out of range gives 0", "[P0]\nBNO=7\nADDR=43\nINTNO=16\nTIMEOUT=0\n", 14, 1,
       "kind=3|port=0|w1=0|w3=0|timeout=5"},
      {"P board defaults", "", 14, 1, "kind=3|port=0|w1=8|w3=10|timeout=5"},
      {"USB", "[USB-DV]\nTIMEOUT=30\n", 20, 1, "kind=10|port=84|timeout=30"},
      {"no port", "[INTERVAL]\nITRTIME=30\n", 0, 1,
       "kind=0|w1=4|w2=8|w3=1|w4=1|timeout=5|pause=30"},
      {"unknown codes read as COM1", "", 16, 1, "kind=1|port=1"},
      {"unknown codes read as COM1", "", 18, 1, "kind=1|port=1"},
      {"unknown codes read as COM1", "", 19, 1, "kind=1|port=1"},
      {"unknown codes read as COM1", "", 116, 1, "kind=1|port=1"},
      {"unknown codes read as COM1", "", -5, 1, "kind=1|port=1"},
      {"Ethernet defaults", "[IPUNIT]\nIPAUTO=0\n", 15, 1,
       "kind=5|text2=Default|ip_auto=0|text1=Default|w2=0|port=64|unit_name=0.0.0.0|"
       "unit_word=1025|w3=1|w4=1|use_qornet=0|timeout=15|contime=60|thread=0|route=0"},
      {"Ethernet code 17", "[IPUNIT]\nIPAUTO=0\n", 17, 1, "kind=8|ip_auto=0"},
      {"Ethernet values",
       "[IPUNIT_TAVRO]\nET_SETTING_TITLE=Line 2\nPLC_IP=10.0.0.2\nIPAUTO=0\nCOMP_IP=10.0.0.1\n"
       "COMP_PORT=5000\nCOMP_STATION=3\nPLC_PORT=9094\nPLC_STATION=64\nHEADER=2\nUSE_QORNET=1\n"
       "IPUNIT_TIMEOUT=999\nCONTIME=180\n",
       15, 1,
       "text2=Line 2|unit_name=10.0.0.2|text1=10.0.0.1|w2=5000|port=3|unit_word=9094|w3=64|"
       "w4=2|use_qornet=1|timeout=999|contime=180"},
      {"Ethernet values out of range",
       "[IPUNIT_TAVRO]\nPLC_IP=10.0.0.2\nIPAUTO=2\nCOMP_IP=10.0.0.1\nCOMP_PORT=80\n"
       "COMP_STATION=0\nPLC_PORT=40000\nPLC_STATION=65\nHEADER=3\nUSE_QORNET=2\n"
       "IPUNIT_TIMEOUT=1000\nCONTIME=0\n",
       15, 1,
       "ip_auto=1|text1=10.0.0.1|w2=0|port=64|unit_word=1025|w3=1|w4=1|use_qornet=0|"
       "timeout=15|contime=60"},
      // The unit port is the low 16 bits of the number, taken as signed.
      {"unit port wrapping to a port", "[IPUNIT_TAVRO]\nPLC_IP=x\nPLC_PORT=65537\n", 15, 1,
       "unit_word=1"},
      {"unit port wrapping below 0", "[IPUNIT_TAVRO]\nPLC_IP=x\nPLC_PORT=98304\n", 15, 1,
       "unit_word=1025"},
      {"computer port beyond the port range", "[IPUNIT_TAVRO]\nPLC_IP=x\nCOMP_PORT=70000\n", 15,
       1, "w2=0"},
      {"program without its own section uses [IPUNIT]",
       "[IPUNIT]\nET_SETTING_TITLE=Common\nPLC_IP=10.0.0.9\nPLC_PORT=8000\nIPAUTO=0\n", 15, 1,
       "text2=Common|unit_name=10.0.0.9|unit_word=8000|ip_auto=0"},
      {"own section with an address keeps it",
       "[IPUNIT_TAVRO]\nPLC_IP=10.0.0.3\nIPAUTO=0\n[IPUNIT]\nPLC_IP=10.0.0.9\nPLC_PORT=8000\n",
       15, 1, "text2=Default|unit_name=10.0.0.3|unit_word=1025"},
      {"own section with a title keeps it",
       "[IPUNIT_TAVRO]\nET_SETTING_TITLE=Mine\nIPAUTO=0\n[IPUNIT]\nPLC_IP=10.0.0.9\n", 15, 1,
       "text2=Mine|unit_name=0.0.0.0"},
      {"own-thread tool without THREAD wants 16 managers", "[IPUNIT_TAVRO]\nPLC_IP=a\n", 15, 0,
       "thread_flag=1|thread=16"},
      {"THREAD makes a sharing tool want its own manager",
       "[IPUNIT_TAVRO]\nPLC_IP=a\nTHREAD=20\n", 15, 1, "thread_flag=1|thread=20"},
      {"route through Ethernet",
       "[IPUNIT_TAVRO]\nIPAUTO=0\n[THROUGH_ETHERNET_TAVRO]\nTARGETPORTNO=32769\nROUTINGROUTNO=1\n"
       "ROUTINGUNITNO=64\nDESTROUTNO=3\nDESTUNITNO=2\n",
       15, 1, "route=32769|r_route=1|r_unit=64|d_route=3|d_unit=2"},
  };
  for (const ReadCase& row : rows) {
    write_settings(row.settings);
    const OpenRecord record = read_case(row);
    EXPECT_EQ(describe(record, names_of(row.expected)), row.expected) << row.what;
  }
}

// The older reader picks the Ethernet section by tool code: tool 1 reads [IPUNIT_TAVRO], 100 reads
// [IPUNIT_KodraSefir], 6 reads [IPUNIT_QORNETH], and tools 7 and 2 read [IPUNIT]. It leaves THREAD
// and routes unread, and an [AUTOSET_] entry of 3 leaves the default 15. Serial parity runs 0 to 2
// and modem parity 0 to 3, and the modem init string differs. A point-of-sale time-out comes from
// [POS_COM2] before [POS_COM].
TEST_F(SettingsTest, OlderReaderNamesEthernetSectionsByToolAndReadsNoRoutes) {
  const ReadCase rows[] = {
      {"tool 1", "[IPUNIT_TAVRO]\nPLC_IP=10.0.0.1\nIPAUTO=0\nTHREAD=20\n"
                 "[THROUGH_ETHERNET_]\nTARGETPORTNO=32768\n",
       15, 1, "unit_name=10.0.0.1|thread=0|thread_flag=0|route=0", Reader::legacy},
      {"tool 0", "[IPUNIT_KodraSefir]\nPLC_IP=10.0.0.2\nIPAUTO=0\n", 15, 100,
       "unit_name=10.0.0.2|thread_flag=1|thread=0", Reader::legacy},
      {"tool 6", "[IPUNIT_QORNETH]\nPLC_IP=10.0.0.6\nIPAUTO=0\n", 17, 6, "kind=8|unit_name=10.0.0.6",
       Reader::legacy},
      {"other tools use [IPUNIT]", "[IPUNIT]\nPLC_IP=10.0.0.7\nIPAUTO=0\n", 15, 7,
       "unit_name=10.0.0.7", Reader::legacy},
      {"touch-panel tools want their own manager", "[IPUNIT]\nIPAUTO=0\n", 15, 11,
       "thread_flag=1", Reader::legacy},
      {"fallback to [IPUNIT]", "[IPUNIT]\nPLC_IP=10.0.0.9\nIPAUTO=0\n", 15, 2,
       "unit_name=10.0.0.9", Reader::legacy},
      {"serial parity 0 to 2", "[COM3]\nPARITY=3\n[AUTOSET_]\nAUTOENTRY=3\n", 103, 1,
       "w3=1|auto=15|route=0", Reader::legacy},
      {"modem parity 0 to 3 and another init string", "[MODEM3]\nPARITY=3\n", 503, 1,
       "w3=3|text1=ATV1E0S0=1S2=43", Reader::legacy},
      {"point-of-sale time-out of all ports", "[POS_COM]\nTIMEOUT=7\n", 102, 4, "timeout=7",
       Reader::legacy},
      {"point-of-sale time-out of the port first", "[POS_COM]\nTIMEOUT=7\n[POS_COM2]\nTIMEOUT=9\n",
       102, 4, "timeout=9", Reader::legacy},
  };
  for (const ReadCase& row : rows) {
    write_settings(row.settings);
    const OpenRecord record = read_case(row);
    EXPECT_EQ(describe(record, names_of(row.expected)), row.expected) << row.what;
  }
}

// With no COMP_IP, or with COMP_IP=Default and IPAUTO=1, text1 holds the computer's own address
// and ip_auto is 1.
TEST_F(SettingsTest, OwnAddressStandsInForAMissingComputerAddress) {
  const std::string own = own_address_text();
  for (const char* settings : {"[IPUNIT_TAVRO]\nPLC_IP=10.0.0.2\n",
                               "[IPUNIT_TAVRO]\nPLC_IP=10.0.0.2\nCOMP_IP=Default\nIPAUTO=1\n"}) {
    write_settings(settings);
    OpenRecord record{};
    record.tool_code = 1;
    ASSERT_EQ(QorIniParamRead2(&record, 15, "TAVRO"), 0);
    EXPECT_EQ(std::string(record.text1), own) << settings;
    EXPECT_EQ(+record.ip_auto, 1);
  }
}

// With no COM port present, code 103 reads [COM1] as port 1 rather than [COM3].
TEST_F(SettingsTest, WithoutAnyComPortTheSettingsOfCom1AreRead) {
  plclink_test::remove_all_com_ports();
  write_settings("[COM1]\nRATE=5\n[COM3]\nRATE=6\n");
  OpenRecord record{};
  record.tool_code = 1;
  ASSERT_EQ(QorIniParamRead2(&record, 103, "TAVRO"), 0);
  EXPECT_EQ(describe(record, "kind|port|w1"), "kind=1|port=1|w1=5");
}

TEST_F(SettingsTest, FileOpenUsesTheProgramsPortCode) {
  write_settings(
      "[SOFTNAME]\nTAVRO=15\nOTHER=abc\n[IPUNIT_TAVRO]\nPLC_IP=10.0.0.5\nIPAUTO=0\n"
      "[COM1]\nRATE=2\n");
  OpenRecord record{};
  record.tool_code = 1;
  std::memset(record.text1, 'x', sizeof record.text1);  // open data is cleared first
  // [SOFTNAME] maps TAVRO to code 15, so the open reads [IPUNIT_TAVRO]; with IPAUTO=0 and no
  // COMP_IP, text1 is Default.
  ASSERT_EQ(QorFileOpen(&record, "TAVRO"), 0);
  EXPECT_EQ(describe(record, "kind|unit_name|thread_flag|text1"),
            "kind=5|unit_name=10.0.0.5|thread_flag=0|text1=Default");

  OpenRecord other{};
  other.tool_code = 1;
  // A code that is not a number and a program absent from [SOFTNAME] both read [COM1].
  ASSERT_EQ(QorFileOpen(&other, "OTHER"), 0);
  EXPECT_EQ(describe(other, "kind|port|w1"), "kind=1|port=1|w1=2") << "garbage code reads as COM1";
  OpenRecord missing{};
  ASSERT_EQ(QorFileOpen(&missing, "NOSUCHPROGRAM"), 0);
  EXPECT_EQ(describe(missing, "kind|port|w1"), "kind=1|port=1|w1=2");
}

TEST_F(SettingsTest, FileOpenCreatesAMissingSettingsFile) {
  // The file starts out missing; opening creates it and reads the COM1 defaults.
  ASSERT_FALSE(std::filesystem::exists(settings_file()));
  OpenRecord record{};
  EXPECT_EQ(QorFileOpen(&record, "TAVRO"), 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(settings_file()));
  EXPECT_EQ(describe(record, "kind|port|timeout"), "kind=1|port=1|timeout=5");
}

TEST_F(SettingsTest, UnreadableSettingsAreAnErrorAndStayWhereTheyAre) {
  // A folder in place of the file: it exists but cannot be read as one.
  std::filesystem::create_directories(settings_file());
  const std::filesystem::path inside = settings_file() / "keep";
  std::filesystem::create_directories(inside);

  OpenRecord record{};
  record.tool_code = 1;
  record.port_number = 77;
  // Each reader returns kErrSettingsFile, and the open also stores it in record.result.
  EXPECT_EQ(QorFileOpen(&record, "TAVRO"), kErrSettingsFile);
  EXPECT_EQ(+record.result, kErrSettingsFile);
  EXPECT_EQ(QorIniParamRead2(&record, 103, "TAVRO"), kErrSettingsFile);
  EXPECT_EQ(QorFileDirectRead(&record, 103), kErrSettingsFile);
  EXPECT_TRUE(std::filesystem::exists(inside)) << "nothing of the user's is deleted";
}

TEST_F(SettingsTest, ReadersRefuseMissingArguments) {
  OpenRecord record{};
  // A null record, program key or file name is refused with kErrBadArgument.
  EXPECT_EQ(QorIniParamRead2(nullptr, 1, "TAVRO"), kErrBadArgument);
  EXPECT_EQ(QorIniParamRead2(&record, 1, nullptr), kErrBadArgument);
  EXPECT_EQ(QorFileOpen(&record, nullptr), kErrBadArgument);
  EXPECT_EQ(QorIniParamRead(&record, nullptr, 1), kErrBadArgument);
}

// QorIniParamRead reads the file path it is given, with CRLF endings: RATE=6 comes from other.ini,
// not 1 from the settings file.
TEST_F(SettingsTest, OlderReaderReadsTheFileItIsGiven) {
  const std::filesystem::path other = install_dir_ / "other.ini";
  testsupport::write_file(other, "[COM2]\r\nRATE=6\r\n");
  write_settings("[COM2]\nRATE=1\n");
  OpenRecord record{};
  record.tool_code = 1;
  ASSERT_EQ(QorIniParamRead(&record, other.c_str(), 2), 0);
  EXPECT_EQ(describe(record, "kind|port|w1"), "kind=1|port=2|w1=6");
}

}  // namespace

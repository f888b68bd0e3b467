// The status reads: decoding of the "#RT" and "#EX00RT00" replies, the
// capability flags kept per unit, and the reads against the stand-in
// manager (frames, results, what the TaskBlock keeps afterwards).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "plclink/plclink.h"
#include "plcsim/command_engine.h"
#include "records/shared_blocks.h"
#include "commands/status_reads.h"
#include "testsupport/environment.h"

namespace {

using namespace plclink;
using plclink_test::ScriptedManagerTest;
using testsupport::ScriptRule;

// A reply as the manager stores it: no start character and station, an
// unchecked check code and CR after the text.
std::string stored(const std::string& text) { return text + "**\r"; }

// "#RT": model 40, version byte 12, capacity 16, statuses 01 02 03, word 0x1234.
const std::string kRtReply = "$RT401216010203" "3412";

// "#EX00RT00" of model 0x50 with the first extended block (length 0x24).
std::string extended_reply(const std::string& length, const std::string& model,
                           const std::string& version_word, char kind) {
  // After the length come the model, "16", capacity "32", the statuses 01 02 03 and the status
  // word "3412". Then follow the version word, ext_byte1 "AB", ext_digit "7", three decimal values
  // "1234", "0056" and "9999", and the kind character.
  return "$EX00RT00" + length + model + "16" + "32" + "010203" + "3412" + version_word + "AB" +
         "7" + "1234" + "0056" + "9999" + std::string(1, kind);
}

// Builds a capability-table entry that sets only the model code and the three extended settings;
// every other field stays zero.
PlcInfoEntry entry(std::uint8_t code, std::uint8_t ext_cmd, int ext_entry = 0,
                   int ext_retry = 0) {
  PlcInfoEntry e{};
  e.code = code;
  e.ext_cmd = ext_cmd;
  e.ext_entry = ext_entry;
  e.ext_retry = ext_retry;
  return e;
}

TEST(StatusDecoding, RtReplyFillsTheBasicFields) {
  const PlcStatus s = decode_rt_status(kRtReply);
  EXPECT_EQ(+s.model_code, 0x40);
  // The version byte "12" is shifted four bits, so 0x12 * 16 gives 0x120.
  EXPECT_EQ(+s.version, 0x12 * 16);
  // The capacity digits "16" become 16 * 1024 - 514, which is 15870.
  EXPECT_EQ(+s.capacity, 16 * 1024 - 514);
  EXPECT_EQ(+s.status1, 1);
  EXPECT_EQ(+s.status2, 2);
  EXPECT_EQ(+s.status3, 3);
  // The status word "3412" is read low byte first, which gives 0x1234.
  EXPECT_EQ(+s.status_word, 0x1234);
  EXPECT_EQ(+s.ext_kind, 0);
  // A cut reply decodes what it has and leaves the rest 0.
  const PlcStatus cut = decode_rt_status("$RT4012");
  EXPECT_EQ(+cut.model_code, 0x40);
  EXPECT_EQ(+cut.status_word, 0);
}

// The length is hexadecimal: "10" is 16 characters. That covers model 2, "16" 2, capacity 2, three
// statuses 6 and the status word 4, so the version and everything after it stay 0.
TEST(StatusDecoding, ExtendedReplyIsReadAsFarAsItsLengthSays) {
  // Length 0x10: only the first seven fields.
  PlcStatus s = decode_extended_status(extended_reply("10", "50", "6001", '1'));
  EXPECT_EQ(+s.model_code, 0x50);
  EXPECT_EQ(+s.capacity, 32 * 1024 - 514);
  EXPECT_EQ(+s.status3, 3);
  EXPECT_EQ(+s.status_word, 0x1234);
  EXPECT_EQ(+s.version, 0);
  EXPECT_EQ(+s.ext_byte1, 0);
  EXPECT_EQ(+s.ext_kind, 0);

  // Length "24" is 36 characters, which reach through the kind character: 16 plus version 4,
  // ext_byte1 2, ext_digit 1, three values of 4 each and kind 1.
  s = decode_extended_status(extended_reply("24", "50", "6001", 'A'));
  // The version word "6001" is read low byte first, so it becomes 0x0160.
  EXPECT_EQ(+s.version, 0x0160);
  EXPECT_EQ(+s.ext_byte1, 0xAB);
  EXPECT_EQ(+s.ext_digit, 7);
  // The three values are read as decimal, so "0056" gives 56.
  EXPECT_EQ(+s.ext_value1, 1234);
  EXPECT_EQ(+s.ext_value2, 56);
  EXPECT_EQ(+s.ext_value3, 9999);
  // The kind character 'A' is read as a hexadecimal digit, giving 10.
  EXPECT_EQ(+s.ext_kind, 10);
  EXPECT_EQ(+s.ext_byte2, 0) << "the second block needs a length above 36";

  // Length "32" is 50 characters: the 36 of the first block plus ext_byte2 2, ext_long 8 and
  // ext_word 4.
  s = decode_extended_status(extended_reply("32", "50", "6001", '1') + "CD" + "FFFFFFFE" +
                             "BEEF");
  EXPECT_EQ(+s.ext_byte2, 0xCD);
  // "FFFFFFFE" is read as a signed 32-bit value, giving -2.
  EXPECT_EQ(+s.ext_long, -2);
  EXPECT_EQ(+s.ext_word, 0xBEEF);
}

// The simulator's own reply builders feed the library's decoders, so both sides must agree on the
// layout. Capacity 32 comes back as 32 * 1024 - 514.
TEST(StatusDecoding, SimulatorStatusRepliesDecodeToWhatItHolds) {
  plcsim::StationStatus status;
  status.model_code = 0x77;
  status.version = 0x0230;
  status.capacity = 32;
  status.status1 = 0x81;
  status.status2 = 0x42;
  status.status3 = 0x07;
  status.status_word = 0xA55A;
  status.ext_byte1 = 0x3C;
  status.ext_digit = 4;
  status.ext_value1 = 1;
  status.ext_value2 = 20;
  status.ext_value3 = 300;
  status.ext_kind = 0xA;
  status.ext_byte2 = 0x99;
  status.ext_long = 0x12345678;
  status.ext_word = 0xC0DE;

  const PlcStatus rt = decode_rt_status("$RT" + plcsim::status_reply_data(status));
  EXPECT_EQ(+rt.model_code, 0x77);
  EXPECT_EQ(+rt.version, 0x0230);
  EXPECT_EQ(+rt.capacity, 32 * 1024 - 514);
  EXPECT_EQ(+rt.status1, 0x81);
  EXPECT_EQ(+rt.status_word, 0xA55A);

  // extended_level sets how far the simulator's extended reply goes. Level 0 fills only the basic
  // fields, level 1 adds version through kind, and level 2 also adds ext_long and ext_word.
  for (int level = 0; level <= 2; ++level) {
    SCOPED_TRACE(level);
    status.extended_level = level;
    const PlcStatus ex =
        decode_extended_status("$EX00RT00" + plcsim::extended_status_reply_data(status));
    EXPECT_EQ(+ex.model_code, 0x77);
    EXPECT_EQ(+ex.status2, 0x42);
    EXPECT_EQ(+ex.status_word, 0xA55A);
    EXPECT_EQ(+ex.version, level >= 1 ? 0x0230 : 0);
    EXPECT_EQ(+ex.ext_value3, level >= 1 ? 300 : 0);
    EXPECT_EQ(+ex.ext_kind, level >= 1 ? 0xA : 0);
    EXPECT_EQ(+ex.ext_long, level >= 2 ? 0x12345678 : 0);
    EXPECT_EQ(+ex.ext_word, level >= 2 ? 0xC0DE : 0);
  }
}

TEST(StatusCapabilities, FlagsFollowTheTableAndTheConnection) {
  OpenRecord serial{};
  serial.port_kind = kPortSerial;
  OpenRecord ether{};
  ether.port_kind = kPortEthernet;
  ether.use_qornet = 1;
  OpenRecord ether_routed = ether;
  ether_routed.link_mode = 1;
  OpenRecord ether_plain = ether;
  ether_plain.use_qornet = 0;

  struct Case {
    const char* name;
    PlcInfoEntry entry;
    const OpenRecord* open;
    std::uint8_t flags;
  };
  // As these cases show, the flags are bit 1 for extended commands, bit 2 from ext_entry and bit 4
  // from ext_retry. ext_cmd 0 never sets bit 1 and ext_cmd 1 always does. ext_cmd 2 sets it only
  // for an Ethernet port with use_qornet set and link_mode 0.
  const Case cases[] = {
      {"no extended commands", entry(0x40, 0), &serial, 0},
      {"always", entry(0x40, 1), &serial, 1},
      {"by connection, serial", entry(0x40, 2), &serial, 0},
      {"by connection, unit on Ethernet", entry(0x40, 2), &ether, 1},
      {"by connection, routed", entry(0x40, 2), &ether_routed, 0},
      {"by connection, not the unit", entry(0x40, 2), &ether_plain, 0},
      {"monitor pages and repeat", entry(0x40, 0, 1, 1), &serial, 6},
      {"all", entry(0x40, 1, 1, 1), &serial, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table_capabilities(c.entry, *c.open), c.flags) << c.name;
  }
}

TEST(StatusCapabilities, ExtendedStatusCanAnnounceOrWithdrawExtendedCommands) {
  OpenRecord serial{};
  serial.port_kind = kPortSerial;
  OpenRecord ether{};
  ether.port_kind = kPortEthernet;
  ether.use_qornet = 1;

  auto status = [](std::uint8_t model, std::uint16_t version, std::uint8_t kind) {
    PlcStatus s{};
    s.model_code = model;
    s.version = version;
    s.ext_kind = kind;
    return s;
  };
  struct Case {
    const char* name;
    PlcInfoEntry entry;
    const OpenRecord* open;
    int station;
    PlcStatus status;
    std::uint8_t flags;
  };
  // With ext_cmd 2, the status can turn bit 1 on. On a serial port this happens only for station 0
  // with kind 1 or 10, not for kind 2 or another station. Model 0x50 at version 0x150 gets no bit
  // 1, while 0x151 does. The table's bits 2 and 4 stay as the table gives them, and ext_cmd 1 sets
  // bit 1 whatever the status holds.
  const Case cases[] = {
      {"serial on the line, kind 1", entry(0x60, 2), &serial, 0, status(0x60, 0x200, 1), 1},
      {"serial on the line, kind 10", entry(0x60, 2, 1), &serial, 0, status(0x60, 0x200, 10), 3},
      {"serial on the line, kind 2", entry(0x60, 2), &serial, 0, status(0x60, 0x200, 2), 0},
      {"serial, other station", entry(0x60, 2), &serial, 3, status(0x60, 0x200, 1), 0},
      {"early firmware", entry(0x50, 2), &serial, 0, status(0x50, 0x150, 1), 0},
      {"early firmware keeps its table bits", entry(0x50, 2, 1, 1), &ether, 1,
       status(0x50, 0x150, 0), 6},
      {"later firmware", entry(0x50, 2), &serial, 0, status(0x50, 0x151, 1), 1},
      {"always, whatever the status says", entry(0x50, 1), &serial, 0, status(0x50, 0x100, 0), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extended_status_capabilities(c.entry, *c.open, c.station, c.status), c.flags)
        << c.name;
  }
}

// Reads against the stand-in manager. The capability table has a model
// with extended commands (0x50), one without (0x40) and a default entry.
class StatusReadTest : public ScriptedManagerTest {
 protected:
  void SetUp() override {
    ScriptedManagerTest::SetUp();
    // The capability table in the install directory has three entries. CODE is decimal, so 80 is
    // model 0x50 and 64 is model 0x40, and DEFAULT has code 0. Only EXT has extended commands.
    // PLAIN gives the repeat-request bit, and EXT and DEFAULT give the large-monitor-pages bit.
    testsupport::write_file(install_dir_ / "KELM_QorPlc.dat",
                            "[PLC]\r\nENTRYPLC=3\r\nPLC01=EXT\r\nPLC02=PLAIN\r\nPLC03=DEFAULT\r\n"
                            "[EXT]\r\nCODE=80\r\nEXTCMD=1\r\nEXTENTRY=1\r\n"
                            "[PLAIN]\r\nCODE=64\r\nEXTCMD=0\r\nEXTRETRY=1\r\n"
                            "[DEFAULT]\r\nCODE=0\r\nEXTCMD=0\r\nEXTENTRY=1\r\n");
  }

  // Returns the stored unit info, or 0xEE in both fields when nothing is stored. A missing entry
  // therefore cannot pass for one that a read cleared to 0.
  UnitInfo unit(int number) {
    const auto info = unit_info(record_.task_number, number);
    return info ? *info : UnitInfo{0xEE, 0xEE};
  }
  // Plants unit info before a read, so a test can see whether the read keeps it, replaces it or
  // clears it.
  void set_unit(int number, std::uint8_t model, std::uint8_t flags) {
    store_unit_info(record_.task_number, number, UnitInfo{model, flags});
  }
};

TEST_F(StatusReadTest, RtOfAPlainModelHandsOutTheReplyAndKeepsTheTableFlags) {
  start({{"10", "#RT", stored(kRtReply)}});
  char out[kRtReplyChars];
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(QorRT(&record_, 1, out), 0);
  // The whole buffer is compared: 22 characters of stored reply followed by three NULs. This means
  // the read fills all 25 characters of out, leaving none of the 'x' filler.
  const std::string expected = stored(kRtReply) + std::string(3, '\0');
  EXPECT_EQ(std::string(out, sizeof out), expected);
  EXPECT_EQ(frame_texts(), std::vector<std::string>{"%01#RT"});
  EXPECT_EQ(+unit(1).model_code, 0x40);
  // PLAIN's EXTRETRY=1 gives only the repeat-request bit, because its EXTCMD=0 leaves extended
  // commands out.
  EXPECT_EQ(+unit(1).capabilities, kCapRepeatRequest);
  // The task's data block keeps the station of the last status read.
  EXPECT_EQ(+QorTaskGetDataHandle(record_.task_number)->unit_number, 1);
}

// Model 0x50 is the EXT entry, with EXTCMD=1, so a "#EX00RT00" read on the same station follows
// the "#RT" read. Station 0 goes into both frames as "EE".
TEST_F(StatusReadTest, RtOfAnExtendedModelGoesOnWithTheExtendedRead) {
  start({{"10", "#RT", stored("$RT5016160102033412")},
         {"10", "#EX00RT00", stored(extended_reply("24", "50", "6001", '0'))}});
  char out[kRtReplyChars] = {};
  EXPECT_EQ(QorRT(&record_, 0, out), 0);
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"%EE#RT", "%EE#EX00RT00"}));
  EXPECT_EQ(+unit(0).model_code, 0x50);
  EXPECT_EQ(+unit(0).capabilities, kCapExtendedCommands | kCapLargeMonitorPages);
}

// The model from "#RT" is stored before the extended read runs. When the extended read fails, the
// model stays stored and the extended read's code becomes QorRT's result.
TEST_F(StatusReadTest, ExtendedReadErrorIsWhatRtReturns) {
  start({{"10", "#RT", stored("$RT5016160102033412")}, {"10", "#EX00RT00", stored("!42")}});
  char out[kRtReplyChars] = {};
  EXPECT_EQ(QorRT(&record_, 2, out), -42);
  EXPECT_EQ(+unit(2).model_code, 0x50) << "the #RT answer's model is kept";
}

// Model 0x99 is not in the table, so QorRT stores the DEFAULT entry's code 0 with the flag that
// its EXTENTRY=1 gives.
TEST_F(StatusReadTest, UnknownModelIsTakenAsTheDefaultModel) {
  start({{"10", "#RT", stored("$RT9916160102033412")}});
  char out[kRtReplyChars] = {};
  EXPECT_EQ(QorRT(&record_, 5, out), 0);
  EXPECT_EQ(+unit(5).model_code, 0);
  EXPECT_EQ(+unit(5).capabilities, kCapLargeMonitorPages);
}

// record_.flags lacks the reply bit here. QorRT therefore sends one frame, reads nothing, returns
// 0 and clears the unit's stored info.
TEST_F(StatusReadTest, RtWithoutReplyFlagReadsNothingAndForgetsTheUnit) {
  start({});
  set_unit(3, 0x50, 7);
  record_.flags = kOpenFlagCopy4 | kOpenFlagCopy1 | kOpenFlagLockTimeout;
  char out[kRtReplyChars];
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(QorRT(&record_, 3, out), 0);
  EXPECT_EQ(out[0], 'x') << "no reply was read";
  EXPECT_EQ(+unit(3).model_code, 0);
  EXPECT_EQ(+unit(3).capabilities, 0);
  const auto sent = frames();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].flags, unsigned{kRequestFlag4 | kRequestOneTry}) << "bit 0 is not copied";
}

// Three failures are checked. A refusal keeps the stored info. A reply that is only the frame text
// gives kErrBadReply and clears the flags. A send that fails with kErrNoReply clears both the
// flags and the model.
TEST_F(StatusReadTest, RtErrorsAndBadRepliesAndFailedSends) {
  start({{"10", "%01#RT", stored("!41")},
         {"10", "%02#RT", stored("%01#RT")},
         {"10", "%03#RT", "", kErrNoReply}});
  for (int station : {1, 2, 3}) set_unit(station, 0x40, 6);
  char out[kRtReplyChars] = {};
  EXPECT_EQ(QorRT(&record_, 1, out), -41);
  EXPECT_EQ(+unit(1).capabilities, 6) << "a PLC that refused is still the PLC it was";
  EXPECT_EQ(QorRT(&record_, 2, out), kErrBadReply);
  EXPECT_EQ(+unit(2).capabilities, 0);
  EXPECT_EQ(QorRT(&record_, 3, out), kErrNoReply);
  EXPECT_EQ(+unit(3).capabilities, 0);
  EXPECT_EQ(+unit(3).model_code, 0);
}

TEST_F(StatusReadTest, RtovDecodesTheRtReply) {
  // The two rules for "#RT" answer the two reads in turn, so the second read gets the "!61"
  // refusal.
  start({{"10", "#RT", stored(kRtReply)}, {"10", "#RT", stored("!61")}});
  PlcStatus status;
  // The record is filled with 0xFF beforehand, so any field the read leaves alone shows up.
  std::memset(&status, 0xFF, sizeof status);
  EXPECT_EQ(QorRTov(&record_, 4, &status), 0);
  EXPECT_EQ(+status.model_code, 0x40);
  EXPECT_EQ(+status.capacity, 16 * 1024 - 514);
  EXPECT_EQ(+status.status_word, 0x1234);
  EXPECT_EQ(+status.ext_word, 0) << "the record is cleared before it is filled";

  std::memset(&status, 0xFF, sizeof status);
  EXPECT_EQ(QorRTov(&record_, 4, &status), -61);
  EXPECT_EQ(+status.model_code, 0xFF) << "an error leaves the record as it was";
}

TEST_F(StatusReadTest, ExRtFillsAsFarAsTheLengthByteSaysAndRecordsTheModel) {
  // The second reply lacks "$", so the second read is refused and leaves the record untouched.
  start({{"10", "#EX00RT00", stored(extended_reply("10", "50", "6001", '1'))},
         {"10", "#EX00RT00", stored("#EX00RT00")}});
  PlcStatus status;
  std::memset(&status, 0xFF, sizeof status);
  EXPECT_EQ(QorExRT(&record_, 6, &status), 0);
  EXPECT_EQ(+status.model_code, 0x50);
  EXPECT_EQ(+status.status_word, 0x1234);
  EXPECT_EQ(+status.version, 0);
  EXPECT_EQ(+status.ext_kind, 0);
  // QorExRT also stores the model and the table flags of 0x50, even though length "10" stops the
  // decoding before version and kind.
  EXPECT_EQ(+unit(6).model_code, 0x50);
  EXPECT_EQ(+unit(6).capabilities, kCapExtendedCommands | kCapLargeMonitorPages);

  std::memset(&status, 0xFF, sizeof status);
  EXPECT_EQ(QorExRT(&record_, 6, &status), kErrBadReply);
  EXPECT_EQ(+status.model_code, 0xFF);
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"%06#EX00RT00", "%06#EX00RT00"}));
}

// QorRT falls back to the DEFAULT entry for an unknown model, but QorExRT stores the reply's model
// 0x99 and keeps the flags that were already stored (3).
TEST_F(StatusReadTest, ExRtOfAModelMissingFromTheTableKeepsTheFlags) {
  start({{"10", "#EX00RT00", stored(extended_reply("24", "99", "0002", '1'))}});
  set_unit(1, 0x50, 3);
  PlcStatus status{};
  EXPECT_EQ(QorExRT(&record_, 1, &status), 0);
  EXPECT_EQ(+unit(1).model_code, 0x99);
  EXPECT_EQ(+unit(1).capabilities, 3);
}

// With the main program's tool code on an Ethernet port, line_word3 decides which unit entry
// receives the info.
TEST_F(StatusReadTest, EthernetMainProgramKeepsTheInfoUnderThePlcStation) {
  record_.tool_code = kToolKindMainProgram;
  start({{"10", "#RT", stored(kRtReply)}});
  // The settings of the task name the unit's station; the caller's station
  // number goes into the frame all the same.
  record_.port_kind = kPortEthernet;
  record_.line_word3 = 9;
  char out[kRtReplyChars] = {};
  EXPECT_EQ(QorRT(&record_, 2, out), 0);
  EXPECT_EQ(frame_texts(), std::vector<std::string>{"%02#RT"});
  EXPECT_EQ(+unit(9).model_code, 0x40);
  EXPECT_EQ(+unit(2).model_code, 0);
  // A station setting beyond the units is kept nowhere and harms nothing.
  record_.line_word3 = 300;
  EXPECT_EQ(QorRT(&record_, 2, out), 0);
}

TEST_F(StatusReadTest, StatusBytesAndTheirText) {
  start({{"10", "#EX00RT20", stored("$EX00RT2001020A0B")},
         {"10", "#EX00RT21", stored("$EX00RT21FF0010203Cname of unit")},
         {"10", "#EX00RT05", stored("$EX00RT0501")}});
  unsigned char bytes[8] = {};
  // Sub-read 20 gives four bytes, one per hexadecimal pair, so "0A" becomes 10 and "0B" becomes
  // 11.
  EXPECT_EQ(QorExRT_2021(&record_, 1, 20, bytes), 0);
  EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 4),
            (std::vector<unsigned char>{1, 2, 10, 11}));
  char text[64];
  std::memset(text, 'x', sizeof text);
  // QorExRT_2021H with 256 + 21 sends sub-read 21. It gives five bytes, followed by the rest of
  // the reply as a NUL-terminated text.
  EXPECT_EQ(QorExRT_2021H(&record_, 0, 256 + 21, text), 0);
  EXPECT_EQ(std::vector<unsigned char>(text, text + 5),
            (std::vector<unsigned char>{0xFF, 0x00, 0x10, 0x20, 0x3C}));
  EXPECT_STREQ(text + 5, "name of unit");
  EXPECT_EQ(QorExRT_2021(&record_, 1, 5, bytes), kErrBadReply) << "a reply without its bytes";
  EXPECT_EQ(frame_texts(),
            (std::vector<std::string>{"%01#EX00RT20", "%EE#EX00RT21", "%01#EX00RT05"}));
}

TEST_F(StatusReadTest, Rt22GivesAHexadecimalAndADecimalValue) {
  // "ABCD" is read as a 16-bit hexadecimal value and "42" as a decimal value.
  start({{"10", "#EX00RT22", stored("$EX00RT22ABCD42")}});
  std::int16_t a = 0;
  std::int16_t b = 0;
  EXPECT_EQ(QorExRT_22(&record_, 0, &a, &b), 0);
  EXPECT_EQ(static_cast<std::uint16_t>(a), 0xABCD);
  EXPECT_EQ(b, 42);
  EXPECT_EQ(frame_texts(), std::vector<std::string>{"%EE#EX00RT22"});
}

TEST_F(StatusReadTest, Rt01CountsFromOneToNine) {
  struct Case {
    const char* reply;
    int result;
    int count;
    std::vector<unsigned char> bytes;
  };
  // The digit after "RT01" is the count, and that many hexadecimal pairs follow it. A count of 0,
  // a count of 10 ('A'), or fewer pairs than the count gives kErrBadReply but still writes the
  // count. A refusal, or a reply with no echo, leaves the count at -1.
  const Case cases[] = {
      {"$EX00RT013010203", 0, 3, {1, 2, 3}},
      {"$EX00RT019112233445566778899", 0, 9, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99}},
      {"$EX00RT010", kErrBadReply, 0, {}},
      {"$EX00RT01A00112233445566778899", kErrBadReply, 10, {}},
      {"$EX00RT013AA", kErrBadReply, 3, {}},
      {"!60", -60, -1, {}},
      {"?", kErrBadReply, -1, {}},
  };
  std::vector<ScriptRule> rules;
  // Every case adds a rule for the same frame, and the rules answer the reads in the cases' order.
  for (const Case& c : cases) rules.push_back({"10", "#EX00RT01", stored(c.reply)});
  start(rules);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    std::int16_t count = -1;
    unsigned char bytes[9] = {};
    EXPECT_EQ(QorExRT01(&record_, 1, &count, bytes), c.result);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + c.bytes.size()), c.bytes);
  }
}

TEST_F(StatusReadTest, Rt10NamesTheUnitAndAllStationsAndHandsOutTheText) {
  // The second reply is not wrapped by stored(), so it lacks the "**" and CR ending. The read
  // still succeeds, but with empty text.
  start({{"10", "#EX00RT10", stored("$EX00RT10UNIT-A")}, {"10", "#EX00RT10", "$EX00RT10AB"}});
  char text[32] = "previous text";
  EXPECT_EQ(QorExRT10(&record_, 170, text), 0);
  EXPECT_STREQ(text, "UNIT-A");
  EXPECT_EQ(QorExRT10(&record_, 0, text), 0);
  EXPECT_STREQ(text, "") << "a reply without its end gives no text";
  std::strcpy(text, "kept");
  EXPECT_EQ(QorExRT10(&record_, 255, text), kErrBadReply) << "nobody answers every station";
  EXPECT_STREQ(text, "kept");
  EXPECT_EQ(QorExRT10(&record_, 7, text), 0);
  // Stations 170, 0 and 255 go into the frames as "AA", "EE" and "FF", and station 7 as "07".
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"%AA#EX00RT10", "%EE#EX00RT10",
                                                     "%FF#EX00RT10", "%07#EX00RT10"}));
}

TEST_F(StatusReadTest, TextsOfTheLongestRepliesStayWithinTheRoomTheHeaderGives) {
  // Replies longer than any manager hands over: only the read part counts.
  const std::string long_text(3000, 'N');
  start({{"10", "#EX00RT10", stored("$EX00RT10" + long_text)},
         {"10", "#EX00RT21", stored("$EX00RT21FF0010203C" + long_text)}});
  constexpr std::size_t kGuard = 16;
  std::vector<char> text(kExRtTextRoom + kGuard, 'x');
  // The NUL keeps strlen within the room even if the read wrote nothing.
  text[kExRtTextRoom - 1] = '\0';
  EXPECT_EQ(QorExRT10(&record_, 1, text.data()), 0);
  EXPECT_LT(std::strlen(text.data()), kExRtTextRoom);
  // The guard bytes past the room must still be 'x', which shows that nothing was written beyond
  // kExRtTextRoom.
  EXPECT_EQ(std::string(text.end() - kGuard, text.end()), std::string(kGuard, 'x'));

  std::vector<char> out(kExRtTextRoom + kGuard, 'x');
  EXPECT_EQ(QorExRT_2021H(&record_, 1, 21, out.data()), 0);
  // The five status bytes and the text together must fit inside the room.
  EXPECT_LT(5 + std::strlen(out.data() + 5), kExRtTextRoom);
  EXPECT_EQ(std::string(out.end() - kGuard, out.end()), std::string(kGuard, 'x'));
}

// A late answer to another frame reaching a status read: each read takes
// only an answer that repeats its own command.
TEST_F(StatusReadTest, EachStatusReadTakesOnlyTheAnswerToItsOwnFrame) {
  // Each read is paired with its own answer, a refusal, or an answer that repeats another command
  // or sub-read. Only the first gives success, and a refusal's code passes through.
  struct Row {
    std::string name;
    std::function<int(OpenRecord&)> read;
    std::string frame;
    std::string reply;
    int result;
  };
  // Shared output buffers that the successful reads write into, so later checks can see what was
  // or was not handed out.
  unsigned char bytes[kExRtTextRoom] = {};
  std::int16_t a = 0;
  std::int16_t b = 0;
  char text[kExRtTextRoom] = {};
  PlcStatus status{};
  char rt[kRtReplyChars] = {};
  const std::vector<Row> rows = {
      {"RT", [&](OpenRecord& o) { return QorRT(&o, 1, rt); }, "%01#RT", kRtReply, kOk},
      {"RT answered by RD", [&](OpenRecord& o) { return QorRT(&o, 2, rt); }, "%02#RT",
       "$RD401216010203" "3412", kErrBadReply},
      {"RT refused", [&](OpenRecord& o) { return QorRT(&o, 3, rt); }, "%03#RT", "!41", -41},
      {"extended status", [&](OpenRecord& o) { return QorExRT(&o, 4, &status); }, "%04#EX00RT00",
       extended_reply("10", "50", "6001", '1'), kOk},
      {"extended status answered by sub-read 01",
       [&](OpenRecord& o) { return QorExRT(&o, 5, &status); }, "%05#EX00RT00",
       "$EX00RT01" + extended_reply("10", "50", "6001", '1').substr(9), kErrBadReply},
      {"bytes 20", [&](OpenRecord& o) { return QorExRT_2021(&o, 6, 20, bytes); }, "%06#EX00RT20",
       "$EX00RT2001020A0B", kOk},
      {"bytes 20 answered by 21", [&](OpenRecord& o) { return QorExRT_2021(&o, 7, 20, bytes); },
       "%07#EX00RT20", "$EX00RT2101020A0B0C", kErrBadReply},
      {"bytes 20 refused", [&](OpenRecord& o) { return QorExRT_2021(&o, 8, 20, bytes); },
       "%08#EX00RT20", "!42", -42},
      {"22", [&](OpenRecord& o) { return QorExRT_22(&o, 9, &a, &b); }, "%09#EX00RT22",
       "$EX00RT22ABCD42", kOk},
      {"22 answered by 20", [&](OpenRecord& o) { return QorExRT_22(&o, 10, &a, &b); },
       "%10#EX00RT22", "$EX00RT20ABCD42", kErrBadReply},
      {"01", [&](OpenRecord& o) { return QorExRT01(&o, 11, &a, bytes); }, "%11#EX00RT01",
       "$EX00RT012ABCD", kOk},
      {"01 answered by 10", [&](OpenRecord& o) { return QorExRT01(&o, 12, &a, bytes); },
       "%12#EX00RT01", "$EX00RT102ABCD", kErrBadReply},
      {"10", [&](OpenRecord& o) { return QorExRT10(&o, 13, text); }, "%13#EX00RT10",
       "$EX00RT10UNIT-B", kOk},
      {"10 answered by 21", [&](OpenRecord& o) { return QorExRT10(&o, 14, text); }, "%14#EX00RT10",
       "$EX00RT21UNIT-C", kErrBadReply},
  };
  std::vector<ScriptRule> rules;
  for (const Row& r : rows) rules.push_back({"10", r.frame, stored(r.reply)});
  start(rules);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.read(record_), r.result);
  }
  EXPECT_STREQ(text, "UNIT-B") << "the other read's text is not handed out";
  EXPECT_EQ(+unit(2).model_code, 0) << "nothing is kept of another frame's answer";
}

// A zero-initialized OpenRecord is not an open task, so every status read refuses it with
// kErrTaskNotOpen. A null record gives kErrBadArgument instead.
TEST_F(StatusReadTest, EveryStatusReadRefusesATaskThatIsNotOpen) {
  OpenRecord closed{};
  char out[64] = {};
  PlcStatus status{};
  std::int16_t a = 0;
  std::int16_t b = 0;
  EXPECT_EQ(QorRT(&closed, 1, out), kErrTaskNotOpen);
  EXPECT_EQ(QorRTov(&closed, 1, &status), kErrTaskNotOpen);
  EXPECT_EQ(QorExRT(&closed, 1, &status), kErrTaskNotOpen);
  EXPECT_EQ(QorExRT_2021(&closed, 1, 20, reinterpret_cast<unsigned char*>(out)), kErrTaskNotOpen);
  EXPECT_EQ(QorExRT_2021H(&closed, 1, 20, out), kErrTaskNotOpen);
  EXPECT_EQ(QorExRT_22(&closed, 1, &a, &b), kErrTaskNotOpen);
  EXPECT_EQ(QorExRT01(&closed, 1, &a, reinterpret_cast<unsigned char*>(out)), kErrTaskNotOpen);
  EXPECT_EQ(QorExRT10(&closed, 1, out), kErrTaskNotOpen);
  EXPECT_EQ(QorRT(nullptr, 1, out), kErrBadArgument);
}

}  // namespace

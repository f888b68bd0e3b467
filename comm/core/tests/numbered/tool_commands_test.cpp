// The numbered tool commands against the stand-in manager: the frame and
// request kind of each call, the two reply rules, the fields decoded from
// replies, and the argument errors that send nothing.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "numbered/tool_replies.h"
#include "plclink/plclink.h"

namespace {

using namespace plclink;
using plclink_test::FrameCase;
using plclink_test::ScriptedManagerTest;
using plclink_test::stored;
using plclink_test::task_mutex_free;

// Gives the tool-command tests their own name over the scripted manager fixture, whose record_,
// start, frames and run_frame_cases they use.
class ToolCommandTest : public ScriptedManagerTest {};

TEST_F(ToolCommandTest, EachCommandSendsItsText) {
  // Words go out low byte first as four hex digits: 0x1234 as "3412" and -1 as "FFFF".
  const std::int16_t words[] = {0x1234, -1};
  // Each 0D entry goes out as a two-digit kind code and two five-digit decimal values, so the DT
  // entry with 10 and 20 becomes "09" "00010" "00020".
  ToolCommandEntry entries[] = {{kDeviceDT, 0, 0, 10, 20}, {kDeviceFL, 2, 0, 1, 2},
                                {kDeviceWR, 0, 0, 0, 99999}};
  // Each of the 16 flags goes out as one digit; the value 3 is refused in
  // ArgumentErrorsSendNothing.
  const std::uint8_t flags[16] = {0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  DeviceList devices{};
  // With count 0 the list is read up to the entry of kind -1. X 0x1F goes out as "X001F", the
  // special R as "R9000" and DT 100 as "D00100".
  devices.count = 0;  // up to the first kind -1
  devices.entries[0] = {kDeviceX, 0x1F, 0, 0};
  devices.entries[1] = {kDeviceSpecialR, 0, 0, 0};
  devices.entries[2] = {kDeviceDT, 100, 0, 0};
  devices.entries[3] = {-1, 0, 0, 0};
  // A DT fill sends two five-digit addresses and four value digits. An R fill sends four-digit
  // addresses and the value high byte first, unlike the low-byte-first values of 15 and 2E.
  const FillArea fill_dt{kDeviceDT, 0, 0, 0, 99};
  const FillArea fill_r{kDeviceR, 0, 0, 2, 3};
  // For 0A, 0B, 33 and SubPgDel, a route above 0 gives the "EX00" form with the route in two hex
  // digits, so 10 becomes "0A". A negative route keeps the plain form. 15 sends a value only in
  // mode 0; 15new sends "LODR" in mode 6 and no value in mode 7. 15_8 pads or cuts the text to
  // eight characters, sent as hex pairs. EX0D with its flag set sends zeros in place of the two
  // values.
  run_frame_cases({
      {"0A", [](OpenRecord& o) { return Qor0A(&o, 1, 0, 0); }, "%01#0A", REQ_TEXT, stored("$0A"), 0},
      {"0A routed", [](OpenRecord& o) { return Qor0A(&o, 1, 0, 3); }, "%01#EX000A03", REQ_TEXT,
       stored("$EX000A03"), 0},
      {"0A negative route is plain", [](OpenRecord& o) { return Qor0A(&o, 2, 0, -5); }, "%02#0A",
       REQ_TEXT, stored("!41"), -41},
      {"0B", [](OpenRecord& o) { return Qor0B(&o, 3, 0, 0, 0xA, 12, 345, 0x1F); },
       "%03#0BA0001200345001F", REQ_TEXT, stored("$0B"), 0},
      {"0B routed in hex", [](OpenRecord& o) { return Qor0B(&o, 3, 0, 10, 1, 0, 0, 0); },
       "%03#EX000B0A1" "00000" "00000" "0000", REQ_TEXT, stored("$EX000B0A"), 0},
      {"0C maps 10 to 16", [](OpenRecord& o) { return Qor0C(&o, 1, 10); }, "%01#0C10", REQ_ROUTE,
       stored("$0C"), 0},
      {"0C_02 AA", [](OpenRecord& o) { return Qor0C_02(&o, 170, 5); }, "%AA#0C05", REQ_ROUTE,
       stored("$0C"), 0},
      {"0D list", [&](OpenRecord& o) { return Qor0D(&o, 4, 1, 3, entries); },
       "%04#EX000D0103" "090001000020" "0D0000100002" "010000099999", REQ_TEXT, stored("$EX000D01"), 0},
      {"0D no list", [](OpenRecord& o) { return Qor0D(&o, 4, 1, 0, nullptr); }, "%04#EX000D00",
       REQ_TEXT, stored("$EX000D00"), 0},
      {"0D other mode", [](OpenRecord& o) { return Qor0D(&o, 5, 0, 0, nullptr); }, "%05#0D",
       REQ_TEXT, stored("$0D"), 0},
      {"0E", [](OpenRecord& o) { return Qor0E(&o, 0); }, "%EE#0E", REQ_TEXT, stored("$0E"), 0},
      {"0F", [](OpenRecord& o) { return Qor0F(&o, 6); }, "%06#0F", REQ_TEXT, stored("$0F"), 0},
      {"14 short check", [](OpenRecord& o) { return Qor14(&o, 7); }, "%07#14", REQ_TEXT,
       stored("?14"), kErrBadReply},
      {"15 value low byte first", [](OpenRecord& o) { return Qor15(&o, 8, 0, 0x1234); },
       "%08#150" "3412", REQ_TEXT, stored("$15"), 0},
      {"15 mode without value", [](OpenRecord& o) { return Qor15(&o, 8, 1, 0x1234); }, "%08#151",
       REQ_TEXT, stored("$15"), 0},
      {"15new sub-mode and value", [](OpenRecord& o) { return Qor15new(&o, 9, 4, 3, 0x00FF); },
       "%09#1543" "FF00", REQ_TEXT, stored("$15"), 0},
      {"15new loader", [](OpenRecord& o) { return Qor15new(&o, 9, 6, 7, 0x1111); }, "%09#1567LODR",
       REQ_TEXT, stored("$15"), 0},
      {"15new mode 7 no value", [](OpenRecord& o) { return Qor15new(&o, 10, 7, 2, 0x1111); },
       "%10#1572", REQ_TEXT, stored("$15"), 0},
      {"15_8 blank-padded", [](OpenRecord& o) { return Qor15_8(&o, 11, 8, "AB"); },
       "%11#158" "4142202020202020", REQ_TEXT, stored("$15"), 0},
      {"15_8 cut to eight", [](OpenRecord& o) { return Qor15_8(&o, 11, 10, "123456789"); },
       "%11#15A" "3132333435363738", REQ_TEXT, stored("$15"), 0},
      {"15_8H mode 12", [](OpenRecord& o) { return Qor15_8H(&o, 12, 12, "WXYZW", 3); },
       "%12#15C" "5758595A" "3", REQ_TEXT, stored("$15"), 0},
      {"15_8H other mode", [](OpenRecord& o) { return Qor15_8H(&o, 12, 1, "AB", 0xB); },
       "%12#151B", REQ_TEXT, stored("$15"), 0},
      {"17", [&](OpenRecord& o) { return Qor17(&o, 13, &devices); }, "%13#17X001FR9000D00100",
       REQ_TEXT, stored("$17"), 0},
      {"18", [&](OpenRecord& o) { return Qor18(&o, 14, flags); }, "%14#180120000000000001",
       REQ_TEXT, stored("$18"), 0},
      {"19", [](OpenRecord& o) { return Qor19(&o, 15); }, "%15#19", REQ_TEXT, stored("$19"), 0},
      {"1B", [](OpenRecord& o) { return Qor1B(&o, 16, 5, 1, 0); }, "%16#1B110", REQ_TEXT,
       stored("$1B"), 0},
      {"1C", [](OpenRecord& o) { return Qor1C(&o, 16, 9); }, "%16#1C1", REQ_TEXT, stored("$1C"), 0},
      {"1F", [](OpenRecord& o) { return Qor1F(&o, 17); }, "%17#1F", REQ_TEXT, stored("$1F"), 0},
      {"21 routed", [](OpenRecord& o) { return Qor21(&o, 18, 0, 127); }, "%18#EX0021127",
       REQ_TEXT, stored("$EX002112"), 0},
      {"25", [](OpenRecord& o) { return Qor25(&o, 19); }, "%19#25", REQ_TEXT, stored("$25"), 0},
      {"26", [](OpenRecord& o) { return Qor26(&o, 19); }, "%19#26", REQ_TEXT, stored("$26"), 0},
      {"29", [](OpenRecord& o) { return Qor29(&o, 19); }, "%19#29", REQ_TEXT, stored("$29"), 0},
      {"2A", [](OpenRecord& o) { return Qor2A(&o, 19); }, "%19#2A", REQ_TEXT, stored("$2A"), 0},
      {"2B", [](OpenRecord& o) { return Qor2B(&o, 19); }, "%19#2B", REQ_TEXT, stored("$2B"), 0},
      {"2C", [](OpenRecord& o) { return Qor2C(&o, 19); }, "%19#2C", REQ_TEXT, stored("!A1"), -161},
      {"33 routed", [](OpenRecord& o) { return Qor33(&o, 20, 0, 2, 1, 23456); },
       "%20#EX003302" "00001" "23456", REQ_TEXT, stored("$EX003302"), 0},
      {"3C sent", [](OpenRecord& o) { return Qor3C(&o, 21, 0, -5, 0); }, "%21#3CFF", REQ_TEXT,
       stored("$3C"), 0},
      {"EX0D with d", [](OpenRecord& o) { return QorEX0D(&o, 22, 1, 0xAB, 3, 1, 12, 34); },
       "%22#EX000D01AB0301" "00000000", REQ_TEXT, stored("$EX000D01"), 0},
      {"EX0D without d", [](OpenRecord& o) { return QorEX0D(&o, 22, 1, 2, 3, 0, 12, 34); },
       "%22#EX000D01020300" "00120034", REQ_TEXT, stored("$EX000D01"), 0},
      {"EX0E", [](OpenRecord& o) { return QorEX0E(&o, 23, 1, 0x2F, 0xFF); }, "%23#EX000E012FFF",
       REQ_TEXT, stored("$EX000E01"), 0},
      {"Ex21 lower-case hex", [](OpenRecord& o) { return QorEx21(&o, 23, 0xAB); },
       "%23#EX002100ab", REQ_TEXT, stored("$EX002100"), 0},
      {"Fill DT", [&](OpenRecord& o) { return QorFill(&o, 1, &fill_dt, 0); },
       "%01#SDD0000000099" "0000", REQ_TEXT, stored("$SD"), 0},
      {"Fill R high byte first", [&](OpenRecord& o) { return QorFill(&o, 0, &fill_r, 0x1234); },
       "%EE#SCR00020003" "1234", REQ_TEXT, stored("$SC"), 0},
      {"SubPgDel routed", [](OpenRecord& o) { return QorSubPgDel(&o, 0x2D, 24, 0, 5, 17); },
       "%24#EX002D05" "00017", REQ_TEXT, stored("$EX002D05"), 0},
      {"SubPgWtIn values", [&](OpenRecord& o) { return QorSubPgWtIn(&o, 0x2E, 25, 0, 0, 3, 2, words); },
       "%25#2E00003" "3412" "FFFF", REQ_TEXT, stored("$2E"), 0},
  });
  // After all cases, the frames of 33 and 2D (plain or routed) and of plain 2E must carry
  // kRequestOneTry, and every other frame must not.
  const auto sent = frames();
  for (const auto& request : sent) {
    const bool one_try = request.text.find("#33") != std::string::npos ||
                         request.text.find("EX0033") != std::string::npos ||
                         request.text.find("#2D") != std::string::npos ||
                         request.text.find("EX002D") != std::string::npos ||
                         request.text.find("#2E") != std::string::npos;
    EXPECT_EQ((request.flags & kRequestOneTry) != 0, one_try) << request.text;
  }
}

// Every case here returns with no frame going out. Two 3C calls, one with b set and one with a
// last value above 0, return 0 rather than an error. A reversed 3C range gets its own code,
// kErrReversedRange.
TEST_F(ToolCommandTest, ArgumentErrorsSendNothing) {
  ToolCommandEntry bad_kind[] = {{kDeviceX, 0, 0, 1, 2}};
  const std::uint8_t bad_flags[16] = {0, 3};
  DeviceList no_name{};
  no_name.count = 1;
  no_name.entries[0] = {kDeviceIC, 1, 0, 0};
  DeviceList negative{};
  // A negative count is refused rather than read up to kind -1 the way count 0 is.
  negative.count = -1;
  const FillArea fill_x{kDeviceC, 0, 0, 0, 1};
  run_frame_cases({
      {"0C_02 route 17", [](OpenRecord& o) { return Qor0C_02(&o, 1, 17); }, "", REQ_TEXT, "",
       kErrBadArgument},
      {"0C_02 sign bit", [](OpenRecord& o) { return Qor0C_02(&o, 1, -32768); }, "", REQ_TEXT, "",
       kErrBadArgument},
      {"0D count 9", [&](OpenRecord& o) { return Qor0D(&o, 1, 1, 9, bad_kind); }, "", REQ_TEXT,
       "", kErrBadArgument},
      {"0D count 0 with a list", [&](OpenRecord& o) { return Qor0D(&o, 1, 1, 0, bad_kind); }, "",
       REQ_TEXT, "", kErrBadArgument},
      {"0D kind", [&](OpenRecord& o) { return Qor0D(&o, 1, 1, 1, bad_kind); }, "", REQ_TEXT, "",
       kErrBadArgument},
      {"17 kind without a name", [&](OpenRecord& o) { return Qor17(&o, 1, &no_name); }, "",
       REQ_TEXT, "", kErrBadArgument},
      {"17 negative count", [&](OpenRecord& o) { return Qor17(&o, 1, &negative); }, "",
       REQ_TEXT, "", kErrBadArgument},
      {"18 flag 3", [&](OpenRecord& o) { return Qor18(&o, 1, bad_flags); }, "", REQ_TEXT, "",
       kErrBadArgument},
      {"1B f1 without f2", [](OpenRecord& o) { return Qor1B(&o, 1, 1, 0, 1); }, "", REQ_TEXT, "",
       kErrBadArgument},
      {"Fill kind", [&](OpenRecord& o) { return QorFill(&o, 1, &fill_x, 0); }, "", REQ_TEXT, "",
       kErrBadArgument},
      {"3C reversed", [](OpenRecord& o) { return Qor3C(&o, 1, 0, 5, 4); }, "", REQ_TEXT, "",
       kErrReversedRange},
      {"3C with b", [](OpenRecord& o) { return Qor3C(&o, 1, 1, 0, 0); }, "", REQ_TEXT, "", 0},
      {"3C last above 0", [](OpenRecord& o) { return Qor3C(&o, 1, 0, 0, 5); }, "", REQ_TEXT, "", 0},
      {"SubPgWtIn no values", [](OpenRecord& o) { return QorSubPgWtIn(&o, 1, 1, 0, 0, 1, 2, nullptr); },
       "", REQ_TEXT, "", kErrBadArgument},
      {"closed task", [](OpenRecord& o) {
         OpenRecord closed = o;
         closed.task_number = 0;
         return Qor16New(&closed, 1, 0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
       },
       "", REQ_TEXT, "", kErrTaskNotOpen},
  });
}

// One scripted answer for each call, in call order. Outputs are written only from a whole reply; a
// short or error reply leaves them as they were.
TEST_F(ToolCommandTest, RepliesFillTheOutputsOnlyWhenWhole) {
  start({
      {"10", "%01#1600007", stored("$16" "12" "34567" "89012"), 0},
      {"10", "%02#EX001603", stored("$EX0016" "03" "45" "00001" "07" "00002"), 0},
      {"10", "%03#1600007", stored("$16" "12" "3456"), 0},
      {"10", "%04#1D0", stored("$1D" "3412"), 0},
      {"10", "%04#1D2", stored("$1D" "ABCDEFGHIJKL"), 0},
      {"10", "%04#1D4", stored("$1D" + std::string(60, '0') + "FF00"), 0},
      {"10", "%05#1D4", stored("$1D" "3412"), 0},
      {"10", "%06#390A0A", stored("$39" "0A" "01" "7F" "FF"), 0},
      {"10", "%07#390A0A", stored("$39" "0A" "01"), 0},
      {"10", "%08#0100001", stored("$01" "1" "42"), 0},
      {"10", "%09#EX000104", stored("$EX000104" "1" "07"), 0},
      {"10", "%10#0100001", stored("$01" "0" "42"), 0},
      {"10", "%11#1600007", stored("!41"), 0},
  });
  std::int32_t o0 = -1;
  std::int16_t o1 = -1;
  std::int32_t o2 = -1;
  std::int32_t o3 = -1;
  std::int32_t o4 = -1;
  // The plain reply's two, five and five decimal digits fill o1, o2 and o4. The plain form has no
  // field for o3, which keeps -1.
  EXPECT_EQ(Qor16(&record_, 1, 0, 0, 7, &o1, &o2, &o3, &o4), 0);
  EXPECT_EQ(o1, 12);
  EXPECT_EQ(o2, 34567);
  EXPECT_EQ(o3, -1) << "the plain form has no o3";
  EXPECT_EQ(o4, 89012);
  // The echoed route "03" becomes o0, then "45", "00001", "07" and "00002" fill o1 to o4.
  EXPECT_EQ(Qor16New(&record_, 2, 0, 3, 1, &o0, &o1, &o2, &o3, &o4), 0);
  EXPECT_EQ(o0, 3);
  EXPECT_EQ(o1, 45);
  EXPECT_EQ(o2, 1);
  EXPECT_EQ(o3, 7);
  EXPECT_EQ(o4, 2);
  // One digit short of the last field: o1 keeps the 45 from the previous call.
  EXPECT_EQ(Qor16(&record_, 3, 0, 0, 7, &o1, &o2, &o3, &o4), kErrBadReply) << "short";
  EXPECT_EQ(o1, 45) << "untouched";
  EXPECT_EQ(Qor16(&record_, 11, 0, 0, 7, &o1, &o2, &o3, &o4), -41);
  EXPECT_EQ(o1, 45);

  std::uint16_t words[16] = {};
  // Kind 0 reads one word low byte first, so "3412" gives 0x1234.
  EXPECT_EQ(Qor1D(&record_, 4, 0, words), 0);
  EXPECT_EQ(words[0], 0x1234);
  char text[13] = {};
  // Kind 2 copies twelve characters as text; the 13-byte buffer leaves room for the terminator.
  EXPECT_EQ(Qor1D(&record_, 4, 2, text), 0);
  EXPECT_STREQ(text, "ABCDEFGHIJKL");
  // Kind 4 reads 16 words from 64 hex digits: 60 zeros then "FF00" give words[15] = 0x00FF.
  EXPECT_EQ(Qor1D(&record_, 4, 4, words), 0);
  EXPECT_EQ(words[0], 0);
  EXPECT_EQ(words[15], 0x00FF);
  words[0] = 0x7777;
  // Four digits where kind 4 needs 64: a bad reply, and words[0] keeps 0x7777.
  EXPECT_EQ(Qor1D(&record_, 5, 4, words), kErrBadReply);
  EXPECT_EQ(words[0], 0x7777);

  std::int16_t a = -1;
  std::int16_t b = -1;
  std::int16_t c = -1;
  // After the echoed unit "0A" come three hex bytes, for a, b and c.
  EXPECT_EQ(Qor39(&record_, 6, 0x0A, &a, &b, &c), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0x7F);
  EXPECT_EQ(c, 0xFF);
  EXPECT_EQ(Qor39(&record_, 7, 0x0A, &a, &b, &c), kErrBadReply);
  EXPECT_EQ(c, 0xFF);

  const std::int16_t value = 1;
  // The second argument is the command code, here 1, so the frame reads "#01". Reply flag "1"
  // makes the next value the result, 42, and flag "0" gives 0. The routed call, with route 4,
  // reads the value after "$EX000104" and gets 7.
  EXPECT_EQ(QorSubPgWtIn(&record_, 1, 8, 0, 0, 1, 0, &value), 42);
  EXPECT_EQ(QorSubPgWtIn(&record_, 1, 9, 0, 4, 1, 0, &value), 7);
  EXPECT_EQ(QorSubPgWtIn(&record_, 1, 10, 0, 0, 1, 0, &value), 0);
  EXPECT_TRUE(task_mutex_free(record_.task_number));
}

// A late answer to another frame reaching a command that reads data, or
// one sent with a single try: only the answer that repeats the frame's
// command (with its route, unit or code) is taken.
TEST_F(ToolCommandTest, RepliesOfOtherFramesAreRefused) {
  // The outputs are shared by all cases, so after the run they show which replies were taken.
  std::int32_t o0 = -1, o2 = -1, o3 = -1, o4 = -1;
  std::int16_t o1 = -1;
  std::uint16_t words[16] = {};
  std::int16_t a = -1, b = -1, c = -1;
  const std::int16_t value = 1;
  // A reply must repeat the frame's command and, where the frame has one, its route, kind or unit.
  // $17 answering 16, route 04 answering route 03, a 64-digit 1D reply to kind 0 and unit 0B
  // answering 0A each give kErrBadReply. An error reply "!41" still comes back as -41.
  run_frame_cases({
      {"16", [&](OpenRecord& o) { return Qor16(&o, 1, 0, 0, 7, &o1, &o2, &o3, &o4); },
       "%01#1600007", REQ_TEXT, stored("$16" "12" "34567" "89012"), 0},
      {"16 answered by 17", [&](OpenRecord& o) { return Qor16(&o, 2, 0, 0, 7, &o1, &o2, &o3, &o4); },
       "%02#1600007", REQ_TEXT, stored("$17" "99" "99999" "99999"), kErrBadReply},
      {"16 routed answered for another route",
       [&](OpenRecord& o) { return Qor16New(&o, 3, 0, 3, 1, &o0, &o1, &o2, &o3, &o4); },
       "%03#EX00160300001", REQ_TEXT, stored("$EX0016" "04" "99" "99999" "99" "99999"),
       kErrBadReply},
      {"16 refused", [&](OpenRecord& o) { return Qor16(&o, 4, 0, 0, 7, &o1, &o2, &o3, &o4); },
       "%04#1600007", REQ_TEXT, stored("!41"), -41},
      {"1D kind 0", [&](OpenRecord& o) { return Qor1D(&o, 5, 0, words); }, "%05#1D0", REQ_TEXT,
       stored("$1D" "3412"), 0},
      {"1D kind 0 answered for kind 4", [&](OpenRecord& o) { return Qor1D(&o, 6, 0, words); },
       "%06#1D0", REQ_TEXT, stored("$1D" + std::string(60, '0') + "FF00"), kErrBadReply},
      {"1D kind 0 answered by 1C", [&](OpenRecord& o) { return Qor1D(&o, 7, 0, words); },
       "%07#1D0", REQ_TEXT, stored("$1C" "FFFF"), kErrBadReply},
      {"39 answered for unit 0B", [&](OpenRecord& o) { return Qor39(&o, 8, 0x0A, &a, &b, &c); },
       "%08#390A0A", REQ_TEXT, stored("$39" "0B" "01" "02" "03"), kErrBadReply},
      {"SubPgWtIn", [&](OpenRecord& o) { return QorSubPgWtIn(&o, 1, 9, 0, 0, 1, 0, &value); },
       "%09#0100001", REQ_TEXT, stored("$01" "1" "42"), 42},
      {"SubPgWtIn answered by 33", [&](OpenRecord& o) { return QorSubPgWtIn(&o, 1, 10, 0, 0, 1, 0, &value); },
       "%10#0100001", REQ_TEXT, stored("$33" "1" "42"), kErrBadReply},
      {"SubPgDel routed answered for another route",
       [](OpenRecord& o) { return QorSubPgDel(&o, 0x2D, 11, 0, 5, 17); }, "%11#EX002D05" "00017",
       REQ_TEXT, stored("$EX002D06"), kErrBadReply},
      {"33 answered by 34", [](OpenRecord& o) { return Qor33(&o, 12, 0, 0, 1, 2); },
       "%12#33" "00001" "00002", REQ_TEXT, stored("$34"), kErrBadReply},
      {"33 routed answered for another route", [](OpenRecord& o) { return Qor33(&o, 13, 0, 2, 1, 2); },
       "%13#EX003302" "00001" "00002", REQ_TEXT, stored("$EX003303"), kErrBadReply},
  });
  // o1 holds 12 from the first 16 case and words[0] holds 0x1234 from the accepted 1D reply. a
  // stays -1 because the only 39 reply named unit 0B.
  EXPECT_EQ(o1, 12) << "no other frame's values";
  EXPECT_EQ(words[0], 0x1234);
  EXPECT_EQ(a, -1);
}

// On an Ethernet port with line_word4 set to 1, 0C_02 returns 0 without taking the scripted "!41".
// The same call on the fixture's record reads it and gets -41.
TEST_F(ToolCommandTest, RouteSelectionOnAnEthernetHeaderLineReadsNoReply) {
  start({{"16", "#0C", stored("!41"), 0}});
  OpenRecord header_line = record_;
  header_line.port_kind = kPortEthernet;
  header_line.line_word4 = 1;
  EXPECT_EQ(Qor0C_02(&header_line, 0, 3), 0);
  EXPECT_EQ(Qor0C_02(&record_, 0, 3), -41);
}

TEST_F(ToolCommandTest, ReceiveCopiesTheByteOnlyWhenOneCame) {
  // The first receive is scripted to return 1 with one byte, the second to return 0 with none.
  start({{"26", "", std::string("\xA5", 1), 1}, {"26", "", "", 0}});
  std::uint8_t byte = 0;
  EXPECT_EQ(Qor1Receive(&record_, &byte), 1);
  EXPECT_EQ(byte, 0xA5);
  byte = 7;
  // With no byte received, the caller's 7 is left in place.
  EXPECT_EQ(Qor1Receive(&record_, &byte), 0);
  EXPECT_EQ(byte, 7);
  EXPECT_EQ(frames().front().kind, REQ_RECEIVE);
}

TEST_F(ToolCommandTest, Flag4OfTheRecordSkipsTheReplyOf0F) {
  start({{"10", "#0F", stored("!41"), 0}});
  OpenRecord flagged = record_;
  // kOpenFlagCopy4 makes 0F return 0 without reading the "!41". The sent flags carry Copy3 and
  // Copy4 but not kOpenFlagLockTimeout, and the plain record's request has no flags.
  flagged.flags = kOpenFlagCopy3 | kOpenFlagCopy4 | kOpenFlagLockTimeout;
  EXPECT_EQ(Qor0F(&flagged, 1), 0);
  EXPECT_EQ(Qor0F(&record_, 1), -41);
  const auto sent = frames();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].flags, kOpenFlagCopy3 | kOpenFlagCopy4);
  EXPECT_EQ(sent[1].flags, 0u);
}

TEST(ToolReplies, DecodersReadOnlyWholeFields) {
  // The decoder refuses a reply one character shorter than its fields need, and a field holding a
  // non-digit.
  EXPECT_FALSE(decode_tool16("$1612345678901**\r", false)) << "one character short";
  EXPECT_TRUE(decode_tool16("$1612345678901234**\r", false));
  EXPECT_FALSE(decode_tool16("$16x2345678901234**\r", false));
  // With nothing after "$01" the result is 0; a non-digit inside the value gives nullopt.
  EXPECT_EQ(decode_subprogram_result("$01**\r", false), 0) << "nothing at char 3";
  EXPECT_EQ(decode_subprogram_result("$011x2**\r", false), std::nullopt);
  // Kind 3 has no fields, so a reply with nothing after "$1D" still decodes.
  EXPECT_TRUE(decode_tool1d("$1D**\r", 3)) << "kind 3 decodes nothing";
}

}  // namespace

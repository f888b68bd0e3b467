// Single-field exports of the OpenRecord and the classes of result codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plclink/plclink.h"
#include "plclink_fixture.h"

namespace {

using namespace plclink;
using plclink_test::PlcLinkTest;

// Classes by range: 0 gives 0, positive gives 1, -1 to -256 give 2, -257 to -9998 give 3, -10320
// to -10899 give 4, and codes between or beyond these ranges give 99.
TEST(RecordFields, ErrClassFollowsTheRanges) {
  struct Case {
    int code;
    int expected;
  };
  const Case cases[] = {
      {0, 0},        {1, 1},          {10001, 1},      {-1, 2},          {-256, 2},
      {-257, 3},     {-9998, 3},      {-9999, 99},     {-10101, 99},     {-10319, 99},
      {-10320, 4},   {-10899, 4},     {-10900, 99},    {-15164, 99},
  };
  for (const auto& c : cases) EXPECT_EQ(QorErrClass(c.code), c.expected) << c.code;
}

TEST(RecordFields, PutTelNumberKeepsNineteenCharactersAndANul) {
  OpenRecord record{};
  // Filling with 0x55 makes any write beyond unit_name visible in modem_timeout.
  std::memset(&record, 0x55, sizeof record);
  // The 25 digits are cut to 19 so that the NUL fits into the 20-byte field.
  EXPECT_EQ(QorPutTelNumber(&record, "0123456789012345678901234"), 0);
  EXPECT_EQ(std::string(record.unit_name), "0123456789012345678");
  EXPECT_EQ(+record.unit_name[19], '\0');
  EXPECT_EQ(+record.modem_timeout, 0x55555555u) << "the next field is untouched";

  EXPECT_EQ(QorPutTelNumber(&record, "12"), 0);
  EXPECT_EQ(std::string(record.unit_name), "12");
}

// Tool codes 1 and 101 on any of the three Ethernet port kinds take the unit from line_word3, 9
// here; a serial port, or tool code 0 or 11, keeps the unit passed in, 3.
TEST(RecordFields, CheckUnitNoUsesPlcStationForTheMainProgramOnEthernet) {
  struct Case {
    int tool_code;
    int port_kind;
    int expected;
  };
  const Case cases[] = {
      {1, kPortEthernet, 9},       {101, kPortEthernet17, 9}, {1, kPortEthernetServer, 9},
      {1, kPortSerial, 3},         {0, kPortEthernet, 3},     {11, kPortEthernet, 3},
  };
  for (const auto& c : cases) {
    OpenRecord record{};
    record.tool_code = static_cast<std::int16_t>(c.tool_code);
    record.port_kind = static_cast<std::int16_t>(c.port_kind);
    record.line_word3 = 9;  // PLC_STATION
    EXPECT_EQ(QorCheckUnitNo(&record, 3), c.expected) << c.tool_code << " " << c.port_kind;
  }
}

// Route kind 0 passes with out 0 and 0x1234 is refused. With 0x8000 a dest route of 0 gives out
// 30, and 2 with 0x8001 gives 42; dest route 4, routing unit 65, dest unit 0 or routing route 4
// are refused. On refusal `out` keeps its -1.
TEST(RecordFields, ExtCmdCheckCommValidatesTheRouteFields) {
  struct Case {
    std::uint16_t route_kind;
    int routing_route, routing_unit, dest_route, dest_unit;
    int result;
    int out;  // -1: unchanged
  };
  const Case cases[] = {
      {0, 0, -1, 0, -1, 0, 0},
      {0x1234, 0, -1, 0, -1, -1, -1},
      {0x8000, 0, -1, 0, -1, 0, 30},
      {0x8001, 0, -1, 2, -1, 0, 42},
      {0x8000, 0, -1, 4, -1, -1, -1},
      {0x8000, 1, 64, 3, 1, 0, 42},
      {0x8000, 1, 65, 3, 1, -1, -1},
      {0x8000, 1, 5, 3, 0, -1, -1},
      {0x8000, 4, 5, 3, 1, -1, -1},
  };
  for (const auto& c : cases) {
    OpenRecord record{};
    record.route_kind = c.route_kind;
    record.routing_route = static_cast<std::uint8_t>(c.routing_route);
    record.routing_unit = static_cast<std::int16_t>(c.routing_unit);
    record.dest_route = static_cast<std::uint8_t>(c.dest_route);
    record.dest_unit = static_cast<std::int16_t>(c.dest_unit);
    std::int16_t out = -1;
    EXPECT_EQ(QorExtCmdCheckComm(&record, &out), c.result) << c.route_kind << " " << c.dest_route;
    EXPECT_EQ(out, c.out) << c.route_kind << " " << c.dest_route;
  }
}

TEST(RecordFields, SettersStoreTruncatedValuesAndReturnThem) {
  OpenRecord record{};
  // 0x10001 stored into a 16-bit field keeps 1, and the setter returns the stored value, not the
  // argument.
  EXPECT_EQ(QorSetLanguage(&record, 0x10001), 1);
  EXPECT_EQ(+record.language, 1);
  EXPECT_EQ(QorSetQorMgrNo(&record, 3), 3);
  EXPECT_EQ(+record.ether_manager_choice, 3);
  EXPECT_EQ(QorSetQortypeToQortype(&record, kPortUsb), kPortUsb);
  EXPECT_EQ(+record.port_kind, kPortUsb);
  EXPECT_EQ(QorSetPCPortNoToQortype(&record, 50000), 50000);
  EXPECT_EQ(+record.line_word2, 50000);
  EXPECT_EQ(QorSetParent(&record, 0xABCD), 0xABCDu);
  EXPECT_EQ(+record.parent_window, 0xABCDu);
  EXPECT_EQ(QorSetProgressBarHideFlag(&record, 1), 1);
  EXPECT_EQ(+record.hide_progress, 1);
  // The flag reads 1 for any non-zero ether_thread, 5 here.
  EXPECT_EQ(QorGetEtherThreadFlag(&record), 0);
  record.ether_thread = 5;
  EXPECT_EQ(QorGetEtherThreadFlag(&record), 1);

  OpenRecord server{};
  server.timeout = 77;
  server.line_word3 = 12;
  server.line_word4 = 2;
  server.port_number = 99;
  // Timeout and line words 3 and 4 come from `server`, but the port number is the argument 4, not
  // the server's 99.
  EXPECT_EQ(QorBeforeServerConnect(&record, 4, &server), 0);
  EXPECT_EQ(+record.port_number, 4);
  EXPECT_EQ(+record.timeout, 77u);
  EXPECT_EQ(+record.line_word3, 12);
  EXPECT_EQ(+record.line_word4, 2);
}

TEST_F(PlcLinkTest, RecordThatIsNotOpenIsRefusedWithTaskNotOpen) {
  // Task number stays 0, so each of the three calls is refused with kErrTaskNotOpen.
  OpenRecord record{};
  record.manager_index = kManagerComFirst;
  EXPECT_EQ(QorInterSetEvent(&record), kErrTaskNotOpen);
  EXPECT_EQ(QorAppSetLCData(&record, "%01#LC1234567890AB\r"), kErrTaskNotOpen);
  EXPECT_EQ(QorSetTaskUnitNo(&record, 3), kErrTaskNotOpen);
}

}  // namespace

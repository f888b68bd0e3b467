// The library frame: the line-break rule of its warning boxes, the
// Ethernet defaults and the COM port probe.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "commsetup/commsetup.h"
#include "dialogs/com_probe.h"
#include "frame/result_message.h"
#include "plclink/codes.h"
#include "plclink/task_lifecycle.h"
#include "settings_fixture.h"

namespace {

using namespace commsetup;

TEST(LineBreaks, BackslashNBecomesALineFeed) {
  struct Row {
    std::string in;
    std::string out;
  };
  const Row rows[] = {
      {"plain", "plain"},
      {"one\\ntwo", "one\ntwo"},
      {"\\n\\nx", "\n\nx"},
      {"a\\tb\\nc", "a\\tb\\nc"},  // the scan stops at a backslash not followed by n
      {"end\\", "end\\"},
      // "ソ" is 0x83 0x5C in the Japanese code page: its second byte is no
      // backslash, so a line break after it is still made.
      {"\x83\x5Cn\\nx", "\x83\x5Cn\nx"},
      {std::string(250, 'a'), std::string(kMessageTextLimit, 'a')},
  };
  for (const Row& r : rows) EXPECT_EQ(expand_line_breaks(r.in), r.out) << r.in;
}

TEST(EthernetDefaults, NullRecordGives0) { EXPECT_EQ(QorIPDEthernetInitial(nullptr), 0); }

TEST(EthernetDefaults, ClearTheOpenDataAndKeepTheTask) {
  plclink::OpenRecord record{};
  record.task_number = 7;
  std::strcpy(record.task_name, "Line 3");
  record.language = 1;
  record.tool_code = 2;
  record.port_kind = plclink::kPortSerial;
  record.line_word1 = 4;  // serial fields: baud, data, parity, stop
  record.line_word2 = 8;
  record.line_word3 = 2;
  record.line_word4 = 1;
  record.route_kind = 0x8000;
  std::strcpy(record.dial_prefix, "ATDT");
  EXPECT_NE(QorIPDEthernetInitial(&record), 0);

  EXPECT_EQ(+record.task_number, 7);
  EXPECT_STREQ(record.task_name, "Line 3");
  EXPECT_EQ(+record.language, 1);
  EXPECT_EQ(+record.tool_code, 2);
  EXPECT_EQ(+record.port_kind, plclink::kPortEthernet);
  EXPECT_STREQ(record.text2, "Default");
  EXPECT_STREQ(record.unit_name, "192.168.0.2");
  EXPECT_EQ(+record.unit_word, 8600);
  EXPECT_EQ(+record.line_word3, 1);   // PLC_STATION
  EXPECT_EQ(+record.port_number, 64); // COMP_STATION
  EXPECT_EQ(+record.line_word1, 0);
  EXPECT_EQ(+record.line_word2, 0);   // COMP_PORT automatic
  EXPECT_EQ(+record.line_word4, 0);   // HEADER
  EXPECT_EQ(+record.timeout, 15u);
  EXPECT_EQ(+record.connect_time, 60);
  EXPECT_EQ(+record.ip_auto, 1);
  EXPECT_EQ(+record.use_qornet, 0);
  EXPECT_EQ(+record.route_kind, 0);
  EXPECT_EQ(record.dial_prefix[0], '\0');
}

class ComProbe : public commsetup_test::SettingsTest {};

TEST_F(ComProbe, NoListOrNoRoomGivesMinus1) {
  int list[15] = {};
  EXPECT_EQ(ProbeComPorts(nullptr, 15), -1);
  EXPECT_EQ(ProbeComPorts(list, 0), -1);
}

TEST_F(ComProbe, FreePortsAndAPortHeldByARunningManager) {
  make_usable(2);
  make_usable(5);
  write_settings("[SOFTNAME]\nPROBE=105\n[COM5]\nRATE=3\n");
  plclink::OpenRecord record{};
  ASSERT_EQ(QorFileOpen(&record, "PROBE"), 0);
  ASSERT_EQ(QorStart(0, &record), 0) << "the manager of COM5 holds its device";

  std::array<int, 15> list{};
  EXPECT_EQ(ProbeComPorts(list.data(), 15), 2);
  EXPECT_NE(list[1], 0);
  EXPECT_NE(list[1], -1);
  EXPECT_EQ(list[4], -1);
  EXPECT_EQ(list[0], 0);

  std::array<int, 3> short_list{9, 9, 9};
  EXPECT_EQ(ProbeComPorts(short_list.data(), 3), 1) << "only the entries given are probed";
  EXPECT_EQ(short_list[0], 0);
  QorClose(&record);
}

}  // namespace

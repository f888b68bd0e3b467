// The Ethernet-unit commands against the stand-in manager: their long
// frames by station, the reply fields, the write's frame limit, the abort
// that awaits no reply, and the argument errors that lock and send nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_fixture.h"
#include "ether_unit/unit_commands.h"
#include "plclink/plclink.h"
#include "records/shared_blocks.h"

namespace {

using namespace plclink;
using plclink_test::ScriptedManagerTest;
using plclink_test::stored;
using plclink_test::task_mutex_free;

// Adds nothing to ScriptedManagerTest; it only gives the Ethernet-unit commands a suite name.
class UnitCommandTest : public ScriptedManagerTest {};

// Each case gives the call, the frame it must log, the request kind, the scripted reply and the
// result, and an empty frame means nothing may be sent. Station 170 goes out as AA and 0 as EE,
// space 1 is M and space 0 is B, and the address takes six hex digits, so 0x1000 becomes 001000.
TEST_F(UnitCommandTest, FramesAndReplies) {
  unsigned char buffer[16] = {};
  std::int32_t read = -1, value = -1, sent = -1, written_value = -1;
  unsigned char s1 = 0, s5 = 0, s6 = 0;
  std::int16_t s2 = 0;
  std::int32_t s3 = 0, s4 = 0;
  const unsigned char data[] = {0x01, 0xAB};
  run_frame_cases({
      {"read from the unit, space M",
       [&](OpenRecord& o) { return QorETRD(&o, 170, 1, 0x1000, 4, buffer, &read, &value); },
       "<AA#ETRDM001000", REQ_TEXT, stored("$ETRD001200" "00112233445566778899"), 0},
      {"read, station 5, space B",
       [&](OpenRecord& o) { return QorETRD(&o, 5, 0, 0, 16, buffer, &read, &value); },
       "<05#ETRDB000000", REQ_TEXT, stored("$ETRD!41"), kErrBadReply},
      {"write",
       [&](OpenRecord& o) { return QorETWD(&o, 0, 1, 0x20, 2, data, &sent, &written_value); },
       "<EE#ETWDM000020000002" "01AB", REQ_TEXT, stored("$ETWD000022"), 0},
      {"status",
       [&](OpenRecord& o) {
         // Null outputs are skipped, but their fields are still stepped over, so s5 and s6 take 7F
         // and 80 after the twelve zero digits.
         return QorETRT(&o, 7, &s1, &s2, &s3, &s4, nullptr, nullptr, &s5, &s6, nullptr, nullptr);
       },
       "<07#ETRT", REQ_TEXT, stored("$ETRT" "3" "12AB" "000100" "FFFFFF" "000000000000" "7F" "80"),
       0},
      {"FW", [](OpenRecord& o) { return QorETFW(&o, 99); }, "<99#FW", REQ_TEXT, stored("!42"), -42},
      {"abort", [](OpenRecord& o) { return QorETAB(&o, 1); }, "<01#ETAB", REQ_TEXT, "", 0},
      {"station 100", [](OpenRecord& o) { return QorETAB(&o, 100); }, "", REQ_TEXT, "",
       kErrBadArgument},
      {"address past six digits",
       [&](OpenRecord& o) { return QorETRD(&o, 1, 1, 0x1000000, 4, buffer, &read, &value); }, "",
       REQ_TEXT, "", kErrBadArgument},
      {"no buffer",
       [&](OpenRecord& o) { return QorETRD(&o, 1, 1, 0, 4, nullptr, &read, &value); }, "",
       REQ_TEXT, "", kErrBadArgument},
  });
  // The reply holds the value 001200 and ten data bytes, but only the four asked for are copied,
  // so buffer[3] is 0x33 and buffer[4] keeps its zero.
  EXPECT_EQ(read, 4) << "four asked for, ten came";
  EXPECT_EQ(value, 0x1200);
  EXPECT_EQ(buffer[3], 0x33);
  EXPECT_EQ(buffer[4], 0x00);
  EXPECT_EQ(sent, 2);
  EXPECT_EQ(written_value, 0x22);
  EXPECT_EQ(s1, 3);
  EXPECT_EQ(s2, 0x12AB);
  EXPECT_EQ(s3, 0x100);
  EXPECT_EQ(s4, 0xFFFFFF);
  EXPECT_EQ(s5, 0x7F);
  EXPECT_EQ(s6, 0x80);
  // The three argument cases send nothing, so the last logged frame is the abort's.
  const auto logged = frames();
  EXPECT_EQ(logged.back().flags, kRequestNoReply) << "the abort awaits no reply";
}

// A late answer to another frame reaching a unit command: only the answer
// that repeats the frame's command is taken.
TEST_F(UnitCommandTest, OnlyTheAnswerToTheFramesCommandCounts) {
  unsigned char buffer[4] = {};
  std::int32_t read = -1, value = -1, sent = -1;
  unsigned char s1 = 0;
  const unsigned char data[] = {0x01};
  // Each reply is well formed for another command, and the status one has the full field layout,
  // so only the command name in it makes the call fail. $ET, the start of every unit reply, does
  // not answer FW either.
  run_frame_cases({
      {"read answered by a write's answer",
       [&](OpenRecord& o) { return QorETRD(&o, 1, 1, 0x10, 4, buffer, &read, &value); },
       "<01#ETRDM000010", REQ_TEXT, stored("$ETWD000012" "0A0B"), kErrBadReply},
      {"write answered by a read's answer",
       [&](OpenRecord& o) { return QorETWD(&o, 2, 1, 0x10, 1, data, &sent, &value); },
       "<02#ETWDM000010000001" "01", REQ_TEXT, stored("$ETRD000011"), kErrBadReply},
      {"status answered by a read's answer",
       [&](OpenRecord& o) {
         return QorETRT(&o, 3, &s1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr);
       },
       "<03#ETRT", REQ_TEXT,
       stored("$ETRD" "3" "12AB" "000100" "FFFFFF" "000000000000" "7F" "80"), kErrBadReply},
      {"FW answered by ETAB's", [](OpenRecord& o) { return QorETFW(&o, 4); }, "<04#FW", REQ_TEXT,
       stored("$ET"), kErrBadReply},
  });
  EXPECT_EQ(read, -1) << "no other command's data";
  EXPECT_EQ(value, -1);
  EXPECT_EQ(s1, 0);
}

TEST_F(UnitCommandTest, WriteFillsOneFrameAtMost) {
  start({{"10", "ETWD", stored("$ETWD0003F4"), 0}});
  std::vector<unsigned char> data(2000);
  // The bytes count 0, 1, 2 and so on modulo 256, so the last byte in the frame shows where the
  // write stopped.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i);
  std::int32_t sent = 0, value = 0;
  ASSERT_EQ(QorETWD(&record_, 1, 1, 0, 2000, data.data(), &sent, &value), 0);
  EXPECT_EQ(sent, 1012);
  const std::string frame = frames().back().text;
  // <01#ETWD, space M, address 000000 and count 001012 make 21 characters, and each byte then
  // takes two hex digits: 21 + 2024 = 2045.
  EXPECT_EQ(frame.substr(0, 21), "<01#ETWDM000000001012") << "the count says what went in";
  EXPECT_EQ(frame.size(), 21 + 2 * 1012u);
  EXPECT_LE(frame.size(), kEtwdFrameMost);
  // The last byte sent is number 1011, which is 0x3F3, so its digits are F3.
  EXPECT_EQ(frame.substr(frame.size() - 2), "F3");

  // The count reaches the caller even when the exchange fails.
  sent = 0;
  EXPECT_EQ(QorETWD(&record_, 1, 1, 0, 3, data.data(), &sent, &value), 0);
  EXPECT_EQ(sent, 3);
  EXPECT_TRUE(task_mutex_free(record_.task_number));
  EXPECT_EQ(manager_block(kManager)->lock_owner, 0) << "the transaction lock is free again";
}

TEST(UnitReplies, FieldsAreReadBeforeTheCheckCode) {
  // Only hex pairs after the six value digits and before the trailing **\r are data, so 0A0B gives
  // two bytes, a lone C is dropped and a non-hex pair fails the whole reply.
  EXPECT_EQ(unit_reply_data("$ETRD000010" "0A0B" "**\r", 10), std::string("\x0A\x0B", 2));
  EXPECT_EQ(unit_reply_data("$ETRD000010" "0A0B" "C" "**\r", 10), std::string("\x0A\x0B", 2))
      << "an odd character is no byte";
  EXPECT_FALSE(unit_reply_data("$ETRD000010" "0AZZ" "**\r", 10));
  // Four digits are too few for the value, and a status reply that ends after its second field is
  // refused.
  EXPECT_FALSE(unit_reply_value("$ETRD0000"));
  EXPECT_FALSE(decode_unit_status("$ETRT" "3" "12AB"));
  EXPECT_FALSE(unit_frame_head(-1));
  EXPECT_EQ(*unit_frame_head(0), "<EE");
}

}  // namespace

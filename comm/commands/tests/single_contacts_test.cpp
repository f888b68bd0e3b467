// Single contacts: eight to a frame, the lock and dialog from nine on, the
// names in frames, "FF" writes, and the values of a reply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_texts.h"
#include "plccmd/plccmd.h"
#include "plccmd_fixture.h"
#include "plclink/plclink.h"

namespace {

using namespace plccmd;
using plccmd_test::PlccmdTest;
using plccmd_test::stored;

// Names of R contacts from `first` on, each followed by its value for a write.
std::string r_names(int first, int n, const std::vector<std::int16_t>* values = nullptr) {
  // A name is "R", the word in three decimal digits and the bit in one hex digit: contact 16 is
  // "R0010" and contact 29 is "R001D"; for a write a nonzero value adds "1" and zero adds "0".
  std::string text;
  char name[16];
  for (int i = 0; i < n; ++i) {
    const int contact = first + i;
    std::snprintf(name, sizeof name, "R%03d%X", contact / 16, contact % 16);
    text += name;
    if (values != nullptr) text += (*values)[static_cast<std::size_t>(contact)] != 0 ? "1" : "0";
  }
  return text;
}

TEST_F(PlccmdTest, SeventeenContactsGoInThreeFramesUnderTheLock) {
  start({{"10", "#WCP", stored("$WC")}});
  std::vector<int> owners;
  ui_.on_pump = [&] { owners.push_back(lock_owner()); };
  std::vector<std::int16_t> values;
  // Values are 0 or -5, and -5 is written as "1".
  for (int i = 0; i < 17; ++i) values.push_back(static_cast<std::int16_t>(i % 3 == 0 ? 0 : -5));
  EXPECT_EQ(QorWCP(&record_, 4, plclink::kDeviceR, 0, 17, values.data(), 1), 0);
  // Seventeen contacts go as 8, 8 and 1, each frame with its count after "WCP".
  EXPECT_EQ(frame_texts(), (std::vector<std::string>{"%04#WCP8" + r_names(0, 8, &values),
                                                     "%04#WCP8" + r_names(8, 8, &values),
                                                     "%04#WCP1" + r_names(16, 1, &values)}));
  const auto t = record_.task_number;
  // The task holds the lock at every pump, across all three frames, and gives it up at the end.
  EXPECT_EQ(owners, (std::vector<int>{t, t, t}));
  ASSERT_EQ(ui_.made.size(), 1u);
  EXPECT_TRUE(ui_.made[0]->shown.cancel_shown) << "writes show their Cancel button";
  EXPECT_EQ(ui_.made[0]->shown.title, command_string(kStrBitWriteTitle));
  EXPECT_EQ(lock_owner(), 0);
}

TEST_F(PlccmdTest, EightContactsGoInOneFrameWithoutLockOrDialog) {
  // After "$RC" come eight value characters: '0', '1', 'X', '0', '0', '0', '0', 'A'.
  start({{"10", "#RCP", stored("$RC01X0000A")}});
  // Every slot starts at 7, so each must be overwritten with 0 or 1.
  std::vector<std::int16_t> values(8, 7);
  // Station 0 goes out as "EE".
  EXPECT_EQ(QorRCP(&record_, 0, plclink::kDeviceR, 16, 8, values.data(), 1), 0);
  EXPECT_EQ(frame_texts(), std::vector<std::string>{"%EE#RCP8" + r_names(16, 8)});
  // "0" is off; "1" and any other character on.
  EXPECT_EQ(values, (std::vector<std::int16_t>{0, 1, 1, 0, 0, 0, 0, 1}));
  EXPECT_TRUE(ui_.made.empty());
}

TEST_F(PlccmdTest, ContactReadDialogHasNoCancelButtonButEnterStillStopsIt) {
  start({{"10", "#RCP8", stored("$RC11111111")}, {"10", "#RCP4", stored("$RC1111")}});
  std::vector<std::int16_t> values(20, 0);
  EXPECT_EQ(QorRCP(&record_, 1, plclink::kDeviceX, 0, 20, values.data(), 1), 0);
  ASSERT_EQ(ui_.made.size(), 1u);
  EXPECT_FALSE(ui_.made[0]->shown.cancel_shown);
  // Twenty contacts need three frames: 8, 8 and 4.
  EXPECT_EQ(ui_.made[0]->shown.high, 3);
  EXPECT_EQ(ui_.made[0]->shown.title, command_string(kStrBitReadTitle));

  // With the cancel at the second pump, two frames have been read: the first 16 values are stored
  // and the last 4 keep their 0.
  ui_.cancel_at_pump = 2;
  std::vector<std::int16_t> again(20, 0);
  EXPECT_EQ(QorRCP(&record_, 1, plclink::kDeviceX, 0, 20, again.data(), 1),
            plclink::kErrCancelled);
  EXPECT_EQ(std::vector<std::int16_t>(again.begin(), again.begin() + 16),
            std::vector<std::int16_t>(16, 1));
  EXPECT_EQ(std::vector<std::int16_t>(again.begin() + 16, again.end()),
            std::vector<std::int16_t>(4, 0));
  // Three frames from the first read and two from the cancelled one.
  EXPECT_EQ(frame_texts().size(), 3u + 2u);
}

TEST_F(PlccmdTest, ContactListsOpenTheirDialogFromThreeFramesOn) {
  start({{"10", "#RCP", stored("$RC00000000")}, {"10", "#RCP1", stored("$RC0")}});
  std::vector<std::int16_t> areas;
  std::vector<std::int16_t> addresses;
  const std::int16_t kinds[] = {plclink::kDeviceX, plclink::kDeviceY, plclink::kDeviceT,
                                plclink::kDeviceC};
  for (int i = 0; i < 17; ++i) {
    areas.push_back(kinds[i % 4]);
    addresses.push_back(static_cast<std::int16_t>(i * 10));
  }
  std::vector<std::int16_t> values(17);
  // Sixteen contacts fit in two frames, and no window is made.
  EXPECT_EQ(QorRCP_02(&record_, 16, 2, areas.data(), addresses.data(), values.data(), 1), 0);
  EXPECT_TRUE(ui_.made.empty()) << "two frames";
  EXPECT_EQ(QorRCP_02(&record_, 17, 2, areas.data(), addresses.data(), values.data(), 1), 0);
  ASSERT_EQ(ui_.made.size(), 1u);
  EXPECT_EQ(ui_.made[0]->shown.high, 3);
  // X and Y addresses are written in four hex digits (10 as "000A", 40 as "0028"), T and C
  // addresses in four decimal digits (20 as "0020").
  EXPECT_EQ(frame_texts().front(), "%02#RCP8X0000Y000AT0020C0030X0028Y0032T0060C0070");
}

TEST_F(PlccmdTest, ContactWritesToEveryStationReadNoReply) {
  // Station 255 goes out as "FF"; the "!41" answer is not taken as a refusal, and both writes
  // return 0.
  start({{"10", "%FF#", stored("!41")}});
  std::int16_t areas[2] = {plclink::kDeviceY, plclink::kDeviceL};
  std::int16_t addresses[2] = {0x21, 3};
  std::int16_t values[2] = {1, 0};
  EXPECT_EQ(QorWCP_02(&record_, 2, 255, areas, addresses, values, 0), 0);
  EXPECT_EQ(QorWCP(&record_, 255, plclink::kDeviceR, 0, 1, values, 0), 0);
  // Each contact is its name followed by its value: "Y0021" then "1", "L0003" then "0".
  EXPECT_EQ(frame_texts(),
            (std::vector<std::string>{"%FF#WCP2Y00211L00030", "%FF#WCP1R00001"}));
}

TEST_F(PlccmdTest, ContactWithoutANameIsRefusedBeforeAnythingIsSent) {
  start({});
  std::int16_t areas[10] = {plclink::kDeviceR, plclink::kDeviceR, plclink::kDeviceR,
                            plclink::kDeviceR, plclink::kDeviceR, plclink::kDeviceR,
                            plclink::kDeviceR, plclink::kDeviceR, plclink::kDeviceR,
                            plclink::kDeviceIC};
  std::int16_t addresses[10] = {};
  std::int16_t values[10] = {};
  // A single contact of an area with no contact name refuses the whole list, even with nine R
  // contacts before it.
  EXPECT_EQ(QorWCP_02(&record_, 10, 1, areas, addresses, values, 0), plclink::kErrBadArgument);
  EXPECT_EQ(QorRCP(&record_, 1, plclink::kDeviceIC, 0, 1, values, 0), plclink::kErrBadArgument);
  EXPECT_TRUE(frame_texts().empty());
}

TEST_F(PlccmdTest, ContactRepliesThatFailEndTheTransfer) {
  // Each rule answers one contact name: a value of 1, a "!61" refusal, "$RC" with no value, and a
  // reply starting with "?".
  start({{"10", "R0000", stored("$RC1")},
         {"10", "R0001", stored("!61")},
         {"10", "R0002", stored("$RC")},
         {"10", "R0003", stored("?RC1")}});
  std::int16_t value = 0;
  EXPECT_EQ(QorRCP(&record_, 1, plclink::kDeviceR, 0, 1, &value, 0), 0);
  EXPECT_EQ(value, 1);
  // The refusal comes back as -61.
  EXPECT_EQ(QorRCP(&record_, 1, plclink::kDeviceR, 1, 1, &value, 0), -61);
  // A reply with no value character is a bad reply, and so is a write answered with "?".
  EXPECT_EQ(QorRCP(&record_, 1, plclink::kDeviceR, 2, 1, &value, 0), plclink::kErrBadReply);
  EXPECT_EQ(QorWCP(&record_, 1, plclink::kDeviceR, 3, 1, &value, 0), plclink::kErrBadReply);
}

}  // namespace

// The modem bits of the tasks sharing one line: the agreement on dropping
// it, and bits changed by two processes at once.
#include <gtest/gtest.h>

#include "command_fixture.h"
#include "modem/modem_bits.h"
#include "plclink/modem.h"
#include "testsupport/child.h"

namespace {

using namespace plclink;
using plclink_test::ScriptedManagerTest;

class ModemBitsTest : public ScriptedManagerTest {
 protected:
  void SetUp() override {
    ScriptedManagerTest::SetUp();
    start({});
    ASSERT_EQ(plclink_test::open_task(second_, kManager, 0), 0);
    ASSERT_EQ(plclink_test::open_task(third_, kManager, 0), 0);
    for (const OpenRecord* record : {&record_, &second_, &third_}) {
      clear_modem_bits(record->task_number, 0xFF);
    }
  }
  void TearDown() override {
    for (OpenRecord* record : {&second_, &third_}) {
      if (record->task_number != 0) plclink_test::close_task(*record);
    }
    ScriptedManagerTest::TearDown();
  }
  OpenRecord second_{};
  OpenRecord third_{};
};

TEST_F(ModemBitsTest, WatchersLetTheLineGoBeforeItIsDropped) {
  OpenRecord& first = record_;
  for (OpenRecord* record : {&first, &second_, &third_}) {
    EXPECT_EQ(QorSetTaskModemFlagChk(record), 0);
  }
  // The first task wants the line dropped and asks the others.
  EXPECT_EQ(QorModemSetTaskModemOff(&first), 0) << "there are watchers";
  EXPECT_EQ(QorTaskChkModemOff(&second_), 1);
  EXPECT_EQ(QorTaskChkModemOff(&third_), 1);
  EXPECT_EQ(QorTaskChkModemOff(&first), 0) << "not asked itself";
  EXPECT_EQ(QorModemTaskModemFlagChk(&first), 0);

  EXPECT_EQ(QorSetTaskModemFlagOff(&second_), 0);
  EXPECT_EQ(QorModemTaskModemFlagChk(&first), 0) << "the third still holds it";
  EXPECT_EQ(QorChkTaskModemFlagOff(&second_), 0) << "has let go";
  EXPECT_EQ(QorChkTaskModemFlagOff(&third_), 1);
  EXPECT_EQ(QorSetTaskModemFlagOff(&third_), 0);
  EXPECT_EQ(QorModemTaskModemFlagChk(&first), 1) << "both have let go";

  // After the drop the requests are cleared; the watchers still watch.
  EXPECT_EQ(QorModemTaskModemFlagClr(nullptr), 0);
  EXPECT_EQ(QorTaskChkModemOff(&second_), 0);
  EXPECT_EQ(QorChkTaskModemFlagOff(&second_), 1);
  EXPECT_EQ(QorModemTaskModemFlagChk(&first), 0);

  // A forced drop is consumed once by each watcher, together with its
  // let-go bit.
  EXPECT_EQ(QorSetTaskModemFlagOff(&second_), 0);
  EXPECT_EQ(QorModemTaskModemFlagForce(nullptr), 0);
  EXPECT_EQ(QorChkTaskModemFlagForce(&second_), 1);
  EXPECT_EQ(QorChkTaskModemFlagOff(&second_), 1);
  EXPECT_EQ(QorChkTaskModemFlagForce(&second_), 0);
  EXPECT_EQ(modem_bits(second_.task_number), kModemWatching);

  // Alone on the line: nobody to ask.
  clear_modem_bits(second_.task_number, kModemWatching);
  clear_modem_bits(third_.task_number, kModemWatching);
  EXPECT_EQ(QorModemSetTaskModemOff(&first), 1);
  EXPECT_EQ(QorModemTaskModemFlagChk(&first), 1);

  OpenRecord closed{};
  EXPECT_EQ(QorSetTaskModemFlagChk(&closed), kErrTaskNotOpen);
  EXPECT_EQ(QorSetTaskModemFlagOff(&closed), kErrTaskNotOpen);
  EXPECT_EQ(QorTaskChkModemOff(&closed), 0);
  EXPECT_EQ(QorSetTaskModemFlagChk(nullptr), kErrBadArgument);
}

TEST_F(ModemBitsTest, BitsChangedByTwoProcessesAtOnceAreKept) {
  constexpr int kRounds = 20000;
  const int task = second_.task_number;
  set_modem_bits(task, kModemWatching);
  // Each process turns its own bit on and off and checks that it holds;
  // a change that wrote back a stale byte would lose the other's bit.
  auto churn = [task](std::uint8_t bit) {
    int lost = 0;
    for (int i = 0; i < kRounds; ++i) {
      set_modem_bits(task, bit);
      if ((modem_bits(task) & bit) == 0) ++lost;
      clear_modem_bits(task, bit);
      if ((modem_bits(task) & bit) != 0) ++lost;
    }
    return lost;
  };
  testsupport::Child child([&] { return churn(kModemReleased) == 0 ? 0 : 1; });
  EXPECT_EQ(churn(kModemDropAsked), 0);
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(modem_bits(task), kModemWatching) << "untouched by either";
}

}  // namespace

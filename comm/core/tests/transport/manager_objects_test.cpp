// The send mutex that a process keeps for the requests of a manager is the
// object that every other process opens by name: the senders of a manager
// still go one at a time, and a sender that dies holding it hands it on.
// (The children below open their own handles after the fork.)
#include <gtest/gtest.h>

#include <cstring>

#include "transport/manager_objects.h"
#include "plclink/plclink.h"
#include "plclink_fixture.h"
#include "platform/sync.h"
#include "testsupport/child.h"

namespace {

using namespace plclink;
using plclink_test::ManagerProcess;
using testsupport::Child;
using testsupport::Pipe;

constexpr int kManager = 81;
constexpr std::string_view kFrame = "%01#RDD0000100001";

class KeptObjectsTest : public plclink_test::PlcLinkTest {
 protected:
  void SetUp() override {
    PlcLinkTest::SetUp();
    manager_ = ManagerProcess::start(plclink_test::kStandInManager, kManager,
                                     plclink_test::fast_manager_env());
    ASSERT_TRUE(manager_);
    std::strcpy(record_.task_name, "kept");
    // The open request goes through the send mutex: from here on this
    // process keeps it.
    ASSERT_EQ(plclink_test::open_task(record_, kManager, 0), 0);
  }
  void TearDown() override {
    if (record_.task_number != 0) {
      EXPECT_EQ(plclink_test::close_task(record_), 0);
    }
  }

  // A child that sends one text request of the task and says 'y' or 'n'.
  std::unique_ptr<Child> send_from_child(Pipe& done) {
    return std::make_unique<Child>([this, &done] {
      OpenRecord record = record_;
      RequestRecord request = plclink_test::text_request(record, kFrame);
      const int result = plclink_test::send(record, REQ_TEXT, request);
      done.send(result == 0 ? 'y' : 'n');
      return result == 0 ? 0 : 1;
    });
  }

  std::unique_ptr<ManagerProcess> manager_;
  OpenRecord record_{};
};

// A child that takes the manager's send mutex through its own kept handle
// and says '!' once it holds it.
int take_send_mutex(Pipe& held, Pipe* release) {
  auto mutex = manager_send_mutex(kManager);
  if (!mutex || mutex->wait(5000) != platform::WaitResult::signalled) return 1;
  held.send('!');
  if (release == nullptr) {
    platform::sleep_ms(60000);  // until killed
    return 0;
  }
  release->receive(20000);
  return mutex->release() ? 0 : 2;
}

TEST_F(KeptObjectsTest, ASenderWaitsWhileAnotherProcessHoldsTheSendMutex) {
  Pipe held;
  Pipe release;
  Child holder([&] { return take_send_mutex(held, &release); });
  ASSERT_EQ(held.receive(5000), '!');

  Pipe done;
  auto sender = send_from_child(done);
  EXPECT_FALSE(done.receive(300)) << "the request waits for the mutex";
  // This process's kept handle is the same object: it is taken too.
  EXPECT_EQ(manager_send_mutex(kManager)->try_lock(), platform::WaitResult::timed_out);

  release.send('.');
  EXPECT_EQ(done.receive(5000), 'y');
  EXPECT_EQ(sender->wait(), 0);
  EXPECT_EQ(holder.wait(), 0);
}

TEST_F(KeptObjectsTest, ASenderThatDiesHoldingTheSendMutexHandsItOn) {
  Pipe held;
  Child holder([&] { return take_send_mutex(held, nullptr); });
  ASSERT_EQ(held.receive(5000), '!');
  holder.kill();
  holder.wait();

  // Sent from another process, so that a mutex left locked shows as a
  // missing answer rather than a test that never ends.
  Pipe done;
  auto sender = send_from_child(done);
  EXPECT_EQ(done.receive(5000), 'y') << "the next sender takes the abandoned mutex";
  EXPECT_EQ(sender->wait(), 0);

  RequestRecord request = plclink_test::text_request(record_, kFrame);
  EXPECT_EQ(plclink_test::send(record_, REQ_TEXT, request), 0) << "and it is usable again";
}

}  // namespace

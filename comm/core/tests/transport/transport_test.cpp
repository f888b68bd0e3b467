// Requests to a manager process: the stand-in manager serves them, the
// reply comes back through the reply area, and a missing or dead manager
// answers -10006 at once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plclink/plclink.h"
#include "plclink_fixture.h"
#include "platform/endpoint.h"
#include "platform/event_loop.h"
#include "platform/process.h"
#include "transport/manager_objects.h"
#include "transport/request_budget.h"
#include "transport/request_transport.h"
#include "records/shared_blocks.h"
#include "testsupport/child.h"
#include "testsupport/environment.h"
#include "testsupport/manager_script.h"

namespace {

using namespace plclink;
using plclink_test::ManagerProcess;
using plclink_test::PlcLinkTest;
using testsupport::Child;
using testsupport::Pipe;

// Each test gets a fresh temporary directory for the manager's request log and its reply script.
// Tests read the log afterwards to see what reached the manager.
class TransportTest : public PlcLinkTest {
 protected:
  void SetUp() override {
    PlcLinkTest::SetUp();
    const auto dir = testsupport::make_temp_dir("manager");
    log_path_ = (dir / "requests.log").string();
    script_path_ = (dir / "replies.script").string();
  }
  // The script is written before the manager starts, so the rules are there from its first
  // request; an empty rule list gives an empty script. Tests treat a null result as a manager that
  // did not start.
  std::unique_ptr<ManagerProcess> start(int manager,
                                        const std::vector<testsupport::ScriptRule>& rules = {}) {
    testsupport::write_script(script_path_, rules);
    return ManagerProcess::start(plclink_test::kStandInManager, manager, plclink_test::fast_manager_env(log_path_, script_path_));
  }
  std::string log_path_;
  std::string script_path_;
};

TEST_F(TransportTest, TextRequestsAreAnsweredThroughTheReplyArea) {
  // Each rule pairs a station field and a command (or "*" for any station) with the reply text and
  // the result code the manager gives back. The two "&" rules are used one after the other.
  auto manager = start(76, {{"10", "#RDD", "$RD0100**\r", 0},
                            {"*", "#WCS", "", kErrCheckCode},
                            {"10", "&", "$RD01&**\r", 0},
                            {"10", "&", "$RD02**\r", 0}});
  ASSERT_TRUE(manager);
  OpenRecord record{};
  std::strcpy(record.task_name, "reader");
  // The third argument 0 passes no liveness token, unlike the killed-client test below.
  ASSERT_EQ(plclink_test::open_task(record, 76, 0), 0);
  const int task = record.task_number;

  // The manager logs this request with station 1, taken from the "%01" at the start of the text.
  RequestRecord read = plclink_test::text_request(record, "%01#RDD0000100001");
  EXPECT_EQ(plclink_test::send(record, REQ_TEXT, read), 0);
  EXPECT_EQ(plclink_test::reply_text(task), "$RD0100**\r");

  RequestRecord write = plclink_test::text_request(record, "%01#WCSR00011");
  EXPECT_EQ(plclink_test::send(record, REQ_TEXT, write), kErrCheckCode);
  EXPECT_EQ(plclink_test::reply_text(task), "$RD0100**\r") << "a failed request leaves the reply";

  // No rule names #RCS, yet a reply arrives, so the manager answers commands the script does not
  // cover.
  RequestRecord other = plclink_test::text_request(record, "%01#RCSX0000");
  EXPECT_EQ(plclink_test::send(record, REQ_TEXT, other), 0);
  EXPECT_EQ(plclink_test::reply_text(task), "$RC**\r");

  // Repeated continuation frames take the scripted answers in turn.
  RequestRecord more = plclink_test::text_request(record, "%01&");
  EXPECT_EQ(plclink_test::send(record, REQ_TEXT, more), 0);
  EXPECT_EQ(plclink_test::reply_text(task), "$RD01&**\r");
  EXPECT_EQ(plclink_test::send(record, REQ_TEXT, more), 0);
  EXPECT_EQ(plclink_test::reply_text(task), "$RD02**\r");

  // A copy of the open record with a task number that was never opened. The manager still logs the
  // request (log[6]) but answers kErrTaskNotOpen.
  OpenRecord stranger = record;
  stranger.task_number = 400;
  RequestRecord foreign = plclink_test::text_request(stranger, "%01#RDD0000100001");
  EXPECT_EQ(plclink_test::send(stranger, REQ_TEXT, foreign), kErrTaskNotOpen);

  EXPECT_EQ(plclink_test::close_task(record), 0);
  const auto log = testsupport::read_manager_log(log_path_);
  // Eight entries, in order: the open, RDD, WCS, RCS, the two "&" frames, the foreign request and
  // the close.
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(log[0].kind, REQ_OPEN);
  EXPECT_EQ(log[0].text, "reader");
  EXPECT_EQ(log[1].kind, REQ_TEXT);
  EXPECT_EQ(log[1].task, task);
  EXPECT_EQ(log[1].station, 1);
  EXPECT_EQ(log[1].text, "%01#RDD0000100001");
  EXPECT_EQ(log[6].task, 400);
  EXPECT_EQ(log[7].kind, REQ_CLOSE);
}

// No manager is started for index 77, and task 1 was never opened.
TEST_F(TransportTest, MissingManagerAnswersAtOnce) {
  OpenRecord record{};
  record.task_number = 1;
  record.manager_index = 77;
  record.flags = kOpenFlagLockTimeout;
  // Another task holds the lock: a request that waited for it would end
  // with -10101, not -10006.
  OpenRecord holder = record;
  holder.task_number = 2;
  // Task 2 takes the lock that the request would otherwise wait for.
  ASSERT_EQ(QorInterSetEvent(&holder), 0);
  RequestRecord request = plclink_test::text_request(record, "%01#RCSR0000");
  CopyDataRecord descriptor{REQ_TEXT, sizeof request, &request};
  // Window 0 means there is no manager to send to. Getting kErrManagerGone rather than the lock
  // time-out shows that the manager check comes before any wait for the lock.
  EXPECT_EQ(QorSendMessage(&record, 0, 0, platform::kMsgCopyData, 0, &descriptor),
            kErrManagerGone);
  // Releases the lock so that no later test finds it held.
  QorInterEventSignal(&holder);
}

TEST_F(TransportTest, DeadManagerAnswersManagerGoneAndItsLineStateIsForgotten) {
  auto manager = start(78);
  ASSERT_TRUE(manager);
  OpenRecord record{};
  ASSERT_EQ(plclink_test::open_task(record, 78, 0), 0);
  // Gives manager 78 a routing text and link data with station 3. The test expects both to be
  // wiped by the failed request.
  ASSERT_EQ(QorInterSetLCTask(record.task_number, 78, "%01#LC0102030405"), 0);
  std::uint8_t link[1440] = {};
  ASSERT_EQ(QorSetRDManager(0, 78, 0, link, 3), 0);

  manager->process().kill();
  manager->process().wait();
  // The slot still names the dead process, so the send below takes the dead-process path, not the
  // no-window path.
  ASSERT_NE(manager_window(78), 0u) << "a killed manager leaves its window slot";

  RequestRecord request = plclink_test::text_request(record, "%01#RCSR0000");
  EXPECT_EQ(plclink_test::send(record, REQ_TEXT, request), kErrManagerGone);
  ManagerBlock* block = QorMgrGetDataHandle(78);
  EXPECT_STREQ(block->routing_text, "");
  EXPECT_EQ(+block->link_data[0], 0xFF);
  EXPECT_EQ(+block->link_station, 0);
}

// Two ways a request could hang: a manager whose message handler never returns, and a child that
// holds the manager's send mutex for ever. Both must end in kErrManagerGone within the short
// answer wait. Only the first also wipes the line state.
TEST_F(TransportTest, StoppedManagerOrSenderHoldsNoCallerForEver) {
  constexpr int kStopped = 77;
  struct Case {
    const char* what;
    bool holds_send_mutex;  // else: takes the message and never answers
    bool line_state_forgotten;
  };
  const Case cases[] = {
      {"a manager that never answers", false, true},
      {"a sender that stopped holding the send mutex", true, false},
  };
  const RequestLimits kept = request_limits();
  // With the first field false, the answer wait is the margin alone (see the answer-wait test), so
  // each send gives up after 300 ms.
  request_limits() = RequestLimits{false, 300};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pipe ready;
    Child stopped([&] {
      if (c.holds_send_mutex) {
        auto mutex = manager_send_mutex(kStopped);
        // The child's exit codes 2 and 3 tell which step failed; 10 s is the limit for getting the
        // mutex.
        if (!mutex || mutex->wait(10000) != platform::WaitResult::signalled) return 2;
        QorSetHandle(platform::current_pid(), kStopped);  // any window but 0
        ready.send();
        for (;;) platform::sleep_ms(1000);
      }
      platform::EventLoop loop;
      auto endpoint = platform::Endpoint::publish(
          "stopped", "", loop, [](const platform::IncomingMessage&) -> std::int32_t {
            for (;;) platform::sleep_ms(1000);
          });
      if (!endpoint) return 3;
      // Registers the published endpoint as manager 77's window, so the send reaches a handler
      // that never answers.
      QorSetHandle(endpoint.value()->id(), kStopped);
      ready.send();
      loop.run();
      return 0;
    });
    // The send must come only after the child has registered its handle.
    ASSERT_TRUE(ready.receive(10000));
    std::uint8_t link[1440] = {};
    ASSERT_EQ(QorSetRDManager(0, kStopped, 0, link, 3), 0);

    OpenRecord record{};
    record.manager_index = kStopped;
    record.port_kind = kPortSerial;
    record.timeout = 1;
    RequestRecord request = plclink_test::text_request(record, "%01#RCSR0000");
    CopyDataRecord descriptor{REQ_TEXT, sizeof request, &request};
    // Sends to whatever handle the child registered, not to window 0 as in the missing-manager
    // test.
    EXPECT_EQ(QorSendMessage(&record, 0, manager_window(kStopped), platform::kMsgCopyData, 0,
                             &descriptor),
              kErrManagerGone);
    EXPECT_EQ(QorMgrGetDataHandle(kStopped)->link_data[0] == 0xFF, c.line_state_forgotten);
    stopped.kill();
    stopped.wait();
    // Clears the slot so that the next case, and later tests, start with no window for 77.
    QorSetHandle(0, kStopped);
  }
  // Restores the limits other tests run with.
  request_limits() = kept;
}

// What a manager may spend on the line for one request, by its port's
// rules: the tries of a frame and the re-sends in each (a COM port waits
// RETRYTIME for a frame written again, a modem the port's time-out), the
// pauses between tries, a routing text first, a modem's dial, an Ethernet
// connect of CONTIME (0: 180 s) and the reconnects between tries.
TEST(Transport, ManagersWorkOnARequestFollowsItsPortsRules) {
  const ManagerRules defaults;  // 3 re-sends of 1 s, Ethernet RETRY 5, SLPTIME 1000
  ManagerRules no_resends;
  no_resends.serial_resend_count = 0;
  ManagerRules slow_ethernet;
  slow_ethernet.ether_retry = 0;
  slow_ethernet.ether_after_close_s = 2;
  struct Case {
    const char* what;
    RequestTerms terms;
    std::uint64_t expected_ms;
  };
  // Worked values: the first COM row is 2 × (3 × 8000 + 2000) + 1000 = 53000 ms. Without re-sends
  // it is 35000 ms, and a 20 ms station pause makes 35020 ms. The modem row is 130000 ms. Ethernet
  // is 101000 + 40000 = 141000 ms, and with CONTIME 0 the connect term grows to 181000. The
  // single-try Ethernet row is 25000 ms, USB 22000 ms, and an unused port 0.
  const Case cases[] = {
      {"COM port", {kPortSerial, 5, 0, 0, 0, defaults}, 2 * (3 * (5000 + 3 * 1000) + 2000) + 1000},
      {"COM port, no re-sends", {kPortSerial, 5, 0, 0, 0, no_resends}, 2 * (3 * 5000 + 2000) + 1000},
      {"COM port, station pause", {kPortSerial, 5, 0, 20, 0, no_resends}, 35000 + 20},
      {"modem: its dial is the longest",
       {kPortModem, 5, 90, 0, 0, defaults},
       10000 + 90000 + 6 * 5000},
      {"modem: re-sends wait the time-out",
       {kPortModemNoDial, 5, 0, 0, 0, defaults},
       2 * (3 * (5000 + 3 * 5000) + 2000) + 1000},
      {"Ethernet", {kPortEthernet, 1, 0, 0, 100, defaults},
       101000 + 2 * (3 * 2 * 1000 + 2 * (1000 + 5000 + 1000))},
      {"Ethernet, CONTIME 0", {kPortEthernet17, 1, 0, 0, 0, defaults},
       181000 + 2 * (3 * 2 * 1000 + 2 * (1000 + 5000 + 1000))},
      {"Ethernet, one try, AFTERCLOSE", {kPortEthernetServer, 3, 0, 0, 10, slow_ethernet},
       11000 + 2000 + 2 * (2 * 3000)},
      {"USB", {kPortUsb, 2, 0, 0, 0, defaults}, 2 * (4 * 2000 + 3 * 1000)},
      {"nothing sent", {kPortUnused, 5, 0, 0, 0, defaults}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(line_work_ms(c.terms), c.expected_ms) << c.what;
}

// The manager waits with its port's settings (those of its first client)
// where it does not take the task's own; a request's override stands for
// both; each task connects with its own CONTIME.
TEST(Transport, RequestTermsTakeTheLongerOfTaskAndPort) {
  OpenRecord record{};
  record.port_kind = kPortModem;
  record.timeout = 1;
  record.modem_timeout = 30;
  record.station_pause = 5;
  record.connect_time = 7;
  OpenRecord port{};
  port.port_kind = kPortModem;
  port.timeout = 4;
  port.modem_timeout = 60;
  port.connect_time = 100;
  // Time-out 4 and dial wait 60 come from the port because they beat the task's 1 and 30. The
  // station pause 5 and CONTIME 7 are the task's own, so the port's CONTIME of 100 is not taken.
  const RequestTerms own = request_terms(record, port, 0, ManagerRules{});
  EXPECT_EQ(own.port_kind, kPortModem);
  EXPECT_EQ(own.timeout_s, 4u);
  EXPECT_EQ(own.dial_wait_s, 60u);
  EXPECT_EQ(own.station_pause_ms, 5);
  EXPECT_EQ(own.connect_time_s, 7);
  // A positive override of 10 replaces the time-out; -1 leaves the longer of the two, 4.
  EXPECT_EQ(request_terms(record, port, 10, ManagerRules{}).timeout_s, 10u);
  EXPECT_EQ(request_terms(record, port, -1, ManagerRules{}).timeout_s, 4u);
}

TEST(Transport, AnswerWaitIsTheManagersWorkAndAMargin) {
  const RequestLimits kept = request_limits();
  request_limits() = RequestLimits{true, 60000};
  OpenRecord record{};
  record.port_kind = kPortEthernet;
  record.timeout = 1;
  record.connect_time = 100;
  // The Ethernet connect of 100 s is added on top of the 60000 ms margin.
  EXPECT_GT(answer_wait_ms(record, 0), 60000u + 100000u) << "the connect counts";
  record.port_kind = kPortSerial;
  record.timeout = 0xFFFFFFFFu;
  // A time-out of 0xFFFFFFFF seconds is capped one below kInfinite, so the wait stays finite.
  EXPECT_EQ(answer_wait_ms(record, 0), platform::kInfinite - 1);
  request_limits() = RequestLimits{false, 300};
  EXPECT_EQ(answer_wait_ms(record, 0), 300u) << "tests count the margin alone";
  request_limits() = kept;
}

TEST_F(TransportTest, OnlyRequestRecordsAreStampedWithTheTaskSettings) {
  auto manager = start(79);
  ASSERT_TRUE(manager);
  OpenRecord record{};
  std::strcpy(record.task_name, "a name that must stay as it is");
  record.link_mode = 0x1234;
  record.timeout_override = 0x55667788;
  ASSERT_EQ(plclink_test::open_task(record, 79, 0), 0);

  // The server-connect request carries the caller's record itself.
  const OpenRecord before = record;
  // The descriptor points at the open record itself. Any request stamping of it would therefore
  // show up in the memcmp below.
  CopyDataRecord descriptor{REQ_SERVER_CONNECT, sizeof record, &record};
  EXPECT_EQ(QorSendMessage(&record, 0, manager->window(), platform::kMsgCopyData, 0, &descriptor),
            0);
  OpenRecord after = record;
  after.modem_owner = before.modem_owner;  // refreshed after every request
  EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0);
  EXPECT_EQ(plclink_test::close_task(record), 0);
}

TEST(Transport, StampCopiesLinkModeTimeOutAndEthernetSettings) {
  struct Case {
    std::int16_t port_kind;
    bool ethernet;
  };
  // One COM kind and two Ethernet kinds. Link mode and time-out override are copied for every
  // kind; COMP_PORT, HEADER and the time-out are copied only for the Ethernet kinds and stay 0
  // otherwise.
  for (const Case c : {Case{kPortSerial, false}, Case{kPortEthernet, true},
                       Case{kPortEthernetServer, true}}) {
    OpenRecord record{};
    record.port_kind = c.port_kind;
    record.link_mode = 2;
    record.timeout_override = 180;
    record.line_word2 = 5000;  // COMP_PORT
    record.line_word4 = 2;     // HEADER
    record.timeout = 30;
    RequestRecord request{};
    stamp_request(record, request);
    EXPECT_EQ(+request.link_mode, 2);
    EXPECT_EQ(+request.timeout_override, 180);
    EXPECT_EQ(+request.computer_port, c.ethernet ? 5000 : 0);
    EXPECT_EQ(+request.header, c.ethernet ? 2 : 0);
    EXPECT_EQ(+request.timeout, c.ethernet ? 30u : 0u);
  }
}

TEST_F(TransportTest, KilledClientIsForgottenItsLockFreedAndItsNumberReused) {
  auto manager = start(80);
  ASSERT_TRUE(manager);
  ASSERT_NE(QorMgrGetDataHandle(80), nullptr);
  Pipe opened, go, locked, hold;
  // The child's exit codes 2 to 5 name the step that failed. Its task number goes over the pipe as
  // one char.
  Child client([&] {
    auto token = platform::LivenessToken::create();
    if (!token) return 2;
    OpenRecord record{};
    // Passes the token's id so that the manager can tell when this client has died.
    if (plclink_test::open_task(record, 80, token.value()->id()) != 0) return 3;
    opened.send(static_cast<char>(record.task_number));
    if (!go.receive(30000)) return 5;
    if (QorInterSetEvent(&record) != 0) return 4;
    locked.send();
    hold.receive(60000);  // holds the lock until it is killed
    return 0;
  });
  const auto dead_task = opened.receive(10000);
  ASSERT_TRUE(dead_task);
  // The waiter takes its number while the client still lives, before the
  // client takes the lock: once the client is gone, the manager may forget
  // it at any moment.
  OpenRecord waiter{};
  ASSERT_EQ(plclink_test::open_task(waiter, 80, 0), 0);
  EXPECT_NE(+waiter.task_number, *dead_task);
  go.send();
  ASSERT_TRUE(locked.receive(10000));
  client.kill();
  client.wait();

  // Succeeds only once the manager's client check has freed the killed client's lock.
  EXPECT_EQ(QorInterSetEvent(&waiter), 0) << "freed by the manager's client check";
  EXPECT_EQ(QorInterEventSignal(&waiter), 1);
  // The manager forgets the dead task in the background, so the test polls until the task maps to
  // manager 0.
  ASSERT_TRUE(plclink_test::eventually([&] { return manager_of_task(*dead_task) == 0; }));

  OpenRecord next{};
  ASSERT_EQ(plclink_test::open_task(next, 80, 0), 0);
  // Works only because the waiter already took its number before the client died.
  EXPECT_EQ(+next.task_number, *dead_task) << "the freed number is taken again";
  EXPECT_EQ(plclink_test::close_task(next), 0);
  EXPECT_EQ(plclink_test::close_task(waiter), 0);
}

}  // namespace

// The dispatcher and client table of a manager, in-process, on a fake line.
#include <gtest/gtest.h>

#include <cstring>

#include "line.h"
#include "manager_fixture.h"
#include "platform/endpoint.h"
#include "platform/sync.h"
#include "testsupport/child.h"

namespace {

using namespace plclink;
using namespace commmanager_test;
using commmanager::kErrLineNotBuilt;

// Only the first open touches the line, using the port kind and number from that client's record,
// and its bytes from port_kind on are stored for kCom1. Later tasks only join the client table.
TEST_F(PortTest, FirstOpenOpensThePortAndLaterTasksShareIt) {
  EXPECT_EQ(open(5), 0);
  EXPECT_EQ(line_->opens, 1);
  EXPECT_EQ(int{line_->opened_with.port_kind}, kPortSerial);
  EXPECT_EQ(int{line_->opened_with.port_number}, 1);
  EXPECT_TRUE(port_->port_open());

  std::uint8_t stored[kOpenDataSize] = {};
  QorGetOpenData(kCom1, stored);
  const OpenRecord first = open_record(5, kPortSerial);
  EXPECT_EQ(std::memcmp(stored, &first.port_kind, kOpenDataSize), 0)
      << "the first client's open data are kept for a re-open";

  EXPECT_EQ(open(6), 0);
  EXPECT_EQ(line_->opens, 1) << "a second task does not touch the port";
  EXPECT_EQ(port_->clients().count(), 2);
}

// A first open that fails leaves no client and a closed port. With the port already open, a task
// asking for a kind this port cannot serve is refused without being added. Task 0 and anything
// above kTaskLast are bad arguments.
TEST_F(PortTest, RefusedOpensLeaveTheTableAsItWas) {
  struct Case {
    const char* what;
    int port_kind;
    int open_result;
    int expected;
  };
  const Case first_opens[] = {
      {"no line for the port kind", kPortEthernet, 0, kErrLineNotBuilt},
      {"no port kind", kPortNone, 0, kErrLineNotBuilt},
      {"the line does not open", kPortSerial, kErrPortKind, kErrPortKind},
  };
  for (const Case& c : first_opens) {
    SCOPED_TRACE(c.what);
    line_->open_result = c.open_result;
    EXPECT_EQ(open(7, c.port_kind), c.expected);
    EXPECT_TRUE(port_->clients().empty());
    EXPECT_FALSE(port_->port_open());
  }
  line_->open_result = 0;

  ASSERT_EQ(open(1), 0);
  const Case later_opens[] = {
      {"modem task on a plain COM port", kPortModem, 0, kErrModemOnComPort},
      {"Ethernet destination", kPortEthernet, 0, kErrLineNotBuilt},
      {"server mode", kPortEthernetServer, 0, kErrLineNotBuilt},
  };
  for (const Case& c : later_opens) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(open(2, c.port_kind), c.expected);
    EXPECT_EQ(port_->clients().count(), 1);
    EXPECT_EQ(port_->FindClient(2), kErrTaskNotOpen);
  }
  EXPECT_EQ(open(0), kErrBadArgument) << "no task number";
  EXPECT_EQ(open(kTaskLast + 1), kErrBadArgument);
}

// A repeated open by a task already present returns kErrTaskNotOpen but leaves its entry, stored
// reply and window id alone, so its next request still works.
TEST_F(PortTest, SecondOpenOfAClientIsRefusedAndTheTaskKeepsWorking) {
  ASSERT_EQ(open(3), 0);
  line_->replies.push_back("%01$RC1**\r");
  ASSERT_EQ(text(3, "%01#RCSR0000"), 0);
  const auto window = give_window(3);

  EXPECT_EQ(open(3), kErrTaskNotOpen);
  EXPECT_EQ(port_->FindClient(3), 0);
  EXPECT_EQ(reply_text(3), "$RC1**\r") << "the task's block was left as it was";
  EXPECT_EQ(QorTaskGetDataHandle(3)->task_window, window->id());
  line_->replies.push_back("%01$RC0**\r");
  EXPECT_EQ(text(3, "%01#RCSR0001"), 0);
  EXPECT_EQ(reply_text(3), "$RC0**\r");
}

// Only the close that empties the table closes the line and returns kMgrLastClientClosed. Closing
// that task again is refused.
TEST_F(PortTest, CloseOfTheLastClientClosesThePort) {
  ASSERT_EQ(open(1), 0);
  ASSERT_EQ(open(2), 0);
  EXPECT_EQ(close(1), 0);
  EXPECT_EQ(line_->closes, 0);
  EXPECT_EQ(close(2), kMgrLastClientClosed);
  EXPECT_EQ(line_->closes, 1);
  EXPECT_FALSE(port_->port_open());
  EXPECT_EQ(close(2), kErrTaskNotOpen);
}

// Kind 13 returns 0 for a listed client in the next test, yet it is refused here, so membership is
// checked before the kind is looked at. Nothing reaches the line.
TEST_F(PortTest, StrangersAreRefusedAndThePortIsLeftAlone) {
  ASSERT_EQ(open(1), 0);
  for (std::uint32_t kind : {REQ_TEXT, REQ_ROUTE, REQ_RECEIVE, REQ_CLOSE, REQ_DIAL, 13u}) {
    EXPECT_EQ(request(kind, text_request(9, "%01#RCSR0000")), kErrTaskNotOpen) << kind;
  }
  const OpenRecord stranger = open_record(9, kPortEthernetServer);
  EXPECT_EQ(port_->Dispatch(REQ_SERVER_CONNECT, bytes_of(stranger)), kErrTaskNotOpen);
  EXPECT_TRUE(line_->sent.empty());
  EXPECT_EQ(port_->clients().count(), 1);
}

// Kinds with no handler return 0 for a listed client and write nothing.
TEST_F(PortTest, UnlistedKindsSucceedWithoutSending) {
  ASSERT_EQ(open(1), 0);
  for (std::uint32_t kind : {0u, 2u, 13u, 14u, 45u, 61u, 998u, 1000u}) {
    EXPECT_EQ(request(kind, text_request(1, "%01#RCSR0000")), 0) << kind;
  }
  EXPECT_TRUE(line_->sent.empty());
}

// REQ_SERVER_CHECK and REQ_SERVER_CONNECT pass the client check but come back kErrLineNotBuilt,
// with nothing sent.
TEST_F(PortTest, KindsWhoseHandlersAreMissingAreRefused) {
  ASSERT_EQ(open(1), 0);
  EXPECT_EQ(request(REQ_SERVER_CHECK, text_request(1, "%01#RCSR0000")), kErrLineNotBuilt);
  const OpenRecord connect = open_record(1, kPortEthernetServer);
  EXPECT_EQ(port_->Dispatch(REQ_SERVER_CONNECT, bytes_of(connect)), kErrLineNotBuilt);
  EXPECT_TRUE(line_->sent.empty());
}

// A request shorter than its header, or an open record one byte short, is kErrBadArgument.
TEST_F(PortTest, ShortOrBrokenRecordsAreRefused) {
  ASSERT_EQ(open(1), 0);
  const RequestRecord short_request = text_request(1, "%01#RCSR0000");
  EXPECT_EQ(port_->Dispatch(REQ_TEXT, bytes_of(short_request).first(kRequestHeaderSize - 1)),
            kErrBadArgument);
  const OpenRecord record = open_record(2, kPortSerial);
  EXPECT_EQ(port_->Dispatch(REQ_OPEN, bytes_of(record).first(kOpenRecordSize - 1)),
            kErrBadArgument);

  // A text that fills the record to its last byte is cut there.
  RequestRecord full = text_request(1, "");  // NOLINT
  // With no terminator in the data, the last byte is dropped: kRequestDataSize - 1 text characters
  // plus two check characters and CR make kRequestDataSize + 2 bytes.
  std::memset(full.data, 'A', sizeof full.data);
  std::memcpy(full.data, "%01#RC", 6);
  line_->replies.push_back("%01$RC**\r");
  EXPECT_EQ(PortTest::request(REQ_TEXT, full), 0);
  ASSERT_EQ(line_->sent.size(), 1u);
  EXPECT_EQ(line_->sent[0].size(), kRequestDataSize + 2) << "the text, its check code and CR";
}

// A sender may stop right after its text, without the text's end: what did
// not come reads as zero, whatever the request before it held.
TEST_F(PortTest, ARecordSentInPartHasNothingBeyondWhatCame) {
  ASSERT_EQ(open(1), 0);
  // The earlier request fills the data field with 'A' so that any stale byte carried into the next
  // request would show up on the line.
  RequestRecord earlier = text_request(1, "");
  std::memset(earlier.data, 'A', sizeof earlier.data - 1);
  std::memcpy(earlier.data, "%01#RCSR0000", 12);
  line_->replies.push_back("%01$RC1**\r");
  (void)PortTest::request(REQ_TEXT, earlier);

  const RequestRecord part = text_request(1, "%01#RCSR0000");
  line_->replies.push_back("%01$RC1**\r");
  // Only the header and the 12 text characters arrive, yet the frame is exactly those 12 plus
  // check code and CR.
  EXPECT_EQ(port_->Dispatch(REQ_TEXT, bytes_of(part).first(kRequestHeaderSize + 12)), 0);
  ASSERT_EQ(line_->sent.size(), 2u);
  EXPECT_EQ(line_->sent[1], "%01#RCSR000017\r");
}

// The pending CR left from an earlier exchange does not stop the reply being read. Frames to
// station FF and frames flagged kRequestNoReply are written without a read, so only one receive
// wait is recorded for three frames.
TEST_F(PortTest, TextFrameGoesOutWithItsEndAndTheReplyIsStored) {
  ASSERT_EQ(open(1), 0);
  line_->pending = "\r";  // the end of something earlier
  line_->replies.push_back("%01$RC1**\r");
  EXPECT_EQ(text(1, "%01#RCSR0000"), 0);
  ASSERT_EQ(line_->sent.size(), 1u);
  // Two hex check characters and CR are appended to the frame; here they are "17".
  EXPECT_EQ(line_->sent[0], "%01#RCSR000017\r") << "the frame, its check code and CR";
  EXPECT_EQ(reply_text(1), "$RC1**\r") << "stored without start character and station";

  EXPECT_EQ(text(1, "%FF#WCSR00001"), 0) << "to all stations: no reply is read";
  RequestRecord no_reply = text_request(1, "%01#WCSR00001");
  no_reply.flags = kRequestNoReply;
  EXPECT_EQ(request(REQ_TEXT, no_reply), 0);
  EXPECT_EQ(line_->sent.size(), 3u);
  EXPECT_EQ(line_->receive_timeouts.size(), 1u) << "only the first frame read";
}

// Sent frame counts follow from the retries: no reply gives 1 + 3 re-sends = 4, and a cut reply
// gets two more rounds of 4, giving 12. A too-long reply ends the read after its wait without
// further rounds.
TEST_F(PortTest, ReplyErrorsReachTheCaller) {
  OpenRecord record = open_record(1, kPortSerial);
  record.timeout = 1;
  // Each reply comes back for every frame written: the frame is written
  // again within the read (3 re-sends), and a spoilt or cut reply gets two
  // more tries of its own after a pause. Each case starts on a quiet line.
  struct Case {
    const char* what;
    std::string reply;
    int expected;
    std::size_t frames;
  };
  const Case cases[] = {
      {"no reply", "", kErrNoReply, 4},
      {"cut off", "%01$RC", kErrReplyCut, 12},
      // Longer than any answer: noise, so the read looks on for its
      // reply until its wait is over.
      {"too long", "%01$" + std::string(3000, 'A'), kErrReplyTooLong, 4},
      // Each start character begins a reply, cut by the next; the last
      // one is still coming in when the wait is over.
      {"start characters only", std::string(3000, '%'), kErrReplyCut, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new port per case keeps the line's sent frames and replies from mixing between cases.
    new_port();
    ASSERT_EQ(port_->Dispatch(REQ_OPEN, bytes_of(record)), 0);
    line_->answer = [&](const std::string&) { return c.reply; };
    EXPECT_EQ(text(1, "%01#RCSR0000"), c.expected);
    EXPECT_EQ(line_->sent.size(), c.frames);
  }
}

// timeout_override of 10 gives that one request a receive wait in (9000, 10000] ms. The next
// request is back on the port's 3 s, and the stored port timeout is never changed.
TEST_F(PortTest, TimeoutOverrideLastsForOneRequest) {
  ASSERT_EQ(open(1), 0);  // port time-out 3 s
  RequestRecord longer = text_request(1, "%01#RCSR0000");
  longer.timeout_override = 10;
  line_->replies.push_back("%01$RC1**\r");
  ASSERT_EQ(request(REQ_TEXT, longer), 0);
  line_->replies.push_back("%01$RC1**\r");
  ASSERT_EQ(text(1, "%01#RCSR0000"), 0);
  ASSERT_EQ(line_->receive_timeouts.size(), 2u);
  EXPECT_GT(line_->receive_timeouts[0], 9000u);
  EXPECT_LE(line_->receive_timeouts[0], 10000u);
  EXPECT_GT(line_->receive_timeouts[1], 2000u);
  EXPECT_LE(line_->receive_timeouts[1], 3000u);
  EXPECT_EQ(std::uint32_t{port_->port().timeout}, 3u);
}

// With the station change check on, the pause comes before the first frame and before each frame
// whose station differs from the last, so 1,1,2,2,1 gives three. With the check off, every frame
// gets it. A pause time of 0 gives no pauses.
TEST_F(PortTest, StationPauseFollowsTheStationChangeCheck) {
  struct Case {
    int unitchk;
    int itrtime;
    std::vector<int> stations;
    std::vector<std::uint32_t> pauses;
  };
  const Case cases[] = {
      {1, 20, {1, 1, 2, 2, 1}, {20, 20, 20}},
      {0, 20, {1, 1, 2}, {20, 20, 20}},
      {1, 0, {1, 2}, {}},
  };
  for (const Case& c : cases) {
    port_ = std::make_unique<commmanager::CCommPort>(kCom1, timing_, lines_);
    use_virtual_time(*port_);
    commmanager::ManagerSettings settings;
    settings.station_change_check = c.unitchk;
    port_->set_settings(settings);
    // Cleared per case so the comparison sees only this case's pauses.
    pauses_.clear();
    line_->answer_as_plc = true;
    OpenRecord record = open_record(1, kPortSerial);
    record.station_pause = c.itrtime;
    ASSERT_EQ(port_->Dispatch(REQ_OPEN, bytes_of(record)), 0);
    for (int station : c.stations) {
      char frame[32];
      std::snprintf(frame, sizeof frame, "%%%02d#RCSR0000", station);
      ASSERT_EQ(text(1, frame, station), 0);
    }
    EXPECT_EQ(pauses_, c.pauses) << "UNITCHK " << c.unitchk << ", ITRTIME " << c.itrtime;
  }
}

// The stored routing frame goes out once, before the first request not flagged kRequestNoRouting.
// Its given check characters A7 are replaced by ones computed for the frame (09). The task's
// stored reply comes from its own frame, not from the routing exchange.
TEST_F(PortTest, PendingRoutingFrameGoesAheadUnlessTheRequestSaysNo) {
  line_->answer_as_plc = true;
  OpenRecord record = open_record(1, kPortSerial);
  ASSERT_EQ(port_->Dispatch(REQ_OPEN, bytes_of(record)), 0);
  ASSERT_EQ(QorAppSetLCData(&record, "%01#LC0102030405A7\r"), 0);

  RequestRecord unrouted = text_request(1, "%01#RCSR0000");
  unrouted.flags = kRequestNoRouting;
  ASSERT_EQ(request(REQ_TEXT, unrouted), 0);
  ASSERT_EQ(text(1, "%01#RCSR0001"), 0);
  ASSERT_EQ(text(1, "%01#RCSR0002"), 0);
  const std::vector<std::string> expected = {"%01#RCSR000017\r", "%01#LC010203040509\r",
                                             "%01#RCSR000116\r", "%01#RCSR000215\r"};
  EXPECT_EQ(line_->sent, expected);
  EXPECT_EQ(reply_text(1), "$RC**\r") << "the task's reply is its own frame's";
}

// A route request that gets a reply keeps its text both for task 1 and in kCom1's manager block.
// One that gets no reply clears both.
TEST_F(PortTest, RouteRequestSetsTheRouteAndForgetsItWhenItFails) {
  OpenRecord record = open_record(1, kPortSerial);
  record.timeout = 1;
  ASSERT_EQ(port_->Dispatch(REQ_OPEN, bytes_of(record)), 0);
  char route[kRoutingTextSize] = {};

  line_->replies.push_back("%01$LC**\r");
  EXPECT_EQ(request(REQ_ROUTE, text_request(1, "%01#LC0102030405")), 0);
  QorInterGetLC(1, route);
  EXPECT_STREQ(route, "%01#LC0102030405");
  EXPECT_STREQ(QorMgrGetDataHandle(kCom1)->routing_text, "%01#LC0102030405");

  EXPECT_EQ(request(REQ_ROUTE, text_request(1, "%01#LC0203040506")), kErrNoReply);
  QorInterGetLC(1, route);
  EXPECT_STREQ(route, "");
  EXPECT_STREQ(QorMgrGetDataHandle(kCom1)->routing_text, "");
}

// Each receive takes at most one pending byte and returns the count. With nothing pending it
// returns 0 and leaves the last stored byte.
TEST_F(PortTest, ReceiveRequestTakesOneByte) {
  ASSERT_EQ(open(1), 0);
  line_->pending = "AB";
  EXPECT_EQ(request(REQ_RECEIVE, text_request(1, "")), 1);
  EXPECT_EQ(reply_text(1), "A");
  EXPECT_EQ(request(REQ_RECEIVE, text_request(1, "")), 1);
  EXPECT_EQ(request(REQ_RECEIVE, text_request(1, "")), 0) << "nothing there";
  EXPECT_EQ(reply_text(1), "B");
}

// kPortUnused opens the port without opening the line, text and receive succeed with nothing done,
// and the last close still reports kMgrLastClientClosed.
TEST_F(PortTest, PortWithoutALineSendsNothingAndSucceeds) {
  ASSERT_EQ(open(1, kPortUnused), 0);
  EXPECT_TRUE(port_->port_open());
  EXPECT_EQ(text(1, "%01#RCSR0000"), 0);
  EXPECT_EQ(request(REQ_RECEIVE, text_request(1, "")), 0);
  EXPECT_EQ(line_->opens, 0);
  EXPECT_EQ(close(1), kMgrLastClientClosed);
}

// Before the modem connects, text and route requests are refused and nothing is written.
TEST_F(PortTest, ModemRequestsWaitForTheConnection) {
  ASSERT_EQ(open(1, kPortModem), 0);
  EXPECT_EQ(text(1, "%01#RCSR0000"), kErrModemNotConnected);
  EXPECT_EQ(request(REQ_ROUTE, text_request(1, "%01#LC0102030405")), kErrModemNotConnected);
  EXPECT_TRUE(line_->sent.empty());
}

// CheckClients drops tasks whose window is gone and keeps the rest in order. For each dropped task
// it lowers kCom1's user count and clears the task's manager slot. When the last task goes, the
// line is closed once.
TEST_F(PortTest, ClientCheckDropsDeadTasksAndKeepsTheOrder) {
  for (int task : {4, 2, 9}) ASSERT_EQ(open(task), 0);
  auto first = give_window(4);
  auto second = give_window(2);
  auto third = give_window(9);
  GlobalBlock* global = QorGetDataHandle(nullptr);
  // Both arrays are indexed from 0, so task n and manager kCom1 sit at n - 1 and kCom1 - 1.
  for (int task : {4, 2, 9}) global->task_managers[task - 1] = kCom1;
  global->user_counts[kCom1 - 1] = 3;

  EXPECT_EQ(port_->CheckClients(), 0);
  EXPECT_EQ(port_->clients().count(), 3);

  first.reset();
  EXPECT_EQ(port_->CheckClients(), 0);
  const std::vector<std::int16_t> left(port_->clients().tasks().begin(),
                                       port_->clients().tasks().end());
  EXPECT_EQ(left, (std::vector<std::int16_t>{2, 9}));
  EXPECT_EQ(global->user_counts[kCom1 - 1], 2);
  EXPECT_EQ(global->task_managers[4 - 1], 0) << "the task number is free again";
  EXPECT_TRUE(port_->port_open());

  second.reset();
  third.reset();
  EXPECT_EQ(port_->CheckClients(), 0);
  EXPECT_TRUE(port_->clients().empty());
  EXPECT_FALSE(port_->port_open());
  EXPECT_EQ(line_->closes, 1);
}

// The first tick with no clients starts the idle clock and an open client stops it. After the last
// close the clock starts again, and once idle_ms has passed, CheckClients returns 1 and clears the
// endpoint set by QorSetHandle.
TEST_F(PortTest, IdleClockWithdrawsTheEndpointAfterTheIdleTime) {
  GlobalBlock* global = QorGetDataHandle(nullptr);
  QorSetHandle(1234, kCom1);
  EXPECT_EQ(port_->CheckClients(), 0) << "the first idle tick starts the clock";
  ASSERT_EQ(open(1), 0);
  platform::sleep_ms(timing_.idle_ms + 20);
  EXPECT_EQ(port_->CheckClients(), 0) << "a client stops the clock";
  ASSERT_EQ(close(1), kMgrLastClientClosed);
  EXPECT_EQ(port_->CheckClients(), 0);
  EXPECT_EQ(global->manager_windows[kCom1 - 1], 1234u);
  EXPECT_TRUE(eventually([&] { return port_->CheckClients() == 1; }, 2000));
  EXPECT_EQ(global->manager_windows[kCom1 - 1], 0u);
}

// While another process holds the start mutex, CheckClients keeps the manager even past idle_ms.
// After the mutex is released, the next check ends it.
TEST_F(PortTest, IdleManagerStaysWhileATaskStartIsUnderWay) {
  GlobalBlock* global = QorGetDataHandle(nullptr);
  QorSetHandle(1234, kCom1);
  testsupport::Pipe held;
  testsupport::Pipe go_on;
  testsupport::Child starter([&] {
    auto mutex = platform::NamedMutex::open_or_create(kStartMutexName);
    if (!mutex || mutex->wait(10000) != platform::WaitResult::signalled) return 2;
    held.send();
    go_on.receive(30000);
    mutex->release();
    return 0;
  });
  // Waits until the starter really holds the mutex, so the idle checks below run while it is
  // taken.
  ASSERT_TRUE(held.receive(10000));
  EXPECT_EQ(port_->CheckClients(), 0) << "the first idle tick starts the clock";
  const std::uint32_t begun = platform::tick_count();
  ASSERT_TRUE(eventually([&] { return platform::ticks_since(begun) > timing_.idle_ms; }));
  EXPECT_EQ(port_->CheckClients(), 0) << "a start may be about to open a task here";
  EXPECT_EQ(global->manager_windows[kCom1 - 1], 1234u);
  go_on.send();
  EXPECT_EQ(starter.wait(10000), 0);
  EXPECT_EQ(port_->CheckClients(), 1) << "the next tick after the start ends it";
  EXPECT_EQ(global->manager_windows[kCom1 - 1], 0u);
}

}  // namespace
